#pragma once
// The store: the program's one SQLite connection, whose methods are the
// storage operations. Every operation runs to completion on the calling
// thread and answers its result or one ErrorCode; a failed write leaves the
// database exactly as it was. One caller at a time: the shell holds its
// database lock around every call.

#include <expected>
#include <filesystem>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/storage/connection.hpp"

namespace spinrok {

class Store {
 public:
  // Opens (creating when missing) and migrates the database file. Before
  // migrating a file of schema version 1..17 it writes a safety copy beside
  // it, named by the file's stem, ".pre-v18-", a new UUID and ".sqlite".
  // `new_id` also supplies the ids that storage makes itself.
  static std::expected<Store, SqliteError> open(const std::filesystem::path& path,
                                                UuidSource new_id = Uuid::random_v4);

  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;

 private:
  friend class StoreTestAccess;

  Store(Connection db, UuidSource new_id) : db_(std::move(db)), new_id_(std::move(new_id)) {}

  Connection db_;
  UuidSource new_id_;
};

}  // namespace spinrok
