// Schedule changes: configuring the tables, assigning, starting, clearing and
// removing matches, the busy checks, replay and outdated versions; and every
// change broken at each of its statements.

#include <gtest/gtest.h>

#include <string>

#include "fault_harness.hpp"
#include "schedule_builders.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with two knockout categories of four entries, both drawn
// 1-2, 3-4. Entry n of category 12 is played by the player of entry n of
// category 11, so the two categories share every player.
void two_categories(Competition& c) {
  c.tournament();
  c.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c.save(c.knockout_draw(11, 1, {1, 2, 3, 4}));

  CategorySummary doubles;
  doubles.id = category_uuid(12);
  doubles.name = "Category 12";
  doubles.format = CompetitionFormat::knockout;
  ASSERT_TRUE(c.store()
                  .create_category_with_rules(tournament_uuid(), doubles, knockout_rules())
                  .has_value());
  std::vector<Entry> entries;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    entries.push_back(
        Entry{entry_uuid(12, n),
              category_uuid(12),
              EntryStatus::registered,
              {EntryMember{player_uuid(11, n), "Player 11." + std::to_string(n), "Club", false}}});
  }
  ASSERT_TRUE(c.store().insert_entries(entries).has_value());
  c.save(c.knockout_draw(12, 1, {1, 2, 3, 4}));
}

class ScheduleChanges : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    two_categories(c_);
  }
  void expect_refused(ScheduleAction action, ErrorCode code) {
    const auto before = dump();
    const auto refused = s_.change(std::move(action));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), code);
    EXPECT_EQ(dump_difference(before, dump()), "");
    EXPECT_FALSE(db().in_transaction());
  }
  ScheduleState changed(ScheduleAction action) { return s_.changed(std::move(action)); }

  Competition c_{store()};
  Scheduler s_{c_};
};

TEST_F(ScheduleChanges, AssignQueuesTheMatchAndRaisesTheTableCount) {
  const auto state = changed(assign(11, "ko:0:0", 3));
  EXPECT_EQ(state.table_count, 3u);
  EXPECT_EQ(tables_of(state), "3:ko:0:0:queued");
  EXPECT_FALSE(state.assignments[0].started_at.has_value());
  EXPECT_EQ(state.assignments[0].scheduled.first_name, "Player 11.1 (CLU)");
  EXPECT_EQ(keys_of(state.waiting), (std::vector<std::string>{"ko:0:1", "ko:0:0", "ko:0:1"}));
  EXPECT_EQ(state.waiting[1].category_id, category_uuid(12));
  // The scheduling row is created with the change, whose revision makes it 1.
  EXPECT_TRUE(state.version.starts_with("[1,3,0,"));
  EXPECT_EQ(state, s_.schedule());
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "queued");

  EXPECT_EQ(changed(assign(11, "ko:0:1", 12)).table_count, 12u);
  changed(clear(3));
  EXPECT_EQ(changed(assign(12, "ko:0:0", 5)).table_count, 12u);
}

TEST_F(ScheduleChanges, SameRequestIsAnsweredFromStorage) {
  const auto request = s_.request(assign(11, "ko:0:0", 3));
  const auto first = store().change_schedule(request);
  ASSERT_TRUE(first.has_value());
  changed(assign(11, "ko:0:1", 4));
  c_.play(11, "ko:0:1");
  const auto before = dump();

  // Even after later changes the repeat answers the first state, writing nothing.
  const auto again = store().change_schedule(request);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(to_json(*again), to_json(*first));
  EXPECT_EQ(dump_difference(before, dump()), "");

  // The compared text is written anew from the decoded request, so spacing
  // and key order of the argument do not matter.
  const auto reordered = from_json_text<ScheduleRequest>(
      R"({ "action": {"table": 3, "key": "ko:0:0", "kind": "assign", "draw_id": ")" +
      draw_uuid(11, 1).to_string() + R"("}, "expected_version": )" +
      to_json(request.expected_version) + R"(, "tournament_id": ")" +
      tournament_uuid().to_string() + R"(", "request_id": ")" + request.request_id.to_string() +
      R"("})");
  ASSERT_TRUE(reordered.has_value());
  ASSERT_EQ(*reordered, request);
  const auto respaced = store().change_schedule(*reordered);
  ASSERT_TRUE(respaced.has_value());
  EXPECT_EQ(to_json(*respaced), to_json(*first));

  auto other_table = request;
  std::get<ScheduleAssign>(other_table.action.change).table = 4;
  auto other_version = request;
  other_version.expected_version += " ";
  for (const auto& changed_request : {other_table, other_version}) {
    const auto refused = store().change_schedule(changed_request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ErrorCode::schedule_conflict);
  }
  EXPECT_EQ(dump_difference(before, dump()), "");
}

