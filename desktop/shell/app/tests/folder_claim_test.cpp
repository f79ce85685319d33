/*
 * Exercises the folder lock and the instance name against real files and real processes, with no
 * bus connection. The fixture gives a test a fresh data folder, and siblings of that folder under
 * the same root serve as link targets and alternative spellings. Lock tests take the lock in this
 * process or a forked holder, then try again from here or from a short-lived child. The order
 * matters: each answer has to be collected while the holder or spawned process is in the state
 * under test.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "spinrok/program/folder_claim.hpp"

extern char** environ;

namespace spinrok {
namespace {

namespace fs = std::filesystem;

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("spinrok-folder-lock-" + std::to_string(getpid()));
    fs::remove_all(root);
    folder = root / "data";
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(root); }

  // Whether a process of its own could take the lock now.
  bool free_for_another_process() const {
    // The child inherits this process's descriptors, but take opens the file anew, and flock
    // treats that as a separate owner, so a lock held here still refuses it. _exit skips the test
    // framework's cleanup in the child, and its end releases a lock it did get.
    const pid_t child = fork();
    if (child == 0) _exit(FolderLock::take(folder) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  fs::path root;
  fs::path folder;
};

TEST_F(FolderLockTest, OneHolderAtATimeUntilItLetsGo) {
  auto first = FolderLock::take(folder);
  ASSERT_TRUE(first) << first.error().reason;
  EXPECT_TRUE(fs::is_regular_file(folder / "spinrok.lock"));

  // A second take, in this process or another, is told that the folder is held.
  const auto second = FolderLock::take(folder);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held);
  EXPECT_EQ(second.error().reason, "Spinrok is already running on the data folder " + folder.string());
  EXPECT_FALSE(free_for_another_process());

  // Moved, the lock stays held; gone, it is free.
  std::optional<FolderLock> moved;
  {
    // Two moves in a row: the destructor of `from` runs at the end of the block and must find -1,
    // otherwise it would close the descriptor that `moved` now owns.
    FolderLock from = std::move(*first);
    moved.emplace(std::move(from));
  }
  EXPECT_FALSE(free_for_another_process());
  moved.reset();
  EXPECT_TRUE(free_for_another_process());
  EXPECT_TRUE(FolderLock::take(folder));
}

TEST_F(FolderLockTest, AHolderThatIsKilledLetsGo) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    auto lock = FolderLock::take(folder);
    if (!lock || write(ready[1], "x", 1) != 1) _exit(1);
    for (;;) pause();
  }
  // With the parent's write end closed, a holder that fails before writing gives end of file, so
  // read answers 0 and the test fails instead of hanging.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const auto refused = FolderLock::take(folder);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().held);

  kill(holder, SIGKILL);
  // Waiting matters: kill only sends the signal, while a reaped process has already had its
  // descriptors closed.
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(FolderLock::take(folder));
}

// A process the program starts (the web view's, a file manager opened on a
// folder) may outlive it; it must not keep the next start out.
TEST_F(FolderLockTest, ProcessesTheHolderStartsDoNotInheritIt) {
  auto taken = FolderLock::take(folder);
  ASSERT_TRUE(taken);
  std::optional<FolderLock> lock(std::move(*taken));
  pid_t child = 0;
  char sleep_name[] = "sleep";
  char seconds[] = "60";
  char* arguments[] = {sleep_name, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
  lock.reset();
  // Asked while the spawned process still runs; after the kill, an inherited descriptor would be
  // gone and the answer would prove nothing.
  const bool free = free_for_another_process();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(free);
}

TEST_F(FolderLockTest, ALockFileThatCannotBeMadeIsAFailureNotAHolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
  };
  const Case cases[] = {
      {"no folder", [](const fs::path& f) { fs::remove_all(f); }},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f / "spinrok.lock"); }},
      {"a symbolic link in its place",
       [](const fs::path& f) { fs::create_symlink(f.parent_path() / "elsewhere", f / "spinrok.lock"); }},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, since the one before leaves the folder missing or the lock's name
    // occupied.
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.prepare(folder);
    const auto taken = FolderLock::take(folder);
    ASSERT_FALSE(taken) << c.what;
    EXPECT_FALSE(taken.error().held) << c.what;
    EXPECT_TRUE(taken.error().reason.starts_with("cannot lock the data folder " + folder.string() + ": "))
        << c.what << ": " << taken.error().reason;
  }
  EXPECT_FALSE(fs::exists(root / "elsewhere")) << "nothing is made where a link points";
}

TEST_F(FolderLockTest, OneNameForEverySpellingOfAFolder) {
  const std::string name = instance_name("org.spinrok.Spinrok", folder);
  EXPECT_TRUE(g_application_id_is_valid(name.c_str())) << name;
  EXPECT_TRUE(name.starts_with("org.spinrok.Spinrok.Folder")) << name;

  fs::create_directory_symlink(folder, root / "link");
  // "other" has to exist for the ".." spelling to resolve through it.
  fs::create_directories(root / "other");
  for (const fs::path& same : {folder / "", root / "other" / ".." / "data", root / "link"}) {
    EXPECT_EQ(instance_name("org.spinrok.Spinrok", same), name) << same;
  }
  // "not-yet-made" cannot be resolved by canonical, so it takes the weakly_canonical path.
  for (const fs::path& different : {root / "other", root, root / "not-yet-made"}) {
    const std::string other = instance_name("org.spinrok.Spinrok", different);
    EXPECT_NE(other, name) << different;
    EXPECT_TRUE(g_application_id_is_valid(other.c_str())) << other;
  }
  // The path's raw bytes are hashed, so even bytes that are not UTF-8 add only hex digits to the
  // name.
  const std::string odd = instance_name("org.spinrok.Spinrok", root / "\xff\x01 name");
  EXPECT_TRUE(g_application_id_is_valid(odd.c_str())) << odd;
}

}  // namespace
}  // namespace spinrok
