/*
 * Runs the cash operations under the database lock: each function gives `Database::with` a lambda
 * that receives the open database, and returns what the lambda yields. Recording goes through the
 * application layer, while the listing, the ledger and the settlement call the store directly.
 */
#include "spinrok/commands/cash_commands.hpp"

#include "spinrok/application/cash.hpp"

namespace spinrok {

std::expected<std::vector<CashRecord>, ErrorCode> list_cash(Database& database, const Uuid& tournament_id) {
  return database.with([&](OpenDatabase& db) { return db.store.list_cash(tournament_id); });
}

std::expected<CashLedger, ErrorCode> cash_ledger(Database& database, const Uuid& tournament_id) {
  return database.with([&](OpenDatabase& db) { return db.store.cash_ledger(tournament_id); });
}

std::expected<void, ErrorCode> record_cash(Database& database, const Uuid& tournament_id, CashRecord record) {
  // `record` is this function's own copy and is moved on inside the lambda, so the lambda must run
  // at most once: a second run would pass a moved-from record.
  return database.with(
      [&](OpenDatabase& db) { return application::record_cash(db.store, tournament_id, std::move(record)); });
}

std::expected<void, ErrorCode> settle_player_cash(Database& database, const Uuid& request_id,
                                                  const Uuid& tournament_id, const Uuid& player_id,
                                                  std::vector<Uuid> entry_ids, bool paid,
                                                  std::vector<ExpectedCashAmount> expected) {
  return database.with([&](OpenDatabase& db) {
    return db.store.settle_player_cash(request_id, tournament_id, player_id, std::move(entry_ids), paid,
                                       std::move(expected));
  });
}

}  // namespace spinrok
