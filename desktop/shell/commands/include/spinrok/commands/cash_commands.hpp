#pragma once
// The bodies of the cash-desk commands.

#include <expected>
#include <vector>

#include "spinrok/commands/database.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/records/requests.hpp"

namespace spinrok {

std::expected<std::vector<CashRecord>, ErrorCode> list_cash(Database& database, const Uuid& tournament_id);
std::expected<CashLedger, ErrorCode> cash_ledger(Database& database, const Uuid& tournament_id);
std::expected<void, ErrorCode> record_cash(Database& database, const Uuid& tournament_id, CashRecord record);

// The expected amounts are always passed on: an empty list expects no
// amounts, it does not leave the expectations out.
std::expected<void, ErrorCode> settle_player_cash(Database& database, const Uuid& request_id,
                                                  const Uuid& tournament_id, const Uuid& player_id,
                                                  std::vector<Uuid> entry_ids, bool paid,
                                                  std::vector<ExpectedCashAmount> expected);

}  // namespace spinrok
