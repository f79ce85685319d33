// Match pages and match results: the result history, replay, the checks
// against the client's view, and results cut off further down the bracket.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "competition_builders.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1: knockout category 11 (entries 1..4, bracket 1-2, 3-4) and
// groups category 12 (groups 1..4 and 5..8, two qualifiers), both drawn.
class MatchResults : public StoreFixture {
 protected:
  // The base set-up comes first because everything below writes through the store. Both draws are
  // saved at revision 1, so each test starts with two playable categories and no results.
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
    c_.category(12, CompetitionFormat::groups_knockout, groups_rules(2, 2), 8);
    // In match keys this gives ko:0:0 as entry 1 against 2 and ko:0:1 as 3 against 4; the winners
    // meet in ko:1:0.
    c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
    c_.save(c_.groups_draw(12, 1, {section(12, {1, 2, 3, 4}), section(12, {5, 6, 7, 8})}, 2));
  }
  std::expected<ScheduledMatch, ErrorCode> save(const SaveMatchRequest& request) {
    return store().save_match_result(request);
  }
  // Group, round and page all count from 0. The tournament is fixed, so a test for another one has
  // to call the store itself.
  std::expected<MatchPage, ErrorCode> page(std::uint32_t c, std::uint64_t group,
                                           std::uint64_t round, std::uint64_t page, bool knockout) {
    return store().get_match_page(tournament_uuid(), category_uuid(c), group, round, page,
                                  knockout);
  }
  // Constructed with the fixture, before SetUp runs; SetUp is where it first writes anything.
  Competition c_{store()};
};

TEST_F(MatchResults, TheFirstSaveIsRevisionOneWithItsReplayRow) {
  const auto request = c_.result_request(11, "ko:0:0", true);
  // Revision 0 is how a request says that it saw no result for the match yet; the save then
  // answers with revision 1.
  ASSERT_EQ(request.expected_revision, 0u);
  const auto saved = save(request);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, (ScheduledMatch{"ko:0:0", 0, 0, entry_uuid(11, 1), entry_uuid(11, 2), false,
                                    request.result, 1}));
  // A row reads as key@revision=flag. The flag is 0 for a played result and 1 for a row that cuts
  // a result off, as in the semifinal test further down.
  EXPECT_EQ(c_.result_rows(11), "ko:0:0@1=0");
  EXPECT_EQ(scalar("SELECT payload FROM match_results"), to_json(request.result));
  // The request and its answer are both stored as JSON under the request id. A repeat is compared
  // with the first and answered from the second.
  EXPECT_EQ(scalar("SELECT request_payload || '|' || result_payload FROM match_writes WHERE id='" +
                   request.request_id.to_string() + "'"),
            to_json(request) + "|" + to_json(*saved));
  EXPECT_EQ(c_.match(11, "ko:0:0"), *saved);
  EXPECT_EQ(c_.match(11, "ko:1:0").first, entry_uuid(11, 1)) << "the winner moves on";
}

