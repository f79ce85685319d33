// Completion: the results of a category with its blockers, the tournament's
// progress, the version texts, and completing and reopening with snapshots.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "competition_builders.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with the knockout category 11: entries 1..4, drawn 1-2, 3-4.
class Completion : public StoreFixture {
 protected:
  // Four entries and a shared third place make three matches, ko:0:0, ko:0:1 and the final ko:1:0;
  // the counts for category 11 in the tests below start from these.
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
    c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
  }
  // A failed read marks the test as failed and gives empty results instead of stopping. Tests that
  // expect an error ask the store directly.
  CategoryResults results(std::uint32_t c) {
    auto results = store().get_category_results(tournament_uuid(), category_uuid(c));
    EXPECT_TRUE(results.has_value());
    return results.value_or(CategoryResults{});
  }
  TournamentProgress progress() {
    auto progress = store().get_tournament_progress(tournament_uuid());
    EXPECT_TRUE(progress.has_value());
    return progress.value_or(TournamentProgress{});
  }
  // A request as the client would send it from what it reads now.
  CompletionRequest request(std::optional<std::uint32_t> c, bool complete) {
    // Each call takes a new request id, so calling it twice makes two requests and not a replay;
    // to replay, a test keeps one request and sends it again. Revision and version are read at the
    // moment of the call, so a result saved afterwards makes the request out of date.
    CompletionRequest request;
    request.request_id = c_.next_request_id();
    request.tournament_id = tournament_uuid();
    if (c) {
      const auto seen = results(*c);
      request.category_id = category_uuid(*c);
      request.expected_revision = seen.completion.revision;
      request.expected_version = seen.version;
    } else {
      const auto seen = progress();
      request.expected_revision = seen.completion.revision;
      request.expected_version = seen.version;
    }
    request.complete = complete;
    return request;
  }
  std::expected<TournamentProgress, ErrorCode> change(const CompletionRequest& request) {
    return store().change_completion(request);
  }
  // Lists the records as kind:revision, for example category:1 category:2. group_concat over no
  // rows gives NULL, which COALESCE turns into an empty text.
  std::string history() {
    return scalar(
        "SELECT COALESCE(group_concat(entity_kind || ':' || revision, ' '), '') FROM "
        "completion_history");
  }
  std::string draw_text(std::uint32_t c) { return "\"" + draw_uuid(c, 1).to_string() + "\""; }
  Competition c_{store()};
};

TEST_F(Completion, ACategoryWithoutDrawIsBlockedByItsMissingDraw) {
  c_.category(12, CompetitionFormat::groups_knockout, groups_rules(2, 2), 4);
  const auto blocked = results(12);
  EXPECT_EQ(blocked.blockers, (std::vector<std::string>{"no_draw"}));
  EXPECT_FALSE(blocked.ready);
  EXPECT_TRUE(blocked.placements.empty());
  EXPECT_EQ(blocked.knockout_total, 0u);
  EXPECT_EQ(blocked.knockout_completed, 0u);
  EXPECT_EQ(blocked.draw, std::nullopt);
  // The version is a JSON text of what the results depend on. The tests here show some of its
  // places: first the draw id or null, fifth the sum of the match revisions, then a list with one
  // order revision per group, then the completion revision of the category.
  EXPECT_EQ(blocked.version, "[null,false,1,0,0,[],0,0]");
  EXPECT_EQ(change(request(12, true)), std::unexpected(ErrorCode::competition_incomplete));
  EXPECT_EQ(history(), "");
}

TEST_F(Completion, AKnockoutCategoryIsReadyOnceEveryMatchIsDecided) {
  auto open = results(11);
  EXPECT_EQ(open.blockers, (std::vector<std::string>{"knockout_matches"}));
  EXPECT_EQ(open.knockout_total, 3u);
  EXPECT_EQ(open.category_name, "Category 11");
  EXPECT_EQ(open.third_place, ThirdPlaceRule::shared);
  EXPECT_EQ(open.draw, store().get_category_draw(category_uuid(11)).value());
  c_.play(11, "ko:0:0");
  c_.play(11, "ko:0:1");
  open = results(11);
  EXPECT_EQ(open.knockout_completed, 2u);
  EXPECT_FALSE(open.ready);
  c_.play(11, "ko:1:0");
  const auto ready = results(11);
  EXPECT_TRUE(ready.ready);
  EXPECT_TRUE(ready.blockers.empty());
  EXPECT_EQ(ready.knockout_completed, 3u);
  ASSERT_EQ(ready.placements.size(), 4u);
  EXPECT_EQ(ready.placements[0].entry_id, entry_uuid(11, 1));
  EXPECT_EQ(ready.version, "[" + draw_text(11) + ",false,1,0,3,[],0,0]");
}

