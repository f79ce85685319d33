// A store keeps the facts of the category it read or saved last, and the next
// operation on that category starts from them. Whatever happened in between,
// the store must answer exactly what a store opening the file afresh reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "competition_builders.hpp"
#include "parsed_payloads.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/backup.hpp"
#include "statement_hooks.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Groups category 12: groups 1..4 and 5..8, two qualifiers each, every group
// played with the lower entry number winning, and the knockout's semifinals
// played.
class KeptFacts : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.played_groups_of_four(12);
    for (const auto& m : c_.state(12).matches) {
      if (m.round == 0 && m.first && m.second) c_.play(12, m.key);
    }
  }

  // Every answer the working store gives for category 12, the competition
  // state read first, as it stands now, against a store that has just opened
  // the file. The state read first is the one that starts from kept facts.
  void expect_read_as_fresh() {
    auto fresh = Store::open(path());
    ASSERT_TRUE(fresh.has_value());
    const auto read_state = [](Store& store) {
      return to_json(store.get_competition_state(tournament_uuid(), category_uuid(12)).value());
    };
    EXPECT_EQ(read_state(store()), read_state(*fresh));
    const auto read_page = [](Store& store, std::uint64_t group, std::uint64_t round,
                              bool knockout) {
      return to_json(
          store.get_match_page(tournament_uuid(), category_uuid(12), group, round, 0, knockout)
              .value());
    };
    for (std::uint64_t group = 0; group < 2; ++group) {
      for (std::uint64_t round = 0; round < 3; ++round) {
        EXPECT_EQ(read_page(store(), group, round, false), read_page(*fresh, group, round, false))
            << "group " << group << ", round " << round;
      }
    }
    for (std::uint64_t round = 0; round < 2; ++round) {
      EXPECT_EQ(read_page(store(), 0, round, true), read_page(*fresh, 0, round, true))
          << "knockout round " << round;
    }
  }

  // The key of the group match between two entries.
  std::string key_of(std::uint64_t group, const Uuid& first, const Uuid& second) {
    for (std::uint64_t round = 0; round < 3; ++round) {
      const auto page =
          store().get_match_page(tournament_uuid(), category_uuid(12), group, round, 0, false);
      for (const auto& m : page.value().matches) {
        if (m.first == first && m.second == second) return m.key;
      }
    }
    ADD_FAILURE() << "no such match";
    return {};
  }

  Competition c_{store()};
};

TEST_F(KeptFacts, ASavedResultIsKeptAsTheFileHoldsIt) {
  // A group with a manual order: the result resets the order and raises its
  // revision, and cuts the group's old winners' semifinal off.
  auto order = c_.group_order_request(
      12, 0,
      std::vector{entry_uuid(12, 2), entry_uuid(12, 1), entry_uuid(12, 3), entry_uuid(12, 4)});
  order.invalidate_downstream = true;
  ASSERT_TRUE(store().save_group_order(order).has_value());
  const auto before = c_.state(12);
  ASSERT_TRUE(store().save_match_result(c_.result_request(12, "group:0:0:0", false, true)));
  const auto after = store().get_competition_state(tournament_uuid(), category_uuid(12));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->order_revisions[0], before.order_revisions[0] + 1);
  expect_read_as_fresh();

  // A plain result in the other group, then its repeat, which writes nothing.
  const auto request = c_.result_request(12, "group:1:0:0", true);
  ASSERT_TRUE(store().save_match_result(request).has_value());
  ASSERT_TRUE(store().save_match_result(request).has_value());
  expect_read_as_fresh();

  // A knockout result.
  ASSERT_TRUE(c_.state(12).matches.size() > 0);
  c_.play_knockout(12);
  expect_read_as_fresh();
}

TEST_F(KeptFacts, ARefusedSaveLeavesTheFileAsItWasRead) {
  // Entry 3 beating entry 2 makes it the group's second: refused without
  // leave to invalidate the semifinal played on the old second.
  const auto key = key_of(0, entry_uuid(12, 2), entry_uuid(12, 3));
  const auto refused = store().save_match_result(c_.result_request(12, key, false));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ErrorCode::result_impact);
  expect_read_as_fresh();

  // The same for a save that fails at its last statement, the commit.
  const auto request = c_.result_request(12, key, false, true);
  set_statement_hook(db(), [](std::uint64_t, std::string_view sql) { return sql == "COMMIT"; });
  const auto failed = store().save_match_result(request);
  set_statement_hook(db(), nullptr);
  ASSERT_FALSE(failed.has_value());
  expect_read_as_fresh();
  ASSERT_TRUE(store().save_match_result(request).has_value());
  expect_read_as_fresh();
}

