/*
 * Talks to SQLite through its C interface and turns what it finds into text that tests can
 * compare. Queries go through for_each_row, which reports SQLite's errors as failures of the
 * running test. A dump writes versions, schema and rows in a fixed order; mask_time_stamps and
 * dump_difference then work on such texts alone. TempDir and RawDb own a folder and a connection
 * for the length of a scope, and StoreFixture opens a real Store in such a folder.
 */
#include "store_test_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "build_paths.hpp"
#include "spinrok/storage/schema.hpp"

namespace spinrok::testing_support {

namespace {

// Backslashes doubled and carriage returns shown as \r, so that each schema
// text keeps its line structure in the golden file and every byte is visible.
std::string escape(std::string_view text) {
  // Every text value of every dump passes here, and the test code is not
  // optimised: a text without either character, the usual one, is copied whole.
  if (text.find('\\') == std::string_view::npos && text.find('\r') == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      // Doubling keeps the result unambiguous: a backslash followed by the letter r comes out with
      // two backslashes, a carriage return with one.
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// NULL gives an empty string, so a caller that must tell the two apart checks the column type
// first. The length is asked for after the text, when it refers to the UTF-8 form, and keeps any
// zero bytes inside the value.
std::string column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text == nullptr
             ? std::string()
             : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// The prefix keeps equal-looking values of different storage classes apart: the integer 1 gives
// i:1, the text gives t:'1' and the real gives r:1.000000.
std::string typed_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return "i:" + std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return "r:" + std::to_string(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
      return "t:'" + escape(column_text(statement, column)) + "'";
    // A blob is the one storage class left. An empty blob may come with a null pointer, but then
    // the loop does not run and the result is just "b:".
    default: {
      std::string out = "b:";
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      // Two hex digits and the terminating zero that snprintf writes.
      char hex[3];
      for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        out += hex;
      }
      return out;
    }
  }
}

// Calls `row` for every row of `sql`; a failure fails the current test.
template <class Row>
void for_each_row(sqlite3* db, std::string_view sql, Row&& row) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed because a string_view need not end in a zero byte. No tail pointer is
  // asked for, so the text should hold a single statement.
  const int rc =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  // ASSERT_EQ returns from this function, which is why it has to be void; the caller carries on as
  // if there were no rows. SQLite leaves `statement` null on an error, so there is nothing to
  // finalize.
  ASSERT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  // The loop also ends on an error, and SQLITE_DONE tells a real end from one. EXPECT, not ASSERT,
  // so that the statement is still finalized.
  EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db) << "\n" << sql;
  sqlite3_finalize(statement);
}

// The first column of the first row as text ("NULL" for NULL).
std::string first_value(sqlite3* db, std::string_view sql) {
  // Stays as the answer when the query gives no row or fails.
  std::string value = "<no row>";
  bool first = true;
  // The remaining rows are stepped through and ignored, so an error in a later row still fails the
  // test.
  for_each_row(db, sql, [&](sqlite3_stmt* statement) {
    if (!first) return;
    first = false;
    value = sqlite3_column_type(statement, 0) == SQLITE_NULL ? "NULL" : column_text(statement, 0);
  });
  return value;
}

// Runs a batch of statements; a failure fails the current test.
void run_batch(sqlite3* db, std::string_view sql) {
  char* message = nullptr;
  // sqlite3_exec needs a text that ends in a zero byte, hence the copy. It stops at the first
  // statement that fails.
  const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
  // SQLite allocated the message, so SQLite must free it; null is allowed.
  sqlite3_free(message);
}

}  // namespace

// ---------------------------------------------------------------------------

TempDir::TempDir(TempPlace place) {
  std::string pattern = (temp_root(place) / "spinrok-test-XXXXXX").string();
  // mkdtemp replaces the six X in place with a unique ending and creates the folder, so the
  // pattern must be writable and holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary folder";
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps remove_all from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::file_names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives names in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------

RawDb::RawDb(const std::filesystem::path& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  EXPECT_EQ(rc, SQLITE_OK) << "cannot open " << path;
}

// SQLite usually hands out a handle even when opening fails, so it is closed in either case.
RawDb::~RawDb() { sqlite3_close_v2(db_); }

void RawDb::exec(std::string_view sql) { run_batch(db_, sql); }

int RawDb::try_exec(std::string_view sql) {
  return sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr);
}

