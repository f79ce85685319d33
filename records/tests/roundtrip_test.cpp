// Write, read back on either side, write again: the same bytes and the same
// record, for every record, empty and fully populated. Through the public
// functions, so that what is tested is the code the library compiled (the
// answers' readers, which the program never uses, in answer_readers.cpp).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <type_traits>

#include "json_test_support.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/records/requests.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok {
namespace {

using testing_support::id;

// An empty tag that carries nothing but a type. C++ cannot overload on a return type alone, so
// each sample function below takes its own Sample<T>, and PopulatedRecord passes
// Sample<TypeParam>{} to reach the right one. A type listed in Records without such an overload
// does not compile.
template <class T>
using Sample = std::type_identity<T>;

CategoryRules sample(Sample<CategoryRules>) {
  CategoryRules rules;
  rules.third_place = ThirdPlaceRule::bronze_match;
  rules.age_enabled = true;
  rules.knockout_filling = KnockoutFilling::lucky_loser_manual;
  // Zero is a value here and must stay apart from null, which is what an unset age limit is
  // written as. A reader that took 0 for "absent" would fail on this field.
  rules.age_min = 0;
  rules.age_max = 255;
  // This is 2^64 - 1. A double keeps 53 bits of precision and would round it to 2^64, so a number
  // that took a detour through floating point would come back changed or be refused.
  rules.group_count = 18446744073709551615u;
  rules.qualifiers_per_group = 3;
  rules.best_of = 7;
  rules.points_to_win = 21;
  rules.win_by = 1;
  rules.ranking = {RankingCriterion::point_ratio, RankingCriterion::head_to_head};
  return rules;
}
DrawSettings sample(Sample<DrawSettings>) { return {4, 2}; }
PlayerProfile profile_sample() {
  return {2001, "Čačak", "Srbija", "ana@example.rs", "+381 64", "\"lijeva\"\t\\ ruka\n\x01", std::nullopt};
}
Player sample(Sample<Player>) { return {id(1), "Ana Đorđević", "STK \"Vojvodina\"", profile_sample()}; }
EntryMember sample(Sample<EntryMember>) { return {id(1), "Ana", "Spin", true}; }
Entry sample(Sample<Entry>) {
  return {id(5), id(9), EntryStatus::withdrawn, {{id(1), "Ana", "Spin", true}, {id(2), "Bea", "", false}}};
}
// The seeds name the two participants in the opposite order (6, 5 against 5, 6), so a reader that
// sorted them or took them from the participants would be caught.
CategoryDraw sample(Sample<CategoryDraw>) {
  CategoryDraw draw;
  draw.id = id(10);
  draw.revision = 4294967295u;
  draw.category_id = id(9);
  draw.format = CompetitionFormat::groups_knockout;
  draw.mode = DrawMode::manual;
  draw.algorithm_version = 2;
  draw.random_seed = id(200);
  draw.settings = {2, 1};
  draw.participants = {sample(Sample<Entry>{}), {id(6), id(9), EntryStatus::registered, {}}};
  draw.seeds = {id(6), id(5)};
  // Three sections that must stay distinct: one with an entry and an empty place, one with no
  // places at all, and one whose single place is empty. Dropping empty places on writing or
  // reading would turn the third into the second.
  draw.sections = {{id(5), std::nullopt}, {}, {std::nullopt}};
  return draw;
}
SetScore sample(Sample<SetScore>) { return {65535, 0}; }
// The last set stops at 2-0, and the rules ask for 21 points while the sets were played to 11. The
// record still has to read back: the round trip concerns the shape of the text, not whether the
// score obeys the rules it carries.
MatchResult sample(Sample<MatchResult>) {
  return {id(5),
          id(6),
          id(6),
          MatchOutcome::retired,
          {{11, 9}, {3, 11}, {2, 0}},
          sample(Sample<CategoryRules>{})};
}
// By position: key, round, position, first, second, bye, result, revision. The two numbers in the
// key repeat the round and the position, and the 3 at the end is the revision, not part of the
// result.
ScheduledMatch sample(Sample<ScheduledMatch>) {
  return {"ko:2:1", 2, 1, id(5), id(6), false, sample(Sample<MatchResult>{}), 3};
}
FillerChoice sample(Sample<FillerChoice>) { return FillerChoice::entry(id(7)); }
// Slots become the keys of a JSON object, so these numbers travel as quoted text and are parsed
// back from it. The first is 0 and the last 2^64 - 1, the two ends of an unsigned 64-bit slot.
FillersMap sample(Sample<FillersMap>) {
  return {{0, FillerChoice::bye()},
          {9, FillerChoice::entry(id(7))},
          {18446744073709551615u, FillerChoice::bye()}};
}
StandingRow sample(Sample<StandingRow>) { return {id(5), 3, 2, 1, 7, 4, 120, 99, true}; }
GroupStanding sample(Sample<GroupStanding>) {
  return {1,   {sample(Sample<StandingRow>{}), {id(6), 3, 1, 2, 4, 7, 99, 120, false}}, 5, 6, false, true,
          true};
}
// Group 0 must survive as a number: an empty group is written as null and means something else.
QualificationSlot sample(Sample<QualificationSlot>) { return {id(5), 0, 1, false, true}; }
LuckyLoserCandidate sample(Sample<LuckyLoserCandidate>) { return {2, 3, sample(Sample<StandingRow>{})}; }
FinalPlacement sample(Sample<FinalPlacement>) { return {id(5), 3, 4, PlacementStage::knockout, 1}; }
// The three counters set first hold different numbers (12, 2, 3), so a value read into its
// neighbour's field makes the comparison fail. Equal numbers would hide such a mix-up.
CompetitionState sample(Sample<CompetitionState>) {
  CompetitionState state;
  state.match_version = 12;
  state.filler_revision = 2;
  state.rules_revision = 3;
  state.fillers = sample(Sample<FillersMap>{});
  state.candidates = {sample(Sample<LuckyLoserCandidate>{})};
  state.draw_id = id(10);
  state.stale = true;
  state.groups = {sample(Sample<GroupStanding>{})};
  // The second slot leaves its entry, group and place empty, and the second match below does the
  // same with both sides and its result. Filled and null forms of one field are thus read within a
  // single list.
  state.slots = {sample(Sample<QualificationSlot>{}),
                 {std::nullopt, std::nullopt, std::nullopt, true, false}};
  state.matches = {sample(Sample<ScheduledMatch>{}),
                   {"ko:0:0", 0, 0, std::nullopt, std::nullopt, false, std::nullopt, 0}};
  state.order_revisions = {0, 4294967295u};
  state.result_versions = {7, 0};
  return state;
}
CompletionState sample(Sample<CompletionState>) { return {2, "2024-05-01T10:00:00.123Z"}; }
CategoryResults sample(Sample<CategoryResults>) {
  CategoryResults results;
  results.third_place = ThirdPlaceRule::champion_semifinalist;
  results.category_id = id(9);
  results.category_name = "Žene";
  results.completion = sample(Sample<CompletionState>{});
  results.tournament_completion = {0, std::nullopt};
  // The version is a JSON text held as a string. Its quotes are escaped on writing, and it has to
  // come back as the same characters rather than as a parsed array.
  results.version = R"(["a0000000-0000-4000-8000-000000000009",false,[1,2]])";
  results.draw = sample(Sample<CategoryDraw>{});
  results.ready = false;
  results.blockers = {"group_matches", "knockout_matches"};
  results.group_completed = 5;
  results.group_total = 6;
  results.knockout_completed = 1;
  results.knockout_total = 3;
  results.placements = {sample(Sample<FinalPlacement>{}),
                        {id(6), 5, 8, PlacementStage::groups, std::nullopt}};
  return results;
}
TournamentProgress sample(Sample<TournamentProgress>) {
  return {id(11), {1, "2024-05-01T10:00:00.000Z"}, "[1]", true, {sample(Sample<CategoryResults>{}), {}}};
}
ReadyMatch sample(Sample<ReadyMatch>) {
  return {id(9),
          "Parovi",
          id(10),
          "group:1:0:1",
          "groups",
          0,
          id(5),
          id(6),
          "Ana (SPI) / Bea",
          "Cica (NOV) / Dea (NOV)",
          {id(1), id(2), id(3), id(4)}};
}
TableAssignment sample(Sample<TableAssignment>) {
  return {128, "running", sample(Sample<ReadyMatch>{}), "2024-05-01T10:00:00.000Z"};
}
// The second assignment holds a default ReadyMatch and no time, so an empty record is also read
// while nested in a list, not just on its own as in EmptyRecord.
ScheduleState sample(Sample<ScheduleState>) {
  return {id(11),
          128,
          "[3,128,1]",
          {sample(Sample<TableAssignment>{}), {1, "queued", {}, std::nullopt}},
          {sample(Sample<ReadyMatch>{})},
          true};
}
ScheduleAction sample(Sample<ScheduleAction>) { return {ScheduleAction::Assign{id(10), "ko:0:3", 4}}; }
ScheduleRequest sample(Sample<ScheduleRequest>) {
  return {id(20), id(11), "[3,128,1]", {ScheduleAction::Remove{id(10), "ko:0:3"}}};
}
SaveMatchRequest sample(Sample<SaveMatchRequest>) {
  return {id(20), id(11), id(9), id(10), 3, "ko:2:1", 2, sample(Sample<MatchResult>{}), true};
}
// The order is an optional list, so the vector is named in full: a bare {id(6), id(5)} would be
// taken as two constructor arguments of the optional and would not compile.
GroupOrderRequest sample(Sample<GroupOrderRequest>) {
  return {id(20), id(11), id(9), id(10), 18446744073709551615u, 1, 2, std::vector<Uuid>{id(6), id(5)}, false};
}
// The numbers run from 1 to 7 without a repeat, across the single counters and both lists, so any
// two that changed places on reading would break the equality.
SaveFillersRequest sample(Sample<SaveFillersRequest>) {
  return {id(20), id(11), id(9), id(10), 1, 2, 3, {4, 5}, {6, 7}, sample(Sample<FillersMap>{}), true};
}
CompletionRequest sample(Sample<CompletionRequest>) { return {id(20), id(11), id(9), 1, "[\"x\"]", false}; }
// The lowest 64-bit integer has to be written as a subtraction: the minus sign is not part of a
// literal, and 9223372036854775808 by itself does not fit a signed 64-bit type.
ExpectedCashAmount sample(Sample<ExpectedCashAmount>) { return {id(5), -9223372036854775807 - 1}; }
CategorySummary sample(Sample<CategorySummary>) {
  return {
      true, true, 1000000000, id(9), "Veterani 50+", Discipline::doubles, CompetitionFormat::groups_knockout};
}
TournamentSummary sample(Sample<TournamentSummary>) {
  return {true, 17, "data:image/jpeg;base64,/9j/", id(11), "Kup", {sample(Sample<CategorySummary>{}), {}}};
}
CategoryConfiguration sample(Sample<CategoryConfiguration>) {
  return {id(9), 7, sample(Sample<CategoryRules>{})};
}
CategoryEditorState sample(Sample<CategoryEditorState>) {
  return {sample(Sample<CategorySummary>{}), sample(Sample<CategoryConfiguration>{}), true};
}
CashRecord sample(Sample<CashRecord>) {
  return {id(30), id(5), CashKind::discount, 250, "popust", "2024-05-01T10:00:00.000Z"};
}
CashAllocation sample(Sample<CashAllocation>) { return {id(30), id(1), -125}; }
CashLedger sample(Sample<CashLedger>) {
  return {{sample(Sample<CashRecord>{})}, {sample(Sample<CashAllocation>{}), {id(30), id(2), 125}}};
}
BackupFile sample(Sample<BackupFile>) {
  return {"spinrok-manual-1714557600-x.sqlite", 18446744073709551615u, 1714557600};
}
MatchPage sample(Sample<MatchPage>) {
  return {sample(Sample<CategoryDraw>{}),    sample(Sample<CategoryRules>{}), 3, true, 3, 64,
          {sample(Sample<ScheduledMatch>{})}};
}
CategoryReport sample(Sample<CategoryReport>) {
  return {sample(Sample<CategoryResults>{}), sample(Sample<CompetitionState>{}),
          sample(Sample<CategoryRules>{})};
}

template <class T>
class RoundTrip : public ::testing::Test {};

using Records =
    ::testing::Types<CategoryRules, DrawSettings, CategoryDraw, Player, EntryMember, Entry, SetScore,
                     MatchResult, ScheduledMatch, FillerChoice, FillersMap, StandingRow, GroupStanding,
                     QualificationSlot, LuckyLoserCandidate, FinalPlacement, CompetitionState,
                     CompletionState, CategoryResults, TournamentProgress, ReadyMatch, TableAssignment,
                     ScheduleState, ScheduleAction, ScheduleRequest, SaveMatchRequest, GroupOrderRequest,
                     SaveFillersRequest, CompletionRequest, ExpectedCashAmount, CategorySummary,
                     TournamentSummary, CategoryConfiguration, CategoryEditorState, CashRecord,
                     CashAllocation, CashLedger, BackupFile, MatchPage, CategoryReport>;
// GoogleTest registers the typed tests once per type, as suites RoundTrip/0, RoundTrip/1 and so
// on. The plain TEST cases further down share the name but form a suite of their own, without this
// fixture.
TYPED_TEST_SUITE(RoundTrip, Records);

// Runs both readers on one text: the stored-text reader first, then the argument reader on a
// parsed value. The ASSERT lines return from this function on failure, which keeps the
// dereferences after them from touching an expected that holds an error.
template <class T>
void expect_round_trip(const T& record) {
  const std::string text = to_json(record);
  auto stored = from_json_text<T>(text);
  ASSERT_TRUE(stored.has_value()) << stored.error().message << "\n" << text;
  EXPECT_EQ(*stored, record);
  EXPECT_EQ(to_json(*stored), text);

  // By default nlohmann::json keeps object keys sorted, so this reader meets them in another order
  // than they were written. A filler written as kind, entry_id arrives as entry_id, kind, and must
  // give the same record.
  auto argument = from_json_value<T>(nlohmann::json::parse(text));
  ASSERT_TRUE(argument.has_value()) << argument.error().message << "\n" << text;
  EXPECT_EQ(*argument, record);
  EXPECT_EQ(to_json(*argument), text);
}

TYPED_TEST(RoundTrip, PopulatedRecord) { expect_round_trip(sample(Sample<TypeParam>{})); }

TYPED_TEST(RoundTrip, EmptyRecord) { expect_round_trip(TypeParam{}); }

// The samples above hold just an Assign and a Remove, so the alternatives are walked through here
// by hand. A new kind of action is not picked up by itself and has to be added to this list.
TEST(RoundTrip, EveryScheduleAction) {
  for (const ScheduleAction& action :
       {ScheduleAction{ScheduleAction::Configure{128}}, ScheduleAction{ScheduleAction::Assign{id(1), "k", 1}},
        ScheduleAction{ScheduleAction::Start{2}}, ScheduleAction{ScheduleAction::Clear{3}},
        ScheduleAction{ScheduleAction::Remove{id(2), "ko:0:0"}}}) {
    expect_round_trip(action);
  }
}

// Lies between the full and the default player: the id and name are set, while the birth year and
// photo are null and the other profile texts are empty strings.
TEST(RoundTrip, PlayerWithoutProfileValues) { expect_round_trip(Player{id(1), "Ana", "", {}}); }

// The sample choice is an entry. A bye has no entry_id key at all, not even a null one, so the
// reader must be content with the kind alone.
TEST(RoundTrip, ByeFiller) { expect_round_trip(FillerChoice::bye()); }

}  // namespace
}  // namespace spinrok
