// The values that readers give: defaults for absent keys, nothing for absent
// nullable keys, identifiers normalised, and one canonical text for requests
// that the front end spells differently.

#include <gtest/gtest.h>

#include <string>

#include "json_test_support.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/requests.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok {
namespace {

using testing_support::fill;
using testing_support::id;
using testing_support::read_argument;
using testing_support::read_stored;

// A text holding just the required keys must still give a full set of rules. The absent keys take
// fixed defaults: a shared third place, ages off, byes for knockout filling and no age limits.
TEST(RecordValues, RulesWithOnlyRequiredKeysTakeTheTableDefaults) {
  const char* text =
      R"({"group_count":3,"qualifiers_per_group":1,"best_of":7,"points_to_win":21,"win_by":2,"ranking":[]})";
  // Both readers parse the same text and go through the same checks, so a default that held for
  // stored data but not for arguments would fail here.
  for (const CategoryRules& rules : {read_stored<CategoryRules>(text), read_argument<CategoryRules>(text)}) {
    EXPECT_EQ(rules.third_place, ThirdPlaceRule::shared);
    EXPECT_FALSE(rules.age_enabled);
    EXPECT_EQ(rules.knockout_filling, KnockoutFilling::bye);
    EXPECT_EQ(rules.age_min, std::nullopt);
    EXPECT_EQ(rules.age_max, std::nullopt);
    EXPECT_EQ(rules.group_count, 3u);
    EXPECT_EQ(rules.qualifiers_per_group, 1u);
    EXPECT_EQ(rules.best_of, 7);
    EXPECT_EQ(rules.points_to_win, 21);
    EXPECT_TRUE(rules.ranking.empty());  // not the struct's own default ranking
  }
}

// Rules may also come as a bare array, where position alone says which member a value belongs to.
// The seven numbers are all different, so a reader that swapped two of them would fail the
// comparison.
TEST(RecordValues, RulesArrayInTableOrder) {
  const auto rules = read_stored<CategoryRules>(
      R"(["bronze_match",true,"lucky_loser",10,18,4,2,3,15,1,["point_ratio","set_ratio","head_to_head"]])");
  CategoryRules expected{
      ThirdPlaceRule::bronze_match,
      true,
      KnockoutFilling::lucky_loser,
      10,
      18,
      4,
      2,
      3,
      15,
      1,
      {RankingCriterion::point_ratio, RankingCriterion::set_ratio, RankingCriterion::head_to_head}};
  EXPECT_EQ(rules, expected);
}

// A null slot is an empty place, not something to skip: [[null,null],[null]] must stay two
// sections of two slots and one slot. Dropping nulls would lose the section sizes. The text also
// gives the mode as an object whose single key names the value, and the settings as an array.
TEST(RecordValues, DrawSectionsKeepEverySlot) {
  const auto draw = read_stored<CategoryDraw>(
      R"({"id":"$A","revision":0,"category_id":"$B","format":"groups_knockout","mode":{"manual":null},)"
      R"("algorithm_version":1,"random_seed":"A000000000004000800000000000000C","settings":[2,1],)"
      R"("participants":[],"seeds":[],"sections":[[null,null],[null]]})");
  // The extra parentheses are needed because the preprocessor splits macro arguments at commas
  // that stand inside braces only.
  EXPECT_EQ(draw.sections, (std::vector<DrawSection>{{std::nullopt, std::nullopt}, {std::nullopt}}));
  EXPECT_EQ(draw.mode, DrawMode::manual);
  EXPECT_EQ(draw.settings, (DrawSettings{2, 1}));
  // The seed given without hyphens in upper case is the same 16 bytes.
  EXPECT_EQ(draw.random_seed, id(12));
}

// An identifier in braces and upper case is read, then written in lower case with hyphens and no
// braces. The negative amount passes through unchanged.
TEST(RecordValues, IdentifiersAreWrittenInTheCanonicalForm) {
  const auto amount = read_stored<ExpectedCashAmount>(
      R"({"entry_id":"{A0000000-0000-4000-8000-00000000000F}","amount_minor":-3})");
  EXPECT_EQ(to_json(amount),
            fill(R"({"entry_id":"a0000000-0000-4000-8000-00000000000f","amount_minor":-3})"));
}

// A player with no profile key gets an empty profile, and a null birth year reads as no value. An
// array may stop early: [null,"Novi Sad"] fills the first two members and leaves the rest at their
// defaults. In the object form the unknown key "other" is ignored.
TEST(RecordValues, PlayerAndProfileDefaults) {
  const auto player = read_stored<Player>(R"({"id":"$A","name":"Ana","club":"Spin"})");
  EXPECT_EQ(player, (Player{id(1), "Ana", "Spin", {}}));
  const auto with_null_year =
      read_argument<Player>(R"({"id":"$A","name":"Ana","club":"","birth_year":null})");
  EXPECT_EQ(with_null_year.profile.birth_year, std::nullopt);
  const auto profile = read_argument<PlayerProfile>(R"([null,"Novi Sad"])");
  EXPECT_EQ(profile, (PlayerProfile{std::nullopt, "Novi Sad", "", "", "", "", std::nullopt}));
  const auto from_object = read_argument<PlayerProfile>(R"({"photo":"data:x","birth_year":1990,"other":1})");
  EXPECT_EQ(from_object, (PlayerProfile{1990, "", "", "", "", "", "data:x"}));
}

TEST(RecordValues, EntryDefaults) {
  const auto entry = read_stored<Entry>(R"({"id":"$A","category_id":"$B","members":[["$C","Ana",""]]})");
  EXPECT_EQ(entry.status, EntryStatus::registered);
  // ASSERT stops the test here on a wrong size, so the index below can't go out of bounds.
  ASSERT_EQ(entry.members.size(), 1u);
  EXPECT_EQ(entry.members[0], (EntryMember{id(3), "Ana", "", false}));
}

// Defaults filled in while reading become part of the written text, so a short input comes back
// longer.
TEST(RecordValues, CompetitionStateDefaultsAreWrittenBack) {
  const auto state = read_stored<CompetitionState>(
      R"({"stale":true,"groups":[],"slots":[{"bye":true}],"matches":[],"order_revisions":[],"result_versions":[]})");
  EXPECT_EQ(state.match_version, 0u);
  EXPECT_TRUE(state.fillers.empty());
  EXPECT_EQ(state.draw_id, std::nullopt);
  ASSERT_EQ(state.slots.size(), 1u);
  EXPECT_FALSE(state.slots[0].lucky_loser);
  // The whole text is compared, which fixes the key order too: "match_version" comes first
  // although the input starts with "stale". Members without a value are written as null instead of
  // being left out.
  EXPECT_EQ(to_json(state),
            R"({"match_version":0,"filler_revision":0,"rules_revision":0,"fillers":{},"candidates":[],)"
            R"("draw_id":null,"stale":true,"groups":[],"slots":[{"entry_id":null,"group":null,"place":null,)"
            R"("bye":true,"lucky_loser":false}],"matches":[],"order_revisions":[],"result_versions":[]})");
}

// A missing category and a null one give equal requests, and both write an explicit null.
TEST(RecordValues, AbsentAndNullOptionalReadAlike) {
  const std::string head = R"({"request_id":"$A","tournament_id":"$B",)";
  const std::string tail = R"("expected_revision":0,"expected_version":"[]","complete":true})";
  const auto absent = read_argument<CompletionRequest>(head + tail);
  const auto null = read_argument<CompletionRequest>(head + R"("category_id":null,)" + tail);
  EXPECT_EQ(absent, null);
  EXPECT_EQ(to_json(absent), fill(head + R"("category_id":null,)" + tail));

  const std::string order_head =
      R"({"request_id":"$A","tournament_id":"$B","category_id":"$C","draw_id":"$D",)"
      R"("group":0,"expected_revision":0,"expected_result_version":0,)";
  const auto no_order = read_argument<GroupOrderRequest>(order_head + R"("invalidate_downstream":false})");
  const auto empty_order =
      read_argument<GroupOrderRequest>(order_head + R"("order":[],"invalidate_downstream":false})");
  EXPECT_EQ(no_order.order, std::nullopt);
  // An empty array is still a value. It must stay distinct from the missing order above, which
  // reads as nullopt.
  EXPECT_EQ(empty_order.order, std::vector<Uuid>{});
}

// The kind decides which members apply, yet it may come after them, so "table" has to be accepted
// before the kind is known. In the array form the kind comes first.
TEST(RecordValues, ScheduleActionReadsWhereverTheTagStands) {
  const auto tag_first = read_argument<ScheduleAction>(R"({"kind":"start","table":3})");
  const auto tag_last = read_stored<ScheduleAction>(R"({"table":3,"kind":"start"})");
  EXPECT_EQ(tag_first, (ScheduleAction{ScheduleAction::Start{3}}));
  EXPECT_EQ(tag_last, tag_first);
  EXPECT_EQ(read_stored<ScheduleAction>(R"(["start",3])"), tag_first);

  // The draw and key belong to an assign action; a clear action accepts them in the input but
  // drops them, so they don't reach the written text.
  const auto clear =
      read_argument<ScheduleAction>(R"({"kind":"clear","table":1,"draw_id":"$A","key":"ko:0:0"})");
  EXPECT_EQ(to_json(clear), R"({"kind":"clear","table":1})");
  const auto assign =
      read_stored<ScheduleAction>(R"({"table":5,"key":"ko:0:0","draw_id":"$A","kind":"assign"})");
  EXPECT_EQ(assign, (ScheduleAction{ScheduleAction::Assign{id(1), "ko:0:0", 5}}));
}

// The entry identifier may come before the kind, and an unknown member holding an array may stand
// between them. For a bye, a null entry identifier is accepted and not written back.
TEST(RecordValues, FillerChoiceMembersInEitherOrder) {
  EXPECT_EQ(read_stored<FillerChoice>(R"({"entry_id":"$A","kind":"entry"})"), FillerChoice::entry(id(1)));
  EXPECT_EQ(read_stored<FillerChoice>(R"({"kind":"entry","x":[1],"entry_id":"$A"})"),
            FillerChoice::entry(id(1)));
  const auto bye = read_stored<FillerChoice>(R"({"entry_id":null,"kind":"bye"})");
  EXPECT_EQ(bye, FillerChoice::bye());
  EXPECT_EQ(to_json(bye), R"({"kind":"bye"})");
}

// Storage replays a request when the canonical text of what was read equals
// the stored text, so spellings that read alike must write alike.
TEST(RecordValues, RequestsSpelledDifferentlyWriteTheSameText) {
  const auto a = read_argument<SaveFillersRequest>(
      R"({"request_id":"$A","tournament_id":"$B","category_id":"$C","draw_id":"$D","expected_revision":1,)"
      R"("expected_match_version":2,"rules_revision":3,"order_revisions":[1],"result_versions":[2],)"
      R"("fillers":{"10":{"kind":"bye"},"2":{"kind":"entry","entry_id":"$A"}},"invalidate_downstream":false})");
  // This spelling differs from the first in spacing, key order, an extra "note", the array form of
  // filler 2, the order of the fillers and an upper-case tournament identifier.
  const auto b = read_argument<SaveFillersRequest>(
      R"({ "invalidate_downstream" : false, "note": "client only", "fillers": {"2":["entry","$A"], "10":{"kind":"bye"}},)"
      R"( "result_versions":[2], "order_revisions":[1], "rules_revision":3, "expected_match_version":2,)"
      R"( "expected_revision":1, "draw_id":"$D", "category_id":"$C",)"
      R"( "tournament_id":"A0000000-0000-4000-8000-000000000002", "request_id":"$A"})");
  EXPECT_EQ(to_json(a), to_json(b));
  // Equal texts alone would not show which filler order is used. Keys are written by number, so 2
  // comes before 10; sorted as strings, "10" would come first.
  EXPECT_NE(to_json(a).find(R"("fillers":{"2":)"), std::string::npos);
  EXPECT_EQ(to_json(a).find("note"), std::string::npos);
}

}  // namespace
}  // namespace spinrok
