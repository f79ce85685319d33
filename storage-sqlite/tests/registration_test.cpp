// Registrations: inserting entries with their fee charges, listing them with
// check-ins, entry status and attendance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with singles 11 (fee 1500), doubles 12 (no fee), archived 13;
// tournament 2 with singles 21. Players 1..4 in the directory.
class Registration : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs against
    // a half-built store.
    ASSERT_TRUE(store().insert_tournament(tournament(1, "Cup")).has_value());
    ASSERT_TRUE(store().insert_tournament(tournament(2, "Other")).has_value());
    ASSERT_TRUE(store()
                    .add_category(test_uuid(1), category(11, "Men", Discipline::singles,
                                                         CompetitionFormat::knockout, 1500))
                    .has_value());
    ASSERT_TRUE(
        store().add_category(test_uuid(1), category(12, "Pairs", Discipline::doubles)).has_value());
    ASSERT_TRUE(store().add_category(test_uuid(1), category(13, "Old")).has_value());
    ASSERT_TRUE(store().add_category(test_uuid(2), category(21, "Men")).has_value());
    // The category goes in live and its flag is then flipped directly in the table, leaving 13 as
    // a known category that takes no new entries.
    exec("UPDATE categories SET archived = 1 WHERE id = '" + test_id(13) + "'");
    for (std::uint32_t id = 1; id <= 4; ++id) {
      players_.push_back(player(id, "Player " + std::to_string(id), "Club " + std::to_string(id)));
      // The rows repeat the name and club of the Player objects, so entries built from p(n) refer
      // to players the directory knows. The texts are joined into the SQL, so they must not
      // contain a single quote.
      exec("INSERT INTO players (id, name, club) VALUES ('" + test_id(id) + "', '" +
           players_.back().name + "', '" + players_.back().club + "')");
    }
  }
  // Ids start at 1 and the index at 0, so p(4) is players_[3]. The lookup is unchecked: id must be
  // 1 to 4.
  const Player& p(std::uint32_t id) const { return players_[id - 1]; }
  // A failed listing is recorded as a test failure and yields an empty list, so callers that index
  // [0] depend on an entry having been stored first.
  std::vector<Entry> listed(std::uint32_t category_id) {
    auto entries = store().list_entries(test_uuid(category_id));
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(std::vector<Entry>{});
  }
  // Sets the completion time straight in the table, which must have id and completed_at columns;
  // used here with "categories" and "tournaments".
  void complete(const char* table, std::uint32_t id) {
    exec(std::string("UPDATE ") + table +
         " SET completed_at = '2025-01-01T00:00:00.000Z' "
         "WHERE id = '" +
         test_id(id) + "'");
  }
  std::vector<Player> players_;
};

TEST_F(Registration, InsertsEntriesWithMembersInOrderAndListsThemAsRegistered) {
  // One batch spans two categories. The first pair is given as player 2, then player 1, so a
  // listing sorted by player id would not match.
  ASSERT_TRUE(store()
                  .insert_entries({entry(101, 12, {p(2), p(1)}), entry(102, 12, {p(3), p(4)}),
                                   entry(103, 11, {p(4)})})
                  .has_value());
  EXPECT_EQ(listed(12),
            (std::vector<Entry>{entry(101, 12, {p(2), p(1)}), entry(102, 12, {p(3), p(4)})}));
  EXPECT_EQ(listed(11), (std::vector<Entry>{entry(103, 11, {p(4)})}));
  // A known category without entries gives an empty list, while the unknown category 99 below is
  // an error.
  EXPECT_EQ(listed(21), std::vector<Entry>{});
  EXPECT_EQ(store().list_entries(test_uuid(99)), std::unexpected(ErrorCode::not_found));
}

TEST_F(Registration, AnEmptyBatchWritesNothing) {
  const auto before = dump();
  EXPECT_TRUE(store().insert_entries({}).has_value());
  EXPECT_EQ(dump_difference(before, dump()), "");
}

TEST_F(Registration, EachEntryOfAPayingCategoryGetsOneFeeCharge) {
  ASSERT_TRUE(store()
                  .insert_entries({entry(101, 11, {p(1)}), entry(102, 12, {p(1), p(2)}),
                                   entry(103, 11, {p(2)})})
                  .has_value());
  // Entry 102 is in the category without a fee, so it gets no row, and the charges of 101 and 103
  // carry the consecutive ids 1000 and 1001. The inner query orders by rowid to give the charges
  // in the order they were written.
  EXPECT_EQ(scalar("SELECT group_concat(id || '|' || entry_id || '|' || kind || '|' || "
                   "amount_minor || '|' || note, ';') FROM (SELECT * FROM cash_records ORDER BY "
                   "rowid)"),
            test_id(1000) + "|" + test_id(101) +
                "|charge|1500|Category fee / Kotizacija kategorije;" + test_id(1001) + "|" +
                test_id(103) + "|charge|1500|Category fee / Kotizacija kategorije");
  // A later change of the fee leaves written charges as they are.
  exec("UPDATE categories SET fee_minor = 2000 WHERE id = '" + test_id(12) + "'");
  // Category 12 had no fee when entry 102 was stored, and 102 gains no charge afterwards. Entry
  // 104 is charged the fee in force at its insertion, once for the pair: 2000, not 4000.
  ASSERT_TRUE(store().insert_entries({entry(104, 12, {p(3), p(4)})}).has_value());
  EXPECT_EQ(scalar("SELECT group_concat(amount_minor) FROM cash_records"), "1500,1500,2000")
      << "a pair pays one fee";
}

