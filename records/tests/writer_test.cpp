// Golden texts of the canonical writer: the exact bytes storage compares.

#include <gtest/gtest.h>

#include <string>

#include "json_test_support.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/requests.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok {
namespace {

using testing_support::fill;
using testing_support::id;

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlBytes) {
  std::string out;
  using namespace std::string_literals;
  // The s suffix makes a std::string of the literal's full length. As a plain C string the text
  // would end at the \0, and the bytes after it would never reach the writer.
  append_json_string(out, "a\"b\\c\nd\te\bf\fg\rh\x01i\x1Fj\0/\x7F\xC3\xA9"s);
  EXPECT_EQ(out, R"("a\"b\\c\nd\te\bf\fg\rh\u0001i\u001fj\u0000/)"
                 "\x7F\xC3\xA9\"");
}

TEST(JsonWriter, WritesEscapedTextsInsideRecords) {
  Player player{id(1), "Ana \"Bo\"\n", "Club\t/", {}};
  EXPECT_EQ(to_json(player), fill(R"({"id":"$A","name":"Ana \"Bo\"\n","club":"Club\t/",)"
                                  R"("birth_year":null,"city":"","country":"","email":"","phone":"",)"
                                  R"("notes":"","photo":null})"));
}

// Fixes two things at once: the order of the keys and the values default_rules() returns. Changing
// either one fails here.
TEST(JsonWriter, DefaultRulesAreOneLineOfElevenKeys) {
  EXPECT_EQ(to_json(default_rules()),
            R"({"third_place":"shared","age_enabled":false,"knockout_filling":"bye","age_min":null,)"
            R"("age_max":null,"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,)"
            R"("win_by":2,"ranking":["head_to_head","set_ratio","point_ratio"]})");
}

// The profile is a struct inside Player, yet no "profile" key appears: its seven values follow the
// club on the same level.
TEST(JsonWriter, PlayerCarriesItsProfileKeysFlat) {
  Player player{id(1), "Ana", "", {}};
  player.profile = {1990, "Novi Sad", "Srbija", "a@b.rs", "+381", "lijevak", "data:image/jpeg;base64,AA=="};
  EXPECT_EQ(to_json(player), fill(R"({"id":"$A","name":"Ana","club":"","birth_year":1990,)"
                                  R"("city":"Novi Sad","country":"Srbija","email":"a@b.rs","phone":"+381",)"
                                  R"("notes":"lijevak","photo":"data:image/jpeg;base64,AA=="})"));
}

// The slots go in as 10, 2, 0 and come out as 0, 2, 10. The order is by number: sorting the keys
// as text would put "10" before "2" and change the bytes.
TEST(JsonWriter, FillersInAscendingSlotOrder) {
  FillersMap fillers;
  fillers[10] = FillerChoice::entry(id(1));
  fillers[2] = FillerChoice::bye();
  fillers[0] = FillerChoice::entry(id(2));
  EXPECT_EQ(
      to_json(fillers),
      fill(
          R"({"0":{"kind":"entry","entry_id":"$B"},"2":{"kind":"bye"},"10":{"kind":"entry","entry_id":"$A"}})"));
  EXPECT_EQ(to_json(FillersMap{}), "{}");
}

TEST(JsonWriter, FillerChoiceForms) {
  EXPECT_EQ(to_json(FillerChoice::bye()), R"({"kind":"bye"})");
  EXPECT_EQ(to_json(FillerChoice::entry(id(3))), fill(R"({"kind":"entry","entry_id":"$C"})"));
}

