// Every reader message, on both sides: a stored payload text and a command
// argument parsed by the command bridge.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

using testing_support::read_outcome;
using testing_support::Side;

using ReadFn = std::string (*)(Side, std::string_view);

// Either side may expect its own message; an empty argument expectation means
// "the same as stored", and kNoArgument marks texts that no parsed argument
// can be (an object with a repeated key, text after the value).
constexpr std::string_view kNoArgument = "(not an argument)";

// One row of the table: a JSON text, the type it is read as, and the outcome expected on each
// side. Both test suites take their parameters from the same rows, so a new row is normally tested
// twice, once as stored text and once as a parsed argument.
struct Case {
  // Becomes the last part of the test's name through case_name. GoogleTest wants such names unique
  // within a suite and made of letters, digits and underscores, so a label may hold no spaces or
  // dashes.
  std::string label;
  // A plain function pointer hides the record type, which lets rows for different types, such as
  // CategoryRules and DrawMode, stand in one vector. Rows fill it with as<T>.
  ReadFn read;
  // May hold the placeholders $A to $D. They are replaced inside read_outcome, just before the
  // read, so the constants and rows below can be joined and edited while the placeholders are
  // still short.
  std::string text;
  // Either ok or the complete message. This string is not passed through fill, so an expectation
  // that quotes an identifier has to spell it with id_text: filler_bye_with_id puts $A in its text
  // but id_text(1) in its message.
  std::string stored;
  // The default lets most rows stop after the stored outcome. A row names this outcome when the
  // two sides differ, as rules_array_twelve does: the text reader reports trailing characters,
  // while the parsed array gives invalid length 12.
  std::string argument = "";
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Case; without it a failure would describe the parameter by its raw bytes. The text is printed
// with its placeholders, as it stands in the table.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label << ": " << c.text; }

// The smallest object that reads as CategoryRules: the six required keys and none of the five that
// have defaults. It is also built into kResult, so it must stay valid, or the match result and
// save request rows would fail for a reason of their own. Being a global built at start-up, it has
// to be defined above the constants that use it.
const std::string kRules =
    R"({"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,"win_by":2,)"
    R"("ranking":["head_to_head","set_ratio","point_ratio"]})";
// The same rules in array form, with all 11 values in schema order. The five defaulted fields have
// to be written out here because they stand in front: "shared", false, "bye", null, null, and then
// 2 for group_count. The row rules_array_twelve drops the last character, which must therefore be
// the closing bracket, and appends ",1]" to get one element too many.
const std::string kRulesArray =
    R"(["shared",false,"bye",null,null,2,2,5,11,2,["head_to_head","set_ratio","point_ratio"]])";
// A valid entry without status, which may be left out, and with a single member that gives three
// of its four fields. It serves as a row of its own and as the one participant in kDrawHead, and
// so is defined before it.
const std::string kEntry = R"({"id":"$A","category_id":"$C","members":[{"id":"$D","name":"Ana","club":""}]})";
// An object left open on purpose: it holds nine of the 11 keys of a draw and lacks seeds, sections
// and the closing brace. Rows append the rest, starting with a comma. Adding just sections gives
// the missing seeds message, while adding both gives a draw that reads.
const std::string kDrawHead =
    R"({"id":"$A","revision":1,"category_id":"$C","format":"knockout","mode":"automatic",)"
    R"("algorithm_version":1,"random_seed":"$D","settings":{"group_count":2,"qualifiers_per_group":2},)"
    R"("participants":[)" +
    kEntry + R"(])";
// A complete played match, won by $A with one set of 11 to 5, with kRules nested under rules. Rows
// use it alone, with text after it to provoke trailing characters, and as the result inside a
// SaveMatchRequest. In those requests it has to read without error, so that the message comes from
// the field under test.
const std::string kResult = R"({"first":"$A","second":"$B","winner":"$A","outcome":"played",)"
                            R"("sets":[{"first":11,"second":5}],"rules":)" +
                            kRules + "}";
const std::string kRow = R"({"entry_id":"$A","played":1,"wins":1,"losses":0,"sets_for":3,)"
                         R"("sets_against":0,"points_for":33,"points_against":10,"tied":false})";
// The state of something not completed, with completed_at written as null although the key could
// be left out. It stands for the category and the tournament alike in kResultsTail and is used
// directly in the progress row, so it has to be defined before them.
const std::string kCompletion = R"({"revision":0,"completed_at":null})";
// Twelve of the 14 fields of CategoryResults, without braces at either end, so that rows can put
// keys around it. Placements is left out: a row that closes the object at once expects that key to
// be reported missing. Two rows edit the text through fill_replace, one changing the blockers list
// and one removing category_id with its comma, so those pieces must keep their exact spelling.
const std::string kResultsTail =
    R"("category_id":"$C","category_name":"Men","completion":)" + kCompletion +
    R"(,"tournament_completion":)" + kCompletion +
    R"(,"version":"[1]","draw":null,"ready":false,"blockers":["no_draw"],"group_completed":0,)"
    R"("group_total":0,"knockout_completed":0,"knockout_total":0)";
// A complete ready match, used alone and as the scheduled part of a TableAssignment. The row
// ready_without_players cuts out the players key together with the comma before it. That works
// because players comes last; a key moved behind it would still leave valid JSON, but a change in
// its spacing or ids would break the search.
const std::string kReady = R"({"category_id":"$C","category_name":"Men","draw_id":"$A","key":"ko:0:0",)"
                           R"("phase":"knockout","round":0,"first":"$A","second":"$B",)"
                           R"("first_name":"Ana","second_name":"Bea","players":["$C","$D"]})";