struct RefusedBatch {
  const char* what;
  std::vector<Entry> entries;
  ErrorCode refusal;
};

TEST_F(Registration, ARefusedBatchStoresNothingOfIt) {
  exec("INSERT INTO categories (id, tournament_id, name, name_key, discipline, format) VALUES ('" +
       test_id(14) + "', '" + test_id(1) + "', 'Done', 'done', 'singles', 'knockout')");
  complete("categories", 14);
  // Entry 100 sets up two of the cases below: player 4 is already in category 11, and the id 100
  // is taken.
  ASSERT_TRUE(store().insert_entries({entry(100, 11, {p(4)})}).has_value());
  // Except for the pair of one player twice, each batch starts with an entry that would be
  // accepted alone, in the category with a fee. The refusal comes from the second entry, so the
  // first one and its charge must be undone as well.
  const RefusedBatch cases[] = {
      {"second entry's player already in the category",
       {entry(101, 11, {p(1)}), entry(102, 11, {p(4)})},
       ErrorCode::already_registered},
      {"one player in two entries of the batch",
       {entry(101, 11, {p(1)}), entry(102, 11, {p(1)})},
       ErrorCode::already_registered},
      {"a pair of one player twice", {entry(101, 12, {p(2), p(2)})}, ErrorCode::already_registered},
      {"an archived category",
       {entry(101, 11, {p(1)}), entry(102, 13, {p(2)})},
       ErrorCode::not_found},
      {"an unknown category",
       {entry(101, 11, {p(1)}), entry(102, 99, {p(2)})},
       ErrorCode::not_found},
      {"a completed category",
       {entry(101, 11, {p(1)}), entry(102, 14, {p(2)})},
       ErrorCode::competition_closed},
      {"a taken entry id", {entry(101, 11, {p(1)}), entry(100, 12, {p(2)})}, ErrorCode::storage},
      {"an unknown player",
       {entry(101, 11, {p(1)}), entry(102, 12, {player(77, "Ghost")})},
       ErrorCode::storage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The dump is taken anew for each case. As a refused batch leaves nothing behind, the cases
    // can reuse the ids 101 and 102.
    const auto before = dump();
    const auto result = store().insert_entries(c.entries);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.refusal);
    EXPECT_EQ(dump_difference(before, dump()), "");
    // Equal dumps would not reveal a transaction left open with nothing written in it, so this is
    // checked separately.
    EXPECT_FALSE(db().in_transaction());
  }
}