TEST_F(ScheduleChanges, OutdatedVersionIsRefusedAndReleasesNothing) {
  changed(assign(11, "ko:0:0", 1));
  const auto seen = s_.request(configure(8));
  // A result in the other category is enough to move the version on.
  c_.play(12, "ko:0:1");
  c_.play(11, "ko:0:0");
  const auto before = dump();
  const auto refused = store().change_schedule(seen);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ErrorCode::schedule_conflict);
  EXPECT_EQ(dump_difference(before, dump()), "");
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "queued");

  // The next successful change, of any kind, releases the decided match.
  changed(configure(8));
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "released");
}

TEST_F(ScheduleChanges, EverySuccessfulChangeMovesTheVersion) {
  std::string version = s_.schedule().version;
  for (const auto& action : {configure(4), assign(11, "ko:0:0", 1), start(1), clear(1),
                             remove_assignment(11, "ko:0:0"), remove_assignment(11, "ko:0:0")}) {
    const auto state = store().change_schedule(
        ScheduleRequest{c_.next_request_id(), tournament_uuid(), version, action});
    ASSERT_TRUE(state.has_value());
    EXPECT_NE(state->version, version);
    const auto refused = store().change_schedule(
        ScheduleRequest{c_.next_request_id(), tournament_uuid(), version, configure(4)});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ErrorCode::schedule_conflict);
    version = state->version;
  }
  EXPECT_TRUE(version.starts_with("[6,4,0,"));
}

TEST_F(ScheduleChanges, ConfigureSetsTheCountWithinTheTablesInUse) {
  EXPECT_EQ(changed(configure(0)).table_count, 0u);
  EXPECT_EQ(changed(configure(128)).table_count, 128u);
  expect_refused(configure(129), ErrorCode::table_busy);
  changed(assign(11, "ko:0:0", 5));
  expect_refused(configure(4), ErrorCode::table_busy);
  EXPECT_EQ(changed(configure(5)).table_count, 5u);
  // A table used by a match that is no longer shown does not hold the count.
  c_.play(11, "ko:0:0");
  EXPECT_EQ(changed(configure(1)).table_count, 1u);
}

TEST_F(ScheduleChanges, AssignOutsideTheTablesIsRefusedBeforeTheDrawIsLookedUp) {
  for (std::uint64_t table : {std::uint64_t{0}, std::uint64_t{129}}) {
    expect_refused(ScheduleAction{ScheduleAssign{test_uuid(99), "ko:0:0", table}},
                   ErrorCode::table_busy);
  }
}

TEST_F(ScheduleChanges, AssignAgainMovesTheMatchOrRestartsIt) {
  changed(assign(11, "ko:0:0", 3));
  changed(assign(11, "ko:0:1", 5));
  auto state = changed(start(3));
  EXPECT_EQ(tables_of(state), "3:ko:0:0:running 5:ko:0:1:queued");

  // The same table again: no busy table, and the running match is queued anew.
  state = changed(assign(11, "ko:0:0", 3));
  EXPECT_EQ(tables_of(state), "3:ko:0:0:queued 5:ko:0:1:queued");
  EXPECT_FALSE(state.assignments[0].started_at.has_value());

  expect_refused(assign(11, "ko:0:0", 5), ErrorCode::table_busy);
  state = changed(assign(11, "ko:0:0", 7));
  EXPECT_EQ(tables_of(state), "5:ko:0:1:queued 7:ko:0:0:queued");
  // Table 3 is free again; the players of 12 ko:0:1 are free once table 5 is.
  expect_refused(assign(12, "ko:0:1", 3), ErrorCode::player_busy);
  changed(clear(5));
  EXPECT_EQ(tables_of(changed(assign(12, "ko:0:1", 3))), "3:ko:0:1:queued 7:ko:0:0:queued");
}