std::string RawDb::scalar(std::string_view sql) { return first_value(db_, sql); }

// The query must give a number: std::stoll throws on "NULL" and on "<no row>".
std::int64_t RawDb::integer(std::string_view sql) { return std::stoll(scalar(sql)); }

// ---------------------------------------------------------------------------

void migrate_to(RawDb& db, int version) {
  // Steps count from 1, each building on the schema the one before it left. Nothing here sets
  // user_version, so the check below also proves that the texts do it themselves.
  for (int step = 1; step <= version; ++step) db.exec(migration_step_text(step));
  EXPECT_EQ(db.integer("PRAGMA user_version"), version);
}

void migrate_to(const std::filesystem::path& path, int version) {
  // Closed on return, so that the test can open the file with a connection of its own.
  RawDb db(path);
  migrate_to(db, version);
}

std::vector<std::string> schema_rows(sqlite3* db) {
  std::vector<std::string> rows;
  // GLOB takes the underscore literally, where LIKE would let it match any character. Names that
  // begin with sqlite_ belong to SQLite itself, such as its automatic indexes.
  for_each_row(db,
               "SELECT type,name,tbl_name,sql FROM sqlite_schema WHERE name NOT GLOB 'sqlite_*' "
               "ORDER BY type,name",
               [&](sqlite3_stmt* statement) {
                 rows.push_back(column_text(statement, 0) + " " + column_text(statement, 1) + " " +
                                column_text(statement, 2) + "\n" +
                                escape(column_text(statement, 3)));
               });
  return rows;
}

std::vector<std::string> golden_schema_rows() {
  const std::string path = std::string(build_paths::kTestDataDir) + "/fresh_schema.txt";
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "missing " << path;
  std::stringstream content;
  content << file.rdbuf();
  // Rows are separated by one empty line; no schema text holds an empty line.
  std::vector<std::string> rows;
  std::string text = content.str();
  // The newline that ends the file is not part of the last row.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    // Skips both newlines. For a, two newlines and b, the first row ends at 1 and the next starts
    // at 3; after the last row `start` lies beyond the text and ends the loop.
    start = end + 2;
  }
  return rows;
}

std::string dump(sqlite3* db) {
  std::string out;
  for_each_row(db, "PRAGMA user_version",
               [&](sqlite3_stmt* s) { out += "user_version " + column_text(s, 0) + "\n"; });
  for_each_row(db, "PRAGMA application_id",
               [&](sqlite3_stmt* s) { out += "application_id " + column_text(s, 0) + "\n"; });
  for (const auto& row : schema_rows(db)) out += row + "\n";
  std::vector<std::string> tables;
  for_each_row(db,
               "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT GLOB 'sqlite_*' "
               "ORDER BY name",
               [&](sqlite3_stmt* s) { tables.push_back(column_text(s, 0)); });
  for (const auto& table : tables) {
    out += "-- " + table + "\n";
    // Sorting by rowid makes the order repeatable, and needs tables that have a rowid. The quotes
    // allow names that are SQL keywords. A row (1, 'a') becomes i:1 | t:'a'.
    for_each_row(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid", [&](sqlite3_stmt* s) {
      for (int column = 0; column < sqlite3_column_count(s); ++column) {
        out += (column == 0 ? "" : " | ") + typed_value(s, column);
      }
      out += "\n";
    });
  }
  return out;
}

std::string dump_difference(const std::string& expected, const std::string& actual) {
  std::istringstream left(expected);
  std::istringstream right(actual);
  std::string difference;
  std::string a;
  std::string b;
  // Lines are paired by number, not aligned, so one extra row can make the lines after it show up
  // as different too.
  for (int line = 1; left || right; ++line) {
    // Both streams are read before either result is tested, so they stay in step. Once a stream
    // has ended its string may hold an old line, hence the flags.
    const bool has_a = static_cast<bool>(std::getline(left, a));
    const bool has_b = static_cast<bool>(std::getline(right, b));
    if (!has_a && !has_b) break;
    if (has_a && has_b && a == b) continue;
    difference += "line " + std::to_string(line) + "\n  expected: " + (has_a ? a : "<none>") +
                  "\n  actual:   " + (has_b ? b : "<none>") + "\n";
  }
  return difference;
}

