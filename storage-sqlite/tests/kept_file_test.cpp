// Files a person keeps appear under their names only whole, and a failure
// says why.
#include "spinrok/storage/kept_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "spinrok/storage/file_failure.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The names under which these tests keep files: any other name in the
// folder is a person's.
bool is_kept_name(std::string_view name) {
  for (const char* kept :
       {"spinrok-draw-1.html", "spinrok-cash-2.csv", "spinrok-draw-3.html",
        "spinrok-backup-1.sqlite", "spinrok-backup-2.sqlite", "spinrok-results-4.html"}) {
    if (name == kept) return true;
  }
  return false;
}

class KeptFiles : public testing::Test {
 protected:
  void TearDown() override { set_system_call_fault({}); }
  TempDir dir_;
};

TEST_F(KeptFiles, AWriteOrACopyAppearsWholeAndReplacesAFileOfItsName) {
  write_text(dir_ / "spinrok-draw-1.html", "old");
  ASSERT_TRUE(save_kept_file(dir_ / "spinrok-draw-1.html", "<p>new</p>", is_kept_name).has_value());
  ASSERT_TRUE(
      copy_kept_file(dir_ / "spinrok-draw-1.html", dir_ / "spinrok-backup-1.sqlite", is_kept_name)
          .has_value());
  EXPECT_EQ(dir_.file_names(),
            (std::vector<std::string>{"spinrok-backup-1.sqlite", "spinrok-draw-1.html"}));
  EXPECT_EQ(file_bytes(dir_ / "spinrok-draw-1.html"), "<p>new</p>");
  EXPECT_EQ(file_bytes(dir_ / "spinrok-backup-1.sqlite"), "<p>new</p>");
}

// A full disk, a folder without the right to write, a source that is gone:
// storage, the system's reason noted for the log, and the file of that name
// as it was.
TEST_F(KeptFiles, AFailureLeavesTheFolderAsItWasAndNotesTheSystemsReason) {
  write_text(dir_ / "spinrok-draw-1.html", "kept");
  const struct {
    const char* system_call;
    int error;
    FileFailure failure;
  } faults[] = {
      {"write", ENOSPC, {"write a file", "No space left on device"}},
      {"open", EACCES, {"create a transient file", "Permission denied"}},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.system_call);
    set_system_call_fault(
        [&](std::string_view call) { return call == fault.system_call ? fault.error : 0; });
    (void)take_file_failure();
    EXPECT_EQ(save_kept_file(dir_ / "spinrok-draw-1.html", std::string(100'000, 'x'), is_kept_name),
              std::unexpected(ErrorCode::storage));
    EXPECT_EQ(take_file_failure(), fault.failure);
    EXPECT_EQ(copy_kept_file(dir_ / "spinrok-draw-1.html", dir_ / "spinrok-backup-1.sqlite",
                             is_kept_name),
              std::unexpected(ErrorCode::storage));
    EXPECT_EQ(take_file_failure(), fault.failure);
    EXPECT_EQ(dir_.file_names(), std::vector<std::string>{"spinrok-draw-1.html"});
    EXPECT_EQ(file_bytes(dir_ / "spinrok-draw-1.html"), "kept");
  }
  set_system_call_fault({});
  EXPECT_EQ(copy_kept_file(dir_ / "gone.sqlite", dir_ / "spinrok-backup-2.sqlite", is_kept_name),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(take_file_failure(),
            (FileFailure{"open the file to copy", "No such file or directory"}));
  EXPECT_EQ(dir_.file_names(), std::vector<std::string>{"spinrok-draw-1.html"});
}

// What a killed write left is swept by the next write into the folder; what
// another process is still writing stays, and so does everything of the
// person's: a name that is not the transient name of a kept file, and
// anything other than a regular file under such a name.
TEST_F(KeptFiles, TheNextWriteSweepsLeftoversButNotAFileInUseNorThePersonsFiles) {
  write_text(dir_ / ".pending-spinrok-draw-1.html", "left by a kill");
  write_text(dir_ / ".pending-spinrok-cash-2.csv", "still being written");
  const int held = ::open((dir_ / ".pending-spinrok-cash-2.csv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::vector<std::string> persons = {"pending-notes.txt", ".pending-notes.txt",
                                            ".pending-spinrok-draw-9.html", "notes.txt"};
  for (const auto& name : persons) write_text(dir_ / name, "the person's own");
  ASSERT_EQ(::mkfifo((dir_ / ".pending-spinrok-backup-1.sqlite").c_str(), 0644), 0);
  fs::create_symlink(dir_ / "notes.txt", dir_ / ".pending-spinrok-backup-2.sqlite");
  fs::create_directory(dir_ / ".pending-spinrok-results-4.html");

  ASSERT_TRUE(save_kept_file(dir_ / "spinrok-draw-3.html", "x", is_kept_name).has_value());
  std::vector<std::string> expected = persons;
  expected.insert(
      expected.end(),
      {".pending-spinrok-backup-1.sqlite", ".pending-spinrok-backup-2.sqlite",
       ".pending-spinrok-cash-2.csv", ".pending-spinrok-results-4.html", "spinrok-draw-3.html"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir_.file_names(), expected);
  EXPECT_EQ(file_bytes(dir_ / "notes.txt"), "the person's own");
  ::close(held);
}

// A file kept under a name whose transient name no sweep takes could leave
// a leftover for good: it is refused before anything is written.
TEST_F(KeptFiles, ANameThatIsNoKeptFilesIsRefused) {
  (void)take_file_failure();
  EXPECT_EQ(save_kept_file(dir_ / "notes.txt", "x", is_kept_name),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(take_file_failure(),
            (FileFailure{"name a kept file", "no sweep would take its transient name"}));
  EXPECT_EQ(dir_.file_names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace spinrok
