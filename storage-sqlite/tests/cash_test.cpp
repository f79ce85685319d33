// The cash desk: records, settlements with their shares and replay, the
// append-only history, writes broken or killed half way, and a property test
// over random sequences of records and settlements.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fault_harness.hpp"
#include "statement_hooks.hpp"
#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// history() drops records by comparing their note with this text, so it has to equal the note
// stored with a fee charge when an entry is registered. With a different text, the fee charge
// would turn up as an extra first line in the expected histories.
constexpr const char* kFeeNote = "Category fee / Kotizacija kategorije";

// The small number inside a test id, for readable histories.
std::uint32_t number_of(const Uuid& id) {
  // The number sits in the last four bytes, highest byte first. Id 5000 is 0x1388, so bytes 14 and
  // 15 hold 0x13 and 0x88, and 4864 + 136 gives 5000 back. Each byte is widened before its shift
  // so that the top one cannot run into the sign bit of an int.
  const auto& b = id.bytes();
  return (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) |
         b[15];
}

// The time stamp stays empty: storage fills it in on insert and leaves it out when it compares a
// repeated record with the stored one.
CashRecord cash(std::uint32_t id, std::uint32_t entry, CashKind kind, std::int64_t amount,
                std::string note = "") {
  return CashRecord{test_uuid(id), test_uuid(entry), kind, amount, std::move(note), ""};
}

using Expected = std::vector<std::pair<std::uint32_t, std::int64_t>>;  // entry, amount