// The four identifiers that open the save match, group order and fillers requests, without braces.
// Rows write the opening brace before it and go on with a comma. Four different placeholders are
// used, so $A is the request, $B the tournament, $C the category and $D the draw.
const std::string kIds = R"("request_id":"$A","tournament_id":"$B","category_id":"$C","draw_id":"$D")";

// Shortens a row to as<Player> and the like. Naming a type here instantiates read_outcome for it,
// which uses both from_json_text and from_json_value, so the type needs a reader for either source
// even if its rows are stored-side cases.
template <class T>
constexpr ReadFn as = &read_outcome<T>;

// `text` with the first `from` replaced by `to`.
std::string fill_replace(std::string text, std::string_view from, std::string_view to) {
  // The piece to replace must occur in the text. Otherwise find returns npos, which lies past the
  // end, and replace throws std::out_of_range. A constant that was edited without its rows thus
  // stops the run instead of leaving a row that tests unchanged text. An empty replacement deletes
  // the piece.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Builds the whole table anew on each call. Rows give one text one expected outcome, and a reader
// stops at its first error, so the order of checks is part of what is tested. Bad values come
// before missing keys: {"best_of":5.5} reports the floating point number, not group_count. Among
// missing keys the first in schema order is named. For a short array the length is the index of
// the first element that is missing and has no default: an Entry of ["$A","$C"] may lack status at
// 2, fails at members, and so reports 3.
std::vector<Case> cases() {
  // An open object with four of the six required rules keys, lacking best_of and ranking. Rows
  // append the two with one wrong value and a closing brace, so that value is the sole cause of
  // the message. Closed at once, it lacks both keys and reports best_of, which precedes ranking in
  // the schema. For the duplicate row best_of is appended twice, and because it is not in this
  // prefix the count is exactly two.
  const std::string rules_no = R"({"group_count":2,"qualifiers_per_group":2,"points_to_win":11,"win_by":2)";
  // Numbers fail in two ways. An integer that was parsed but does not fit is an invalid value: 256
  // for u8, or 9223372036854775808 for i64, which still fits 64 unsigned bits. A number with a
  // fraction or exponent, or one beyond 64 bits, counts as floating point and is an invalid type:
  // 5e0 is shown as 5.0, and 18446744073709551616 as 18446744073709551616.0. Positions in
  // identifier messages count from 1: eight digits followed by x give a bad separator at 9.
  return {
      // --- category rules: defaults, missing and duplicate keys, array forms
      {"rules_required_only", as<CategoryRules>, kRules, "ok"},
      {"rules_empty_ranking", as<CategoryRules>,
       R"({"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,"win_by":2,"ranking":[]})",
       "ok"},
      {"rules_without_win_by", as<CategoryRules>,
       R"({"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,"ranking":[]})",
       "missing field `win_by`"},
      {"rules_without_best_of_and_ranking", as<CategoryRules>, rules_no + "}", "missing field `best_of`"},
      {"rules_key_in_other_case_is_skipped", as<CategoryRules>, rules_no + R"(,"Best_of":5,"ranking":[]})",
       "missing field `best_of`"},
      {"rules_unknown_key_twice", as<CategoryRules>,
       R"({"note":1,"note":[[{"x":[]}]],"group_count":2,"qualifiers_per_group":2,"best_of":5,)"
       R"("points_to_win":11,"win_by":2,"ranking":[]})",
       "ok", "ok"},
      {"rules_key_twice", as<CategoryRules>, rules_no + R"(,"best_of":5,"best_of":5,"ranking":[]})",
       "duplicate field `best_of`", std::string(kNoArgument)},
      {"rules_array_full", as<CategoryRules>, kRulesArray, "ok"},
      {"rules_array_two", as<CategoryRules>, R"(["shared",false])",
       "invalid length 5, expected struct CategoryRules with 11 elements"},
      {"rules_array_empty", as<CategoryRules>, "[]",
       "invalid length 5, expected struct CategoryRules with 11 elements"},
      {"rules_array_seven", as<CategoryRules>, R"(["shared",false,"bye",null,null,2,2])",
       "invalid length 7, expected struct CategoryRules with 11 elements"},
      {"rules_array_twelve", as<CategoryRules>, kRulesArray.substr(0, kRulesArray.size() - 1) + ",1]",
       "trailing characters", "invalid length 12, expected fewer elements in array"},
      {"rules_not_a_record", as<CategoryRules>, R"("rules")",
       R"(invalid type: string "rules", expected struct CategoryRules)"},
      // The argument side visits keys in byte order: best_of before win_by.
      {"rules_first_bad_key", as<CategoryRules>,
       R"({"win_by":"x","best_of":300,"group_count":2,"qualifiers_per_group":2,"points_to_win":11,"ranking":[]})",
       R"(invalid type: string "x", expected u8)", "invalid value: integer `300`, expected u8"},
      // A missing key is reported only once every present key has read.
      {"rules_bad_value_before_missing", as<CategoryRules>, R"({"best_of":5.5})",
       "invalid type: floating point `5.5`, expected u8"},

      // --- integers
      {"u8_256", as<CategoryRules>, rules_no + R"(,"best_of":256,"ranking":[]})",
       "invalid value: integer `256`, expected u8"},
      {"u8_negative", as<CategoryRules>, rules_no + R"(,"best_of":-1,"ranking":[]})",
       "invalid value: integer `-1`, expected u8"},
      {"u8_fraction", as<CategoryRules>, rules_no + R"(,"best_of":5.0,"ranking":[]})",
       "invalid type: floating point `5.0`, expected u8"},
      {"u8_exponent", as<CategoryRules>, rules_no + R"(,"best_of":5e0,"ranking":[]})",
       "invalid type: floating point `5.0`, expected u8"},
      {"u8_text", as<CategoryRules>, rules_no + R"(,"best_of":"5","ranking":[]})",
       R"(invalid type: string "5", expected u8)"},
      {"u8_null", as<CategoryRules>, rules_no + R"(,"best_of":null,"ranking":[]})",
       "invalid type: null, expected u8"},
      {"u8_four_reads", as<CategoryRules>, rules_no + R"(,"best_of":4,"ranking":[]})", "ok"},
      {"u64_fraction", as<DrawSettings>, R"({"group_count":5.0,"qualifiers_per_group":1})",
       "invalid type: floating point `5.0`, expected u64"},
      {"u64_max", as<DrawSettings>, R"({"group_count":18446744073709551615,"qualifiers_per_group":1})", "ok"},
      {"u64_beyond", as<DrawSettings>, R"({"group_count":18446744073709551616,"qualifiers_per_group":1})",
       "invalid type: floating point `18446744073709551616.0`, expected u64"},
      {"u16_max", as<SetScore>, R"({"first":65535,"second":0})", "ok"},
      {"u16_beyond", as<SetScore>, R"({"first":65536,"second":0})",
       "invalid value: integer `65536`, expected u16"},
      {"u16_negative", as<SetScore>, R"({"first":-1,"second":0})",
       "invalid value: integer `-1`, expected u16"},
      {"u16_fraction", as<SetScore>, R"({"first":11.0,"second":0})",
       "invalid type: floating point `11.0`, expected u16"},
      {"u32_beyond", as<SaveMatchRequest>,
       "{" + kIds + R"(,"rules_revision":4294967296,"key":"ko:0:0","expected_revision":0,"result":)" +
           kResult + R"(,"invalidate_downstream":false})",
       "invalid value: integer `4294967296`, expected u32"},
      {"i64_min", as<ExpectedCashAmount>, R"({"entry_id":"$A","amount_minor":-9223372036854775808})", "ok"},
      {"i64_beyond", as<ExpectedCashAmount>, R"({"entry_id":"$A","amount_minor":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"i64_boolean", as<ExpectedCashAmount>, R"({"entry_id":"$A","amount_minor":true})",
       "invalid type: boolean `true`, expected i64"},

      // --- other scalar types
      {"bool_text", as<CategoryRules>, rules_no + R"(,"best_of":5,"ranking":[],"age_enabled":"yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {"list_null", as<CategoryRules>, rules_no + R"(,"best_of":5,"ranking":null})",
       "invalid type: null, expected a sequence"},
      {"optional_null", as<CategoryRules>, rules_no + R"(,"best_of":5,"ranking":[],"age_min":null})", "ok"},
      {"text_number", as<Player>, R"({"id":"$A","name":7,"club":""})",
       "invalid type: integer `7`, expected a string"},
      {"text_escaped_in_message", as<Player>, R"({"id":"$A","name":"Ana","club":"","birth_year":"a\"b\n"})",
       R"(invalid type: string "a\"b\n", expected u16)"},

      // --- identifiers
      {"uuid_upper_case", as<ExpectedCashAmount>,
       R"({"entry_id":"A0000000-0000-4000-8000-0000000000FF","amount_minor":1})", "ok"},
      {"uuid_forms", as<std::vector<Uuid>>,
       R"(["A0000000-0000-4000-8000-000000000001","a0000000000040008000000000000001",)"
       R"("{a0000000-0000-4000-8000-000000000001}","urn:uuid:a0000000-0000-4000-8000-000000000001"])",
       "ok"},
      {"uuid_number", as<ExpectedCashAmount>, R"({"entry_id":123,"amount_minor":1})",
       "invalid type: integer `123`, expected a formatted UUID string"},
      {"uuid_null", as<ExpectedCashAmount>, R"({"entry_id":null,"amount_minor":1})",
       "invalid type: null, expected a formatted UUID string"},
      {"uuid_short", as<ExpectedCashAmount>, R"({"entry_id":"abc","amount_minor":1})",
       "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 3"},
      {"uuid_bad_digit", as<ExpectedCashAmount>,
       R"({"entry_id":"a0000000-0000-4000-8000-00000000000g","amount_minor":1})",
       "UUID parsing failed: invalid character: expected a hexadecimal digit, found `g` at 36"},
      {"uuid_bad_separator", as<ExpectedCashAmount>,
       R"({"entry_id":"a0000000x0000-4000-8000-000000000001","amount_minor":1})",
       "UUID parsing failed: invalid group separator: expected `-`, found `x` at 9"},

      // --- enumerations
      {"enum_text", as<DrawMode>, R"("manual")", "ok"},
      {"enum_capital", as<DrawMode>, R"("Manual")",
       "unknown variant `Manual`, expected `automatic` or `manual`"},
      {"enum_blank", as<DrawMode>, R"(" manual")",
       "unknown variant ` manual`, expected `automatic` or `manual`"},
      {"enum_three_choices", as<KnockoutFilling>, R"("Bye")",
       "unknown variant `Bye`, expected one of `bye`, `lucky_loser`, `lucky_loser_manual`"},
      {"enum_object", as<DrawMode>, R"({"manual":null})", "ok"},
      {"enum_object_value", as<DrawMode>, R"({"manual":0})", "invalid type: integer `0`, expected unit"},
      {"enum_object_unknown", as<DrawMode>, R"({"Manual":null})",
       "unknown variant `Manual`, expected `automatic` or `manual`"},
      {"enum_object_empty", as<DrawMode>, "{}", "invalid value: map, expected map with a single key"},
      {"enum_object_two_keys", as<DrawMode>, R"({"manual":null,"automatic":null})",
       "invalid value: map, expected map with a single key"},
      {"enum_number", as<DrawMode>, "1", "invalid type: integer `1`, expected string or map"},
      {"enum_null", as<Discipline>, "null", "invalid type: null, expected string or map"},
      {"enum_boolean", as<EntryStatus>, "false", "invalid type: boolean `false`, expected string or map"},
      {"enum_array", as<CompetitionFormat>, R"(["knockout"])",
       "invalid type: sequence, expected string or map"},
      {"enum_in_record", as<CategoryRules>,
       rules_no + R"(,"best_of":5,"ranking":[],"third_place":{"bronze_match":null}})", "ok"},
      {"enum_cash_kind", as<CashKind>, R"("gift")",
       "unknown variant `gift`, expected one of `charge`, `discount`, `payment`, `refund`"},

      // --- draws
      {"draw_sections", as<CategoryDraw>, kDrawHead + R"(,"seeds":[],"sections":[[null,null],[null]]})",
       "ok"},
      {"draw_without_seeds", as<CategoryDraw>, kDrawHead + R"(,"sections":[]})", "missing field `seeds`"},
      {"draw_algorithm_2", as<CategoryDraw>,
       fill_replace(kDrawHead, "\"algorithm_version\":1", "\"algorithm_version\":2") +
           R"(,"seeds":[],"sections":[]})",
       "ok"},
      {"draw_array_ten", as<CategoryDraw>, R"(["$A",1,"$C","knockout","manual",1,"$D",[2,2],[],[]])",
       "invalid length 10, expected struct CategoryDraw with 11 elements"},
      {"draw_settings_array_one", as<DrawSettings>, "[2]",
       "invalid length 1, expected struct DrawSettings with 2 elements"},
      {"draw_null", as<std::optional<CategoryDraw>>, " null ", "ok"},

      // --- players, profiles, entries
      {"player_own_keys_only", as<Player>, R"({"id":"$A","name":"Ana","club":""})", "ok"},
      {"player_without_club", as<Player>, R"({"id":"$A","name":"Ana"})", "missing field `club`"},
      {"player_nested_extra", as<Player>, R"({"id":"$A","name":"Ana","club":"","x":{"y":[1,{}]}})", "ok"},
      {"player_array", as<Player>, R"(["$A","Ana",""])", "invalid type: sequence, expected struct Player"},
      {"player_city_twice", as<Player>, R"({"id":"$A","name":"Ana","club":"","city":"a","city":"b"})",
       "duplicate field `city`", std::string(kNoArgument)},
      {"player_id_twice", as<Player>, R"({"id":"$A","id":"$A","name":"Ana","club":""})",
       "duplicate field `id`", std::string(kNoArgument)},
      {"player_birth_year_range", as<Player>, R"({"id":"$A","name":"Ana","club":"","birth_year":70000})",
       "invalid value: integer `70000`, expected u16"},
      {"player_city_null", as<Player>, R"({"id":"$A","name":"Ana","club":"","city":null})",
       "invalid type: null, expected a string"},
      // Own keys are checked before the profile is read.
      {"player_missing_before_profile", as<Player>, R"({"id":"$A","name":"Ana","city":5})",
       "missing field `club`"},
      {"profile_array_text_first", as<PlayerProfile>, R"(["Novi Sad"])",
       R"(invalid type: string "Novi Sad", expected u16)"},
      {"profile_array_null_text", as<PlayerProfile>, R"([null,"Novi Sad"])", "ok"},
      {"profile_array_empty", as<PlayerProfile>, "[]", "ok"},
      {"profile_array_eight", as<PlayerProfile>, R"([null,"","","","","",null,1])", "trailing characters",
       "invalid length 8, expected fewer elements in array"},
      {"profile_text", as<PlayerProfile>, R"("x")",
       R"(invalid type: string "x", expected struct PlayerProfile)"},
      {"member_array_three", as<EntryMember>, R"(["$A","Ana",""])", "ok"},
      {"member_array_two", as<EntryMember>, R"(["$A","Ana"])",
       "invalid length 2, expected struct EntryMember with 4 elements"},
      {"entry_without_status", as<Entry>, kEntry, "ok"},
      {"entry_status_unknown", as<Entry>, R"({"id":"$A","category_id":"$C","status":"active","members":[]})",
       "unknown variant `active`, expected `registered` or `withdrawn`"},
      {"entry_array_three", as<Entry>, R"(["$A","$C","registered"])",
       "invalid length 3, expected struct Entry with 4 elements"},
      {"entry_array_two", as<Entry>, R"(["$A","$C"])",
       "invalid length 3, expected struct Entry with 4 elements"},
      {"entry_array_one", as<Entry>, R"(["$A"])", "invalid length 1, expected struct Entry with 4 elements"},
      {"entry_number", as<Entry>, "5", "invalid type: integer `5`, expected struct Entry"},

      // --- match records
      {"result_without_sets", as<MatchResult>,
       R"({"first":"$A","second":"$B","winner":"$A","outcome":"played","rules":)" + kRules + "}",
       "missing field `sets`"},
      {"result_rules_array", as<MatchResult>, R"(["$A","$B","$B","walkover",[],)" + kRulesArray + "]", "ok"},
      {"result_null", as<std::optional<MatchResult>>, "null", "ok"},
      {"result_trailing", as<std::optional<MatchResult>>, kResult + " x", "trailing characters",
       std::string(kNoArgument)},
      {"scheduled_minimal", as<ScheduledMatch>,
       R"({"key":"ko:0:0","round":0,"position":0,"bye":true,"revision":0})", "ok"},
      {"scheduled_without_bye", as<ScheduledMatch>, R"({"key":"ko:0:0","round":0,"position":0,"revision":0})",
       "missing field `bye`"},
      {"scheduled_without_revision", as<ScheduledMatch>,
       R"({"key":"ko:0:0","round":0,"position":0,"bye":true})", "missing field `revision`"},
      {"scheduled_array_seven", as<ScheduledMatch>, R"(["ko:0:0",0,0,null,null,false,null])",
       "invalid length 7, expected struct ScheduledMatch with 8 elements"},
      {"scheduled_array_eight", as<ScheduledMatch>, R"(["ko:0:0",0,0,null,null,false,null,0])", "ok"},

      // --- filler choices
      {"filler_bye", as<FillerChoice>, R"({"kind":"bye"})", "ok"},
      {"filler_bye_null_content", as<FillerChoice>, R"({"kind":"bye","entry_id":null})", "ok"},
      {"filler_bye_with_id", as<FillerChoice>, R"({"kind":"bye","entry_id":"$A"})",
       "invalid type: string \"" + testing_support::id_text(1) +
           "\", expected unit variant FillerChoice::Bye"},
      {"filler_entry", as<FillerChoice>, R"({"kind":"entry","entry_id":"$A"})", "ok"},
      {"filler_content_first", as<FillerChoice>, R"({"entry_id":"$A","kind":"entry"})", "ok"},
      {"filler_entry_without_id", as<FillerChoice>, R"({"kind":"entry"})", "missing field `entry_id`"},
      {"filler_entry_null_id", as<FillerChoice>, R"({"kind":"entry","entry_id":null})",
       "invalid type: null, expected a formatted UUID string"},
      {"filler_only_other", as<FillerChoice>, R"({"slot":1})", "missing field `kind`"},
      {"filler_only_id", as<FillerChoice>, R"({"entry_id":"$A","x":1})", "missing field `kind`"},
      {"filler_kind_capital", as<FillerChoice>, R"({"kind":"Bye"})",
       "unknown variant `Bye`, expected `bye` or `entry`"},
      {"filler_kind_upper", as<FillerChoice>, R"({"kind":"ENTRY","entry_id":"$A"})",
       "unknown variant `ENTRY`, expected `bye` or `entry`"},
      {"filler_kind_object", as<FillerChoice>, R"({"kind":{"entry":null},"entry_id":"$A"})", "ok"},
      {"filler_kind_twice", as<FillerChoice>, R"({"kind":"bye","kind":"bye"})", "duplicate field `kind`",
       std::string(kNoArgument)},
      {"filler_kind_twice_after_content", as<FillerChoice>,
       R"({"kind":"entry","entry_id":"$A","kind":"bye"})", "duplicate field `kind`",
       std::string(kNoArgument)},
      {"filler_id_twice", as<FillerChoice>, R"({"entry_id":"$A","entry_id":"$B","kind":"entry"})",
       "duplicate field `entry_id`", std::string(kNoArgument)},
      {"filler_array_entry", as<FillerChoice>, R"(["entry","$A"])", "ok"},
      {"filler_array_bye", as<FillerChoice>, R"(["bye",null])", "ok"},
      {"filler_array_one", as<FillerChoice>, R"(["bye"])",
       "invalid length 1, expected adjacently tagged enum FillerChoice"},
      {"filler_array_empty", as<FillerChoice>, "[]",
       "invalid length 0, expected adjacently tagged enum FillerChoice"},
      {"filler_array_three", as<FillerChoice>, R"(["bye",null,null])", "trailing characters",
       "invalid length 3, expected fewer elements in array"},
      {"filler_array_object_tag", as<FillerChoice>, R"([{"bye":null},null])",
       "invalid type: map, expected variant identifier"},
      {"filler_text", as<FillerChoice>, R"("bye")",
       R"(invalid type: string "bye", expected adjacently tagged enum FillerChoice)"},

      // --- fillers maps
      {"fillers_empty", as<FillersMap>, "{}", "ok"},
      {"fillers_largest_slot", as<FillersMap>, R"({"18446744073709551615":{"kind":"bye"}})", "ok"},
      {"fillers_key_letters", as<FillersMap>, R"({"1x":{"kind":"bye"}})",
       "invalid value: expected key to be a number in quotes"},
      {"fillers_key_word", as<FillersMap>, R"({"a":{"kind":"bye"}})",
       "invalid value: expected key to be a number in quotes"},
      {"fillers_key_empty", as<FillersMap>, R"({"":{"kind":"bye"}})",
       "invalid value: expected key to be a number in quotes"},
      {"fillers_key_blank", as<FillersMap>, R"({"1 ":{"kind":"bye"}})",
       "invalid value: expected key to be a number in quotes"},
      {"fillers_key_negative", as<FillersMap>, R"({"-1":{"kind":"bye"}})",
       "invalid value: integer `-1`, expected u64"},
      {"fillers_key_fraction", as<FillersMap>, R"({"1.5":{"kind":"bye"}})",
       "invalid type: floating point `1.5`, expected u64"},
      {"fillers_not_object", as<FillersMap>, "[]", "invalid type: sequence, expected a map"},
      {"fillers_bad_choice", as<FillersMap>, R"({"3":{"kind":"entry"}})", "missing field `entry_id`"},

      // --- standings and placements
      {"slot_without_lucky_loser", as<QualificationSlot>, R"({"bye":true})", "ok"},
      {"slot_without_bye", as<QualificationSlot>, R"({"entry_id":null,"group":0,"place":1})",
       "missing field `bye`"},
      {"slot_array_four", as<QualificationSlot>, R"([null,0,1,false])", "ok"},
      {"slot_array_three", as<QualificationSlot>, R"([null,0,1])",
       "invalid length 3, expected struct QualificationSlot with 5 elements"},
      {"placement_without_round", as<FinalPlacement>,
       R"({"entry_id":"$A","place":1,"place_end":1,"stage":"groups"})", "ok"},
      {"placement_array_four", as<FinalPlacement>, R"(["$A",1,1,"winner"])",
       "invalid length 4, expected struct FinalPlacement with 5 elements"},
      {"placement_stage_unknown", as<FinalPlacement>,
       R"({"entry_id":"$A","place":1,"place_end":1,"stage":"champion","round":0})",
       "unknown variant `champion`, expected one of `winner`, `finalist`, `knockout`, `groups`"},
      {"candidate_row_missing_key", as<LuckyLoserCandidate>,
       R"({"group":0,"place":3,"standing":{"entry_id":"$A","played":1}})", "missing field `wins`"},
      {"standing_rows_empty", as<GroupStanding>,
       R"({"group":0,"rows":[],"completed":0,"total":0,"complete":false,"resolved":false,"manual":false})",
       "ok"},
      {"row_array_eight", as<StandingRow>, R"(["$A",1,1,0,3,0,33,10])",
       "invalid length 8, expected struct StandingRow with 9 elements"},

      // --- competition and completion records
      {"state_defaults", as<CompetitionState>,
       R"({"stale":false,"groups":[],"slots":[],"matches":[],"order_revisions":[],"result_versions":[]})",
       "ok"},
      {"state_match_version_null", as<CompetitionState>,
       R"({"match_version":null,"stale":false,"groups":[],"slots":[],"matches":[],"order_revisions":[],"result_versions":[]})",
       "invalid type: null, expected u64"},
      {"state_without_stale", as<CompetitionState>,
       R"({"groups":[],"slots":[],"matches":[],"order_revisions":[],"result_versions":[]})",
       "missing field `stale`"},
      {"state_without_groups_and_slots", as<CompetitionState>,
       R"({"stale":false,"matches":[],"order_revisions":[],"result_versions":[]})", "missing field `groups`"},
      {"state_stale_twice", as<CompetitionState>,
       R"({"stale":false,"stale":true,"groups":[],"slots":[],"matches":[],"order_revisions":[],"result_versions":[]})",
       "duplicate field `stale`", std::string(kNoArgument)},
      {"state_array_twelve", as<CompetitionState>, R"([0,0,0,{},[],null,false,[],[],[],[],[]])", "ok"},
      {"state_array_eleven", as<CompetitionState>, R"([0,0,0,{},[],null,false,[],[],[],[]])",
       "invalid length 11, expected struct CompetitionState with 12 elements"},
      {"state_array_three", as<CompetitionState>, R"([0,0,0])",
       "invalid length 5, expected struct CompetitionState with 12 elements"},
      {"completion_revision_only", as<CompletionState>, R"({"revision":0})", "ok"},
      {"completion_without_revision", as<CompletionState>, R"({"completed_at":null})",
       "missing field `revision`"},
      {"completion_array_one", as<CompletionState>, "[0]",
       "invalid length 1, expected struct CompletionState with 2 elements"},
      {"results_without_third_place", as<CategoryResults>, "{" + kResultsTail + R"(,"placements":[]})", "ok"},
      {"results_without_placements", as<CategoryResults>, "{" + kResultsTail + "}",
       "missing field `placements`"},
      {"results_array_empty", as<CategoryResults>, "[]",
       "invalid length 1, expected struct CategoryResults with 14 elements"},
      {"results_blockers_any_text", as<CategoryResults>,
       "{" + fill_replace(kResultsTail, R"(["no_draw"])", R"(["later","later"])") + R"(,"placements":[]})",
       "ok"},
      {"progress_category_missing_id", as<TournamentProgress>,
       R"({"tournament_id":"$B","completion":)" + kCompletion +
           R"(,"version":"[]","ready":false,"categories":[{)" +
           fill_replace(kResultsTail, R"("category_id":"$C",)", "") + R"(,"placements":[]}]})",
       "missing field `category_id`"},

      // --- scheduling
      {"action_start", as<ScheduleAction>, R"({"kind":"start","table":3})", "ok"},
      {"action_start_tag_last", as<ScheduleAction>, R"({"table":3,"kind":"start"})", "ok"},
      {"action_kind_capital", as<ScheduleAction>, R"({"kind":"Start","table":3})",
       "unknown variant `Start`, expected one of `configure`, `assign`, `start`, `clear`, `remove`"},
      {"action_kind_word", as<ScheduleAction>, R"({"kind":"begin","table":3})",
       "unknown variant `begin`, expected one of `configure`, `assign`, `start`, `clear`, `remove`"},
      {"action_kind_number", as<ScheduleAction>, R"({"kind":2,"table":3})",
       "invalid type: integer `2`, expected variant identifier"},
      {"action_without_kind", as<ScheduleAction>, R"({"table":3,"draw_id":"$A"})", "missing field `kind`"},
      {"action_kind_twice", as<ScheduleAction>, R"({"kind":"start","kind":"start","table":3})",
       "duplicate field `kind`", std::string(kNoArgument)},
      {"action_text", as<ScheduleAction>, R"("start")",
       R"(invalid type: string "start", expected internally tagged enum ScheduleAction)"},
      {"action_array", as<ScheduleAction>, R"(["start",3])", "ok"},
      {"action_array_empty", as<ScheduleAction>, "[]", "missing field `kind`"},
      {"action_array_tag_only", as<ScheduleAction>, R"(["start"])",
       "invalid length 0, expected struct variant ScheduleAction::Start with 1 element"},
      {"action_array_assign_short", as<ScheduleAction>, R"(["assign","$A","ko:0:0"])",
       "invalid length 2, expected struct variant ScheduleAction::Assign with 3 elements"},
      {"action_array_surplus_one", as<ScheduleAction>, R"(["start",3,4])",
       "invalid length 2, expected 1 element in sequence"},
      {"action_array_surplus_three", as<ScheduleAction>, R"(["assign","$A","ko:0:0",1,2])",
       "invalid length 4, expected 3 elements in sequence"},
      {"action_assign_without_table", as<ScheduleAction>,
       R"({"kind":"assign","draw_id":"$A","key":"ko:0:0"})", "missing field `table`"},
      {"action_clear_with_other_keys", as<ScheduleAction>,
       R"({"kind":"clear","table":1,"draw_id":"$A","key":"k"})", "ok"},
      {"action_field_wrong_type", as<ScheduleAction>, R"({"kind":"configure","table_count":"8"})",
       R"(invalid type: string "8", expected u64)"},
      {"action_table_out_of_storage_range", as<ScheduleAction>, R"({"kind":"start","table":129})", "ok"},
      {"schedule_request_array_three", as<ScheduleRequest>, R"(["$A","$B","[]"])",
       "invalid length 3, expected struct ScheduleRequest with 4 elements"},
      {"schedule_request_array", as<ScheduleRequest>, R"(["$A","$B","[]",["clear",2]])", "ok"},
      {"assignment_without_started_at", as<TableAssignment>,
       R"({"table":1,"status":"queued","scheduled":)" + kReady + "}", "ok"},
      {"assignment_array_three", as<TableAssignment>, R"([1,"queued",)" + kReady + "]",
       "invalid length 3, expected struct TableAssignment with 4 elements"},
      {"schedule_without_truncated", as<ScheduleState>,
       R"({"tournament_id":"$A","table_count":0,"version":"[]","assignments":[],"waiting":[]})",
       "missing field `truncated`"},
      {"ready_without_players", as<ReadyMatch>, fill_replace(kReady, R"(,"players":["$C","$D"])", ""),
       "missing field `players`"},

      // --- write requests
      {"save_match_without_invalidate", as<SaveMatchRequest>,
       "{" + kIds + R"(,"rules_revision":1,"key":"ko:0:0","expected_revision":0,"result":)" + kResult + "}",
       "missing field `invalidate_downstream`"},
      {"save_match_array_eight", as<SaveMatchRequest>,
       R"(["$A","$B","$C","$D",1,"ko:0:0",0,)" + kResult + "]",
       "invalid length 8, expected struct SaveMatchRequest with 9 elements"},
      {"save_match_array_nine", as<SaveMatchRequest>,
       R"(["$A","$B","$C","$D",1,"ko:0:0",0,)" + kResult + ",true]", "ok"},
      {"save_match_text", as<SaveMatchRequest>, R"("request")",
       R"(invalid type: string "request", expected struct SaveMatchRequest)"},
      {"save_match_number", as<SaveMatchRequest>, "5",
       "invalid type: integer `5`, expected struct SaveMatchRequest"},
      {"save_match_rules_revision_negative", as<SaveMatchRequest>,
       "{" + kIds + R"(,"rules_revision":-1,"key":"ko:0:0","expected_revision":0,"result":)" + kResult +
           R"(,"invalidate_downstream":false})",
       "invalid value: integer `-1`, expected u32"},
      {"save_match_rules_revision_fraction", as<SaveMatchRequest>,
       "{" + kIds + R"(,"rules_revision":1.0,"key":"ko:0:0","expected_revision":0,"result":)" + kResult +
           R"(,"invalidate_downstream":false})",
       "invalid type: floating point `1.0`, expected u32"},
      {"group_order_largest_group", as<GroupOrderRequest>,
       "{" + kIds +
           R"(,"group":18446744073709551615,"expected_revision":0,"expected_result_version":0,)"
           R"("invalidate_downstream":false})",
       "ok"},
      {"group_order_order_text", as<GroupOrderRequest>,
       "{" + kIds +
           R"(,"group":0,"expected_revision":0,"expected_result_version":0,"order":"$A",)"
           R"("invalidate_downstream":false})",
       "invalid type: string \"" + testing_support::id_text(1) + "\", expected a sequence"},
      {"group_order_array_without_order", as<GroupOrderRequest>, R"(["$A","$B","$C","$D",0,0,0])",
       "invalid length 7, expected struct GroupOrderRequest with 9 elements"},
      {"fillers_request_without_invalidate", as<SaveFillersRequest>,
       "{" + kIds +
           R"(,"expected_revision":0,"expected_match_version":0,"rules_revision":0,)"
           R"("order_revisions":[],"result_versions":[],"fillers":{}})",
       "missing field `invalidate_downstream`"},
      {"completion_request_without_category", as<CompletionRequest>,
       R"({"request_id":"$A","tournament_id":"$B","expected_revision":0,"expected_version":"[]","complete":true})",
       "ok"},
      {"completion_request_array_five", as<CompletionRequest>, R"(["$A","$B",null,0,"[]"])",
       "invalid length 5, expected struct CompletionRequest with 6 elements"},
      {"expected_amounts_not_array", as<std::vector<ExpectedCashAmount>>,
       R"({"entry_id":"$A","amount_minor":1})", "invalid type: map, expected a sequence"},
      {"expected_amounts_bad_element", as<std::vector<ExpectedCashAmount>>,
       R"([{"entry_id":"$A","amount_minor":1},["$B"]])",
       "invalid length 1, expected struct ExpectedCashAmount with 2 elements"},

      // --- cash records
      {"cash_without_created_at", as<CashRecord>,
       R"({"id":"$A","entry_id":"$B","kind":"refund","amount_minor":100,"note":""})",
       "missing field `created_at`"},
      {"cash_kind_object", as<CashRecord>,
       R"({"id":"$A","entry_id":"$B","kind":{"refund":null},"amount_minor":0,"note":"","created_at":""})",
       "ok"},
      {"cash_array", as<CashRecord>, R"(["$A","$B","payment",-5,"n","t"])", "ok"},
      {"cash_array_five", as<CashRecord>, R"(["$A","$B","payment",-5,"n"])",
       "invalid length 5, expected struct CashRecord with 6 elements"},
      {"cash_kind_unknown", as<CashRecord>,
       R"({"id":"$A","entry_id":"$B","kind":"gift","amount_minor":1,"note":"","created_at":""})",
       "unknown variant `gift`, expected one of `charge`, `discount`, `payment`, `refund`"},
  };
}

