#pragma once
// What SQLite leaves of a database file in rollback-journal mode when the
// program writing it stops in the middle of a transaction: the file with
// some of the transaction's pages in it, and beside it the hot journal with
// which SQLite takes them back. Made by SQLite itself, so a test that lays
// such files beside a backup shows what any tool does with them. For the
// tests that link SQLite (spinrok_sqlite3).

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace spinrok::testing_support {

struct CrashImage {
  std::string file;     // the database file
  std::string journal;  // the -journal beside it, hot
};

namespace crash_image_detail {

inline std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first column of the first row of `sql` as text ("NULL" for none).
inline std::string first_value(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  std::string value = "NULL";
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return value;
}

inline void run(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << sql << ": " << (message != nullptr ? message : "");
  sqlite3_free(message);
}

}  // namespace crash_image_detail

// Runs `sql` on the database at `path` in one transaction in rollback-journal
// mode, has SQLite write the transaction's pages into the file before it
// commits, as a cache that spills does, and takes the file and its journal as
// they stand at that moment: what a crash then leaves. The transaction is
// rolled back, so the file at `path` ends as it was.
inline CrashImage crash_image(const std::filesystem::path& path, const std::string& sql) {
  namespace detail = crash_image_detail;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  detail::run(db, "PRAGMA journal_mode = DELETE; BEGIN; " + sql + ";");
  EXPECT_EQ(sqlite3_db_cacheflush(db), SQLITE_OK) << sqlite3_errmsg(db);
  CrashImage image{detail::bytes_of(path), detail::bytes_of(path.string() + "-journal")};
  detail::run(db, "ROLLBACK");
  sqlite3_close_v2(db);
  EXPECT_FALSE(image.journal.empty()) << "no journal";
  return image;
}

// The same crash, when only the page of `table`'s rows (its root, the one
// leaf of a small table) had reached the file: the file holds part of the
// transaction, and nothing in it tells, SQLite's quick check included.
inline CrashImage torn_crash_image(const std::filesystem::path& path, const std::string& sql,
                                   const std::string& table) {
  namespace detail = crash_image_detail;
  std::string torn = detail::bytes_of(path);
  std::size_t page_size = 0;
  std::size_t page = 0;
  {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    page_size = std::stoul(detail::first_value(db, "PRAGMA page_size"));
    page = std::stoul(detail::first_value(
        db, "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = '" + table + "'"));
    sqlite3_close_v2(db);
  }
  CrashImage whole = crash_image(path, sql);
  const std::size_t offset = (page - 1) * page_size;
  EXPECT_LE(offset + page_size, whole.file.size());
  EXPECT_NE(torn.substr(offset, page_size), whole.file.substr(offset, page_size))
      << "the transaction does not write the page of " << table;
  torn.replace(offset, page_size, whole.file, offset, page_size);
  EXPECT_NE(torn, whole.file) << "the transaction writes only the page of " << table;
  return CrashImage{std::move(torn), std::move(whole.journal)};
}

// Runs `sql` on the database at `path` and commits it in `journal_mode`
// ("TRUNCATE", "PERSIST"): the file and what the commit leaves beside it.
inline CrashImage committed_image(const std::filesystem::path& path, const std::string& sql,
                                  const std::string& journal_mode) {
  namespace detail = crash_image_detail;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  detail::run(db, "PRAGMA journal_mode = " + journal_mode + "; BEGIN; " + sql + "; COMMIT;");
  sqlite3_close_v2(db);
  return CrashImage{detail::bytes_of(path), detail::bytes_of(path.string() + "-journal")};
}

// What SQLite shows of `file` with `journal` beside it, when given: the first
// value of `query` on copies of both in `folder`, which are deleted again.
inline std::string shown(const std::filesystem::path& folder, const std::string& file,
                         const std::optional<std::string>& journal, const std::string& query) {
  namespace detail = crash_image_detail;
  const auto path = folder / "shown.sqlite";
  const auto journal_path = folder / "shown.sqlite-journal";
  detail::put(path, file);
  if (journal) detail::put(journal_path, *journal);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  std::string value = detail::first_value(db, query);
  sqlite3_close_v2(db);
  std::filesystem::remove(path);
  std::filesystem::remove(journal_path);
  return value;
}

}  // namespace spinrok::testing_support
