// Files a person keeps appear under their names only whole, and a failure
// says why.
#include "spinrok/storage/kept_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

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

class KeptFiles : public testing::Test {
 protected:
  void TearDown() override { set_system_call_fault({}); }
  TempDir dir_;
};

TEST_F(KeptFiles, AWriteOrACopyAppearsWholeAndReplacesAFileOfItsName) {
  write_text(dir_ / "spinrok-draw-1.html", "old");
  ASSERT_TRUE(save_kept_file(dir_ / "spinrok-draw-1.html", "<p>new</p>").has_value());
  ASSERT_TRUE(
      copy_kept_file(dir_ / "spinrok-draw-1.html", dir_ / "spinrok-backup-1.sqlite").has_value());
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
    EXPECT_EQ(save_kept_file(dir_ / "spinrok-draw-1.html", std::string(100'000, 'x')),
              std::unexpected(ErrorCode::storage));
    EXPECT_EQ(take_file_failure(), fault.failure);
    EXPECT_EQ(copy_kept_file(dir_ / "spinrok-draw-1.html", dir_ / "spinrok-backup-1.sqlite"),
              std::unexpected(ErrorCode::storage));
    EXPECT_EQ(take_file_failure(), fault.failure);
    EXPECT_EQ(dir_.file_names(), std::vector<std::string>{"spinrok-draw-1.html"});
    EXPECT_EQ(file_bytes(dir_ / "spinrok-draw-1.html"), "kept");
  }
  set_system_call_fault({});
  EXPECT_EQ(copy_kept_file(dir_ / "gone.sqlite", dir_ / "spinrok-backup-2.sqlite"),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(take_file_failure(),
            (FileFailure{"open the file to copy", "No such file or directory"}));
  EXPECT_EQ(dir_.file_names(), std::vector<std::string>{"spinrok-draw-1.html"});
}

// What a killed write left is swept by the next write into the folder; what
// another process is still writing stays.
TEST_F(KeptFiles, TheNextWriteSweepsLeftoversButNotAFileInUse) {
  write_text(dir_ / ".pending-spinrok-draw-1.html", "left by a kill");
  write_text(dir_ / ".pending-spinrok-cash-2.csv", "still being written");
  write_text(dir_ / "pending-notes.txt", "the person's own");
  const int held = ::open((dir_ / ".pending-spinrok-cash-2.csv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(save_kept_file(dir_ / "spinrok-draw-3.html", "x").has_value());
  EXPECT_EQ(dir_.file_names(),
            (std::vector<std::string>{".pending-spinrok-cash-2.csv", "pending-notes.txt",
                                      "spinrok-draw-3.html"}));
  ::close(held);
}

}  // namespace
}  // namespace spinrok