TEST_F(Completion, KnockoutTotalsCountTheEntrantsAndTheThirdPlaceMatch) {
  c_.category(12, CompetitionFormat::knockout, knockout_rules(), 5);
  // 0 is a bye: five entries in eight places leave three. A knockout needs one match for each
  // entry that drops out, so 5 - 1 = 4; the byes are not counted as matches.
  c_.save(c_.knockout_draw(12, 1, {1, 0, 2, 0, 3, 0, 4, 5}));
  EXPECT_EQ(results(12).knockout_total, 4u);
  c_.category(13, CompetitionFormat::knockout, knockout_rules(ThirdPlaceRule::bronze_match), 5);
  c_.save(c_.knockout_draw(13, 1, {1, 0, 2, 0, 3, 0, 4, 5}));
  c_.play_knockout(13);
  const auto played = results(13);
  EXPECT_EQ(played.knockout_total, 5u);
  EXPECT_EQ(played.knockout_completed, 5u);
  EXPECT_TRUE(played.ready);
}

TEST_F(Completion, AnUnresolvedTieBlocksTheRankingNotTheMatches) {
  c_.category(12, CompetitionFormat::groups_knockout, groups_rules(2, 1), 6);
  c_.save(c_.groups_draw(12, 1, {section(12, {1, 2, 3}), section(12, {4, 5, 6})}, 1));
  // The ranking is not named while group matches are open; once they are played, group_ranking
  // takes the place of group_matches below.
  EXPECT_EQ(results(12).blockers,
            (std::vector<std::string>{"group_matches", "qualification", "knockout_matches"}));
  // Group 0 goes round in a circle, every win by the same score: 1 beats 2,
  // 2 beats 3 and 3 beats 1.
  for (const auto& key : {"group:0:0:1", "group:0:1:0", "group:0:2:0"}) {
    const auto m = c_.match(12, key);
    // Which entry stands first comes from the draw, so the winner is found by pair and not by
    // side. For 1 against 2 the first side wins; were the match listed as 2 against 1, the
    // condition would be false and the second side, 1, would win just the same.
    const bool first_wins = (*m.first == entry_uuid(12, 1) && *m.second == entry_uuid(12, 2)) ||
                            (*m.first == entry_uuid(12, 2) && *m.second == entry_uuid(12, 3)) ||
                            (*m.first == entry_uuid(12, 3) && *m.second == entry_uuid(12, 1));
    c_.play(12, key, first_wins);
  }
  c_.play(12, "group:1:0:1", true);
  c_.play(12, "group:1:1:0", true);
  c_.play(12, "group:1:2:0", true);
  const auto tied = results(12);
  EXPECT_EQ(tied.blockers,
            (std::vector<std::string>{"group_ranking", "qualification", "knockout_matches"}));
  // Three entries play three matches, so two groups have 6; the group matches are complete
  // although the ranking is not settled.
  EXPECT_EQ(tied.group_completed, 6u);
  EXPECT_EQ(tied.group_total, 6u);
  EXPECT_EQ(tied.knockout_total, 1u);
  EXPECT_EQ(tied.version, "[" + draw_text(12) + ",false,1,0,6,[0,0],0,0]");
}

