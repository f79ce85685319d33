// Manual group orders and knockout fillers, written against the counters of
// the competition state the client saw.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "competition_builders.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Groups category 12: groups 1..4 and 5..8, two qualifiers, every group
// played (the lower entry number wins). Groups category 13: three groups of
// three, one qualifier each, lucky losers chosen by hand, groups played: the
// bracket of four has one place to fill.
class GroupDecisions : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.played_groups_of_four(12);
    c_.category(13, CompetitionFormat::groups_knockout,
                groups_rules(3, 1, KnockoutFilling::lucky_loser_manual), 9);
    // One qualifier from each of three groups leaves entry 5 outside the bracket, which is why the
    // tests below can pick it as the lucky loser.
    c_.save(c_.groups_draw(
        13, 1, {section(13, {1, 2, 3}), section(13, {4, 5, 6}), section(13, {7, 8, 9})}, 1));
    c_.play_groups(13);
  }

  // All counters come from one read of the state made at the time of the call, so the request is
  // current until something else is saved. A test that needs a stale request builds it first and
  // then changes the category. Each call also takes the next request id, so two calls are two
  // requests and not a repeat.
  SaveFillersRequest fillers_request(std::uint32_t c, FillersMap fillers) {
    const auto state = c_.state(c);
    SaveFillersRequest request;
    request.request_id = c_.next_request_id();
    request.tournament_id = tournament_uuid();
    request.category_id = category_uuid(c);
    request.draw_id = state.draw_id.value_or(Uuid());
    request.expected_revision = state.filler_revision;
    request.expected_match_version = state.match_version;
    request.rules_revision = state.rules_revision;
    request.order_revisions = state.order_revisions;
    request.result_versions = state.result_versions;
    request.fillers = std::move(fillers);
    return request;
  }

  // Keeps the order and any duplicates of the numbers, since the order is the ranking being asked
  // for and some tests need a wrong list.
  std::vector<Uuid> entries(std::uint32_t c, std::initializer_list<std::uint32_t> numbers) {
    std::vector<Uuid> ids;
    for (const auto n : numbers) ids.push_back(entry_uuid(c, n));
    return ids;
  }

  // The one place of category 13's bracket that waits for a lucky loser.
  std::uint64_t open_slot() {
    // Kept in a variable because the iterators below must point into one vector that outlives the
    // search.
    const auto slots = c_.state(13).slots;
    const auto open = std::find_if(slots.begin(), slots.end(), [](const QualificationSlot& s) {
      return !s.bye && !s.entry_id;
    });
    // A failed expectation does not stop the helper; with no open place it would return the number
    // of slots, which is one past the last valid index.
    EXPECT_NE(open, slots.end());
    return static_cast<std::uint64_t>(open - slots.begin());
  }

  // One "group:revision:payload" text per stored order, separated by spaces. Without rows
  // group_concat gives NULL, which COALESCE turns into an empty string, so "" means that nothing
  // was stored. The query sets no row order, so compare it as a whole only where at most one row
  // is expected.
  std::string order_rows() {
    return scalar(
        "SELECT COALESCE(group_concat(group_number || ':' || revision || ':' || payload, "
        "' '), '') FROM group_orders");
  }

  Competition c_{store()};
};

// No knockout match has been played in category 12 here, so the order may change who qualifies
// without leave to invalidate anything.
TEST_F(GroupDecisions, AnOrderReplacesTheRankingOfItsCompleteGroup) {
  const auto request = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  const auto state = store().save_group_order(request);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state, c_.state(12));
  EXPECT_TRUE(state->groups[0].manual);
  EXPECT_EQ(state->groups[0].rows[0].entry_id, entry_uuid(12, 2));
  // Counted for each group: group 0 moves to 1 while group 1 stays at 0.
  EXPECT_EQ(state->order_revisions, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(order_rows(), "0:1:" + to_json(entries(12, {2, 1, 4, 3})));
  const std::string row = "FROM match_writes WHERE id='" + request.request_id.to_string() + "'";
  // The kind stands in front of the request, so the stored text of an order cannot equal that of a
  // fillers request, even under the same id.
  EXPECT_EQ(scalar("SELECT request_payload " + row), "[\"group_order\"," + to_json(request) + "]");
  EXPECT_EQ(scalar("SELECT result_payload " + row), to_json(*state));
}