std::string scalar(sqlite3* db, std::string_view sql) { return first_value(db, sql); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

Uuid test_uuid(std::uint32_t n) {
  Uuid::Bytes bytes{};
  // Bytes 6 and 8 carry the version and variant bits of a version 4 UUID. The number goes into the
  // last four bytes, highest first, so ids sort in the order of their numbers: 1000 is 0x3e8 and
  // gives an id ending in 0000000003e8.
  bytes[6] = 0x40;
  bytes[8] = 0x80;
  bytes[12] = static_cast<std::uint8_t>(n >> 24);
  bytes[13] = static_cast<std::uint8_t>(n >> 16);
  bytes[14] = static_cast<std::uint8_t>(n >> 8);
  bytes[15] = static_cast<std::uint8_t>(n);
  return Uuid(bytes);
}

std::string test_id(std::uint32_t n) { return test_uuid(n).to_string(); }

UuidSource counting_uuids(std::uint32_t first) {
  // The lambda is mutable because it carries its own counter; each call of counting_uuids starts a
  // separate count.
  return [next = first]() mutable { return test_uuid(next++); };
}

// ---------------------------------------------------------------------------

void StoreFixture::SetUp() {
  // Starting at 1000 keeps ids made by the store apart from those of records that a test numbers
  // lower.
  auto opened = Store::open(path_, counting_uuids(1000));
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  store_.emplace(std::move(*opened));
}

void StoreFixture::exec(std::string_view sql) { run_batch(db().handle(), sql); }

std::string StoreFixture::scalar(std::string_view sql) { return first_value(db().handle(), sql); }

namespace {

// A time stamp's shape, 'd' for a digit: what the regular expression
// \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z matches. Checked by hand, since
// <regex> is slow to compile and, in unoptimised test code, to run.
constexpr std::string_view kTimeStampShape = "dddd-dd-ddTdd:dd:dd.dddZ";

bool time_stamp_at(std::string_view text, std::size_t at) {
  // Needs `at` to be within the text, since the unsigned subtraction would wrap round otherwise.
  // Both callers keep to this.
  if (text.size() - at < kTimeStampShape.size()) return false;
  for (std::size_t i = 0; i < kTimeStampShape.size(); ++i) {
    const char c = text[at + i];
    // Checks the shape and not the calendar, so a month of 99 passes.
    const bool fits = kTimeStampShape[i] == 'd' ? c >= '0' && c <= '9' : c == kTimeStampShape[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace

bool is_time_stamp(const std::string& text) {
  return text.size() == kTimeStampShape.size() && time_stamp_at(text, 0);
}

std::string mask_time_stamps(const std::string& text) {
  // Stamps are found from their 'T' and the text between them is appended
  // whole: the fault tests mask every dump they take, unoptimised.
  constexpr std::size_t t_offset = 10;
  std::string out;
  std::size_t copied = 0;
  // The T is the eleventh character of a stamp. Searching from offset 10 skips any T with too
  // little text before it and keeps t - t_offset from going below zero.
  for (std::size_t t = text.find('T', t_offset); t != std::string::npos;
       t = text.find('T', t + 1)) {
    const std::size_t start = t - t_offset;
    // The first test stops a match from reaching back into a stamp already replaced. With two
    // characters before a stamp, T is at 12, `start` is 2 and `copied` becomes 26.
    if (start < copied || !time_stamp_at(text, start)) continue;
    out.append(text, copied, start - copied);
    out += "<time>";
    copied = start + kTimeStampShape.size();
  }
  // Adds what follows the last stamp, or the whole text if there was none.
  out.append(text, copied);
  return out;
}

}  // namespace spinrok::testing_support