TEST_F(ScheduleChanges, PlayerAtAnotherTableInAnyCategoryIsBusy) {
  changed(assign(11, "ko:0:0", 1));
  changed(start(1));
  // Entry 12.1 is played by the player of entry 11.1, who is at table 1.
  expect_refused(assign(12, "ko:0:0", 2), ErrorCode::player_busy);
  // The table test comes first.
  expect_refused(assign(12, "ko:0:0", 1), ErrorCode::table_busy);
  changed(assign(12, "ko:0:1", 2));
  expect_refused(assign(11, "ko:0:1", 3), ErrorCode::player_busy);

  changed(clear(1));
  EXPECT_EQ(tables_of(changed(assign(12, "ko:0:0", 3))), "2:ko:0:1:queued 3:ko:0:0:queued");
}

TEST_F(ScheduleChanges, AssignOfADecidedMatchIsReleasedAtOnceWithoutBusyChecks) {
  changed(assign(11, "ko:0:1", 4));
  changed(assign(12, "ko:0:0", 2));
  c_.play(11, "ko:0:0");
  // Table 4 is taken and the players are at table 2, but a decided match
  // takes no table.
  auto state = changed(assign(11, "ko:0:0", 4));
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "released");
  EXPECT_EQ(tables_of(state), "2:ko:0:0:queued 4:ko:0:1:queued");
  EXPECT_EQ(state.table_count, 4u);
  state = changed(assign(11, "ko:0:0", 9));
  EXPECT_EQ(state.table_count, 9u);
  for (const auto& match : state.waiting) {
    EXPECT_FALSE(match.draw_id == draw_uuid(11, 1) && match.key == "ko:0:0");
  }
  const auto tables = store().get_match_tables(tournament_uuid(), draw_uuid(11, 1));
  ASSERT_TRUE(tables.has_value());
  EXPECT_EQ(tables->tables.at("ko:0:0"), 9u);
}

// A correction reopens a semi-final whose table has since gone to the final,
// and takes the final's first side away. The match tables still name the
// table where each of the two was last assigned; the schedule holds neither
// there, and the reopened semi-final goes back onto the table alone.
TEST_F(ScheduleChanges, ACorrectionThatReopensMatchesLeavesOneMatchATable) {
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 8);
  c_.save(c_.knockout_draw(13, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
  for (const char* key : {"ko:0:0", "ko:0:1", "ko:0:2", "ko:0:3"}) c_.play(13, key);
  changed(assign(13, "ko:1:0", 1));
  c_.play(13, "ko:1:0");
  c_.play(13, "ko:1:1");
  EXPECT_EQ(tables_of(changed(assign(13, "ko:2:0", 1))), "1:ko:2:0:queued");

  ASSERT_TRUE(store().save_match_result(c_.result_request(13, "ko:0:0", false, true)).has_value());
  EXPECT_FALSE(c_.match(13, "ko:1:0").result.has_value());
  EXPECT_FALSE(c_.match(13, "ko:2:0").first.has_value());
  const auto tables = store().get_match_tables(tournament_uuid(), draw_uuid(13, 1));
  ASSERT_TRUE(tables.has_value());
  EXPECT_EQ(tables->tables, (std::map<std::string, std::uint64_t>{{"ko:1:0", 1}, {"ko:2:0", 1}}));
  EXPECT_EQ(tables_of(s_.schedule()), "");

  EXPECT_EQ(tables_of(changed(assign(13, "ko:1:0", 1))), "1:ko:1:0:queued");
  EXPECT_EQ(s_.row_status(13, "ko:2:0"), "released");
}

TEST_F(ScheduleChanges, AssignOfAMatchThatIsNotReadyIsAConflict) {
  // Category 13: a bye beside a match, and a knockout whose final waits.
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 3);
  c_.save(c_.knockout_draw(13, 1, {1, 2, 3, 0}));
  expect_refused(assign(13, "ko:0:1", 1), ErrorCode::schedule_conflict);
  expect_refused(assign(13, "ko:1:0", 1), ErrorCode::schedule_conflict);
  expect_refused(assign(13, "ko:5:0", 1), ErrorCode::schedule_conflict);
  expect_refused(assign(13, "group:0:0:0", 1), ErrorCode::schedule_conflict);
  expect_refused(ScheduleAction{ScheduleAssign{test_uuid(99), "ko:0:0", 1}},
                 ErrorCode::schedule_conflict);
  expect_refused(assign(13, "ko:0", 1), ErrorCode::invalid_result);

  // A draw that is no longer the category's latest.
  c_.save(c_.knockout_draw(13, 2, {3, 2, 1, 0}));
  expect_refused(assign(13, "ko:0:0", 1, 1), ErrorCode::schedule_conflict);
  changed(assign(13, "ko:0:0", 1, 2));

  // A stale draw.
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 4), EntryStatus::withdrawn));
  expect_refused(assign(11, "ko:0:0", 2), ErrorCode::schedule_conflict);
}