// A cleared order is a row with the payload null, not a missing row. Its revision goes from 0 to
// 1, so a request built before the clearing no longer matches.
TEST_F(GroupDecisions, ClearingAnOrderThatNeverExistedStillCountsARevision) {
  const auto state = store().save_group_order(c_.group_order_request(12, 1, std::nullopt));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(order_rows(), "1:1:null");
  EXPECT_EQ(state->order_revisions, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_FALSE(state->groups[1].manual);
}

TEST_F(GroupDecisions, OrdersThatAreNotAPermutationOfTheGroup) {
  const std::vector<std::vector<Uuid>> wrong = {
      entries(12, {1, 2, 3}),        // one missing
      entries(12, {1, 2, 3, 3}),     // one twice
      entries(12, {1, 2, 3, 5}),     // one of another group
      entries(12, {1, 2, 3, 4, 5}),  // one too many
  };
  // Each request is built with current counters, so the refusal can only come from the order
  // itself.
  for (const auto& order : wrong) {
    EXPECT_EQ(store().save_group_order(c_.group_order_request(12, 0, order)),
              std::unexpected(ErrorCode::invalid_result));
  }
  // Groups count from 0, so 2 is the first number past the two groups. With no order in the
  // request, the group number is all there is to refuse.
  EXPECT_EQ(store().save_group_order(c_.group_order_request(12, 2, std::nullopt)),
            std::unexpected(ErrorCode::invalid_result))
      << "no group 2";
  EXPECT_EQ(order_rows(), "");
}

TEST_F(GroupDecisions, TheClientMustHaveSeenTheGroupAsItIs) {
  c_.category(14, CompetitionFormat::groups_knockout, groups_rules(2, 1), 4);
  c_.save(c_.groups_draw(14, 1, {section(14, {1, 2}), section(14, {3, 4})}, 1));
  // The order is a proper permutation of the group, so what refuses it is that its match has not
  // been played. The answer is match_conflict here, not the invalid_result of a malformed order.
  EXPECT_EQ(store().save_group_order(c_.group_order_request(14, 0, entries(14, {2, 1}))),
            std::unexpected(ErrorCode::match_conflict))
      << "the group is not complete";

  const auto seen = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  c_.play(12, "group:0:0:0", false);  // a result saved after the client loaded the state
  EXPECT_EQ(store().save_group_order(seen), std::unexpected(ErrorCode::match_conflict));

  // Built after the result above was saved, so its counters are current again and the draw id is
  // the one thing wrong.
  auto other_draw = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  other_draw.draw_id = draw_uuid(12, 2);
  EXPECT_EQ(store().save_group_order(other_draw), std::unexpected(ErrorCode::match_conflict));
  auto old_revision = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  // No order is stored yet, so the revision is 0 and this one is ahead of it: the check asks for
  // equality, not merely for a request that is not behind.
  old_revision.expected_revision = 1;
  EXPECT_EQ(store().save_group_order(old_revision), std::unexpected(ErrorCode::match_conflict));

  // Taken before entry 9 is added. The group keeps its four members and its results, yet a change
  // to the category's participants is enough to make the request stale.
  const auto stale = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  c_.add_entries(12, 9, 9);
  EXPECT_EQ(store().save_group_order(stale), std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(order_rows(), "");
}

TEST_F(GroupDecisions, AnOrderThatChangesTheBracketCutsOffKnockoutResults) {
  c_.play_knockout(12);
  const auto before = dump();
  // Reversing the group makes 4 and 3 its qualifiers in place of 1 and 2, so the knockout results
  // already saved no longer fit the bracket.
  auto request = c_.group_order_request(12, 0, entries(12, {4, 3, 2, 1}));
  EXPECT_EQ(store().save_group_order(request), std::unexpected(ErrorCode::result_impact));
  // Comparing the whole dump shows that a refusal does not record the request id either. That is
  // what lets the changed request below go through under the same id.
  EXPECT_EQ(dump(), before);
  request.invalidate_downstream = true;  // the same request id, now allowed
  const auto state = store().save_group_order(request);
  ASSERT_TRUE(state.has_value());
  // Both semifinals had a group 0 entry, so the whole bracket goes.
  EXPECT_TRUE(std::none_of(state->matches.begin(), state->matches.end(),
                           [](const ScheduledMatch& m) { return m.result; }));
  // Taking a result away counts as a change of the match: the played result was revision 1, its
  // removal is revision 2.
  EXPECT_EQ(state->matches[0].revision, 2u);
  // A removed result is stored as null instead of being deleted; two semifinals and the final make
  // three.
  EXPECT_EQ(scalar("SELECT count(*) FROM match_results WHERE payload='null'"), "3");
}

TEST_F(GroupDecisions, RequestIdsAreSharedWithTheOtherCompetitionWrites) {
  const auto result = c_.result_request(12, "group:0:0:0", true);
  ASSERT_TRUE(store().save_match_result(result).has_value());
  // The result's id is now taken: an order or fillers under it are conflicts.
  auto order = c_.group_order_request(12, 0, std::nullopt);
  // Only the id is replaced. The order was built after the result was saved, so its counters are
  // current and the id alone causes the conflict.
  order.request_id = result.request_id;
  EXPECT_EQ(store().save_group_order(order), std::unexpected(ErrorCode::match_conflict));
  auto fillers = fillers_request(13, {});
  // These fillers are for category 13 while the id was used in category 12, so ids are shared
  // across categories as well as across kinds of write.
  fillers.request_id = result.request_id;
  EXPECT_EQ(store().save_knockout_fillers(fillers), std::unexpected(ErrorCode::match_conflict));

  // And an order's id cannot be reused for fillers of the same shape.
  const auto saved = c_.group_order_request(12, 1, std::nullopt);
  ASSERT_TRUE(store().save_group_order(saved).has_value());
  // The request still expects revision 0 although the group is now at 1. It succeeds because a
  // known id with the same text is answered as a repeat, before a stale counter could refuse it.
  EXPECT_EQ(store().save_group_order(saved), c_.state(12)) << "a repeat replays";
  fillers.request_id = saved.request_id;
  EXPECT_EQ(store().save_knockout_fillers(fillers), std::unexpected(ErrorCode::match_conflict));
}

TEST_F(GroupDecisions, TheLastOrderRevisionCannotBeAdvanced) {
  // Written straight into the table, as saving this many orders is out of reach. 4294967295 is the
  // largest 32-bit value, and one more would wrap round to 0.
  c_.exec("INSERT INTO group_orders (draw_id, group_number, revision, payload) VALUES ('" +
          draw_uuid(12, 1).to_string() + "', 0, 4294967295, 'null')");
  const auto before = dump();
  const auto request = c_.group_order_request(12, 0, entries(12, {2, 1, 4, 3}));
  // Makes sure that the request agrees with the stored revision, so the conflict below comes from
  // the missing next number and not from a stale counter.
  ASSERT_EQ(request.expected_revision, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(store().save_group_order(request), std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(dump(), before);
}

TEST_F(GroupDecisions, FillersPutALuckyLoserIntoTheOpenPlace) {
  // Looked up instead of written as a number, since the draw decides which place is left open.
  const auto slot = open_slot();
  const auto request = fillers_request(13, {{slot, FillerChoice::entry(entry_uuid(13, 5))}});
  const auto state = store().save_knockout_fillers(request);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state, c_.state(13));
  EXPECT_EQ(state->filler_revision, 1u);
  EXPECT_EQ(state->slots[slot].entry_id, entry_uuid(13, 5));
  EXPECT_TRUE(state->slots[slot].lucky_loser);
  // The payload is an object keyed by the slot number as text, because JSON object keys are
  // strings.
  EXPECT_EQ(scalar("SELECT revision || ':' || payload FROM knockout_fillers"),
            "1:{\"" + std::to_string(slot) + "\":{\"kind\":\"entry\",\"entry_id\":\"" +
                entry_uuid(13, 5).to_string() + "\"}}");
  EXPECT_EQ(scalar("SELECT request_payload FROM match_writes WHERE id='" +
                   request.request_id.to_string() + "'"),
            "[\"knockout_fillers\"," + to_json(request) + "]");
}

TEST_F(GroupDecisions, FillersListedInAnyOrderMakeOneRequestText) {
  // Both texts are made from this one request, so they share its id and differ just in the order
  // of their fillers.
  const auto base = fillers_request(13, {});
  const auto text_of = [&](const std::string& fillers) {
    std::string json = to_json(base);
    const auto at = json.find("\"fillers\":{}");
    // 12 is the length of "fillers":{} with its quotes. The base request must have no fillers, or
    // the search finds nothing and replace throws.
    return json.replace(at, 12, "\"fillers\":" + fillers);
  };
  const std::string bye = "{\"kind\":\"bye\"}";
  const auto ascending =
      from_json_text<SaveFillersRequest>(text_of("{\"0\":" + bye + ",\"3\":" + bye + "}"));
  const auto descending =
      from_json_text<SaveFillersRequest>(text_of("{\"3\":" + bye + ",\"0\":" + bye + "}"));
  ASSERT_TRUE(ascending.has_value());
  ASSERT_TRUE(descending.has_value());
  // One place is open, so at least one of the byes for places 0 and 3 names a place that is
  // already settled, and the choice is still accepted.
  const auto state = store().save_knockout_fillers(*descending);
  ASSERT_TRUE(state.has_value()) << "a bye may fill any number of places";
  // This passes as a repeat only if both requests are stored as the same text; a different text
  // under a used id would be a match_conflict.
  EXPECT_EQ(store().save_knockout_fillers(*ascending), *state);
  EXPECT_EQ(scalar("SELECT count(*) FROM knockout_fillers"), "1");
  // Sent as 3 then 0 but stored as 0 then 3.
  EXPECT_EQ(scalar("SELECT payload FROM knockout_fillers"),
            "{\"0\":" + bye + ",\"3\":" + bye + "}");
}

TEST_F(GroupDecisions, AnEmptyChoiceIsStoredAsTheNextRevision) {
  ASSERT_TRUE(store().save_knockout_fillers(fillers_request(13, {})).has_value());
  // Built anew after the first save, so it expects revision 1 and has its own id. Reusing the
  // first request would merely replay it and leave the revision at 1.
  const auto state = store().save_knockout_fillers(fillers_request(13, {}));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->filler_revision, 2u);
  EXPECT_EQ(scalar("SELECT revision || ':' || payload FROM knockout_fillers"), "2:{}");
}

TEST_F(GroupDecisions, FillerChoicesMustFitTheBracketAndTheParticipants) {
  const auto slot = open_slot();
  // Builds a new request for each attempt, so stale counters cannot be what refuses it.
  const auto save = [&](FillersMap fillers) {
    return store().save_knockout_fillers(fillers_request(13, std::move(fillers)));
  };
  // Places run from 0 to 3, so 4 is the first one outside.
  EXPECT_EQ(save({{4, FillerChoice::bye()}}), std::unexpected(ErrorCode::invalid_result))
      << "bracket of four";
  EXPECT_EQ(save({{slot, FillerChoice::entry(entry_uuid(12, 5))}}),
            std::unexpected(ErrorCode::invalid_result))
      << "another category's entry";
  // The second place must differ from the open one. With equal keys the map could hold just one of
  // the two choices, and the duplicate entry would not be tested.
  EXPECT_EQ(save({{slot, FillerChoice::entry(entry_uuid(13, 5))},
                  {slot == 0 ? 1u : 0u, FillerChoice::entry(entry_uuid(13, 5))}}),
            std::unexpected(ErrorCode::invalid_result))
      << "one entry in two places";
  EXPECT_EQ(scalar("SELECT count(*) FROM knockout_fillers"), "0");

  c_.category(14, CompetitionFormat::groups_knockout, groups_rules(2, 1), 4);
  c_.save(c_.groups_draw(14, 1, {section(14, {1, 2}), section(14, {3, 4})}, 1));
  // An empty choice has no place or entry to object to, so the refusal comes from the stage of the
  // category.
  EXPECT_EQ(store().save_knockout_fillers(fillers_request(14, {})),
            std::unexpected(ErrorCode::invalid_result))
      << "the groups are not played";
  c_.category(15, CompetitionFormat::knockout, knockout_rules(), 2);
  c_.save(c_.knockout_draw(15, 1, {1, 2}));
  EXPECT_EQ(store().save_knockout_fillers(fillers_request(15, {})),
            std::unexpected(ErrorCode::invalid_result))
      << "a knockout category has no groups";
}

TEST_F(GroupDecisions, FillersNeedEveryCounterAsTheClientSawIt) {
  const auto seen = fillers_request(13, {});
  const struct {
    const char* what;
    void (*change)(SaveFillersRequest&);
  } cases[] = {
      {"match version", [](SaveFillersRequest& r) { ++r.expected_match_version; }},
      {"filler revision", [](SaveFillersRequest& r) { ++r.expected_revision; }},
      {"rules revision", [](SaveFillersRequest& r) { ++r.rules_revision; }},
      {"order revisions", [](SaveFillersRequest& r) { r.order_revisions.push_back(0); }},
      {"result versions", [](SaveFillersRequest& r) { ++r.result_versions[2]; }},
      {"draw", [](SaveFillersRequest& r) { r.draw_id = draw_uuid(13, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto request = seen;
    // A new id for each case keeps the cases independent of each other and of the unchanged
    // request, which is sent at the end.
    request.request_id = c_.next_request_id();
    c.change(request);
    EXPECT_EQ(store().save_knockout_fillers(request), std::unexpected(ErrorCode::match_conflict));
  }
  // Any result saved anywhere in the category since moves match_version.
  c_.play(13, "group:2:0:1", false);
  // The refusals above changed nothing, so this request was still current until the result just
  // before it was saved.
  EXPECT_EQ(store().save_knockout_fillers(seen), std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(scalar("SELECT count(*) FROM knockout_fillers"), "0");
}

TEST_F(GroupDecisions, ClosedAndMissingCategories) {
  // Both requests are built while the tournament is open, so their counters are right and the
  // closing is what refuses them.
  auto order = c_.group_order_request(12, 0, std::nullopt);
  auto fillers = fillers_request(13, {});
  c_.exec("UPDATE tournaments SET completed_at='2025-01-01T00:00:00.000Z'");
  EXPECT_EQ(store().save_group_order(order), std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(store().save_knockout_fillers(fillers), std::unexpected(ErrorCode::competition_closed));
  // Opened again so that competition_closed cannot hide the answer for a missing category.
  c_.exec("UPDATE tournaments SET completed_at=NULL");
  order.category_id = category_uuid(99);
  // The order names a category that does not exist, the fillers an existing category under another
  // tournament; both are answered not_found.
  fillers.tournament_id = test_uuid(2);
  EXPECT_EQ(store().save_group_order(order), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().save_knockout_fillers(fillers), std::unexpected(ErrorCode::not_found));
}

}  // namespace
}  // namespace spinrok
