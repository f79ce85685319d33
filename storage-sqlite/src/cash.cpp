// The cash desk: one append-only account per entry, recomputed from its
// whole history on every write, and settlements that pay or refund one
// player's part of several entries at once.

#include <algorithm>
#include <unordered_map>

#include "convention.hpp"
#include "spinrok/domain/cash.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

constexpr std::size_t kMaxSettledEntries = 1000;

std::expected<std::vector<CashRecord>, ErrorCode> list_cash_records(Connection& db,
                                                                    const Uuid& tournament_id) {
  return sql::query_all(
      db,
      "SELECT r.id,r.entry_id,r.kind,r.amount_minor,r.note,r.created_at FROM cash_records r JOIN "
      "entries e ON e.id=r.entry_id JOIN categories c ON c.id=e.category_id WHERE "
      "c.tournament_id=?1 ORDER BY r.rowid",
      [](sql::Row& row) {
        CashRecord record;
        record.id = row.uuid();
        record.entry_id = row.uuid();
        record.kind = row.parsed(from_column_text<CashKind>);
        record.amount_minor = row.integer();
        record.note = row.text();
        record.created_at = row.text();
        return record;
      },
      tournament_id);
}

std::expected<std::vector<CashAllocation>, ErrorCode> list_cash_allocations(
    Connection& db, const Uuid& tournament_id) {
  return sql::query_all(
      db,
      "SELECT a.record_id,a.player_id,a.amount_minor FROM cash_allocations a JOIN cash_records r "
      "ON r.id=a.record_id JOIN entries e ON e.id=r.entry_id JOIN categories c ON "
      "c.id=e.category_id WHERE c.tournament_id=?1 ORDER BY r.rowid,a.player_id",
      [](sql::Row& row) {
        CashAllocation allocation;
        allocation.record_id = row.uuid();
        allocation.player_id = row.uuid();
        allocation.amount_minor = row.integer();
        return allocation;
      },
      tournament_id);
}

// +1 for money that came in, -1 for money that went back, 0 for what is owed.
std::int64_t paid_sign(CashKind kind) {
  switch (kind) {
    case CashKind::payment:
      return 1;
    case CashKind::refund:
      return -1;
    default:
      return 0;
  }
}

// What one entry's history says, from one player's side.
struct EntryAccount {
  CashTotals totals;
  std::int64_t pooled_paid = 0;  // U: net paid through records nobody settled
  std::int64_t own_paid = 0;     // A: net paid by this player's settlements
};

// The tournament's history, read once per write and looked up per entry.
class CashHistory {
 public:
  CashHistory(std::vector<CashRecord> records, std::vector<CashAllocation> allocations)
      : records_(std::move(records)) {
    for (auto& allocation : allocations) {
      allocations_[allocation.record_id].push_back(std::move(allocation));
    }
  }

  const std::vector<CashRecord>& records() const { return records_; }

  // Walks the entry's records in the order they were stored. A history that
  // breaks the cash rules can only be a damaged database: storage.
  std::expected<EntryAccount, ErrorCode> account(const Uuid& entry_id,
                                                 const Uuid& player_id) const {
    EntryAccount account;
    for (const CashRecord& record : records_) {
      if (record.entry_id != entry_id) continue;
      if (!apply_cash_amount(account.totals, record.kind, record.amount_minor)) {
        return std::unexpected(ErrorCode::storage);
      }
      const std::int64_t sign = paid_sign(record.kind);
      if (sign == 0) continue;
      const auto allocated = allocations_.find(record.id);
      if (allocated == allocations_.end()) {
        account.pooled_paid += sign * record.amount_minor;
        continue;
      }
      for (const CashAllocation& allocation : allocated->second) {
        if (allocation.player_id == player_id) account.own_paid += sign * allocation.amount_minor;
      }
    }
    return account;
  }

 private:
  std::vector<CashRecord> records_;
  std::unordered_map<Uuid, std::vector<CashAllocation>> allocations_;
};

// The settlement's request as its stored row holds it, for the replay check.
struct SettlementRow {
  std::string tournament_id;
  std::string player_id;
  std::string entry_keys;
  bool paid = false;
  std::string expected_payload;
  friend bool operator==(const SettlementRow&, const SettlementRow&) = default;
};