// Adds nothing to the GoogleTest base but a name. The two sides need separate classes because a
// parameterized suite is identified by its class, and they run over different lists of rows.
class StoredReaderCase : public ::testing::TestWithParam<Case> {};

// Reads the text directly with from_json_text, so repeated keys and characters after the value
// reach the reader and can be reported.
TEST_P(StoredReaderCase, Message) {
  // The parameter belongs to GoogleTest and outlives the test body, so a reference is enough.
  const Case& c = GetParam();
  // The whole message is compared, so a change in wording, quoting or reported length fails the
  // row. An ok says that the read succeeded; the values that were read are not compared here.
  EXPECT_EQ(c.read(Side::stored, c.text), c.stored);
}

// The counterpart for command arguments. Its rows come from argument_cases, because some texts
// cannot get as far as the reader on this side.
class ArgumentReaderCase : public ::testing::TestWithParam<Case> {};

// Here read_outcome first runs nlohmann::json::parse and reads the resulting value. That parser
// throws on text after the value, and it keeps a single member for a repeated key, so neither
// error could come from the reader. It also holds object members sorted by key, which can change
// which of two bad values is met first.
TEST_P(ArgumentReaderCase, Message) {
  // The same kind of row as in the stored suite; just the side and the choice of expectation
  // differ.
  const Case& c = GetParam();
  // An empty argument expectation falls back to the stored one. For u8_256 both sides must give
  // the same message; for rules_first_bad_key the stored side complains about win_by, which is
  // written first, and this side about best_of, which sorts first.
  EXPECT_EQ(c.read(Side::argument, c.text), c.argument.empty() ? c.stored : c.argument);
}