TEST_F(ScheduleChanges, AssignAndRemoveOutsideTheOpenTournamentAreRefused) {
  // Tournament 2 with its own drawn category 21.
  TournamentSummary other;
  other.id = test_uuid(2);
  other.name = "Other";
  ASSERT_TRUE(store().insert_tournament(other).has_value());
  CategorySummary category;
  category.id = category_uuid(21);
  category.name = "Category 21";
  ASSERT_TRUE(
      store().create_category_with_rules(test_uuid(2), category, knockout_rules()).has_value());
  c_.add_entries(21, 1, 2);
  c_.save(c_.knockout_draw(21, 1, {1, 2}));
  expect_refused(assign(21, "ko:0:0", 1), ErrorCode::not_found);
  expect_refused(remove_assignment(21, "ko:0:0"), ErrorCode::not_found);

  changed(assign(12, "ko:0:0", 2));
  exec("UPDATE categories SET completed_at='2025-03-01T09:15:30.250Z' WHERE id='" +
       category_uuid(11).to_string() + "'");
  expect_refused(assign(11, "ko:0:0", 1), ErrorCode::competition_closed);
  expect_refused(remove_assignment(11, "ko:0:0"), ErrorCode::competition_closed);

  exec("UPDATE categories SET completed_at=NULL WHERE id='" + category_uuid(11).to_string() +
       "'; UPDATE categories SET archived=1 WHERE id='" + category_uuid(11).to_string() + "'");
  expect_refused(assign(11, "ko:0:0", 1), ErrorCode::not_found);

  const auto committed = s_.request(clear(2));
  exec("UPDATE tournaments SET completed_at='2025-03-01T09:15:30.250Z' WHERE id='" +
       tournament_uuid().to_string() + "'");
  expect_refused(configure(3), ErrorCode::competition_closed);
  auto unknown = s_.request(configure(3));
  unknown.tournament_id = test_uuid(99);
  const auto missing = store().change_schedule(unknown);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), ErrorCode::not_found);

  // A change committed before the tournament was completed is still answered.
  exec("UPDATE tournaments SET completed_at=NULL WHERE id='" + tournament_uuid().to_string() + "'");
  const auto answer = store().change_schedule(committed);
  ASSERT_TRUE(answer.has_value());
  exec("UPDATE tournaments SET completed_at='2025-03-01T09:15:30.250Z' WHERE id='" +
       tournament_uuid().to_string() + "'");
  const auto replayed = store().change_schedule(committed);
  ASSERT_TRUE(replayed.has_value());
  EXPECT_EQ(*replayed, *answer);
}

TEST_F(ScheduleChanges, StartAndClearNeedAShownMatchAtTheTable) {
  expect_refused(start(1), ErrorCode::schedule_conflict);
  expect_refused(clear(1), ErrorCode::schedule_conflict);
  changed(assign(11, "ko:0:0", 1));

  auto state = changed(start(1));
  EXPECT_EQ(tables_of(state), "1:ko:0:0:running");
  ASSERT_TRUE(state.assignments[0].started_at.has_value());
  EXPECT_TRUE(is_time_stamp(*state.assignments[0].started_at));
  expect_refused(start(1), ErrorCode::schedule_conflict);

  // Cleared, the unplayed match waits again; its start time stays on the row.
  state = changed(clear(1));
  EXPECT_EQ(tables_of(state), "");
  EXPECT_EQ(keys_of(state.waiting),
            (std::vector<std::string>{"ko:0:0", "ko:0:1", "ko:0:0", "ko:0:1"}));
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "released");
  EXPECT_NE(c_.scalar("SELECT started_at FROM match_assignments"), "NULL");
  expect_refused(clear(1), ErrorCode::schedule_conflict);

  // A decided match is no longer shown at its table.
  changed(assign(11, "ko:0:1", 2));
  c_.play(11, "ko:0:1");
  expect_refused(start(2), ErrorCode::schedule_conflict);
}