// An empty optional keeps its key and writes null, so these records have the same keys whatever
// they hold. Group 1 and place 2 of the waiting slot show the same fields filled.
TEST(JsonWriter, EmptyOptionalsAreWrittenAsNull) {
  QualificationSlot bye_slot{std::nullopt, std::nullopt, std::nullopt, true, false};
  EXPECT_EQ(to_json(bye_slot),
            R"({"entry_id":null,"group":null,"place":null,"bye":true,"lucky_loser":false})");
  QualificationSlot waiting{std::nullopt, 1, 2, false, false};
  EXPECT_EQ(to_json(waiting), R"({"entry_id":null,"group":1,"place":2,"bye":false,"lucky_loser":false})");
  ScheduledMatch match{"ko:0:0", 0, 0, id(1), std::nullopt, true, std::nullopt, 0};
  EXPECT_EQ(to_json(match), fill(R"({"key":"ko:0:0","round":0,"position":0,"first":"$A","second":null,)"
                                 R"("bye":true,"result":null,"revision":0})"));
  FinalPlacement groups{id(1), 5, 8, PlacementStage::groups, std::nullopt};
  EXPECT_EQ(to_json(groups),
            fill(R"({"entry_id":"$A","place":5,"place_end":8,"stage":"groups","round":null})"));
  // A missing record as a whole is the bare text null, not an empty object.
  EXPECT_EQ(to_json(std::optional<CategoryDraw>{}), "null");
  EXPECT_EQ(to_json(std::optional<MatchResult>{}), "null");
}