// Texts that no parsed argument can be are stored-side cases only.
std::vector<Case> argument_cases() {
  // Filtering here, and not inside the test, means that rows without an argument form do not
  // appear as tests of this suite at all, neither passed nor skipped.
  std::vector<Case> out;
  // The temporary vector lives until the loop ends, so the reference stays valid within the body.
  // It does not outlive the loop, which is why the rows are copied into out.
  for (const Case& c : cases()) {
    // Compares the marker's text, so a row has to use kNoArgument itself. An empty argument passes
    // this test and keeps the row, as does an explicit ok such as the one in
    // rules_unknown_key_twice: a repeated key that the record does not know is skipped on the
    // stored side and merged on this one.
    if (c.argument != kNoArgument) out.push_back(c);
  }
  // The rows keep the order they have in the table.
  return out;
}

// Without this function GoogleTest would number the rows, and a row added in the middle would
// rename those after it. With it a test is called Records/StoredReaderCase.Message/u8_256. The
// signature is the one that the last argument of INSTANTIATE_TEST_SUITE_P expects.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.label; }

// Takes the full table, including the rows marked as having no argument form. ValuesIn copies the
// rows, so the temporary vector may go away afterwards.
INSTANTIATE_TEST_SUITE_P(Records, StoredReaderCase, ::testing::ValuesIn(cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Records, ArgumentReaderCase, ::testing::ValuesIn(argument_cases()), case_name);

}  // namespace
}  // namespace spinrok
