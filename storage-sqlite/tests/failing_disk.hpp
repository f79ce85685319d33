#pragma once
// A disk that fills or fails on command, under every SQLite connection that
// opens a file while it is installed: a file system of SQLite's (a VFS) that
// hands each call to the system's own and, once told to, fails the calls
// that a full disk or a failing one would fail, with SQLite's own codes.
//
//   FailingDisk disk;           // before the connections to be failed open
//   disk.set(DiskFault::full);  // from here on no file may grow
//
// A full disk still lets a file be overwritten where it already has room,
// as a real one does: a transaction that meets it can still be rolled back.

#include <cstdint>

namespace spinrok::testing_support {

enum class DiskFault : std::uint8_t {
  none,
  full,         // a write that would make a file larger: SQLITE_FULL
  write_error,  // every write: SQLITE_IOERR_WRITE
  read_error,   // every read: SQLITE_IOERR_READ
};

class FailingDisk {
 public:
  // Becomes SQLite's default file system until destroyed. Files opened
  // meanwhile keep working through it afterwards, without faults.
  FailingDisk();
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  void set(DiskFault fault);
  // How many calls the fault has failed since it was set.
  int failed_calls() const;
};

}  // namespace spinrok::testing_support
