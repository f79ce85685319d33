// Every write of the tournament, player and registration operations, broken
// at each of its statements in turn, and one killed in the middle.

#include <gtest/gtest.h>

#include "fault_harness.hpp"
#include "storage_builders.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with singles 11 (fee 1500), doubles 12, an empty category 13;
// players 1..4; entry 101 of player 1 in 11 and 102 of players 2 and 3 in 12;
// player 2 checked in.
void base_state(Store& store) {
  // The order matters: categories need their tournament, and the entries further down need both
  // categories and players.
  ASSERT_TRUE(store.insert_tournament(tournament(1, "Cup")).has_value());
  ASSERT_TRUE(store
                  .add_category(test_uuid(1), category(11, "Men", Discipline::singles,
                                                       CompetitionFormat::knockout, 1500))
                  .has_value());
  ASSERT_TRUE(
      store.add_category(test_uuid(1), category(12, "Pairs", Discipline::doubles)).has_value());
  ASSERT_TRUE(store.add_category(test_uuid(1), category(13, "Empty")).has_value());
  // The players are written by plain SQL on the store's own connection, so the request ids that
  // the cases pass to save_player_checked are still unused.
  Connection& db = StoreTestAccess::connection(store);
  for (std::uint32_t id = 1; id <= 4; ++id) {
    ASSERT_EQ(sqlite3_exec(db.handle(),
                           ("INSERT INTO players (id, name, club) VALUES ('" + test_id(id) +
                            "', 'Player', '')")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  // Carries the same name as the rows just written, so the entries describe the players as they
  // are stored.
  const auto p = [](std::uint32_t id) { return player(id, "Player"); };
  ASSERT_TRUE(
      store.insert_entries({entry(101, 11, {p(1)}), entry(102, 12, {p(2), p(3)})}).has_value());
  // Leaves an attendance already recorded for player 2, which the "change" case below needs;
  // player 1 has none and serves for the first check-in.
  ASSERT_TRUE(store.set_player_attendance(test_uuid(1), test_uuid(2), true).has_value());
}

TEST(WriteFaults, TournamentsAndCategories) {
  {
    SCOPED_TRACE("insert_tournament");
    // The operation captures nothing and works on the store it is handed, so its outcome depends
    // only on base_state and can be repeated on a fresh store.
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      return store.insert_tournament(tournament(2, "New", kCover));
    });
  }
  {
    SCOPED_TRACE("update_tournament_details");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // The expected "Cup" without a cover matches base_state. A stale value would end in a
      // conflict before the writing statements were reached.
      return store.update_tournament_details(test_uuid(1), "Renamed", kCover, "Cup", {});
    });
  }
  {
    SCOPED_TRACE("add_category");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      return store.add_category(test_uuid(1), category(14, "Kids"));
    });
  }
  {
    SCOPED_TRACE("delete_category, empty");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // Category 13 has no entries, so this takes the path that removes the row.
      return store.delete_category(test_uuid(1), test_uuid(13));
    });
  }
  {
    SCOPED_TRACE("delete_category, archived");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // Category 11 holds entry 101, so the same call archives it instead, by other statements.
      return store.delete_category(test_uuid(1), test_uuid(11));
    });
  }
}

TEST(WriteFaults, PlayersAndRegistrations) {
  {
    SCOPED_TRACE("delete_player");
    // Player 4 is the one player that base_state enters nowhere.
    expect_clean_failure_at_every_statement(
        base_state, [](Store& store) { return store.delete_player(test_uuid(4)); });
  }
  {
    SCOPED_TRACE("save_player_checked, create");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // The first id names the request, not the player. No expected player is given, because
      // player 5 is to be created.
      return store.save_player_checked(test_uuid(50), player(5, "New", "Club"), std::nullopt);
    });
  }
  {
    SCOPED_TRACE("save_player_checked, update");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // The last argument is the player as base_state stored it, so the comparison passes and the
      // update is written.
      return store.save_player_checked(test_uuid(50), player(1, "Renamed"), player(1, "Player"));
    });
  }
  {
    SCOPED_TRACE("save_player_checked, repeat answered from storage");
    // Request 50 creates player 5 as "New" and request 51 renames it to "Newer". When request 50
    // is then repeated, the player no longer looks as that request left it, so the answer has to
    // come from what was kept of the request.
    const auto saved = [](Store& store) {
      base_state(store);
      ASSERT_TRUE(
          store.save_player_checked(test_uuid(50), player(5, "New"), std::nullopt).has_value());
      ASSERT_TRUE(store.save_player_checked(test_uuid(51), player(5, "Newer"), player(5, "New"))
                      .has_value());
    };
    expect_clean_failure_at_every_statement(saved, [](Store& store) {
      return store.save_player_checked(test_uuid(50), player(5, "New"), std::nullopt);
    });
  }
  {
    SCOPED_TRACE("insert_entries");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // Two entries in two categories form one batch: a fault in the second must also take back
      // the first, along with its charge of 1500.
      return store.insert_entries({entry(103, 11, {player(2, "Player")}),
                                   entry(104, 12, {player(1, "Player"), player(4, "Player")})});
    });
  }
  {
    SCOPED_TRACE("set_entry_status");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // Entry 101 is registered in base_state, so this is a real change of status.
      return store.set_entry_status(test_uuid(1), test_uuid(101), EntryStatus::withdrawn);
    });
  }
  {
    SCOPED_TRACE("set_player_attendance, first check-in");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      return store.set_player_attendance(test_uuid(1), test_uuid(1), true);
    });
  }
  {
    SCOPED_TRACE("set_player_attendance, change");
    expect_clean_failure_at_every_statement(base_state, [](Store& store) {
      // Player 2 was checked in by base_state, so this changes a recorded attendance.
      return store.set_player_attendance(test_uuid(1), test_uuid(2), false);
    });
  }
}

// A registration batch with fee charges, killed between any two of its
// statements: the reopened file holds exactly the state before it.
TEST(WriteFaults, ARegistrationKilledMidwayLeavesNothing) {
  // Two of the three entries go to category 11 with its fee of 1500, so charges are written among
  // the entries. Players 2 and 3 already form a pair in category 12, which leaves 1 and 4 for the
  // new one.
  expect_kill_at_every_statement_leaves_before_or_after(base_state, [](Store& store) {
    return store.insert_entries({entry(103, 11, {player(2, "Player")}),
                                 entry(104, 11, {player(3, "Player")}),
                                 entry(105, 12, {player(1, "Player"), player(4, "Player")})});
  });
}

}  // namespace
}  // namespace spinrok