// Tournament 1: singles 11 (fee 1001) with entry 105 of player 1; doubles 12
// (fee 1001) with entry 102 of players 1 and 2; doubles 13 (fee 1000) with
// entry 103 of players 1 and 2; singles 14 (no fee) with entry 104 of
// player 3. Tournament 2: singles 21 with entry 201 of player 1. Records and
// settlement rows that storage makes take ids from 5000 on.
void cash_state(Store& store) {
  // ASSERT macros return only from this function, so a failed step here marks the test as failed
  // but does not by itself stop the caller.
  ASSERT_TRUE(store.insert_tournament(tournament(1, "Cup")).has_value());
  ASSERT_TRUE(store.insert_tournament(tournament(2, "Other")).has_value());
  const struct {
    std::uint32_t tournament, id;
    Discipline discipline;
    std::int64_t fee;
  } categories[] = {{1, 11, Discipline::singles, 1001},
                    {1, 12, Discipline::doubles, 1001},
                    {1, 13, Discipline::doubles, 1000},
                    {1, 14, Discipline::singles, 0},
                    {2, 21, Discipline::singles, 0}};
  for (const auto& c : categories) {
    ASSERT_TRUE(store
                    .add_category(test_uuid(c.tournament),
                                  category(c.id, "C" + std::to_string(c.id), c.discipline,
                                           CompetitionFormat::knockout, c.fee))
                    .has_value());
  }
  // Players 1 to 3 are entered below; player 4 has no entry here and is kept for the test that
  // adds a thousand of them.
  for (std::uint32_t id = 1; id <= 4; ++id) {
    ASSERT_EQ(sqlite3_exec(StoreTestAccess::connection(store).handle(),
                           ("INSERT INTO players (id, name, club) VALUES ('" + test_id(id) +
                            "', 'Player " + std::to_string(id) + "', '')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const auto p = [](std::uint32_t id) { return player(id, "Player " + std::to_string(id)); };
  // The order within this list matters: fee charges are stored in it, so tests find 105 before 102
  // and 103. Entries 104 and 201 get no fee charge because their categories cost nothing.
  ASSERT_TRUE(store
                  .insert_entries({entry(105, 11, {p(1)}), entry(102, 12, {p(1), p(2)}),
                                   entry(103, 13, {p(1), p(2)}), entry(104, 14, {p(3)}),
                                   entry(201, 21, {p(1)})})
                  .has_value());
  // Set last on purpose: the fee charges above have already drawn their ids from the earlier
  // source, so the first record a settlement makes gets exactly 5000. Moving this up would shift
  // the ids that tests compare.
  StoreTestAccess::set_uuid_source(store, counting_uuids(5000));
}

class Cash : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    cash_state(store());
  }

  // Always goes to tournament 1, so passing entry 201 here is how a test asks for an entry of the
  // wrong tournament.
  std::expected<void, ErrorCode> record(std::uint32_t id, std::uint32_t entry, CashKind kind,
                                        std::int64_t amount, std::string note = "") {
    return store().record_cash(test_uuid(1), cash(id, entry, kind, amount, std::move(note)));
  }

  // Runs one settlement under a request id chosen by the test. Reusing the id is a repeat of the
  // same request, so tests that want a new settlement must pass a new number, unless the earlier
  // attempt was refused and left no row.
  std::expected<void, ErrorCode> settle(std::uint32_t request, std::uint32_t player,
                                        std::vector<std::uint32_t> entries, bool paid,
                                        std::optional<Expected> expected = std::nullopt,
                                        std::uint32_t tournament = 1) {
    std::vector<Uuid> ids;
    for (auto id : entries) ids.push_back(test_uuid(id));
    std::optional<std::vector<ExpectedCashAmount>> amounts;
    if (expected) {
      // Created before the loop so that an empty list stays different from no list at all: the
      // first is a refused request, the second means that the caller states no expected amounts.
      amounts.emplace();
      for (auto [entry, amount] : *expected) amounts->push_back({test_uuid(entry), amount});
    }
    return store().settle_player_cash(test_uuid(request), test_uuid(tournament), test_uuid(player),
                                      ids, paid, amounts);
  }

  // An entry's records after its fee charge, as "kind amount note" with the
  // allocations as " p<player>:<amount>".
  std::vector<std::string> history(std::uint32_t entry) {
    // The tournament is read off the entry's number: 102 / 100 is 1 and 201 / 100 is 2. Entries
    // numbered outside this pattern, such as the bulk ones from 200001 on, cannot be looked up
    // this way.
    const auto ledger = store().cash_ledger(test_uuid(entry / 100));
    EXPECT_TRUE(ledger.has_value());
    std::vector<std::string> lines;
    if (!ledger) return lines;
    for (const auto& r : ledger->records) {
      if (r.entry_id != test_uuid(entry) || r.note == kFeeNote) continue;
      // Indexed by the value of CashKind, so the order of these names must follow the order of the
      // enumerators.
      static const char* const kinds[] = {"charge", "discount", "payment", "refund"};
      std::string line = std::string(kinds[static_cast<int>(r.kind)]) + " " +
                         std::to_string(r.amount_minor) + " '" + r.note + "'";
      // A record with no allocation, such as a payment entered at the desk for the whole entry,
      // gets no player suffix. That is how the expected lines tell pooled money from money paid by
      // one member.
      for (const auto& a : ledger->allocations) {
        if (a.record_id == r.id) {
          line +=
              " p" + std::to_string(number_of(a.player_id)) + ":" + std::to_string(a.amount_minor);
        }
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Counts the rows of accepted requests, including those that found nothing due and therefore
  // made no cash record.
  std::int64_t settlements() { return integer("SELECT count(*) FROM cash_settlements"); }

  // The number of a tournament's cash records; a refused read fails the test.
  std::size_t records_of(std::uint32_t tournament) {
    const auto listed = store().list_cash(test_uuid(tournament));
    EXPECT_TRUE(listed.has_value());
    return listed ? listed->size() : 0;
  }

  void complete_tournament(std::uint32_t id) {
    // Written straight into the table, so the test depends only on the stored completion time and
    // not on what completing a tournament would otherwise require.
    exec("UPDATE tournaments SET completed_at = '2025-01-01T00:00:00.000Z' WHERE id = '" +
         test_id(id) + "'");
  }
};

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Records

TEST_F(Cash, RecordsAreListedInTheOrderStoredWithTheirTimeStamps) {
  ASSERT_TRUE(record(1, 104, CashKind::charge, 700, "Shirt").has_value());
  ASSERT_TRUE(record(2, 104, CashKind::payment, 500).has_value());
  ASSERT_TRUE(record(3, 102, CashKind::discount, 1).has_value());
  const auto listed = store().list_cash(test_uuid(1));
  ASSERT_TRUE(listed.has_value());
  // The three fee charges of tournament 1 come first, as they were registered.
  ASSERT_EQ(listed->size(), 6u);
  // Entry 102 appears twice, far apart: the list follows the order of storing and is not grouped
  // by entry.
  const std::vector<std::pair<std::uint32_t, std::int64_t>> order = {
      {105, 1001}, {102, 1001}, {103, 1000}, {104, 700}, {104, 500}, {102, 1}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(number_of((*listed)[i].entry_id), order[i].first) << i;
    EXPECT_EQ((*listed)[i].amount_minor, order[i].second) << i;
    EXPECT_TRUE(is_time_stamp((*listed)[i].created_at)) << (*listed)[i].created_at;
  }
  // The whole record is compared, so the time stamp has to be borrowed from the listed one; the
  // loop above has already checked its form.
  EXPECT_EQ((*listed)[3], (CashRecord{test_uuid(1), test_uuid(104), CashKind::charge, 700, "Shirt",
                                      (*listed)[3].created_at}));
  EXPECT_EQ(store().list_cash(test_uuid(2)), std::vector<CashRecord>{})
      << "tournament 2 has no fee";
  const auto ledger = store().cash_ledger(test_uuid(1));
  ASSERT_TRUE(ledger.has_value());
  EXPECT_EQ(ledger->records, *listed);
  // Records entered one by one belong to the entry as a whole; only settlements allocate money to
  // a player.
  EXPECT_EQ(ledger->allocations, std::vector<CashAllocation>{});
}

TEST_F(Cash, ARecordSentAgainWritesNothingAndAnotherUnderItsIdIsRefused) {
  ASSERT_TRUE(record(1, 104, CashKind::charge, 700, "Shirt").has_value());
  // The full dump is compared, not just a row count, so a repeat that rewrote a row in place would
  // be noticed too.
  const auto before = dump();
  CashRecord again = cash(1, 104, CashKind::charge, 700, "Shirt");
  again.created_at = "1999-01-01T00:00:00.000Z";  // never compared
  EXPECT_TRUE(store().record_cash(test_uuid(1), again).has_value());
  EXPECT_EQ(dump(), before);
  // The early answer to a repeat must still close its transaction, or the next write on this
  // connection would start inside the old one.
  EXPECT_FALSE(db().in_transaction());
  // Each variant differs from the stored record in one field: note (by a trailing space only),
  // amount, kind and entry. So the comparison is exact and does not trim the note.
  const CashRecord changed[] = {
      cash(1, 104, CashKind::charge, 700, "Shirt "), cash(1, 104, CashKind::charge, 701, "Shirt"),
      cash(1, 104, CashKind::discount, 700, "Shirt"), cash(1, 105, CashKind::charge, 700, "Shirt")};
  for (const auto& c : changed) {
    EXPECT_EQ(store().record_cash(test_uuid(1), c), std::unexpected(ErrorCode::invalid_cash));
  }
  // Another tournament's record id is not looked for: the insert itself fails.
  ASSERT_TRUE(store().record_cash(test_uuid(2), cash(2, 201, CashKind::charge, 5)).has_value());
  // Id 2 is already taken in tournament 2. The repeat check sees only tournament 1, takes this for
  // a new record and runs into the unique id, which is why the error is storage and not
  // invalid_cash.
  EXPECT_EQ(record(2, 104, CashKind::charge, 5), std::unexpected(ErrorCode::storage));
  // Three fee charges and the shirt; none of the refused records was kept.
  EXPECT_EQ(records_of(1), 4u);
}

TEST_F(Cash, TheCashRulesBoundEveryEntry) {
  // Entry 104 has no fee: it starts from nothing.
  const struct {
    const char* what;
    CashKind kind;
    std::int64_t amount;
    bool accepted;
  } steps[] = {
      {"a discount above the charges", CashKind::discount, 1, false},
      {"a refund above the payments", CashKind::refund, 1, false},
      {"an amount of 0", CashKind::charge, 0, false},
      {"a negative amount", CashKind::charge, -5, false},
      {"one over the largest amount", CashKind::charge, 1'000'000'001, false},
      {"charges up to the largest sum", CashKind::charge, 999'999'999, true},
      {"", CashKind::charge, 1, true},
      {"charges beyond it", CashKind::charge, 1, false},
      {"a discount of everything", CashKind::discount, 1'000'000'000, true},
      {"a payment", CashKind::payment, 400, true},
      {"a refund of it", CashKind::refund, 400, true},
      {"a second refund", CashKind::refund, 1, false},
  };
  std::uint32_t id = 1;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const auto before = dump();
    // The id moves on even after a refusal, so no step can be answered as a repeat of an earlier
    // one.
    const auto result = record(id++, 104, s.kind, s.amount);
    if (s.accepted) {
      EXPECT_TRUE(result.has_value());
    } else {
      EXPECT_EQ(result, std::unexpected(ErrorCode::invalid_cash));
      EXPECT_EQ(dump(), before);
    }
  }
}

TEST_F(Cash, EntriesAndTournamentsThatDoNotMatchAreNotFound) {
  // Entry 201 exists, but in tournament 2. It gets the same answer as entry 999, which does not
  // exist at all.
  EXPECT_EQ(record(1, 201, CashKind::charge, 5), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(record(1, 999, CashKind::charge, 5), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().list_cash(test_uuid(9)), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().cash_ledger(test_uuid(9)), std::unexpected(ErrorCode::not_found));
  // Player 1 does belong to entry 201; only the tournament is wrong. The next call has the right
  // tournament and a player who is not in the pair.
  EXPECT_EQ(settle(50, 1, {201}, true), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(settle(50, 3, {102}, true), std::unexpected(ErrorCode::not_found)) << "not a member";
  EXPECT_EQ(settlements(), 0);
  const auto ledger = store().cash_ledger(test_uuid(2));
  ASSERT_TRUE(ledger.has_value());
  // A known tournament without cash gives an empty ledger, whereas the unknown tournament 9 above
  // gives an error.
  EXPECT_EQ(*ledger, CashLedger{});
}

TEST_F(Cash, CashGoesOnInACompletedTournamentAndForAWithdrawnEntry) {
  ASSERT_TRUE(
      store().set_entry_status(test_uuid(1), test_uuid(104), EntryStatus::withdrawn).has_value());
  // Entry 104 is now withdrawn and its category archived, and the tournament is completed next, so
  // the records below are accepted with all three conditions in place at once.
  exec("UPDATE categories SET archived = 1 WHERE id = '" + test_id(14) + "'");
  complete_tournament(1);
  EXPECT_TRUE(record(1, 104, CashKind::charge, 300).has_value());
  EXPECT_TRUE(record(2, 104, CashKind::payment, 300).has_value());
  EXPECT_TRUE(settle(50, 1, {102}, true).has_value());
  EXPECT_EQ(history(102), (Lines{"payment 501 '' p1:501"}));
}

TEST_F(Cash, AStoredHistoryThatBreaksTheRulesIsStorage) {
  // Written past the rules, as only a damaged file could hold it.
  exec("INSERT INTO cash_records (id, entry_id, kind, amount_minor, note) VALUES ('" + test_id(1) +
       "', '" + test_id(102) + "', 'refund', 5, '')");
  EXPECT_EQ(record(2, 102, CashKind::charge, 5), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(settle(50, 1, {102}, true), std::unexpected(ErrorCode::storage));
  // An entry with a sound history is unaffected by another's.
  EXPECT_TRUE(record(3, 104, CashKind::charge, 5).has_value());
  exec(
      "PRAGMA ignore_check_constraints = ON;"
      "INSERT INTO cash_records (id, entry_id, kind, amount_minor, note) VALUES ('not-a-uuid', '" +
      test_id(104) + "', 'charge', 5, '')");
  EXPECT_EQ(store().list_cash(test_uuid(1)), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(record(4, 104, CashKind::charge, 5), std::unexpected(ErrorCode::storage));
}

TEST_F(Cash, EveryAppendOnlyTableRefusesUpdatesAndDeletes) {
  // SQLite triggers fire once per affected row, so an empty table would accept both statements.
  // This one settlement puts a row in each of the three tables.
  ASSERT_TRUE(settle(50, 1, {102}, true).has_value());
  const struct {
    const char* table;
    const char* message;
  } tables[] = {{"cash_records", "Cash records are immutable"},
                {"cash_allocations", "Cash allocations are immutable"},
                {"cash_settlements", "Settlements are immutable"}};
  for (const auto& t : tables) {
    // Setting rowid to itself changes no value and needs no column name, so the same statement
    // fits all three tables and shows that even an update without effect is refused.
    for (const std::string& statement : {std::string("UPDATE ") + t.table + " SET rowid = rowid",
                                         std::string("DELETE FROM ") + t.table}) {
      SCOPED_TRACE(statement);
      char* message = nullptr;
      // The result is compared with the extended code, so the connection must have extended result
      // codes switched on; otherwise SQLite would report the plain constraint error.
      EXPECT_EQ(sqlite3_exec(db().handle(), statement.c_str(), nullptr, nullptr, &message),
                SQLITE_CONSTRAINT_TRIGGER);
      EXPECT_STREQ(message, t.message);
      sqlite3_free(message);
    }
  }
}

// ---------------------------------------------------------------------------
// Settlements

TEST_F(Cash, APairSharesAnOddChargeAndEachPaymentIsAllocatedToItsPayer) {
  // The charge of 1001 does not split evenly: player 1 bears 501 and player 2 bears 500, which add
  // up to the full fee.
  ASSERT_TRUE(settle(50, 1, {102}, true, Expected{{102, 501}}).has_value());
  ASSERT_TRUE(settle(51, 2, {102}, true, Expected{{102, 500}}).has_value());
  EXPECT_EQ(history(102), (Lines{"payment 501 '' p1:501", "payment 500 '' p2:500"}));
  // The settlement row keeps the request as it was sent, with the entries and the expected amounts
  // as text. A later repeat is compared with this row, so its format is part of what is stored and
  // is pinned here.
  EXPECT_EQ(scalar("SELECT group_concat(id || '|' || tournament_id || '|' || player_id || '|' || "
                   "entry_keys || '|' || paid || '|' || expected_payload, ';') FROM "
                   "cash_settlements"),
            test_id(50) + "|" + test_id(1) + "|" + test_id(1) + "|" + test_id(102) + "|1|" +
                "[{\"entry_id\":\"" + test_id(102) + "\",\"amount_minor\":501}];" + test_id(51) +
                "|" + test_id(1) + "|" + test_id(2) + "|" + test_id(102) + "|1|" +
                "[{\"entry_id\":\"" + test_id(102) + "\",\"amount_minor\":500}]");
  // Fee charges carry a note and settlement records do not, so this picks out the two payments.
  // Their ids are consecutive because a settlement draws one id per record: its own row uses the
  // request id, and an allocation is keyed by its record.
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM cash_records WHERE note = ''"),
            test_id(5000) + "," + test_id(5001));

  // Refunds give back exactly what each member paid, once.
  ASSERT_TRUE(settle(52, 1, {102}, false).has_value());
  ASSERT_TRUE(settle(53, 2, {102}, false).has_value());
  // Player 1 has already got everything back, so this request is accepted with 0 due and writes
  // only its settlement row. That is why six settlements stand beside four records.
  ASSERT_TRUE(settle(54, 1, {102}, false).has_value());
  ASSERT_TRUE(settle(55, 2, {102}, false, Expected{{102, 0}}).has_value());
  EXPECT_EQ(history(102), (Lines{"payment 501 '' p1:501", "payment 500 '' p2:500",
                                 "refund 501 '' p1:501", "refund 500 '' p2:500"}));
  EXPECT_EQ(settlements(), 6);
}

TEST_F(Cash, PooledPaymentsAreSharedBeforeWhatEachMemberOwes) {
  // The pooled 301 is split as 151 and 150. Out of a net charge of 1000 each member bears 500,
  // which leaves 500 - 151 = 349 for player 1 and 500 - 150 = 350 for player 2.
  ASSERT_TRUE(record(1, 103, CashKind::payment, 301).has_value());
  ASSERT_TRUE(settle(50, 1, {103}, true, Expected{{103, 349}}).has_value());
  ASSERT_TRUE(settle(51, 2, {103}, true, Expected{{103, 350}}).has_value());
  EXPECT_EQ(history(103),
            (Lines{"payment 301 ''", "payment 349 '' p1:349", "payment 350 '' p2:350"}));
  // Refunded, each member gets back their part of the pooled payment too.
  ASSERT_TRUE(settle(52, 1, {103}, false, Expected{{103, 500}}).has_value());
  ASSERT_TRUE(settle(53, 2, {103}, false, Expected{{103, 500}}).has_value());
}

TEST_F(Cash, APlayerWhoHasPaidTheirPartGetsNoRecordButASettlementRow) {
  ASSERT_TRUE(settle(50, 1, {105, 102}, true).has_value());
  const auto records = records_of(1);
  // The amounts are matched by entry, not by position: here the entries come as 102, 105 and the
  // amounts as 105, 102.
  ASSERT_TRUE(settle(51, 1, {102, 105}, true, Expected{{105, 0}, {102, 0}}).has_value());
  EXPECT_EQ(records_of(1), records);
  EXPECT_EQ(settlements(), 2);
  // A later discount leaves the player overpaid: a payment is then 0, not
  // negative.
  ASSERT_TRUE(record(1, 105, CashKind::discount, 1).has_value());
  ASSERT_TRUE(settle(52, 1, {105}, true, Expected{{105, 0}}).has_value());
}

TEST_F(Cash, ARepeatInAnyOrderWritesNothingAndAChangedRepeatIsRefused) {
  // Player 1 owes the whole 1001 for the singles entry and half of each double: 501 of 1001 and
  // 500 of 1000.
  ASSERT_TRUE(settle(50, 1, {105, 102, 103}, true, Expected{{103, 500}, {105, 1001}, {102, 501}})
                  .has_value());
  // Even after the data has moved on, the same request is answered as before.
  ASSERT_TRUE(record(1, 104, CashKind::charge, 5).has_value());
  const auto moved = dump();
  EXPECT_TRUE(settle(50, 1, {103, 102, 105}, true, Expected{{102, 501}, {105, 1001}, {103, 500}})
                  .has_value());
  EXPECT_EQ(dump(), moved);
  EXPECT_FALSE(db().in_transaction());
  // Each case changes one thing about request 50. Dropping an entry also drops its amount, so that
  // the request stays well formed and is refused for being different, not for being incomplete.
  const struct {
    const char* what;
    std::uint32_t player;
    std::vector<std::uint32_t> entries;
    bool paid;
    std::optional<Expected> expected;
    std::uint32_t tournament;
  } changed[] = {
      {"the paid flag",
       1,
       {105, 102, 103},
       false,
       Expected{{103, 500}, {105, 1001}, {102, 501}},
       1},
      {"an entry", 1, {105, 102}, true, Expected{{105, 1001}, {102, 501}}, 1},
      {"an amount", 1, {105, 102, 103}, true, Expected{{103, 500}, {105, 1001}, {102, 500}}, 1},
      {"no amounts", 1, {105, 102, 103}, true, std::nullopt, 1},
      {"the player", 2, {105, 102, 103}, true, Expected{{103, 500}, {105, 1001}, {102, 501}}, 1},
      {"the tournament",
       1,
       {105, 102, 103},
       true,
       Expected{{103, 500}, {105, 1001}, {102, 501}},
       2},
  };
  for (const auto& c : changed) {
    SCOPED_TRACE(c.what);
    // The answer is invalid_cash even where a new request would get another error: player 2 is not
    // in entry 105, and tournament 2 has none of these entries. So the stored request is compared
    // before entries, members or amounts are looked at.
    EXPECT_EQ(settle(50, c.player, c.entries, c.paid, c.expected, c.tournament),
              std::unexpected(ErrorCode::invalid_cash));
    EXPECT_EQ(dump(), moved);
  }
}

TEST_F(Cash, ASettlementRequestIsCheckedBeforeTheDatabaseIsTouched) {
  std::vector<std::uint32_t> thousand_and_one;
  // Gives ids 1001 to 2001, one more than the 1000 entries a request may hold. None of them
  // exists, which does not matter because the size is checked first.
  for (std::uint32_t id = 1; id <= 1001; ++id) thousand_and_one.push_back(1000 + id);
  const struct {
    const char* what;
    std::vector<std::uint32_t> entries;
    std::optional<Expected> expected;
  } refused[] = {
      {"no entry", {}, std::nullopt},
      {"1001 entries", thousand_and_one, std::nullopt},
      {"an entry twice", {102, 105, 102}, std::nullopt},
      {"an amount missing", {102, 105}, Expected{{102, 501}}},
      {"an amount too many", {102}, Expected{{102, 501}, {105, 1001}}},
      {"an amount of another entry", {102, 105}, Expected{{102, 501}, {103, 1001}}},
      {"an entry's amount twice", {102, 105}, Expected{{102, 501}, {102, 501}}},
      {"a negative amount", {102}, Expected{{102, -1}}},
      {"an amount above the largest", {102}, Expected{{102, 1'000'000'001}}},
      {"an empty list of amounts", {102}, Expected{}},
  };
  // Counts the statements run on the connection. A count of 0 at the end means that not even a
  // transaction was begun for the malformed requests.
  std::uint64_t statements = 0;
  set_statement_hook(db(), [&](std::uint64_t, std::string_view) {
    ++statements;
    return true;
  });
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(settle(50, 1, c.entries, true, c.expected), std::unexpected(ErrorCode::invalid_cash));
  }
  EXPECT_EQ(statements, 0u);
  // The hook holds a reference to the local counter, so it has to come off before the test body
  // ends and the fixture goes on using the connection.
  set_statement_hook(db(), nullptr);
  // The request is well formed, so it reaches the data and fails there because 501 is due. That is
  // cash_conflict, as opposed to invalid_cash for a malformed request.
  EXPECT_EQ(settle(50, 1, {102}, true, Expected{{102, 0}}),
            std::unexpected(ErrorCode::cash_conflict))
      << "an expected amount of 0 is a valid request";
}

TEST_F(Cash, AThousandEntriesSettleInOneRequest) {
  // Builds 1000 singles categories with one entry each for player 4 and a charge of 10 per entry,
  // in SQL to keep the setup quick. Entry numbers start at 200001, which is 30d41 in hexadecimal;
  // the lower bound in the last two inserts therefore leaves out the entries of the fixture.
  exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
    INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, fee_minor)
      SELECT printf('00000000-0000-4000-8000-%012x', 100000 + i), ')" +
       test_id(1) +
       R"(', 'Bulk ' || i, 'bulk ' || i, 'singles', 'knockout', 10 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
    INSERT INTO entries (id, category_id) SELECT printf('00000000-0000-4000-8000-%012x', 200000 + i),
      printf('00000000-0000-4000-8000-%012x', 100000 + i) FROM n;
    INSERT INTO entry_members (entry_id, category_id, player_id, position, name_snapshot, club_snapshot)
      SELECT e.id, e.category_id, ')" +
       test_id(4) + R"(', 1, 'Player 4', '' FROM entries e
      WHERE e.id >= '00000000-0000-4000-8000-000000030d41';
    INSERT INTO cash_records (id, entry_id, kind, amount_minor, note)
      SELECT printf('00000000-0000-4000-8000-%012x', 300000 + rowid), id, 'charge', 10, 'fee'
      FROM entries WHERE id >= '00000000-0000-4000-8000-000000030d41';)");
  std::vector<Uuid> ids;
  // Exactly the largest number of entries that a request may name; one more is refused as
  // malformed.
  for (std::uint32_t i = 1; i <= 1000; ++i) ids.push_back(test_uuid(200000 + i));
  ASSERT_TRUE(
      store()
          .settle_player_cash(test_uuid(50), test_uuid(1), test_uuid(4), ids, true, std::nullopt)
          .has_value());
  EXPECT_EQ(integer("SELECT count(*) FROM cash_allocations WHERE player_id = '" + test_id(4) + "'"),
            1000);
  // One payment of 10 for each of the 1000 entries. The fixture itself has made no payments, so
  // the sum needs no filter by entry.
  EXPECT_EQ(integer("SELECT sum(amount_minor) FROM cash_records WHERE kind = 'payment'"), 10'000);
}

TEST_F(Cash, TheFirstFailingEntryDecidesAndEarlierEntriesKeepNothing) {
  // In id order 102, 103, 104, 105: the third is not player 1's.
  const auto before = dump();
  // Entry 104 belongs to player 3. The payments for 102 and 103 come before it in id order, so
  // they must be undone with the request.
  EXPECT_EQ(settle(50, 1, {105, 104, 103, 102}, true), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(dump(), before);
  // One unit off on the last entry: a conflict, and nothing of the others.
  EXPECT_EQ(settle(50, 1, {105, 102, 103}, true, Expected{{102, 501}, {103, 500}, {105, 1000}}),
            std::unexpected(ErrorCode::cash_conflict));
  EXPECT_EQ(dump(), before);
  // The same conflict on the first entry in id order instead of the last, to show that the
  // position of the wrong amount does not change the outcome.
  EXPECT_EQ(settle(50, 1, {105, 102, 103}, true, Expected{{102, 502}, {103, 500}, {105, 1001}}),
            std::unexpected(ErrorCode::cash_conflict));
  EXPECT_EQ(dump(), before);
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Cash, ASettledEntryTakesChargesButNoPaymentsOutsideSettlements) {
  // A settlement that wrote nothing leaves the entry open.
  ASSERT_TRUE(settle(50, 3, {104}, true).has_value());
  EXPECT_TRUE(record(1, 104, CashKind::payment, 10).has_value());

  ASSERT_TRUE(settle(51, 1, {102}, true).has_value());
  EXPECT_EQ(record(2, 102, CashKind::payment, 10), std::unexpected(ErrorCode::invalid_cash));
  // A refund of 10 would be well within the 501 paid, so the refusal comes from the entry being
  // settled and not from the limit on refunds.
  EXPECT_EQ(record(3, 102, CashKind::refund, 10), std::unexpected(ErrorCode::invalid_cash));
  EXPECT_TRUE(record(4, 102, CashKind::charge, 10).has_value());
  EXPECT_TRUE(record(5, 102, CashKind::discount, 5).has_value());
  // Each member's part now comes from 1006; the one who paid 501 owes 2 more.
  ASSERT_TRUE(settle(52, 2, {102}, true, Expected{{102, 503}}).has_value());
  ASSERT_TRUE(settle(53, 1, {102}, true, Expected{{102, 2}}).has_value());
}

TEST_F(Cash, AMemberWhoseRecordsShowLessThanNothingPaidIsRefused) {
  // A pooled payment of 100 and a refund of all of it allocated to member 2:
  // member 2's part of the pool (50) minus 100 is below nothing.
  exec("INSERT INTO cash_records (id, entry_id, kind, amount_minor, note) VALUES ('" + test_id(1) +
       "', '" + test_id(102) + "', 'payment', 100, ''), ('" + test_id(2) + "', '" + test_id(102) +
       "', 'refund', 100, '');"
       "INSERT INTO cash_allocations VALUES ('" +
       test_id(2) + "', '" + test_id(2) + "', 100);");
  EXPECT_EQ(settle(50, 2, {102}, true), std::unexpected(ErrorCode::invalid_cash));
  // Request id 50 can be used again because a refused settlement leaves no row behind.
  EXPECT_EQ(settle(50, 2, {102}, false), std::unexpected(ErrorCode::invalid_cash));
  // Player 1 is not affected by the other member's records: their part of the pool is 50, so 501 -
  // 50 = 451 is due.
  EXPECT_TRUE(settle(50, 1, {102}, true, Expected{{102, 451}}).has_value());
}

// ---------------------------------------------------------------------------
// Faults

TEST(CashFaults, EveryWriteBrokenAtAnyStatementLeavesNothing) {
  // Builds the starting data for a store handed in by the harness. The pooled payment of 301 is
  // what makes 349 the right amount for entry 103 in the settlement below; without it the request
  // would end in a conflict and never reach its writes.
  const auto state = [](Store& store) {
    cash_state(store);
    ASSERT_TRUE(store.record_cash(test_uuid(1), cash(1, 103, CashKind::payment, 301)).has_value());
  };
  {
    SCOPED_TRACE("record_cash");
    expect_clean_failure_at_every_statement(state, [](Store& store) {
      return store.record_cash(test_uuid(1), cash(2, 103, CashKind::payment, 100));
    });
  }
  {
    SCOPED_TRACE("settle_player_cash over three entries");
    // Three entries make sure that some failures strike after the first payments are written,
    // where only undoing the whole transaction leaves the store as it was.
    expect_clean_failure_at_every_statement(state, [](Store& store) {
      return store.settle_player_cash(
          test_uuid(50), test_uuid(1), test_uuid(1),
          {test_uuid(105), test_uuid(102), test_uuid(103)}, true,
          std::vector<ExpectedCashAmount>{
              {test_uuid(102), 501}, {test_uuid(103), 349}, {test_uuid(105), 1001}});
    });
  }
}

TEST(CashFaults, ASettlementKilledMidwayLeavesNothing) {
  // A kill can also land after the commit, so two outcomes are allowed: the store as it was, or
  // the complete settlement. A part of the three payments is not.
  expect_kill_at_every_statement_leaves_before_or_after(cash_state, [](Store& store) {
    return store.settle_player_cash(test_uuid(50), test_uuid(1), test_uuid(1),
                                    {test_uuid(105), test_uuid(102), test_uuid(103)}, true,
                                    std::nullopt);
  });
}

// ---------------------------------------------------------------------------
// Random sequences

// Checks what must hold of the stored history whatever was written: the cash
// rules per entry, and every allocation whole and on a member's own record.
void expect_sound_history(Connection& db) {
  // Each query looks for rows that break a rule and returns the first one found, so an empty
  // string means that the rule holds and a failure prints the id of the offender.
  const auto query = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    const bool row = sqlite3_step(statement) == SQLITE_ROW;
    // Copied into a string before the statement is finalized, because the column text belongs to
    // the statement and is gone afterwards.
    const std::string found =
        row ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) : "";
    sqlite3_finalize(statement);
    return found;
  };
  // A filtered sum is NULL when the entry has no record of that kind, hence ifnull where two sums
  // are compared: a refund without payments must count as 5 > 0, not as unknown. The comparisons
  // with the limit need none, since NULL is not true in WHERE.
  EXPECT_EQ(query(R"(SELECT entry_id FROM (SELECT entry_id,
        sum(amount_minor) FILTER (WHERE kind='charge') AS c,
        sum(amount_minor) FILTER (WHERE kind='discount') AS d,
        sum(amount_minor) FILTER (WHERE kind='payment') AS p,
        sum(amount_minor) FILTER (WHERE kind='refund') AS r FROM cash_records GROUP BY entry_id)
      WHERE ifnull(d,0) > ifnull(c,0) OR ifnull(r,0) > ifnull(p,0) OR c > 1000000000
        OR d > 1000000000 OR p > 1000000000 OR r > 1000000000)"),
            "")
      << "an entry breaks the cash rules";
  // Notes help here: settlement records have an empty one, while the random desk records that can
  // be payments or refunds are noted "n" and a number. An allocation hanging on one of those is
  // therefore reported.
  EXPECT_EQ(query(R"(SELECT r.id FROM cash_records r JOIN cash_allocations a ON a.record_id=r.id
      WHERE r.kind NOT IN ('payment','refund') OR a.amount_minor != r.amount_minor OR r.note != ''
        OR NOT EXISTS (SELECT 1 FROM entry_members m WHERE m.entry_id=r.entry_id
                       AND m.player_id=a.player_id)
        OR (SELECT count(*) FROM cash_allocations b WHERE b.record_id=r.id) != 1)"),
            "")
      << "an allocation is not one whole record of its member";
}

class CashSequences : public Cash {
 public:
  // What has come in for the entry after refunds. The sum over no rows is NULL, so ifnull turns an
  // entry without records, such as a new 104, into 0.
  std::int64_t net(std::uint32_t entry) {
    return integer(
        "SELECT ifnull(sum(CASE kind WHEN 'payment' THEN amount_minor WHEN 'refund' THEN "
        "-amount_minor ELSE 0 END), 0) FROM cash_records WHERE entry_id = '" +
        test_id(entry) + "'");
  }
  // Charges less discounts for the whole entry, not for one member, and without regard to
  // payments.
  std::int64_t owed(std::uint32_t entry) {
    return integer(
        "SELECT ifnull(sum(CASE kind WHEN 'charge' THEN amount_minor WHEN 'discount' THEN "
        "-amount_minor ELSE 0 END), 0) FROM cash_records WHERE entry_id = '" +
        test_id(entry) + "'");
  }
};

TEST_F(CashSequences, RandomRecordsAndSettlementsKeepTheInvariants) {
  const std::vector<std::uint32_t> entries = {102, 103, 104, 105};
  // Runs parallel to the entries above: the members at index e belong to the entry at index e, so
  // both lists must be changed together.
  const std::vector<std::vector<std::uint32_t>> members = {{1, 2}, {1, 2}, {3}, {1}};
  struct Sent {
    std::uint32_t request, player;
    std::vector<std::uint32_t> entries;
    bool paid;
  };
  std::vector<Sent> sent;
  // Ids for records and requests count up from here through all seeds. They stay clear of the ids
  // from 5000 on that storage gives to the records it makes itself.
  std::uint32_t next_id = 10'000;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Every sequence starts from the fee charges alone, with unsettled entries.
    auto fresh =
        Store::open(dir_ / ("seed-" + std::to_string(seed) + ".sqlite"), counting_uuids(1000));
    ASSERT_TRUE(fresh.has_value());
    store_.emplace(std::move(*fresh));
    cash_state(store());
    // Requests of the previous seed are unknown to the new store, which would treat them as new
    // settlements instead of repeats.
    sent.clear();
    // The generator's output is fixed by the C++ standard, but distributions and shuffle are not,
    // so a seed repeats the same sequence only with the same standard library.
    std::mt19937_64 random(seed);
    // Gives an index from 0 to n - 1. With n of 0 the upper bound would wrap round to the largest
    // size, so callers check for empty lists first.
    const auto pick = [&](std::size_t n) {
      return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    // Mostly everyday amounts from 1 to 1500. One time in eight it is -1, 0 or 1, around the
    // smallest amount allowed, and one time in eight it is the largest amount or one less, so that
    // sums soon hit their limit.
    const auto amount = [&]() -> std::int64_t {
      switch (pick(8)) {
        case 0:
          return static_cast<std::int64_t>(pick(3)) - 1;  // -1, 0, 1
        case 1:
          return 1'000'000'000 - static_cast<std::int64_t>(pick(2));
        default:
          return 1 + static_cast<std::int64_t>(pick(1500));
      }
    };
    for (int op = 0; op < 40; ++op) {
      SCOPED_TRACE("operation " + std::to_string(op));
      const std::size_t e = pick(entries.size());
      const std::uint32_t entry = entries[e];
      const std::uint32_t player = members[e][pick(members[e].size())];
      const auto before = dump();
      switch (pick(7)) {
        case 0:
        case 6: {  // a record of any kind
          const auto kind = static_cast<CashKind>(pick(4));
          // A refusal is normal here: the amount may be out of range, a sum may break the cash
          // rules, or the entry may already be settled. The test only asks for the right error and
          // an unchanged store.
          const auto result = record(next_id++, entry, kind, amount(), "n" + std::to_string(op));
          if (!result) {
            EXPECT_EQ(result.error(), ErrorCode::invalid_cash);
            EXPECT_EQ(dump(), before);
          }
          break;
        }
        case 1: {  // one player settles some of their entries
          std::vector<std::uint32_t> theirs;
          for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& m = members[i];
            if (std::find(m.begin(), m.end(), player) != m.end() && pick(2) == 0) {
              theirs.push_back(entries[i]);
            }
          }
          // The coin may leave out all of them, and an empty request would be refused as
          // malformed. The entry drawn above is a sound choice because the player was picked from
          // its members.
          if (theirs.empty()) theirs.push_back(entry);
          std::shuffle(theirs.begin(), theirs.end(), random);
          const bool paid = pick(2) == 0;
          // First with every expected amount 0: refused unless nothing is due.
          Expected zeros;
          for (auto id : theirs) zeros.push_back({id, 0});
          // When nothing is due the probe succeeds and leaves a settlement row. It is not added to
          // the sent list, because repeating it without its amounts would count as a changed
          // request.
          const auto probe = settle(next_id++, player, theirs, paid, zeros);
          if (!probe) {
            EXPECT_TRUE(probe.error() == ErrorCode::cash_conflict ||
                        probe.error() == ErrorCode::invalid_cash);
            EXPECT_EQ(dump(), before);
          }
          // Taken anew because a successful probe has changed the store, so the earlier dump no
          // longer fits.
          const auto probed = dump();
          const auto result = settle(next_id, player, theirs, paid);
          if (result) {
            sent.push_back({next_id, player, theirs, paid});
          } else {
            // No amounts are stated this time, so a conflict is impossible; what remains is a sum
            // above the limit or a member whose part is below nothing.
            EXPECT_EQ(result.error(), ErrorCode::invalid_cash);
            EXPECT_EQ(dump(), probed);
          }
          ++next_id;
          break;
        }
        case 2: {  // a committed settlement again: in another order it writes nothing
          if (sent.empty()) break;
          // A copy, so that shuffling the entries leaves the remembered request as it was sent.
          auto again = sent[pick(sent.size())];
          std::shuffle(again.entries.begin(), again.entries.end(), random);
          EXPECT_TRUE(settle(again.request, again.player, again.entries, again.paid).has_value());
          EXPECT_EQ(dump(), before);
          EXPECT_EQ(settle(again.request, again.player, again.entries, !again.paid),
                    std::unexpected(ErrorCode::invalid_cash));
          EXPECT_EQ(dump(), before);
          break;
        }
        case 3: {  // every member pays: the whole net charge is covered
          bool paid = true;
          // All members are tried even after one is refused, so the loop also covers a pair of
          // which only one has paid.
          for (auto m : members[e]) {
            const auto result = settle(next_id++, m, {entry}, true);
            if (!result) {
              EXPECT_EQ(result.error(), ErrorCode::invalid_cash);
            }
            paid = paid && result.has_value();
          }
          if (!paid) break;  // only when a payment sum would pass the largest amount
          // Not equality: a pooled payment above the charge, or a discount after payment, leaves
          // more paid than owed, and settling as paid does not give the surplus back.
          EXPECT_GE(net(entry), owed(entry)) << "entry " << entry;
          // Settled once more, nobody owes anything: no new record.
          const auto records = integer("SELECT count(*) FROM cash_records");
          for (auto m : members[e]) {
            EXPECT_TRUE(settle(next_id++, m, {entry}, true).has_value());
          }
          EXPECT_EQ(integer("SELECT count(*) FROM cash_records"), records);
          break;
        }
        case 4: {  // every member is refunded: the parts add up to all that came in
          for (auto m : members[e]) {
            EXPECT_TRUE(settle(next_id++, m, {entry}, false).has_value());
          }
          // Holds only if the parts of a pooled payment add up to the whole. With 301 in the pool,
          // refunds of 150 each would leave 1 behind.
          EXPECT_EQ(net(entry), 0) << "entry " << entry;
          break;
        }
        case 5: {  // a discount or a charge through the desk
          (void)record(next_id++, entry, pick(2) == 0 ? CashKind::charge : CashKind::discount,
                       amount());
          break;
        }
      }
      expect_sound_history(db());
      ASSERT_FALSE(db().in_transaction());
      // Expectations do not stop the test by themselves. Leaving at the first failing operation
      // keeps the trace of seed and operation on the real cause, before later steps run on from a
      // wrong state.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace spinrok