TEST_F(Completion, CompletingStoresTheSnapshotAndFreezesTheCategory) {
  c_.play_knockout(11);
  const auto live = results(11);
  const auto sent = request(11, true);
  const auto answer = change(sent);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, progress());
  EXPECT_EQ(history(), "category:1");

  const auto frozen = results(11);
  ASSERT_TRUE(frozen.completion.completed_at.has_value());
  EXPECT_EQ(frozen.completion.revision, 1u);
  // A completed category wraps the live version as a string and adds two revisions, its own and
  // that of the tournament. The first part thus stays fixed while the last can still move.
  EXPECT_EQ(frozen.version, "[" + to_json(live.version) + ",1,0]");
  EXPECT_EQ(frozen.placements, live.placements);
  // The join has no condition; with one category and one history row it gives a single row, and
  // the comparison yields 1 when both texts are the same.
  EXPECT_EQ(scalar("SELECT completion_snapshot = payload FROM categories, completion_history"),
            "1");
  auto snapshot = from_json_text<CategoryResults>(scalar("SELECT payload FROM completion_history"));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->version, live.version) << "the snapshot keeps the version it was taken at";
  EXPECT_EQ(snapshot->completion, frozen.completion);

  // The tournament's version holds its own completion revision and then a pair of id and version
  // for each listed category, so a change in a category's version changes it too.
  EXPECT_EQ(answer->version,
            "[0,[[\"" + category_uuid(11).to_string() + "\"," + to_json(frozen.version) + "]]]");
  EXPECT_TRUE(answer->ready);

  // The tournament's completion shows in the frozen category at the moment of reading.
  ASSERT_TRUE(change(request(std::nullopt, true)).has_value());
  const auto later = results(11);
  EXPECT_EQ(later.tournament_completion.revision, 1u);
  EXPECT_TRUE(later.tournament_completion.completed_at.has_value());
  EXPECT_EQ(later.version, "[" + to_json(live.version) + ",1,1]");
}

TEST_F(Completion, VersionTextsByteForByte) {
  c_.play_knockout(11);
  // Ids are spelled out here instead of built with the helpers, so a change in how the text is
  // written shows even if the helpers change with it.
  EXPECT_EQ(results(11).version, R"(["00000000-0000-4000-8000-00000020044d",false,1,0,3,[],0,0])");
  EXPECT_EQ(progress().version,
            R"([0,[["00000000-0000-4000-8000-00000000000b",)"
            R"("[\"00000000-0000-4000-8000-00000020044d\",false,1,0,3,[],0,0]"]]])");
  ASSERT_TRUE(change(request(11, true)).has_value());
  EXPECT_EQ(results(11).version,
            R"(["[\"00000000-0000-4000-8000-00000020044d\",false,1,0,3,[],0,0]",1,0])");
  // Each level of nesting escapes the one inside again: the quote before the draw id stands plain
  // in the live version, has one backslash in the completed one and three here.
  EXPECT_EQ(progress().version,
            R"([0,[["00000000-0000-4000-8000-00000000000b",)"
            R"("[\"[\\\"00000000-0000-4000-8000-00000020044d\\\",false,1,0,3,[],0,0]\",1,0]"]]])");
}

