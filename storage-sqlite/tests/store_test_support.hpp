#pragma once
// Test support shared by every storage test: temporary folders, raw SQLite
// fixtures built straight from the migration texts, database dumps, and the
// access tests need to a store's connection.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result_printer.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/storage/connection.hpp"
#include "spinrok/storage/store.hpp"
#include "temp_place.hpp"

namespace spinrok {

// The friend that lets tests reach a store's connection (to set a statement
// hook or to dump the database) and its payload caches without widening the
// store's public face.
class StoreTestAccess {
 public:
  static Connection& connection(Store& store) { return store.db_; }
  static PayloadCaches& payloads(Store& store) { return *store.payloads_; }
  static void set_uuid_source(Store& store, UuidSource source) {
    store.new_id_ = std::move(source);
  }
};

namespace testing_support {

// A fresh folder under the temporary folder (or on the disk), removed with its
// content.
class TempDir {
 public:
  explicit TempDir(TempPlace place = TempPlace::temporary);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> file_names() const;

 private:
  std::filesystem::path path_;
};

// A plain SQLite connection for building and inspecting fixtures, with none
// of the store's settings (foreign keys stay off unless a text turns them on).
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& path);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  sqlite3* handle() const { return db_; }

  // Runs a batch of statements; a failure fails the current test.
  void exec(std::string_view sql);
  // Runs a batch and answers SQLite's result code instead of failing.
  int try_exec(std::string_view sql);
  // The first column of the first row as text ("NULL" for NULL).
  std::string scalar(std::string_view sql);
  std::int64_t integer(std::string_view sql);

 private:
  sqlite3* db_ = nullptr;
};

// Runs the migration texts of steps 1..version on a raw connection: the
// fixture of a file that an older build left at that version.
void migrate_to(const std::filesystem::path& path, int version);
void migrate_to(RawDb& db, int version);

// The rows (type, name, tbl_name, sql) of sqlite_schema in the order a
// restore compares them, each serialised as in the golden schema file.
std::vector<std::string> schema_rows(sqlite3* db);
std::vector<std::string> golden_schema_rows();

// Every table's rows (each value with its storage class), the schema and the
// header's versions, as one text: equal dumps mean equal databases.
std::string dump(sqlite3* db);
inline std::string dump(Connection& db) { return dump(db.handle()); }

// Whether `text` is a time stamp as the store writes it: UTC, to the millisecond.
bool is_time_stamp(const std::string& text);

// `text` with every time stamp in it replaced by "<time>": two runs of one
// write at different moments then give equal texts.
std::string mask_time_stamps(const std::string& text);

// The lines where two dumps differ, for a readable failure; empty when equal.
std::string dump_difference(const std::string& expected, const std::string& actual);

// The first column of the first row of `sql` as text ("NULL" for NULL).
std::string scalar(sqlite3* db, std::string_view sql);

std::string file_bytes(const std::filesystem::path& path);

// Ids 00000000-0000-4000-8000-000000000001, ...2, ... in order.
Uuid test_uuid(std::uint32_t n);
std::string test_id(std::uint32_t n);  // its text
UuidSource counting_uuids(std::uint32_t first = 1);

// A store on a fresh database file, with SQL access to its own connection.
// Ids that the store makes itself count up from 1000.
class StoreFixture : public ::testing::Test {
 protected:
  explicit StoreFixture(TempPlace place = TempPlace::temporary) : dir_(place) {}
  void SetUp() override;
  Store& store() { return *store_; }
  Connection& db() { return StoreTestAccess::connection(*store_); }
  PayloadCaches& payloads() { return StoreTestAccess::payloads(*store_); }
  const std::filesystem::path& path() const { return path_; }

  // Runs a batch on the store's connection; a failure fails the test.
  void exec(std::string_view sql);
  std::string scalar(std::string_view sql);
  std::int64_t integer(std::string_view sql) { return std::stoll(scalar(sql)); }
  std::string dump() { return testing_support::dump(db()); }

  TempDir dir_;
  std::filesystem::path path_ = dir_ / "spinrok.sqlite";
  std::optional<Store> store_;
};

}  // namespace testing_support
}  // namespace spinrok
