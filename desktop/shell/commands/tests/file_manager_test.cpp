#include "spinrok/commands/file_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "spinrok/storage/file_failure.hpp"
#include "test_support.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Waits until the opener has written its report; the opener is not ours to
// wait for, so the test looks for its output instead.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    if (fs::exists(path) && read_file(path).ends_with("end\n")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// An opener that writes how many arguments it got and the first one, byte for
// byte, to root/arguments.
fs::path recording_opener(const TempFolder& root) {
  const fs::path opener = root / "opener";
  write_file(opener, "#!/bin/sh\nprintf '%s\\n%s\\nend\\n' \"$#\" \"$1\" > '" +
                         (root / "arguments").string() + "'\n");
  EXPECT_EQ(chmod(opener.c_str(), 0755), 0);
  return opener;
}

TEST(FileManagerLauncher, PassesTheFolderAsOneArgumentThatNoShellInterprets) {
  TempFolder root;
  const fs::path report = root / "arguments";
  const fs::path opener = recording_opener(root);

  const fs::path folder = root / "Izve\u0161taji; $(touch pwned) `touch pwned2` \"q\" 'a' *";
  fs::create_directories(folder);
  {
    FileManagerLauncher launcher(opener.string());
    ASSERT_TRUE(launcher.open(folder));
    ASSERT_TRUE(wait_for_file(report));
  }
  EXPECT_EQ(read_file(report), "1\n" + folder.string() + "\nend\n");
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists(root / "pwned2"));
}

TEST(FileManagerLauncher, GivesTheOpenerAnAbsolutePathSoItCannotBeReadAsAnOption) {
  TempFolder root;
  const fs::path report = root / "arguments";
  const fs::path opener = recording_opener(root);

  const fs::path previous = fs::current_path();
  fs::current_path(root.path());
  fs::create_directories("--help");
  FileManagerLauncher launcher(opener.string());
  const bool started = launcher.open("--help");
  fs::current_path(previous);
  ASSERT_TRUE(started);
  ASSERT_TRUE(wait_for_file(report));
  EXPECT_EQ(read_file(report), "1\n" + (root / "--help").string() + "\nend\n");
}

TEST(FileManagerLauncher, HandsOverWebAddressesAloneAsTheirOneArgument) {
  TempFolder root;
  const fs::path report = root / "arguments";
  const fs::path opener = recording_opener(root);
  FileManagerLauncher launcher(opener.string());
  // Nothing but a web address: no local file, no other scheme, no option.
  for (const char* refused : {"file:///etc/passwd", "--help", "javascript:alert(1)",
                              "spinrok://app/index.html", "HTTP://example.org/", "", "http:/x"}) {
    EXPECT_FALSE(launcher.open_address(refused)) << refused;
  }
  EXPECT_FALSE(fs::exists(report));

  const std::string address = "https://example.org/a b?q=$(touch pwned)&x='1'";
  ASSERT_TRUE(launcher.open_address(address));
  ASSERT_TRUE(wait_for_file(report));
  EXPECT_EQ(read_file(report), "1\n" + address + "\nend\n");
  EXPECT_FALSE(fs::exists(root / "pwned"));
}

TEST(FileManagerLauncher, FailsWhenTheOpenerCannotStart) {
  TempFolder root;
  FileManagerLauncher missing("spinrok-no-such-opener-on-path");
  EXPECT_FALSE(missing.open(root.path()));
  // The reason goes to the log beside the command's storage answer.
  EXPECT_EQ(take_file_failure(), (FileFailure{"start the file manager", "No such file or directory"}));
  FileManagerLauncher not_executable((root / "plain-file").string());
  write_file(root / "plain-file", "not a program");
  EXPECT_FALSE(not_executable.open(root.path()));
  EXPECT_EQ(take_file_failure(), (FileFailure{"start the file manager", "Permission denied"}));
}

}  // namespace
}  // namespace spinrok