// The amount one settlement writes for one entry: for a payment what the
// player still owes of their part, for a refund all they have paid.
std::expected<std::int64_t, ErrorCode> settlement_amount(const EntryAccount& account,
                                                         std::int64_t position,
                                                         std::int64_t members, bool paid) {
  // A pooled amount is shared out so that the parts of all members add up to
  // it: the first member takes the odd unit.
  const auto part = [&](std::int64_t amount) {
    return divide_rounded(amount, position - 1, members);
  };
  const auto owed = part(account.totals.charge - account.totals.discount);
  const auto pooled = part(account.pooled_paid);
  if (!owed || !pooled) return std::unexpected(ErrorCode::storage);
  const std::int64_t player_paid = *pooled + account.own_paid;
  if (player_paid < 0) return std::unexpected(ErrorCode::invalid_cash);
  if (!paid) return player_paid;
  return std::max<std::int64_t>(*owed - player_paid, 0);
}

// The request of a settlement in its canonical form: the entries sorted, and
// the expected amounts in the same order, so that a repeat that lists them in
// another order is the same request. Sorts both in place. invalid_cash for no
// entries, too many, a repeated one, or expected amounts that do not match the
// entries one for one.
std::expected<SettlementRow, ErrorCode> canonical_settlement(
    const Uuid& tournament_id, const Uuid& player_id, std::vector<Uuid>& entry_ids, bool paid,
    std::optional<std::vector<ExpectedCashAmount>>& expected) {
  if (entry_ids.empty() || entry_ids.size() > kMaxSettledEntries) {
    return std::unexpected(ErrorCode::invalid_cash);
  }
  std::sort(entry_ids.begin(), entry_ids.end());
  if (std::adjacent_find(entry_ids.begin(), entry_ids.end()) != entry_ids.end()) {
    return std::unexpected(ErrorCode::invalid_cash);
  }
  SettlementRow request;
  request.tournament_id = tournament_id.to_string();
  request.player_id = player_id.to_string();
  request.paid = paid;
  if (expected) {
    std::stable_sort(expected->begin(), expected->end(),
                     [](const ExpectedCashAmount& a, const ExpectedCashAmount& b) {
                       return a.entry_id < b.entry_id;
                     });
    if (expected->size() != entry_ids.size()) return std::unexpected(ErrorCode::invalid_cash);
    for (std::size_t j = 0; j < entry_ids.size(); ++j) {
      const auto& amount = (*expected)[j];
      if (amount.entry_id != entry_ids[j] || amount.amount_minor < 0 ||
          amount.amount_minor > max_cash_amount) {
        return std::unexpected(ErrorCode::invalid_cash);
      }
    }
    request.expected_payload = to_json(*expected);
  }
  for (const Uuid& id : entry_ids) {
    if (!request.entry_keys.empty()) request.entry_keys += ',';
    request.entry_keys += id.to_string();
  }
  return request;
}

// The stored settlement of a request id; none when the id is new.
std::expected<std::optional<SettlementRow>, ErrorCode> find_settlement(Connection& db,
                                                                       const Uuid& request_id) {
  return sql::query_optional(
      db,
      "SELECT tournament_id,player_id,entry_keys,paid,expected_payload FROM cash_settlements "
      "WHERE id=?1",
      [](sql::Row& row) {
        SettlementRow settlement;
        settlement.tournament_id = row.text();
        settlement.player_id = row.text();
        settlement.entry_keys = row.text();
        settlement.paid = row.boolean();
        settlement.expected_payload = row.text();
        return settlement;
      },
      request_id);
}

