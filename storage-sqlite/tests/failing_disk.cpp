/*
 * Puts a layer between SQLite and the system's file system. The constructor registers it as the
 * default VFS; its open places the system's own file behind a ShimFile and gives SQLite kMethods,
 * so later calls on that file arrive here first. Reads and writes consult one fault shared by the
 * whole process, and the other calls go straight through. A connection stays with the VFS it was
 * opened on, so one opened before the constructor ran is not affected.
 */
#include "failing_disk.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

namespace spinrok::testing_support {

namespace {

// SQLite calls plain functions that have no FailingDisk to ask, so the state is global. Being
// atomic, it can be changed while a connection on another thread reads it.
std::atomic<DiskFault> fault{DiskFault::none};
std::atomic<int> failed{0};
sqlite3_vfs* system_vfs = nullptr;

// A file of the system's file system, behind the methods below.
struct ShimFile {
  // Must stay the first member: SQLite passes a sqlite3_file*, and the casts to ShimFile* rely on
  // both having the same address.
  sqlite3_file base;
  sqlite3_file* real;  // the system's file, in the memory after this one
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

int fail(int code) {
  ++failed;
  return code;
}

int shim_close(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}

int shim_read(sqlite3_file* file, void* into, int amount, sqlite3_int64 offset) {
  if (fault == DiskFault::read_error) return fail(SQLITE_IOERR_READ);
  return real_of(file)->pMethods->xRead(real_of(file), into, amount, offset);
}

int shim_write(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  if (fault == DiskFault::write_error) return fail(SQLITE_IOERR_WRITE);
  if (fault == DiskFault::full) {
    sqlite3_int64 size = 0;
    if (const int rc = real->pMethods->xFileSize(real, &size); rc != SQLITE_OK) return rc;
    // Judged by where the write ends. In a file of 8192 bytes, 4096 bytes at offset 4096 end at
    // 8192 and pass; at offset 8192 they would end at 12288 and fail. A failed size query above is
    // returned as it is and not counted.
    if (offset + amount > size) return fail(SQLITE_FULL);
  }
  return real->pMethods->xWrite(real, from, amount, offset);
}

// Truncating and syncing work under every fault, so a file can still shrink on a full disk.
int shim_truncate(sqlite3_file* file, sqlite3_int64 size) {
  return real_of(file)->pMethods->xTruncate(real_of(file), size);
}
int shim_sync(sqlite3_file* file, int flags) {
  return real_of(file)->pMethods->xSync(real_of(file), flags);
}
int shim_file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real_of(file)->pMethods->xFileSize(real_of(file), size);
}
int shim_lock(sqlite3_file* file, int level) {
  return real_of(file)->pMethods->xLock(real_of(file), level);
}
int shim_unlock(sqlite3_file* file, int level) {
  return real_of(file)->pMethods->xUnlock(real_of(file), level);
}
int shim_check_reserved_lock(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int shim_file_control(sqlite3_file* file, int op, void* argument) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, argument);
}
int shim_sector_size(sqlite3_file* file) {
  return real_of(file)->pMethods->xSectorSize(real_of(file));
}
int shim_device_characteristics(sqlite3_file* file) {
  return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}
// Forwarded with its extend flag, so shared memory can grow even while the fault is full.
int shim_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return real_of(file)->pMethods->xShmMap(real_of(file), page, size, extend, out);
}
int shim_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }
int shim_shm_unmap(sqlite3_file* file, int delete_flag) {
  return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}

// Memory-mapped reads would pass the faults by; SQLite reads through
// xRead when a file offers none.
constexpr sqlite3_io_methods kMethods = {
    2,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_reserved_lock,
    shim_file_control,
    shim_sector_size,
    shim_device_characteristics,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    nullptr,
    nullptr,
};

int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // This memory exists because szOsFile, set in the constructor, asks SQLite for the size of a
  // ShimFile plus that of the system's file.
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->base.pMethods = nullptr;
  const int rc = system_vfs->xOpen(system_vfs, name, shim->real, flags, out_flags);
  // Decided by the system file's methods and not by rc: SQLite calls xClose even after a failed
  // open if methods were set, and that close must then reach the system's file.
  if (shim->real->pMethods != nullptr) shim->base.pMethods = &kMethods;
  return rc;
}

// The system's functions are handed their own VFS, not the one SQLite passed in, because they may
// read its fields.
int shim_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  return system_vfs->xDelete(system_vfs, name, sync_dir);
}
int shim_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return system_vfs->xAccess(system_vfs, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return system_vfs->xFullPathname(system_vfs, name, size, out);
}
void* shim_dl_open(sqlite3_vfs*, const char* name) { return system_vfs->xDlOpen(system_vfs, name); }
void shim_dl_error(sqlite3_vfs*, int size, char* out) {
  system_vfs->xDlError(system_vfs, size, out);
}
void (*shim_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return system_vfs->xDlSym(system_vfs, handle, symbol);
}
void shim_dl_close(sqlite3_vfs*, void* handle) { system_vfs->xDlClose(system_vfs, handle); }
int shim_randomness(sqlite3_vfs*, int size, char* out) {
  return system_vfs->xRandomness(system_vfs, size, out);
}
int shim_sleep(sqlite3_vfs*, int microseconds) {
  return system_vfs->xSleep(system_vfs, microseconds);
}
int shim_current_time(sqlite3_vfs*, double* out) {
  return system_vfs->xCurrentTime(system_vfs, out);
}
int shim_get_last_error(sqlite3_vfs*, int size, char* out) {
  return system_vfs->xGetLastError(system_vfs, size, out);
}
int shim_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  return system_vfs->xCurrentTimeInt64(system_vfs, out);
}

// Static, because SQLite keeps the pointer and links the struct into its list, and open
// connections go on using it after the FailingDisk is gone.
sqlite3_vfs shim_vfs = {};

}  // namespace

FailingDisk::FailingDisk() {
  // Must come before the registration: null asks for the default VFS, which afterwards would be
  // the shim itself, and each call would then forward to itself without end.
  system_vfs = sqlite3_vfs_find(nullptr);
  shim_vfs = sqlite3_vfs{
      2,
      static_cast<int>(sizeof(ShimFile)) + system_vfs->szOsFile,
      system_vfs->mxPathname,
      nullptr,
      "spinrok-failing-disk",
      nullptr,
      shim_open,
      shim_delete,
      shim_access,
      shim_full_pathname,
      shim_dl_open,
      shim_dl_error,
      shim_dl_sym,
      shim_dl_close,
      shim_randomness,
      shim_sleep,
      shim_current_time,
      shim_get_last_error,
      shim_current_time_int64,
      nullptr,
      nullptr,
      nullptr,
  };
  fault = DiskFault::none;
  EXPECT_EQ(sqlite3_vfs_register(&shim_vfs, 1), SQLITE_OK);
}

FailingDisk::~FailingDisk() {
  // Files still open keep calling the shim, so the fault has to be lifted here; unregistering just
  // takes the VFS off SQLite's list.
  fault = DiskFault::none;
  sqlite3_vfs_unregister(&shim_vfs);
}

void FailingDisk::set(DiskFault to) {
  // Zeroed before the new fault takes effect, so none of its failures is lost. Setting none also
  // clears the count, so read failed_calls() first.
  failed = 0;
  fault = to;
}

int FailingDisk::failed_calls() const { return failed; }

}  // namespace spinrok::testing_support
