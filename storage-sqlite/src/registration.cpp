// The status of an entry: registered or withdrawn.

#include "convention.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

// Changes one entry's status by first finding its category within the given tournament, then
// updating the row only if ensure_category_open accepts that category.
std::expected<void, ErrorCode> Store::set_entry_status(const Uuid& tournament_id,
                                                       const Uuid& entry_id, EntryStatus status) {
  const auto category = sql::query_one(
      db_,
      "SELECT e.category_id FROM entries e JOIN categories c ON c.id=e.category_id WHERE e.id=?1 "
      "AND c.tournament_id=?2",
      [](sql::Row& row) { return row.uuid(); }, entry_id, tournament_id);
  // An entry that belongs to another tournament matches no row, so it fails here just like an
  // unknown id.
  if (!category) return std::unexpected(category.error());
  if (auto open = ensure_category_open(db_, *category); !open) return open;
  // The category's archived flag is not consulted: a withdrawal stays possible.
  const auto changed = sql::execute(
      db_,
      "UPDATE entries SET status = ?3 WHERE id = ?1 AND category_id IN (SELECT id FROM categories "
      "WHERE tournament_id = ?2)",
      entry_id, tournament_id, column_text(status));
  if (!changed) return std::unexpected(changed.error());
  // SQLite counts matched rows, not altered values: setting the status an entry already has gives
  // 1 and succeeds.
  if (*changed == 0) return std::unexpected(ErrorCode::not_found);
  return {};
}

}  // namespace spinrok