std::expected<void, ErrorCode> insert_settlement(Connection& db, const Uuid& request_id,
                                                 const SettlementRow& request) {
  const auto inserted = sql::execute(
      db,
      "INSERT INTO cash_settlements(id,tournament_id,player_id,entry_keys,paid,expected_payload) "
      "VALUES(?1,?2,?3,?4,?5,?6)",
      request_id, request.tournament_id, request.player_id, request.entry_keys, request.paid,
      request.expected_payload);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// One entry of a settlement, with the amount the client expects for it.
struct EntrySettlement {
  const Uuid& entry_id;
  const Uuid& tournament_id;
  const Uuid& player_id;
  bool paid = false;
  const std::int64_t* expected_amount = nullptr;  // none without expected amounts
};

// The player's seat in an entry: their position among its members, and how
// many members it has. not_found when the entry is not the player's in the
// tournament.
struct Seat {
  std::int64_t position = 0;
  std::int64_t members = 0;
};

std::expected<Seat, ErrorCode> seat_of_player(Connection& db, const EntrySettlement& entry) {
  const auto member = sql::query_one(
      db,
      "SELECT EXISTS(SELECT 1 FROM entries e JOIN categories c ON c.id=e.category_id JOIN "
      "entry_members m ON m.entry_id=e.id WHERE e.id=?1 AND c.tournament_id=?2 AND "
      "m.player_id=?3)",
      sql::read_boolean, entry.entry_id, entry.tournament_id, entry.player_id);
  if (!member) return std::unexpected(member.error());
  if (!*member) return std::unexpected(ErrorCode::not_found);
  return missing_is_storage(sql::query_one(
      db,
      "SELECT m.position,(SELECT count(*) FROM entry_members WHERE entry_id=?1) FROM "
      "entry_members m WHERE m.entry_id=?1 AND m.player_id=?2",
      [](sql::Row& row) {
        return Seat{row.integer(), row.integer()};
      },
      entry.entry_id, entry.player_id));
}

// Pays or refunds the player's part of one entry: a record and its
// allocation to the player, or nothing when the amount is 0. cash_conflict
// when the amount is not the expected one.
std::expected<void, ErrorCode> settle_entry(Connection& db, const CashHistory& history,
                                            const EntrySettlement& entry,
                                            const UuidSource& new_id) {
  const auto seat = seat_of_player(db, entry);
  if (!seat) return std::unexpected(seat.error());
  auto account = history.account(entry.entry_id, entry.player_id);
  if (!account) return std::unexpected(account.error());
  const auto amount = settlement_amount(*account, seat->position, seat->members, entry.paid);
  if (!amount) return std::unexpected(amount.error());
  if (entry.expected_amount != nullptr && *entry.expected_amount != *amount) {
    return std::unexpected(ErrorCode::cash_conflict);
  }
  if (*amount == 0) return {};
  const CashKind kind = entry.paid ? CashKind::payment : CashKind::refund;
  if (auto applied = checked(apply_cash_amount(account->totals, kind, *amount)); !applied) {
    return applied;
  }
  const Uuid record_id = new_id();
  const auto inserted = sql::execute(
      db, "INSERT INTO cash_records(id,entry_id,kind,amount_minor,note) VALUES(?1,?2,?3,?4,'')",
      record_id, entry.entry_id, column_text(kind), *amount);
  if (!inserted) return std::unexpected(inserted.error());
  const auto allocated = sql::execute(
      db, "INSERT INTO cash_allocations(record_id,player_id,amount_minor) VALUES(?1,?2,?3)",
      record_id, entry.player_id, *amount);
  if (!allocated) return std::unexpected(allocated.error());
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

std::expected<void, ErrorCode> Store::record_cash(const Uuid& tournament_id,
                                                  const CashRecord& record) {
  auto transaction = sql::Transaction::begin(db_, sql::Begin::immediate);
  if (!transaction) return std::unexpected(transaction.error());
  const auto in_tournament = sql::query_one(
      db_,
      "SELECT EXISTS(SELECT 1 FROM entries e JOIN categories c ON c.id=e.category_id WHERE "
      "e.id=?1 AND c.tournament_id=?2)",
      sql::read_boolean, record.entry_id, tournament_id);
  if (!in_tournament) return std::unexpected(in_tournament.error());
  if (!*in_tournament) return std::unexpected(ErrorCode::not_found);
  auto records = list_cash_records(db_, tournament_id);
  if (!records) return std::unexpected(records.error());

  // The front end chose the id: a record already stored under it is this
  // request sent again, or a different record that may not take its place.
  const auto stored = std::find_if(records->begin(), records->end(),
                                   [&](const CashRecord& other) { return other.id == record.id; });
  if (stored != records->end()) {
    const bool same = stored->entry_id == record.entry_id && stored->kind == record.kind &&
                      stored->amount_minor == record.amount_minor && stored->note == record.note;
    if (!same) return std::unexpected(ErrorCode::invalid_cash);
    return {};  // rolled back: nothing to write
  }

  const CashHistory history(std::move(*records), {});
  auto account = history.account(record.entry_id, Uuid{});
  if (!account) return std::unexpected(account.error());
  if (paid_sign(record.kind) != 0) {
    // Once settlements share an entry's payments out per player, a payment
    // outside them could no longer be attributed to anyone.
    const auto settled = sql::query_one(
        db_,
        "SELECT EXISTS(SELECT 1 FROM cash_allocations a JOIN cash_records r ON r.id=a.record_id "
        "WHERE r.entry_id=?1)",
        sql::read_boolean, record.entry_id);
    if (!settled) return std::unexpected(settled.error());
    if (*settled) return std::unexpected(ErrorCode::invalid_cash);
  }
  if (auto applied = checked(apply_cash_amount(account->totals, record.kind, record.amount_minor));
      !applied) {
    return applied;
  }
  const auto inserted = sql::execute(
      db_, "INSERT INTO cash_records (id,entry_id,kind,amount_minor,note) VALUES (?1,?2,?3,?4,?5)",
      record.id, record.entry_id, column_text(record.kind), record.amount_minor, record.note);
  if (!inserted) return std::unexpected(inserted.error());
  return transaction->commit();
}

// Not written with replayable_write: that helper keeps a request's text and
// its answer's text in a replay row. A settlement has no answer to keep, and
// its own row in cash_settlements is its replay record: the request's parts
// stand there in columns (in canonical order) that the ledger reads as well,
// so a repeat is recognised by comparing those parts, and the file format
// stays as it is.
std::expected<void, ErrorCode> Store::settle_player_cash(
    const Uuid& request_id, const Uuid& tournament_id, const Uuid& player_id,
    std::vector<Uuid> entry_ids, bool paid,
    std::optional<std::vector<ExpectedCashAmount>> expected) {
  const auto request = canonical_settlement(tournament_id, player_id, entry_ids, paid, expected);
  if (!request) return std::unexpected(request.error());

  auto transaction = sql::Transaction::begin(db_, sql::Begin::immediate);
  if (!transaction) return std::unexpected(transaction.error());
  const auto stored = find_settlement(db_, request_id);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) {
    // Answered as the first time, and rolled back: a repeat writes nothing.
    if (**stored != *request) return std::unexpected(ErrorCode::invalid_cash);
    return {};
  }

  auto records = list_cash_records(db_, tournament_id);
  if (!records) return std::unexpected(records.error());
  auto allocations = list_cash_allocations(db_, tournament_id);
  if (!allocations) return std::unexpected(allocations.error());
  const CashHistory history(std::move(*records), std::move(*allocations));

  // One entry after the other, in id order: the first that fails decides the
  // code, and the rollback takes back what the earlier ones wrote.
  for (std::size_t j = 0; j < entry_ids.size(); ++j) {
    const EntrySettlement entry{entry_ids[j], tournament_id, player_id, paid,
                                expected ? &(*expected)[j].amount_minor : nullptr};
    if (auto settled = settle_entry(db_, history, entry, new_id_); !settled) return settled;
  }

  // The row is the request's replay key, written also when nothing was owed.
  if (auto kept = insert_settlement(db_, request_id, *request); !kept) return kept;
  return transaction->commit();
}

std::expected<std::vector<CashRecord>, ErrorCode> Store::list_cash(const Uuid& tournament_id) {
  if (auto tournament = load_tournament(tournament_id); !tournament) {
    return std::unexpected(tournament.error());
  }
  return list_cash_records(db_, tournament_id);
}

std::expected<CashLedger, ErrorCode> Store::cash_ledger(const Uuid& tournament_id) {
  if (auto tournament = load_tournament(tournament_id); !tournament) {
    return std::unexpected(tournament.error());
  }
  auto records = list_cash_records(db_, tournament_id);
  if (!records) return std::unexpected(records.error());
  auto allocations = list_cash_allocations(db_, tournament_id);
  if (!allocations) return std::unexpected(allocations.error());
  return CashLedger{std::move(*records), std::move(*allocations)};
}

}  // namespace spinrok
