// Every write of the category rules, draws, results, group orders, fillers
// and completion, broken at each of its statements in turn, and a result save
// killed in the middle: each leaves the database as it was, or as the whole
// write leaves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "competition_builders.hpp"
#include "fault_harness.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// One tournament with a category ready for each write:
//   11 knockout with a third-place match, every match played;
//   12 groups 1..4 and 5..8, two qualifiers, played through, group 0's order saved;
//   13 three groups of three, one qualifier, lucky losers by hand, groups played;
//   14 knockout, every match played, ready to complete;
//   15 knockout with four entries and no draw.
void competition_state(Store& store) {
  Competition c(store);
  c.tournament();
  c.category(11, CompetitionFormat::knockout, knockout_rules(ThirdPlaceRule::bronze_match), 4);
  c.save(c.knockout_draw(11, 1, {1, 2, 3, 4}));
  c.play_knockout(11);

  c.played_groups_of_four(12);
  // Saving an order names the result counter it was made from, so the state is read after the
  // group results are in.
  const auto state = c.state(12);
  GroupOrderRequest order;
  order.request_id = c.next_request_id();
  order.tournament_id = tournament_uuid();
  order.category_id = category_uuid(12);
  order.draw_id = draw_uuid(12, 1);
  order.expected_result_version = state.result_versions[0];
  order.order = std::vector<Uuid>{};
  for (const auto& row : state.groups[0].rows) order.order->push_back(row.entry_id);
  ASSERT_TRUE(store.save_group_order(order).has_value());
  // Played after the order is saved, so that its results rest on that order. Tests below change
  // group 0 afterwards and cut these results off.
  c.play_knockout(12);

  // Three group winners leave one place of the bracket without an entry, and with the choice by
  // hand it stays open for the filler test.
  c.category(13, CompetitionFormat::groups_knockout,
             groups_rules(3, 1, KnockoutFilling::lucky_loser_manual), 9);
  c.save(c.groups_draw(
      13, 1, {section(13, {1, 2, 3}), section(13, {4, 5, 6}), section(13, {7, 8, 9})}, 1));
  c.play_groups(13);

  c.category(14, CompetitionFormat::knockout, knockout_rules(), 4);
  c.save(c.knockout_draw(14, 1, {1, 2, 3, 4}));
  c.play_knockout(14);

  c.category(15, CompetitionFormat::knockout, knockout_rules(), 4);
}

// Only category 14, completed: the tournament is ready to complete.
void completed_category(Store& store) {
  Competition c(store);
  c.tournament();
  c.category(14, CompetitionFormat::knockout, knockout_rules(), 4);
  c.save(c.knockout_draw(14, 1, {1, 2, 3, 4}));
  c.play_knockout(14);
  const auto results = store.get_category_results(tournament_uuid(), category_uuid(14));
  ASSERT_TRUE(results.has_value());
  CompletionRequest request;
  request.request_id = c.next_request_id();
  request.tournament_id = tournament_uuid();
  request.category_id = category_uuid(14);
  request.expected_version = results->version;
  request.complete = true;
  ASSERT_TRUE(store.change_completion(request).has_value());
}

// The request id of the write under test, used nowhere in the setups.
const Uuid kWriteRequest = test_uuid(0x3F0000);

// What `make` builds from the state `setup` leaves, built on a store of its
// own: the write under test must run nothing but itself. A request gets the
// id kWriteRequest.
template <class Make>
auto prepared(const StoreSetup& setup, Make&& make) {
  TempDir dir;
  // dir is declared before store, so the store is closed before dir is destroyed. The request
  // built here stays right for the real run because setup builds the same state there, down to the
  // ids and counters it names.
  auto store = Store::open(dir / "prepared.sqlite", counting_uuids(500));
  if (!store) {
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // the failure is recorded and an exception ends the test.
    ADD_FAILURE() << "cannot open a database to prepare the write: " << store.error().message;
    throw std::runtime_error("cannot open a database to prepare the write");
  }
  setup(*store);
  Competition c(*store);
  auto made = make(c);
  // A made value without a request_id member skips this at compile time, so one template serves
  // requests and other records.
  if constexpr (requires { made.request_id; }) made.request_id = kWriteRequest;
  return made;
}

// Completion answers carry the moment of the change; two runs differ there.
std::expected<std::string, ErrorCode> timeless(
    const std::expected<TournamentProgress, ErrorCode>& progress) {
  // An error passes through as it is; a success becomes its JSON text with the time stamps masked,
  // so what remains can be compared between runs.
  if (!progress) return std::unexpected(progress.error());
  return mask_time_stamps(to_json(*progress));
}

// Fills in what a client would send from what the store says now: an empty category means the
// tournament itself, whose revision and version come from its progress. The request id is left to
// prepared. If the read fails, the test is marked as failed and the request returns unfinished.
CompletionRequest completion_request(Competition& c, std::optional<std::uint32_t> category,
                                     bool complete) {
  CompletionRequest request;
  request.tournament_id = tournament_uuid();
  request.complete = complete;
  if (category) {
    const auto results =
        c.store().get_category_results(tournament_uuid(), category_uuid(*category));
    EXPECT_TRUE(results.has_value());
    request.category_id = category_uuid(*category);
    if (!results) return request;
    request.expected_revision = results->completion.revision;
    request.expected_version = results->version;
  } else {
    const auto progress = c.store().get_tournament_progress(tournament_uuid());
    EXPECT_TRUE(progress.has_value());
    if (!progress) return request;
    request.expected_revision = progress->completion.revision;
    request.expected_version = progress->version;
  }
  return request;
}

