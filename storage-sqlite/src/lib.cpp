// Opening the store, and the tournaments and their categories.

#include <string>

#include "migration.hpp"
#include "spinrok/storage/schema.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// The database path with its extension replaced: "spinrok.sqlite" becomes
// "spinrok.pre-v18-<uuid>.sqlite" in the same folder.
std::filesystem::path safety_copy_path(std::filesystem::path path, const Uuid& id) {
  return path.replace_extension("pre-v18-" + id.to_string() + ".sqlite");
}

}  // namespace

std::expected<Store, SqliteError> Store::open(const std::filesystem::path& path,
                                              UuidSource new_id) {
  auto db = Connection::open(path.string());
  if (!db) return std::unexpected(db.error());
  const auto version = read_user_version(*db);
  if (!version) return std::unexpected(version.error());
  if (*version >= 1 && *version < SCHEMA_VERSION) {
    // The copy keeps the file's own path bytes: a folder name that is not
    // valid UTF-8 must still name the folder the database lives in.
    const auto copy = safety_copy_path(path, new_id()).string();
    if (!sql::execute(*db, "VACUUM INTO ?1", copy)) return std::unexpected(db->last_failure());
  }
  auto migrated = migrate(std::move(*db));
  if (!migrated) return std::unexpected(migrated.error());
  return Store(std::move(*migrated), std::move(new_id));
}

}  // namespace spinrok