TEST_F(MatchResults, ARepeatIsAnsweredFromStorageAndAChangedOneIsAConflict) {
  const auto request = c_.result_request(11, "ko:0:0", true);
  const auto first = save(request);
  ASSERT_TRUE(first.has_value());
  // The other side wins this time, so the match now stands at revision 2 with a different result
  // from the one the repeat must return.
  c_.play(11, "ko:0:0", false);  // the data moves on under another request
  // With every category closed, a new save would be refused. The repeat succeeds only if the
  // stored request is looked up before the closed check.
  exec("UPDATE categories SET completed_at='2025-01-01T00:00:00.000Z'");
  const auto before = dump();
  EXPECT_EQ(save(request), *first) << "answered as the first time, not competition_closed";

  auto changed = request;
  // 11:9 is a proper set won by the same side, so the result itself stays valid; the refusal comes
  // from the id being reused with different content.
  changed.result.sets[2] = {11, 9};
  EXPECT_EQ(save(changed), std::unexpected(ErrorCode::match_conflict));
  changed = request;
  // Revision 2 is the match's current one, so this request would be up to date under a new id.
  // Each variant starts again from the original, so a single field differs.
  changed.expected_revision = 2;
  EXPECT_EQ(save(changed), std::unexpected(ErrorCode::match_conflict));
  changed = request;
  changed.invalidate_downstream = true;
  EXPECT_EQ(save(changed), std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(dump(), before);
  // The refusals must also close their transaction, or the next save on this connection would
  // start inside it.
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(MatchResults, AStaleViewOfTheMatchIsAConflict) {
  // Built before the match is played, so it carries expected revision 0, which the next line makes
  // out of date.
  const auto stale = c_.result_request(11, "ko:0:0", true);
  c_.play(11, "ko:0:0", true);
  auto resent = stale;
  resent.request_id = c_.next_request_id();
  EXPECT_EQ(save(resent), std::unexpected(ErrorCode::match_conflict))
      << "revision 0 after revision 1";
  // The refused id may be used again, since the refusal stored nothing under it. Only the expected
  // revision changes, which shows that it alone caused the conflict.
  resent.expected_revision = 1;
  const auto saved = save(resent);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->revision, 2u);
  // A second save adds a row instead of overwriting the first, even when the winner is the same.
  EXPECT_EQ(c_.result_rows(11), "ko:0:0@1=0 ko:0:0@2=0");
}

TEST_F(MatchResults, ResultsMustFitTheMatchAndTheRulesAsTheyAre) {
  const auto base = c_.result_request(11, "ko:0:0", true);
  // Each call starts from the same valid request, takes a new id and breaks it in one place, so no
  // case is answered as a repeat of another. The changed request is judged while the match has no
  // result.
  const auto with = [&](auto&& change) {
    auto request = base;
    request.request_id = c_.next_request_id();
    change(request);
    return save(request);
  };
  EXPECT_EQ(with([](auto& r) { std::swap(r.result.first, r.result.second); }),
            std::unexpected(ErrorCode::invalid_result))
      << "sides swapped";
  EXPECT_EQ(with([](auto& r) {
              // The result is complete for best of 3, so it passes the check against its own rules
              // and fails only against the category's. That makes it a conflict of views, not an
              // invalid result.
              r.result = straight_win(r.result.first, r.result.second, r.result.first, [] {
                auto rules = knockout_rules();
                rules.best_of = 3;
                return rules;
              }());
            }),
            std::unexpected(ErrorCode::match_conflict))
      << "valid for its own rules, but not the configured ones";
  // The category's rules are still at revision 1, so the client claims to have seen rules that do
  // not exist yet.
  EXPECT_EQ(with([](auto& r) { r.rules_revision = 2; }),
            std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(with([](auto& r) { r.draw_id = draw_uuid(11, 2); }),
            std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(with([](auto& r) { r.key = "group:0:0:0"; }),
            std::unexpected(ErrorCode::invalid_result))
      << "a group key in a knockout category";
  EXPECT_EQ(with([](auto& r) { r.key = "ko:1:0"; }), std::unexpected(ErrorCode::invalid_result))
      << "the final's sides are not known yet";
  EXPECT_EQ(with([](auto& r) { r.key = "ko:2:0"; }), std::unexpected(ErrorCode::invalid_result))
      << "no such match";
  // The trailing colon must not be skipped: a key is accepted only when all of it is a match key.
  EXPECT_EQ(with([](auto& r) { r.key = "ko:0:0:"; }), std::unexpected(ErrorCode::invalid_result));
  // A straight win has just enough sets, so dropping one leaves the named winner short of the sets
  // needed.
  EXPECT_EQ(with([](auto& r) { r.result.sets.pop_back(); }),
            std::unexpected(ErrorCode::invalid_result))
      << "checked against its own rules first";
  // Two things are wrong here, an even best_of and an unknown category. The answer shows the
  // order: the rules are checked first, otherwise this would be not_found.
  EXPECT_EQ(with([](auto& r) {
              r.category_id = category_uuid(99);
              r.result.rules.best_of = 4;
            }),
            std::unexpected(ErrorCode::invalid_rules))
      << "before anything is read";
  EXPECT_EQ(with([](auto& r) { r.category_id = category_uuid(99); }),
            std::unexpected(ErrorCode::not_found));
  // Category 11 exists, but not in tournament 2; a category is found only together with its own
  // tournament.
  EXPECT_EQ(with([](auto& r) { r.tournament_id = test_uuid(2); }),
            std::unexpected(ErrorCode::not_found));
  // None of the refusals above left a row behind.
  EXPECT_EQ(c_.result_rows(11), "");
}

TEST_F(MatchResults, ByesWithoutADrawAndStaleDraws) {
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 3);
  // Category 13 has no draw to build a request from, so a request for category 11 is redirected to
  // it.
  auto no_draw = c_.result_request(11, "ko:0:0", true);
  no_draw.request_id = c_.next_request_id();
  no_draw.category_id = category_uuid(13);
  EXPECT_EQ(save(no_draw), std::unexpected(ErrorCode::invalid_draw));

  // The 0 is an empty place: entry 3 has no opponent in ko:0:1 and that match is a bye.
  c_.save(c_.knockout_draw(13, 1, {1, 2, 3, 0}));
  auto bye = c_.result_request(13, "ko:0:0", true);
  // The request is moved from the real match to the bye, with an entry 4 that does not exist yet
  // as the opponent. A bye takes no result, even for the entry that goes through.
  bye.key = "ko:0:1";
  bye.result.first = entry_uuid(13, 3);
  bye.result.second = entry_uuid(13, 4);
  bye.result.winner = entry_uuid(13, 3);
  EXPECT_EQ(save(bye), std::unexpected(ErrorCode::invalid_result));

  // Taken while the draw still matches the entries. Adding entry 4 on the next line makes the draw
  // stale, and nothing else in the request changes.
  const auto request = c_.result_request(13, "ko:0:0", true);
  c_.add_entries(13, 4, 4);
  EXPECT_EQ(save(request), std::unexpected(ErrorCode::match_conflict)) << "the draw is stale";

  // Closing the tournament is enough, though category 11 itself stays open. Its draw is not stale,
  // so the closing is the only reason left.
  exec("UPDATE tournaments SET completed_at='2025-01-01T00:00:00.000Z'");
  EXPECT_EQ(save(c_.result_request(11, "ko:0:0", true)),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(MatchResults, AChangedSemifinalCutsOffTheFinalOnlyWhenTheClientAllows) {
  c_.play(11, "ko:0:0", true);  // entry 1
  c_.play(11, "ko:0:1", true);  // entry 3
  c_.play(11, "ko:1:0", true);  // entry 1 wins the final
  const auto before = dump();
  // Entry 2 now wins the first semifinal: the final had other finalists.
  auto request = c_.result_request(11, "ko:0:0", false);
  // Without the client's consent the save is refused as a whole; the new semifinal result is not
  // kept either.
  EXPECT_EQ(save(request), std::unexpected(ErrorCode::result_impact));
  EXPECT_EQ(dump(), before);

  // The same request id, sent again with invalidation allowed: the refused
  // attempt stored no replay row, so it runs anew.
  request.invalidate_downstream = true;
  const auto saved = save(request);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->result, request.result);
  EXPECT_EQ(saved->revision, 2u);
  // The final is cut off by a new row, ko:1:0@2=1, written before the semifinal's second result.
  // The old rows stay as history, and the other semifinal is not touched.
  EXPECT_EQ(c_.result_rows(11), "ko:0:0@1=0 ko:0:1@1=0 ko:1:0@1=0 ko:1:0@2=1 ko:0:0@2=0");
  const auto final_match = c_.match(11, "ko:1:0");
  EXPECT_EQ(final_match.first, entry_uuid(11, 2));
  EXPECT_FALSE(final_match.result);
  EXPECT_EQ(final_match.revision, 2u) << "the next save of the final must name revision 2";
  EXPECT_EQ(save(request), *saved) << "and now it replays";
}

TEST_F(MatchResults, AGroupResultResetsTheGroupsManualOrder) {
  // Group 0 starts with a manual order at revision 4, group 1 with none at revision 2, so that the
  // reset and the counting can be told apart.
  c_.exec("INSERT INTO group_orders (draw_id, group_number, revision, payload) VALUES ('" +
          draw_uuid(12, 1).to_string() + "', 0, 4, '[\"" + entry_uuid(12, 4).to_string() +
          "\"]'), ('" + draw_uuid(12, 1).to_string() + "', 1, 2, 'null')");
  // Revision 4 becomes 5 and the order becomes null, while group 1 keeps its revision.
  c_.play(12, "group:0:0:0");
  EXPECT_EQ(scalar("SELECT group_concat(group_number || ':' || revision || ':' || payload, ' ') "
                   "FROM group_orders"),
            "0:5:null 1:2:null");
  // The revision grows from 2 to 3 even though there was no order to clear, so a client holding
  // revision 2 is out of date.
  c_.play(12, "group:1:0:0");
  EXPECT_EQ(scalar("SELECT group_concat(group_number || ':' || revision || ':' || payload, ' ') "
                   "FROM group_orders"),
            "0:5:null 1:3:null");
  EXPECT_EQ(c_.state(12).order_revisions, (std::vector<std::uint32_t>{5, 3}));
}

TEST_F(MatchResults, AGroupOrderRevisionThatCannotGrowRefusesTheResult) {
  // 4294967295 is the largest 32-bit revision; one more would wrap to 0 and look like a group
  // never ordered.
  c_.exec("INSERT INTO group_orders (draw_id, group_number, revision, payload) VALUES ('" +
          draw_uuid(12, 1).to_string() + "', 1, 4294967295, 'null')");
  const auto before = dump();
  EXPECT_EQ(save(c_.result_request(12, "group:1:0:0", true)),
            std::unexpected(ErrorCode::match_conflict));
  // The result and the order reset belong to one transaction, so the result is not stored without
  // the reset.
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(c_.state(12).order_revisions[1], std::numeric_limits<std::uint32_t>::max())
      << "the category still reads";
  c_.play(12, "group:0:0:0");  // another group is not held up
}

TEST_F(MatchResults, TheLastResultRevisionCannotBeAdvanced) {
  // The request built below names this largest revision as the one it saw, so it is not stale; it
  // is refused because no higher revision exists.
  c_.exec("INSERT INTO match_results (draw_id, match_key, revision, payload) VALUES ('" +
          draw_uuid(11, 1).to_string() + "', 'ko:0:0', 4294967295, 'null')");
  const auto before = dump();
  EXPECT_EQ(save(c_.result_request(11, "ko:0:0", true)),
            std::unexpected(ErrorCode::match_conflict));
  EXPECT_EQ(dump(), before);
}

TEST_F(MatchResults, KnockoutKeysOfAGroupsCategoryAreLookedUpInTheBracket) {
  // The bracket of category 12 has no sides before its groups are played, so the request is
  // borrowed from category 11 and pointed at category 12's draw.
  auto early = c_.result_request(11, "ko:0:0", true);
  early.category_id = category_uuid(12);
  early.draw_id = draw_uuid(12, 1);
  EXPECT_EQ(save(early), std::unexpected(ErrorCode::invalid_result)) << "no semifinalists yet";
  // Once all group matches are played the bracket fills: entry 1 comes from the first group and
  // entry 6 from the second.
  c_.play_groups(12);
  const auto semifinal = c_.play(12, "ko:0:0");
  EXPECT_EQ(semifinal.first, entry_uuid(12, 1));
  EXPECT_EQ(semifinal.second, entry_uuid(12, 6));
  EXPECT_EQ(semifinal.revision, 1u);
}

TEST_F(MatchResults, PagesAndTheirLimits) {
  // Group 1, round 2, first page. Four entries play three rounds of two matches, hence round_count
  // 3, total 2 and the last key group:1:2:1.
  const auto group_page = page(12, 1, 2, 0, false);
  ASSERT_TRUE(group_page.has_value());
  EXPECT_EQ(group_page->draw, store().get_category_draw(category_uuid(12)).value());
  EXPECT_EQ(group_page->rules, groups_rules(2, 2));
  EXPECT_EQ(group_page->rules_revision, 1u);
  EXPECT_FALSE(group_page->stale);
  EXPECT_EQ(group_page->round_count, 3u);
  EXPECT_EQ(group_page->total, 2u);
  ASSERT_EQ(group_page->matches.size(), 2u);
  EXPECT_EQ(group_page->matches[1].key, "group:1:2:1");

  // A page past the end is not an error: it is empty but still carries the total.
  const auto beyond = page(12, 1, 2, 1, false);
  ASSERT_TRUE(beyond.has_value());
  EXPECT_EQ(beyond->total, 2u);
  EXPECT_TRUE(beyond->matches.empty());

  // 4096 is the last round and page accepted and 2048 the last group, as the call with all three
  // limits shows; one more is refused.
  EXPECT_EQ(page(12, 0, 4097, 0, false), std::unexpected(ErrorCode::invalid_result));
  EXPECT_EQ(store().get_match_page(tournament_uuid(), category_uuid(99), 0, 4097, 0, false),
            std::unexpected(ErrorCode::invalid_result))
      << "refused before the category is read";
  EXPECT_EQ(page(12, 2049, 0, 0, false), std::unexpected(ErrorCode::invalid_result));
  EXPECT_EQ(page(12, 0, 0, 4097, false), std::unexpected(ErrorCode::invalid_result));
  const auto last = page(12, 2048, 4096, 4096, false);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->total, 0u);
  EXPECT_EQ(page(99, 0, 0, 0, false), std::unexpected(ErrorCode::not_found));

  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 2);
  // A category without a draw still has a page, with no draw, no rounds and no matches.
  const auto no_draw = page(13, 0, 0, 0, true);
  ASSERT_TRUE(no_draw.has_value());
  EXPECT_EQ(no_draw->draw, std::nullopt);
  EXPECT_EQ(no_draw->round_count, 0u);
  EXPECT_EQ(no_draw->total, 0u);
}

TEST_F(MatchResults, AKnockoutPageHoldsAtMost32Matches) {
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 128);
  std::vector<std::uint32_t> numbers;
  DrawSection bracket;
  // A full bracket of 128 gives 64 first-round matches and 7 rounds, so pages 0 and 1 hold 32
  // matches each and page 2 is empty.
  for (std::uint32_t n = 1; n <= 128; ++n) bracket.push_back(entry_uuid(13, n));
  c_.save(c_.draw(13, 1, CompetitionFormat::knockout, {bracket}));
  const auto first = page(13, 0, 0, 0, true);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->round_count, 7u);
  EXPECT_EQ(first->total, 64u);
  ASSERT_EQ(first->matches.size(), 32u);
  EXPECT_EQ(first->matches[31].key, "ko:0:31");
  // The knockout flag is false here, yet the bracket's matches come back: a knockout category has
  // no groups to choose instead.
  const auto second = page(13, 0, 0, 1, false);
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(second->matches.size(), 32u);
  EXPECT_EQ(second->matches[0].key, "ko:0:32");
  const auto third = page(13, 0, 0, 2, true);
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(third->matches.empty());
}