TEST(CompetitionWriteFaults, CategoryRules) {
  {
    SCOPED_TRACE("create_category_with_rules");
    CategorySummary category;
    category.id = category_uuid(16);
    category.name = "Veterans";
    // Needs nothing prepared: the setup has no category 16, and a new category names no earlier
    // revision.
    expect_clean_failure_at_every_statement(competition_state, [&](Store& store) {
      return store.create_category_with_rules(tournament_uuid(), category, groups_rules(4, 2));
    });
  }
  {
    SCOPED_TRACE("save_category_rules, invalidating the third-place match");
    // The setup saved rules with a third-place match at revision 1 and played that match.
    // knockout_rules() has none, so its result must go along with the old rules, and both must
    // change together or not at all.
    expect_clean_failure_at_every_statement(competition_state, [](Store& store) {
      return store.save_category_rules(tournament_uuid(), category_uuid(11), knockout_rules(), 1,
                                       true);
    });
  }
  {
    SCOPED_TRACE("update_category_with_rules, invalidating the third-place match");
    CategorySummary renamed;
    renamed.id = category_uuid(11);
    renamed.name = "Renamed";
    // The name changes along with the rules and the lost match, so a failure between these writes
    // must not leave the new name beside the old rules.
    expect_clean_failure_at_every_statement(competition_state, [&](Store& store) {
      return store.update_category_with_rules(tournament_uuid(), renamed, knockout_rules(), 1,
                                              true);
    });
  }
}

TEST(CompetitionWriteFaults, DrawsResultsOrdersAndFillers) {
  {
    SCOPED_TRACE("save_category_draw");
    const auto draw = prepared(competition_state, [](Competition& c) {
      return c.knockout_draw(15, 1, {4, 3, 2, 1});
    });
    expect_clean_failure_at_every_statement(
        competition_state, [&](Store& store) { return store.save_category_draw(draw, 0); });
  }
  {
    SCOPED_TRACE("save_match_result, resetting an order and cutting off the knockout");
    const auto request = prepared(competition_state, [](Competition& c) {
      // This result lies under both the saved order of group 0 and the knockout played from it, so
      // one save has to touch all three.
      return c.result_request(12, "group:0:0:1", false, true);
    });
    expect_clean_failure_at_every_statement(
        competition_state, [&](Store& store) { return store.save_match_result(request); });
  }
  {
    SCOPED_TRACE("save_group_order, cutting off the knockout");
    const auto request = prepared(competition_state, [](Competition& c) {
      const auto state = c.state(12);
      GroupOrderRequest order;
      order.tournament_id = tournament_uuid();
      order.category_id = category_uuid(12);
      order.draw_id = draw_uuid(12, 1);
      order.expected_revision = state.order_revisions[0];
      order.expected_result_version = state.result_versions[0];
      order.order = std::vector<Uuid>{};
      // Inserting at the front reverses the standing: first, second, third, fourth becomes fourth,
      // third, second, first. Another pair then qualifies, so the knockout played from the old
      // order cannot stand.
      for (const auto& row : state.groups[0].rows)
        order.order->insert(order.order->begin(), row.entry_id);
      order.invalidate_downstream = true;
      return order;
    });
    expect_clean_failure_at_every_statement(
        competition_state, [&](Store& store) { return store.save_group_order(request); });
  }
  {
    SCOPED_TRACE("save_knockout_fillers");
    const auto request = prepared(competition_state, [](Competition& c) {
      const auto state = c.state(13);
      SaveFillersRequest fillers;
      fillers.tournament_id = tournament_uuid();
      fillers.category_id = category_uuid(13);
      fillers.draw_id = draw_uuid(13, 1);
      // The request names the counters its choice was made from, so the store can tell when one
      // has moved since.
      fillers.expected_match_version = state.match_version;
      fillers.rules_revision = state.rules_revision;
      fillers.order_revisions = state.order_revisions;
      fillers.result_versions = state.result_versions;
      for (std::uint64_t slot = 0; slot < state.slots.size(); ++slot) {
        if (!state.slots[slot].bye && !state.slots[slot].entry_id) {
          fillers.fillers[slot] = FillerChoice::entry(entry_uuid(13, 2));
        }
      }
      // One slot, from three winners in four places; the check keeps the test from passing with no
      // filler chosen at all.
      EXPECT_EQ(fillers.fillers.size(), 1u);
      return fillers;
    });
    expect_clean_failure_at_every_statement(
        competition_state, [&](Store& store) { return store.save_knockout_fillers(request); });
  }
}

TEST(CompetitionWriteFaults, Completion) {
  {
    SCOPED_TRACE("change_completion of a category");
    const auto request =
        prepared(competition_state, [](Competition& c) { return completion_request(c, 14, true); });
    expect_clean_failure_at_every_statement(competition_state, [&](Store& store) {
      return timeless(store.change_completion(request));
    });
  }
  {
    SCOPED_TRACE("change_completion of the tournament");
    // The other setup holds category 15 without a draw, which would keep the tournament from
    // completing; here its single category is already completed.
    const auto request = prepared(completed_category, [](Competition& c) {
      return completion_request(c, std::nullopt, true);
    });
    expect_clean_failure_at_every_statement(completed_category, [&](Store& store) {
      return timeless(store.change_completion(request));
    });
  }
}

TEST(CompetitionWriteFaults, AResultSaveKilledMidwayLeavesTheStateBeforeOrAfter) {
  const auto request = prepared(competition_state, [](Competition& c) {
    return c.result_request(12, "group:0:0:1", false, true);
  });
  // A killed process gets no chance to roll back, so a half-done write has to be undone from what
  // is on disk when the database is opened again.
  expect_kill_at_every_statement_leaves_before_or_after(
      competition_state, [&](Store& store) { return store.save_match_result(request); });
}

}  // namespace
}  // namespace spinrok