TEST_F(Completion, ACompletedCategoryRefusesCompetitionWritesButReplaysOldOnes) {
  const auto played = c_.result_request(11, "ko:0:0", true);
  ASSERT_TRUE(store().save_match_result(played).has_value());
  c_.play(11, "ko:0:1");
  c_.play(11, "ko:1:0");
  // Built while the category is open, with current revisions, so completion is the one reason left
  // for refusing it.
  const auto pending = c_.result_request(11, "ko:1:0", false);
  ASSERT_TRUE(change(request(11, true)).has_value());
  EXPECT_EQ(store().save_match_result(pending), std::unexpected(ErrorCode::competition_closed));
  EXPECT_TRUE(store().save_match_result(played).has_value()) << "a committed request replays";
  EXPECT_EQ(store().save_category_rules(tournament_uuid(), category_uuid(11),
                                        knockout_rules(ThirdPlaceRule::bronze_match), 1, true),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(store().save_category_draw(c_.knockout_draw(11, 2, {4, 3, 2, 1}), 1),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(Completion, ARepeatedRequestReplaysAndAFlippedOneIsAConflict) {
  c_.play_knockout(11);
  const auto sent = request(11, true);
  const auto first = change(sent);
  ASSERT_TRUE(first.has_value());
  const auto before = dump();
  // The same request gets the first answer again; the dumps show that neither this nor the flipped
  // request changes the database.
  EXPECT_EQ(change(sent), *first);
  auto flipped = sent;
  flipped.complete = false;
  EXPECT_EQ(change(flipped), std::unexpected(ErrorCode::completion_conflict));
  EXPECT_EQ(dump(), before);
}

TEST_F(Completion, ReopeningRecordsItsRevisionAndLiftsTheFreeze) {
  c_.play_knockout(11);
  ASSERT_TRUE(change(request(11, true)).has_value());
  // A new request with the current revision and version: it is refused because there is nothing to
  // change.
  EXPECT_EQ(change(request(11, true)), std::unexpected(ErrorCode::completion_conflict))
      << "already completed";
  ASSERT_TRUE(change(request(11, false)).has_value());
  EXPECT_EQ(history(), "category:1 category:2");
  // Reads 2, 1, 1: the revision counts on to 2 and is not set back, while completion time and
  // snapshot are both cleared.
  EXPECT_EQ(scalar("SELECT completion_revision || ':' || (completed_at IS NULL) || ':' || "
                   "(completion_snapshot IS NULL) FROM categories"),
            "2:1:1");
  const auto payload = from_json_text<CategoryResults>(
      scalar("SELECT payload FROM completion_history WHERE revision=2"));
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->completion, (CompletionState{2, std::nullopt}));
  // The live form is back, now with completion revision 2, so a request made before the completion
  // no longer matches.
  EXPECT_EQ(results(11).version, "[" + draw_text(11) + ",false,1,0,3,[],2,0]");
  EXPECT_EQ(change(request(11, false)), std::unexpected(ErrorCode::completion_conflict))
      << "already open";
  c_.play(11, "ko:1:0", false);  // writes are accepted again
}

TEST_F(Completion, ATournamentNeedsEveryCategoryCompleted) {
  TournamentSummary empty;
  empty.id = test_uuid(2);
  empty.name = "Empty";
  ASSERT_TRUE(store().insert_tournament(empty).has_value());
  CompletionRequest nothing;
  nothing.request_id = c_.next_request_id();
  nothing.tournament_id = test_uuid(2);
  // Written by hand, because request() reads tournament 1: completion revision 0 and an empty list
  // of categories. The version is right, so the refusal is for having no category to complete.
  nothing.expected_version = "[0,[]]";
  nothing.complete = true;
  EXPECT_EQ(change(nothing), std::unexpected(ErrorCode::competition_incomplete));

  c_.play_knockout(11);
  // Category 11 is ready by now but not completed, and ready is not enough.
  EXPECT_EQ(change(request(std::nullopt, true)),
            std::unexpected(ErrorCode::competition_incomplete));
  ASSERT_TRUE(change(request(11, true)).has_value());
  const auto completed = change(request(std::nullopt, true));
  ASSERT_TRUE(completed.has_value());
  EXPECT_EQ(completed->completion.revision, 1u);
  EXPECT_TRUE(completed->completion.completed_at.has_value());
  EXPECT_EQ(history(), "category:1 tournament:1");
  // The tournament's snapshot shows its categories as they were before the change.
  const auto snapshot =
      from_json_text<TournamentProgress>(scalar("SELECT completion_snapshot FROM tournaments"));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->completion, completed->completion);
  EXPECT_EQ(snapshot->categories[0].tournament_completion.revision, 0u);

  // The tournament's completion closes its categories too; the tournament has to be reopened
  // first.
  EXPECT_EQ(change(request(11, false)), std::unexpected(ErrorCode::competition_closed));
  const auto reopened = change(request(std::nullopt, false));
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->completion, (CompletionState{2, std::nullopt}));
  EXPECT_TRUE(reopened->categories[0].completion.completed_at.has_value())
      << "the category stays completed";
  EXPECT_EQ(scalar("SELECT completion_snapshot IS NULL FROM tournaments"), "1");
}

TEST_F(Completion, AReopenedTournamentNeedsNoReadiness) {
  EXPECT_EQ(change(request(std::nullopt, false)), std::unexpected(ErrorCode::completion_conflict))
      << "an open tournament cannot be reopened";
  // Set by SQL, since the store would not complete a tournament whose category has no results.
  // Reopening then answers revision 3 + 1 = 4.
  exec("UPDATE tournaments SET completed_at='2025-01-01T00:00:00.000Z', completion_revision=3");
  const auto reopened = change(request(std::nullopt, false));
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->completion.revision, 4u);
  EXPECT_FALSE(reopened->ready);
}