TEST_F(MatchResults, RoundCountsOfGroupsAndBrackets) {
  c_.category(13, CompetitionFormat::groups_knockout, groups_rules(4, 3), 11);
  // Zeros are empty places. The groups hold 5, 4, 1 and 1 entries, and only real entries count
  // towards the rounds.
  c_.save(c_.groups_draw(13, 1,
                         {section(13, {1, 2, 3, 4, 5}), section(13, {6, 7, 8, 9}),
                          section(13, {10, 0, 0}), section(13, {11, 0})},
                         3));
  // An even group of n entries needs n - 1 rounds and an odd one needs n, so 4 entries give 3
  // rounds and 5 give 5.
  const struct {
    std::uint64_t group;
    bool knockout;
    std::uint64_t rounds;
  } cases[] = {
      {0, false, 5},                 // five entries: five rounds, one sits out each
      {1, false, 3}, {2, false, 0},  // one entry plays nobody
      {4, false, 0},                 // no such group
      {0, true, 4},                  // 4 x 3 = 12 places, a bracket of 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + (c.knockout ? " knockout" : ""));
    const auto read = page(13, c.group, 0, 0, c.knockout);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->round_count, c.rounds);
  }
}

// A stored draw whose layout cannot be real: nothing crashes or loops, and
// only the knockout page, which needs the bracket's size, answers storage.
TEST_F(MatchResults, ADamagedBracketSizeAnswersStorage) {
  auto damaged = c_.groups_draw(12, 2, {section(12, {1, 2, 3, 4}), section(12, {5, 6, 7, 8})}, 2);
  damaged.revision = 2;
  // 2^63 groups with 4 qualifiers each make 2^65 places, which does not fit 64 bits; a plain
  // product would wrap to 0.
  damaged.settings = {std::uint64_t{1} << 63, 4};
  // Written past the store, at a higher revision than the saved draw, so that it becomes the
  // category's latest draw.
  c_.exec(
      "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) "
      "VALUES ('" +
      damaged.id.to_string() + "', '" + category_uuid(12).to_string() + "', 2, '', '" +
      to_json(damaged) + "')");
  EXPECT_EQ(page(12, 0, 0, 0, true), std::unexpected(ErrorCode::storage));
  // Group rounds come from the sections, which are intact, so this page still answers 3 rounds.
  const auto groups = page(12, 0, 0, 0, false);
  ASSERT_TRUE(groups.has_value());
  EXPECT_EQ(groups->round_count, 3u);
  const auto state = c_.state(12);
  EXPECT_TRUE(state.stale);
  EXPECT_TRUE(state.slots.empty());
  EXPECT_TRUE(state.matches.empty());

  damaged.settings = {std::uint64_t{1} << 32, std::uint64_t{1} << 31};  // 2^63: fits, is absurd
  damaged.id = draw_uuid(12, 3);
  c_.exec(
      "INSERT INTO category_draws (id, category_id, revision, request_payload, payload) "
      "VALUES ('" +
      damaged.id.to_string() + "', '" + category_uuid(12).to_string() + "', 3, '', '" +
      to_json(damaged) + "')");
  // A bracket of 2^63 places has 63 rounds. The count is answered, but no matches are built from
  // it.
  const auto absurd = page(12, 0, 0, 0, true);
  ASSERT_TRUE(absurd.has_value());
  EXPECT_EQ(absurd->round_count, 63u);
  EXPECT_TRUE(absurd->matches.empty());
}

}  // namespace
}  // namespace spinrok