TEST_F(Registration, AClosedCompetitionIsRefusedBeforeAnArchivedCategory) {
  complete("tournaments", 1);
  EXPECT_EQ(store().insert_entries({entry(101, 11, {p(1)})}),
            std::unexpected(ErrorCode::competition_closed));
  // In an open tournament category 13 answers not_found; here the completed tournament decides
  // first.
  EXPECT_EQ(store().insert_entries({entry(101, 13, {p(1)})}),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(Registration, MembersKeepTheNamesTheyWereRegisteredWith) {
  ASSERT_TRUE(store().insert_entries({entry(101, 11, {p(1)})}).has_value());
  // Changes the directory row alone, so the listing below must take name and club from what was
  // stored with the entry.
  exec("UPDATE players SET name = 'Renamed', club = 'Moved' WHERE id = '" + test_id(1) + "'");
  EXPECT_EQ(listed(11)[0].members[0].name, "Player 1");
  EXPECT_EQ(listed(11)[0].members[0].club, "Club 1");
}

TEST_F(Registration, ArchivedCategoriesStillListTheirEntries) {
  ASSERT_TRUE(store().insert_entries({entry(101, 11, {p(1)})}).has_value());
  exec("UPDATE categories SET archived = 1 WHERE id = '" + test_id(11) + "'");
  EXPECT_EQ(listed(11).size(), 1u);
}

TEST_F(Registration, ACheckInShowsOnEveryEntryOfThePlayerInThatTournamentOnly) {
  // Player 1 is the second member of entry 102, so the check-in has to follow the player and not
  // the position in the entry.
  ASSERT_TRUE(store()
                  .insert_entries({entry(101, 11, {p(1)}), entry(102, 12, {p(2), p(1)}),
                                   entry(103, 21, {p(1)})})
                  .has_value());
  ASSERT_TRUE(store().set_player_attendance(test_uuid(1), test_uuid(1), true).has_value());
  EXPECT_TRUE(listed(11)[0].members[0].checked_in);
  EXPECT_FALSE(listed(12)[0].members[0].checked_in);
  EXPECT_TRUE(listed(12)[0].members[1].checked_in);
  EXPECT_FALSE(listed(21)[0].members[0].checked_in) << "another tournament";
  ASSERT_TRUE(store().set_player_attendance(test_uuid(1), test_uuid(1), false).has_value());
  EXPECT_FALSE(listed(11)[0].members[0].checked_in);
  // Player 1 has two entries in tournament 1 but one attendance row, and undoing the check-in
  // keeps that row.
  EXPECT_EQ(integer("SELECT count(*) FROM player_attendance"), 1);
}

TEST_F(Registration, AttendanceNeedsAnEntryOfThePlayerInAnOpenTournament) {
  ASSERT_TRUE(
      store().insert_entries({entry(101, 11, {p(1)}), entry(102, 12, {p(2), p(3)})}).has_value());
  ASSERT_TRUE(
      store().set_entry_status(test_uuid(1), test_uuid(101), EntryStatus::withdrawn).has_value());
  complete("categories", 12);
  EXPECT_TRUE(store().set_player_attendance(test_uuid(1), test_uuid(1), true).has_value())
      << "an entry that is withdrawn still counts";
  EXPECT_TRUE(store().set_player_attendance(test_uuid(1), test_uuid(2), true).has_value())
      << "a completed category of an open tournament";
  // Three ways to have no entry: player 4 is in no category, player 1 has entries in tournament 1
  // but none in 2, and tournament 9 does not exist.
  EXPECT_EQ(store().set_player_attendance(test_uuid(1), test_uuid(4), true),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().set_player_attendance(test_uuid(2), test_uuid(1), true),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().set_player_attendance(test_uuid(9), test_uuid(1), true),
            std::unexpected(ErrorCode::not_found));
  complete("tournaments", 1);
  // Player 1 was accepted above, so the refusal comes from the completed tournament, and it covers
  // undoing a check-in too.
  EXPECT_EQ(store().set_player_attendance(test_uuid(1), test_uuid(1), false),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(Registration, StatusMovesBothWaysWithinItsTournament) {
  ASSERT_TRUE(store().insert_entries({entry(101, 11, {p(1)})}).has_value());
  // The second round withdraws an entry that is already withdrawn, which must succeed as well.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(
        store().set_entry_status(test_uuid(1), test_uuid(101), EntryStatus::withdrawn).has_value());
  }
  EXPECT_EQ(listed(11)[0].status, EntryStatus::withdrawn);
  ASSERT_TRUE(
      store().set_entry_status(test_uuid(1), test_uuid(101), EntryStatus::registered).has_value());
  EXPECT_EQ(listed(11)[0].status, EntryStatus::registered);

  // Entry 101 exists but belongs to tournament 1, so under tournament 2 it is answered like the
  // unknown entry 999.
  EXPECT_EQ(store().set_entry_status(test_uuid(2), test_uuid(101), EntryStatus::withdrawn),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().set_entry_status(test_uuid(1), test_uuid(999), EntryStatus::withdrawn),
            std::unexpected(ErrorCode::not_found));
  // Unlike attendance, a status change is refused as soon as the entry's category is completed,
  // even while the tournament is open.
  complete("categories", 11);
  EXPECT_EQ(store().set_entry_status(test_uuid(1), test_uuid(101), EntryStatus::withdrawn),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(Registration, UnreadableEntriesAreStorage) {
  ASSERT_TRUE(store().insert_entries({entry(101, 11, {p(1)})}).has_value());
  // With CHECK constraints ignored, the table accepts a status that the reader does not know. The
  // listing must then fail as a whole with a storage error.
  exec("PRAGMA ignore_check_constraints = ON; UPDATE entries SET status = 'paused'");
  EXPECT_EQ(store().list_entries(test_uuid(11)), std::unexpected(ErrorCode::storage));
  // The status is repaired first, so the second failure comes from the player id alone. Foreign
  // keys are switched off because 'bad-id' matches no row in players.
  exec(
      "UPDATE entries SET status = 'registered'; PRAGMA foreign_keys = OFF;"
      "UPDATE entry_members SET player_id = 'bad-id'");
  EXPECT_EQ(store().list_entries(test_uuid(11)), std::unexpected(ErrorCode::storage));
}

}  // namespace
}  // namespace spinrok