// The expected version is the text ["v"], itself JSON. It is carried as a string, so its quotes
// are escaped once more instead of the array being written in place.
TEST(JsonWriter, CompletionRequestKeyOrder) {
  CompletionRequest request{id(1), id(2), std::nullopt, 4, "[\"v\"]", true};
  EXPECT_EQ(to_json(request), fill(R"({"request_id":"$A","tournament_id":"$B","category_id":null,)"
                                   R"("expected_revision":4,"expected_version":"[\"v\"]","complete":true})"));
}

// No order given and an empty order are two different requests: the first writes null, the second
// []. Both texts share the same head, so the value of "order" is all that tells them apart, and a
// writer that treated an empty list as absent would lose it.
TEST(JsonWriter, GroupOrderNullAndEmptyDiffer) {
  GroupOrderRequest request{id(1), id(2), id(3), id(4), 1, 2, 3, std::nullopt, false};
  const std::string head =
      fill(R"({"request_id":"$A","tournament_id":"$B","category_id":"$C","draw_id":"$D",)"
           R"("group":1,"expected_revision":2,"expected_result_version":3,"order":)");
  EXPECT_EQ(to_json(request), head + R"(null,"invalidate_downstream":false})");
  // Called without arguments, emplace puts an empty vector into the optional. From here on it has
  // a value, though there is nothing in it.
  request.order.emplace();
  EXPECT_EQ(to_json(request), head + R"([],"invalidate_downstream":false})");
}

TEST(JsonWriter, SaveFillersRequest) {
  // By position after the four ids: expected_revision, expected_match_version, rules_revision,
  // order_revisions, result_versions, fillers, invalidate_downstream. The largest 64-bit and
  // 32-bit values must appear as plain digits, with no quotes or exponent.
  SaveFillersRequest request{id(1),  id(2), id(3), id(4), 7, 18446744073709551615u, 1, {0, 4294967295u},
                             {5, 6}, {},    true};
  request.fillers[12] = FillerChoice::bye();
  request.fillers[3] = FillerChoice::bye();
  EXPECT_EQ(to_json(request),
            fill(R"({"request_id":"$A","tournament_id":"$B","category_id":"$C","draw_id":"$D",)"
                 R"("expected_revision":7,"expected_match_version":18446744073709551615,"rules_revision":1,)"
                 R"("order_revisions":[0,4294967295],"result_versions":[5,6],)"
                 R"("fillers":{"3":{"kind":"bye"},"12":{"kind":"bye"}},"invalidate_downstream":true})"));
}

// Configure, Start and Clear each hold a single number, but Configure writes it as table_count and
// the other two as table. The kind at the front tells Start and Clear apart, since their remaining
// fields look alike.
TEST(JsonWriter, ScheduleActionsWriteKindFirstAndOnlyTheirFields) {
  EXPECT_EQ(to_json(ScheduleAction{ScheduleAction::Start{3}}), R"({"kind":"start","table":3})");
  EXPECT_EQ(to_json(ScheduleAction{ScheduleAction::Assign{id(1), "ko:1:0", 7}}),
            fill(R"({"kind":"assign","draw_id":"$A","key":"ko:1:0","table":7})"));
  EXPECT_EQ(to_json(ScheduleAction{ScheduleAction::Configure{0}}), R"({"kind":"configure","table_count":0})");
  EXPECT_EQ(to_json(ScheduleAction{ScheduleAction::Remove{id(2), "group:0:1:0"}}),
            fill(R"({"kind":"remove","draw_id":"$B","key":"group:0:1:0"})"));
  EXPECT_EQ(to_json(ScheduleAction{ScheduleAction::Clear{128}}), R"({"kind":"clear","table":128})");
}

TEST(JsonWriter, EmptyScheduleState) {
  ScheduleState state{id(1), 0, "[1,0]", {}, {}, false};
  EXPECT_EQ(to_json(state), fill(R"({"tournament_id":"$A","table_count":0,"version":"[1,0]",)"
                                 R"("assignments":[],"waiting":[],"truncated":false})"));
}

// The brace lists fill the members by position, and the expected texts name the keys in the same
// order, so each can be checked against the other from left to right.
TEST(JsonWriter, AnswerRecords) {
  TournamentSummary tournament{false, 0, std::nullopt, id(1), "Kup", {}};
  EXPECT_EQ(to_json(tournament), fill(R"({"completed":false,"registered_count":0,"cover":null,"id":"$A",)"
                                      R"("name":"Kup","categories":[]})"));
  CategorySummary category{
      true, false, 0, id(2), "Men", Discipline::doubles, CompetitionFormat::groups_knockout};
  EXPECT_EQ(to_json(category), fill(R"({"completed":true,"archived":false,"fee_minor":0,"id":"$B",)"
                                    R"("name":"Men","discipline":"doubles","format":"groups_knockout"})"));
  EXPECT_EQ(to_json(BackupFile{"spinrok-auto-1-x.sqlite", 4096, 0}),
            R"({"name":"spinrok-auto-1-x.sqlite","size":4096,"modified":0})");
  EXPECT_EQ(to_json(CashRecord{id(1), id(2), CashKind::refund, -5, "", "2024-01-01T00:00:00.000Z"}),
            fill(R"({"id":"$A","entry_id":"$B","kind":"refund","amount_minor":-5,"note":"",)"
                 R"("created_at":"2024-01-01T00:00:00.000Z"})"));
  EXPECT_EQ(to_json(CashLedger{}), R"({"records":[],"allocations":[]})");
  // A vector of records is a bare array with no object around it. The second amount is the lowest
  // 64-bit integer and must be written with all its digits.
  EXPECT_EQ(
      to_json(std::vector<ExpectedCashAmount>{{id(1), 100}, {id(2), -9223372036854775807 - 1}}),
      fill(
          R"([{"entry_id":"$A","amount_minor":100},{"entry_id":"$B","amount_minor":-9223372036854775808}])"));
  // The map's name does not appear in the text: the match keys are the object's own keys. They are
  // ordered as text, so "group..." comes before "ko..." although it was added later, and a quote
  // inside a key is escaped like one in a value.
  MatchTables tables;
  tables.tables["ko:0:1"] = 2;
  tables.tables["group:0:0:\"x\""] = 1;
  EXPECT_EQ(to_json(tables), R"({"group:0:0:\"x\"":1,"ko:0:1":2})");
  EXPECT_EQ(to_json(MatchTables{}), "{}");
}

// Compares the beginning of the text alone: a page without a draw still writes the key, as null,
// and goes on with the rules.
TEST(JsonWriter, MatchPageWithoutDrawStartsWithNull) {
  MatchPage page;
  page.rules = default_rules();
  EXPECT_TRUE(to_json(page).starts_with(R"({"draw":null,"rules":{"third_place":"shared",)"));
}

// append_json adds to what the buffer already holds and writes no separator, so the caller
// supplies the bracket and the comma. The expected text has no closing bracket because nothing
// here appended one.
TEST(JsonWriter, AppendsToTheBuffer) {
  std::string out = "[";
  append_json(out, SetScore{11, 9});
  out += ',';
  append_json(out, SetScore{65535, 0});
  EXPECT_EQ(out, R"([{"first":11,"second":9},{"first":65535,"second":0})");
}

}  // namespace
}  // namespace spinrok