TEST_F(Completion, AnOutOfDateClientHearsOfTheConflictFirst) {
  const auto seen = request(11, true);
  c_.play(11, "ko:0:0");
  // The fifth value of the version went from 0 to 1 with the result. The conflict is reported
  // ahead of the missing readiness, so the client learns that it must read again rather than that
  // matches are open.
  EXPECT_EQ(change(seen), std::unexpected(ErrorCode::completion_conflict))
      << "the version moved with the result, although the category is not ready either";
  auto wrong_revision = request(11, true);
  wrong_revision.expected_revision = 1;
  EXPECT_EQ(change(wrong_revision), std::unexpected(ErrorCode::completion_conflict));
  EXPECT_EQ(change(request(11, true)), std::unexpected(ErrorCode::competition_incomplete));

  exec("UPDATE categories SET completion_revision=4294967295");
  // Playing the rest makes the category ready, and the request reads the raised revision, so the
  // limit alone is left: 4294967295 is the largest 32-bit value and one more would wrap to 0.
  c_.play_knockout(11);
  EXPECT_EQ(change(request(11, true)), std::unexpected(ErrorCode::completion_conflict))
      << "the revision cannot grow";
  EXPECT_EQ(history(), "");
}

TEST_F(Completion, ARequestIdOfAMatchResultIsACompletionConflict) {
  const auto played = c_.result_request(11, "ko:0:0", true);
  ASSERT_TRUE(store().save_match_result(played).has_value());
  auto completion = request(11, false);
  completion.request_id = played.request_id;
  EXPECT_EQ(change(completion), std::unexpected(ErrorCode::completion_conflict));
  // Answers revision 1 again: the completion attempt has neither taken over the id nor led to a
  // second result.
  const auto replayed = store().save_match_result(played);
  ASSERT_TRUE(replayed.has_value()) << "the result still replays";
  EXPECT_EQ(replayed->revision, 1u);
}

TEST_F(Completion, ArchivedCategoriesAreLeftOutAndOtherTournamentsCannotReachOne) {
  c_.category(12, CompetitionFormat::knockout, knockout_rules(), 2);
  EXPECT_EQ(progress().categories.size(), 2u);
  const auto versions = progress().version;
  exec("UPDATE categories SET archived=1 WHERE id='" + category_uuid(12).to_string() + "'");
  const auto after = progress();
  ASSERT_EQ(after.categories.size(), 1u);
  EXPECT_NE(after.version, versions);
  EXPECT_EQ(after.version, "[0,[[\"" + category_uuid(11).to_string() + "\"," +
                               to_json(results(11).version) + "]]]");
  EXPECT_EQ(store().get_category_results(tournament_uuid(), category_uuid(12)),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().get_category_results(test_uuid(2), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().get_tournament_progress(test_uuid(2)), std::unexpected(ErrorCode::not_found));
  // Takes revision and version from tournament 1, where category 11 is, then asks through another
  // tournament: right values do not help.
  auto elsewhere = request(11, true);
  elsewhere.tournament_id = test_uuid(2);
  EXPECT_EQ(change(elsewhere), std::unexpected(ErrorCode::not_found));

  c_.play_knockout(11);
  ASSERT_TRUE(change(request(11, true)).has_value());
  EXPECT_TRUE(progress().ready) << "the archived category does not hold the tournament back";
}

TEST_F(Completion, ADamagedSnapshotAnswersStorage) {
  c_.play_knockout(11);
  ASSERT_TRUE(change(request(11, true)).has_value());
  exec("UPDATE categories SET completion_snapshot='{'");
  EXPECT_EQ(store().get_category_results(tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::storage));
  // The progress contains the results of its categories, so one damaged snapshot fails it as a
  // whole.
  EXPECT_EQ(store().get_tournament_progress(tournament_uuid()),
            std::unexpected(ErrorCode::storage));
  // A completed category without its snapshot is an error too; it does not fall back to the live
  // results.
  exec("UPDATE categories SET completion_snapshot=NULL");
  EXPECT_EQ(store().get_category_results(tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::storage));
}

TEST_F(Completion, TheReportJoinsResultsStateAndRules) {
  c_.play(11, "ko:0:0");
  const auto report = store().get_category_report(tournament_uuid(), category_uuid(11));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->results, results(11));
  EXPECT_EQ(report->competition, c_.state(11));
  EXPECT_EQ(report->rules, knockout_rules());
  EXPECT_EQ(store().get_category_report(tournament_uuid(), category_uuid(99)),
            std::unexpected(ErrorCode::not_found));

  c_.play_knockout(11);
  ASSERT_TRUE(change(request(11, true)).has_value());
  const auto frozen = store().get_category_report(tournament_uuid(), category_uuid(11));
  ASSERT_TRUE(frozen.has_value());
  EXPECT_EQ(frozen->results, results(11)) << "a completed category reports its snapshot";
}

}  // namespace
}  // namespace spinrok