TEST_F(ScheduleChanges, RemoveDeletesTheRowWhateverItsStatus) {
  changed(assign(11, "ko:0:0", 1));
  changed(start(1));
  auto state = changed(remove_assignment(11, "ko:0:0"));
  EXPECT_EQ(tables_of(state), "");
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "none");

  // Removing a match without a row still counts as a change.
  const auto before = state.version;
  state = changed(remove_assignment(11, "ko:9:9"));
  EXPECT_TRUE(before.starts_with("[3,"));
  EXPECT_TRUE(state.version.starts_with("[4,"));

  changed(assign(11, "ko:0:1", 2));
  changed(clear(2));
  changed(remove_assignment(11, "ko:0:1"));
  EXPECT_EQ(s_.row_status(11, "ko:0:1"), "none");
}

TEST_F(ScheduleChanges, WithoutSchedulingRowTheRevisionStaysZero) {
  const auto state = changed(remove_assignment(11, "ko:0:0"));
  EXPECT_TRUE(state.version.starts_with("[0,0,0,"));
  EXPECT_EQ(c_.scalar("SELECT count(*) FROM schedule_writes"), "1");
}

// ---------------------------------------------------------------------------
// Fault injection

// The two categories and category 13 with players of its own: table 1 running
// 11 ko:0:0, table 2 queued 13 ko:0:0, and table 3 holding 13 ko:0:1, whose
// result has come in since, so that the next change releases it.
void busy_schedule(Store& store) {
  Competition c(store);
  two_categories(c);
  c.category(13, CompetitionFormat::knockout, knockout_rules(), 4);
  c.save(c.knockout_draw(13, 1, {1, 2, 3, 4}));
  Scheduler s(c);
  s.changed(assign(11, "ko:0:0", 1));
  s.changed(start(1));
  s.changed(assign(13, "ko:0:0", 2));
  s.changed(assign(13, "ko:0:1", 3));
  c.play(13, "ko:0:1");
}

// A change's answer with its time stamps masked: a start made at another
// moment answers another time.
std::expected<std::string, ErrorCode> masked(const std::expected<ScheduleState, ErrorCode>& state) {
  if (!state) return std::unexpected(state.error());
  return mask_time_stamps(to_json(*state));
}

// The version text does not depend on when or where the state was built.
std::string version_of(const StoreSetup& setup) {
  TempDir dir;
  auto store = Store::open(dir / "version.sqlite", counting_uuids(500));
  EXPECT_TRUE(store.has_value());
  if (!store) return {};
  setup(*store);
  return store->get_schedule(tournament_uuid()).value_or(ScheduleState{}).version;
}

TEST(ScheduleWriteFaults, EveryChangeIsAllOrNothing) {
  const std::string version = version_of(busy_schedule);
  const std::vector<std::pair<std::string, ScheduleAction>> actions = {
      {"configure", configure(6)},
      {"assign", assign(12, "ko:0:1", 4)},
      {"assign decided", assign(13, "ko:0:1", 5)},
      {"start", start(2)},
      {"clear", clear(1)},
      {"remove", remove_assignment(11, "ko:0:0")},
  };
  for (const auto& [name, action] : actions) {
    SCOPED_TRACE(name);
    const ScheduleRequest request{test_uuid(0x500000), tournament_uuid(), version, action};
    expect_clean_failure_at_every_statement(
        busy_schedule, [&](Store& store) { return masked(store.change_schedule(request)); });
  }
}

TEST(ScheduleWriteFaults, KilledAssignLeavesTheScheduleBeforeOrAfter) {
  const std::string version = version_of(busy_schedule);
  const ScheduleRequest request{test_uuid(0x500000), tournament_uuid(), version,
                                assign(12, "ko:0:1", 4)};
  expect_kill_at_every_statement_leaves_before_or_after(
      busy_schedule, [&](Store& store) { return store.change_schedule(request); });
}

}  // namespace
}  // namespace spinrok