// Each change made to the file between two reads of the category, by this
// store's other writes, straight on its connection, or by another connection.
TEST_F(KeptFacts, ChangesMadeOtherwiseAreSeen) {
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"another connection saves a result",
       [&] {
         auto other = Store::open(path());
         ASSERT_TRUE(other.has_value());
         // Its own request ids would name requests this store already made.
         auto request = Competition(*other).result_request(12, "group:1:0:0", true);
         request.request_id = test_uuid(0x500000);
         ASSERT_TRUE(other->save_match_result(request).has_value());
       }},
      {"another connection withdraws an entry",
       [&] {
         RawDb other(path());
         other.exec("UPDATE entries SET status='withdrawn' WHERE id='" +
                    entry_uuid(12, 8).to_string() + "'");
       }},
      {"the entry registers again",
       [&] {
         ASSERT_TRUE(
             store()
                 .set_entry_status(tournament_uuid(), entry_uuid(12, 8), EntryStatus::registered)
                 .has_value());
       }},
      {"the rules change",
       [&] {
         auto rules = groups_rules(2, 2);
         rules.third_place = ThirdPlaceRule::bronze_match;
         const auto configuration = store().get_category_rules(category_uuid(12));
         ASSERT_TRUE(configuration.has_value());
         const auto revision = configuration->revision;
         ASSERT_TRUE(
             store()
                 .save_category_rules(tournament_uuid(), category_uuid(12), rules, revision, true)
                 .has_value());
       }},
      {"a row is changed on the store's own connection",
       [&] {
         exec(
             "UPDATE match_results SET payload='null' WHERE id=(SELECT MAX(id) FROM "
             "match_results)");
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    c_.state(12);  // the store keeps the category as it reads it
    change.make();
    expect_read_as_fresh();
  }
}

TEST_F(KeptFacts, ARestoredBackupIsSeen) {
  const auto folder = dir_ / "backups";
  const auto backup = create_backup_file(store(), folder, kManualBackup);
  ASSERT_TRUE(backup.has_value());
  c_.play_knockout(12);
  ASSERT_TRUE(c_.state(12).matches.back().result.has_value());
  ASSERT_TRUE(restore_listed_backup(store(), folder, backup->name).has_value());
  expect_read_as_fresh();
  EXPECT_FALSE(c_.state(12).matches.back().result.has_value());
}

// SQLite gives a new row a random, lower id once a table holds the largest
// row id there is. Every correction of a match whose first result holds it
// must still be the match's latest result, for this store and after a restart.
TEST_F(KeptFacts, CorrectionsAfterAResultAtTheLargestRowIdAreReadBack) {
  c_.play(12, "ko:1:0");
  exec("UPDATE match_results SET id=9223372036854775807 WHERE match_key='ko:1:0'");
  for (std::uint32_t correction = 1; correction <= 6; ++correction) {
    SCOPED_TRACE(correction);
    const bool first_wins = correction % 2 == 0;
    const auto saved = store().save_match_result(c_.result_request(12, "ko:1:0", first_wins));
    ASSERT_TRUE(saved.has_value()) << error_code_name(saved.error());
    EXPECT_EQ(saved->revision, correction + 1);
    const auto read = c_.match(12, "ko:1:0");
    EXPECT_EQ(read.revision, correction + 1);
    ASSERT_TRUE(read.result.has_value());
    EXPECT_EQ(read.result->winner, first_wins ? read.first : read.second);
    expect_read_as_fresh();
  }
  // Each of them was given a lower row id than the first result.
  EXPECT_EQ(integer("SELECT count(*) FROM match_results WHERE match_key='ko:1:0' AND id < "
                    "9223372036854775807"),
            6);

  // A store that opens the file afresh, as after a restart, goes on from the
  // latest correction.
  auto reopened = Store::open(path());
  ASSERT_TRUE(reopened.has_value());
  auto request = Competition(*reopened).result_request(12, "ko:1:0", true);
  request.request_id = test_uuid(0x500000);
  const auto saved = reopened->save_match_result(request);
  ASSERT_TRUE(saved.has_value()) << error_code_name(saved.error());
  EXPECT_EQ(saved->revision, 8u);
}

// Inside a write's transaction the file's data version stays the same until
// the commit: the write's own changes before it must still count.
TEST_F(KeptFacts, AWriteOfTheOpenTransactionCounts) {
  auto& kept = payloads().competition;
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "after a write" : "without a write");
    c_.state(12);
    exec("BEGIN IMMEDIATE");
    if (write) {
      exec("UPDATE match_results SET payload='null' WHERE id=(SELECT MAX(id) FROM match_results)");
    }
    scalar("SELECT COUNT(*) FROM match_results");
    EXPECT_EQ(kept.take(db(), category_uuid(12)).has_value(), !write);
    exec("ROLLBACK");
  }
}

}  // namespace
}  // namespace spinrok
