// What a stored text may hold and what it may not: whitespace, trailing text,
// nesting, escapes and UTF-8. A text that fails here makes storage answer
// "storage"; it must never crash the reader or be written back damaged.

#include <gtest/gtest.h>

#include <string>

#include "json_api.hpp"
#include "json_test_support.hpp"
#include "matches_json.hpp"

namespace spinrok {
namespace {

using testing_support::fill;
using testing_support::read_stored;

// The base text of most cases below. It has six of the eleven keys that rules are written with,
// and reads as "ok", so third_place, age_enabled, knockout_filling, age_min and age_max may be
// absent. Because it is accepted as it stands, a case that adds one thing to it and fails does so
// because of that addition.
const std::string kRules =
    R"({"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,"win_by":2,"ranking":[]})";

// The innermost array is empty, so the depth equals the number of levels: 2 gives "[[]]".
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Cuts the closing brace off kRules and puts it back after the new member, so kRules must end in
// "}" with nothing behind it. The member is a whole pair such as "later":1, key and quotes
// included.
std::string rules_with(const std::string& member) {
  return kRules.substr(0, kRules.size() - 1) + "," + member + "}";
}

// Folds success and failure into one string, so that a case can state its expected outcome as
// plain text. The record that was read is dropped: these tests ask whether a text is accepted, not
// what it held.
std::string stored_outcome(const std::string& text) {
  auto result = from_json_text<CategoryRules>(text);
  return result ? "ok" : result.error().message;
}

TEST(StoredText, UnknownKeyIsSkippedByJumpingWhateverItsDepth) {
  // 100,000 levels would overflow the stack of a reader that recursed into them.
  EXPECT_EQ(stored_outcome(rules_with(R"("later":)" + nested_arrays(100'000))), "ok");
  // The same depth in objects: 100,000 times {"a": around a 1. Here the skip has to get past a key
  // and a colon on every level, which the arrays above do not ask of it.
  std::string objects;
  for (int i = 0; i < 100'000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(100'000, '}');
  EXPECT_EQ(stored_outcome(rules_with(R"("later":)" + objects)), "ok");
}

TEST(StoredText, DeepValueWhereAFieldIsExpectedFailsCleanly) {
  const std::string text = R"({"group_count":2,"qualifiers_per_group":2,"best_of":5,"points_to_win":11,)"
                           R"("win_by":2,"ranking":)" +
                           nested_arrays(100'000) + "}";
  // The first bracket is the ranking list itself, and the second stands where a criterion is
  // expected. The reader refuses it there, on the second level, so the remaining 99,998 are never
  // entered.
  EXPECT_EQ(stored_outcome(text), "invalid type: sequence, expected string or map");
}

}  // namespace
}  // namespace spinrok

// A list of lists of any depth: the one shape that can reach the nesting limit,
// since the records themselves nest only a few levels.
struct Tree {
  // A vector may have its own, still incomplete struct as element type since C++17, which lets the
  // type contain itself.
  std::vector<Tree> children;
};

// A specialisation has to be declared in a namespace that encloses spinrok::json, so the unnamed
// namespace is closed before it and opened again after. The codec adds no level of its own: it
// hands over to the vector's codec, which comes back here for each element, so n nested arrays
// count as n levels.
template <>
struct spinrok::json::Codec<Tree> {
  static void write(std::string& out, const Tree& tree) {
    Codec<std::vector<Tree>>::write(out, tree.children);
  }
  // S is the source being read, stored text or an already parsed value, so this one function
  // serves both read_text and read_value.
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, Tree& out) {
    return Codec<std::vector<Tree>>::read(r, v, out.children);
  }
};

// Lists of lists whose leaves are draw modes.
struct ModeTree {
  std::vector<ModeTree> children;
  spinrok::DrawMode mode = spinrok::DrawMode::automatic;
};

template <>
struct spinrok::json::Codec<ModeTree> {
  // Writes nothing, since the tests only read a ModeTree.
  static void write(std::string&, const ModeTree&) {}
  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, ModeTree& out) {
    // Looks at the kind before reading anything: an array is another list, and whatever else comes
    // is left to the draw mode, which takes "manual" as well as {"manual":null}.
    if (r.source.kind(v) == Kind::array) return Codec<std::vector<ModeTree>>::read(r, v, out.children);
    return Codec<DrawMode>::read(r, v, out.mode);
  }
};

namespace spinrok {
namespace {

// The outermost array is level 1, so 127 brackets just fit and the 128th is refused. In the
// unknown-key case the rules object encloses the 128 arrays, so the total would be 129 if skipped
// levels were counted.
TEST(StoredText, ReadersEnterAtMost127Levels) {
  EXPECT_TRUE(json::read_text<Tree>(nested_arrays(127)).has_value());
  auto too_deep = json::read_text<Tree>(nested_arrays(128));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
  // Skipped values do not count: the same depth under an unknown key reads.
  EXPECT_EQ(stored_outcome(rules_with(R"("later":)" + nested_arrays(128))), "ok");
  // An argument has no such limit: the command bridge bounds its own parse.
  EXPECT_TRUE(json::read_value<Tree>(nlohmann::json::parse(nested_arrays(128))).has_value());
}

// With 126 arrays the object {"manual":null} is level 127 and fits; with 127 arrays it would be
// level 128. The plain string opens nothing, so it still reads inside 127 arrays.
TEST(StoredText, EnumerationObjectCountsAsALevel) {
  const auto modes_at = [](std::size_t arrays) {
    return std::string(arrays, '[') + R"({"manual":null})" + std::string(arrays, ']');
  };
  EXPECT_TRUE(json::read_text<ModeTree>(modes_at(126)).has_value());
  auto too_deep = json::read_text<ModeTree>(modes_at(127));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
  // The text form of the same value is no level.
  EXPECT_TRUE(
      json::read_text<ModeTree>(std::string(127, '[') + R"("manual")" + std::string(127, ']')).has_value());
}

struct TextCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string label;
  std::string text;
  std::string outcome;  // "ok", or a message; "fails" for any failure
};

// GoogleTest finds this through the argument's type, so it must stay in TextCase's namespace.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class StoredTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(StoredTextCase, Outcome) {
  const TextCase& c = GetParam();
  const std::string outcome = stored_outcome(c.text);
  // "fails" is a reserved word of the table, not a message: it demands a refusal and leaves its
  // wording open. Other outcomes must match exactly.
  if (c.outcome == "fails") {
    EXPECT_NE(outcome, "ok");
  } else {
    EXPECT_EQ(outcome, c.outcome);
  }
}

// Rules have no "name" key, so these strings belong to a member that is skipped. The cases built
// on it show that skipping still checks escapes, control bytes and UTF-8. The argument brings its
// own quotes.
std::string with_name(std::string_view json_string) {
  return rules_with(std::string(R"("name":)") + std::string(json_string));
}

// A form feed is not whitespace in JSON, so it counts as trailing text. The 20 bytes of
// unfinished_object end inside the second key. The bytes C0 AF are "/" in two bytes instead of
// one, and ED A0 80 is the surrogate D800, both forbidden in UTF-8. 1e400 lies beyond the largest
// double, about 1.8e308, and is refused even under an unknown key.
INSTANTIATE_TEST_SUITE_P(
    Records, StoredTextCase,
    ::testing::Values(TextCase{"surrounding_whitespace", " \t\r\n" + kRules + " \n\t\r ", "ok"},
                      TextCase{"whitespace_between_tokens",
                               "{ \"group_count\" :\n2 , \"qualifiers_per_group\":2,\"best_of\":5,"
                               "\"points_to_win\":11,\"win_by\":2,\"ranking\":[ ] }",
                               "ok"},
                      TextCase{"byte_order_mark", "\xEF\xBB\xBF" + kRules, "fails"},
                      TextCase{"trailing_letter", kRules + " x", "trailing characters"},
                      TextCase{"trailing_value", kRules + kRules, "trailing characters"},
                      TextCase{"trailing_form_feed", kRules + "\f", "trailing characters"},
                      TextCase{"empty_text", "", "fails"}, TextCase{"only_whitespace", "  \n", "fails"},
                      TextCase{"unfinished_object", kRules.substr(0, 20), "fails"},
                      TextCase{"missing_colon", R"({"group_count" 2})", "fails"},
                      TextCase{"escapes_decoded", with_name(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")"), "ok"},
                      TextCase{"lone_high_surrogate", with_name(R"("\ud800")"), "fails"},
                      TextCase{"lone_high_surrogate_then_text", with_name(R"("\ud800x")"), "fails"},
                      TextCase{"lone_low_surrogate", with_name(R"("\udc00")"), "fails"},
                      TextCase{"reversed_surrogates", with_name(R"("\ude00\ud83d")"), "fails"},
                      TextCase{"bad_escape", with_name(R"("\x41")"), "fails"},
                      TextCase{"short_unicode_escape", with_name(R"("\u00e")"), "fails"},
                      TextCase{"raw_control_byte", with_name("\"a\x01z\""), "fails"},
                      TextCase{"raw_tab", with_name("\"a\tz\""), "fails"},
                      TextCase{"raw_line_feed", with_name("\"a\nz\""), "fails"},
                      TextCase{"invalid_utf8_lone_continuation", with_name("\"\x80\""), "fails"},
                      TextCase{"invalid_utf8_truncated", with_name("\"\xC3\""), "fails"},
                      TextCase{"invalid_utf8_overlong", with_name("\"\xC0\xAF\""), "fails"},
                      TextCase{"invalid_utf8_encoded_surrogate", with_name("\"\xED\xA0\x80\""), "fails"},
                      TextCase{"invalid_utf8_byte_ff", with_name("\"\xFF\""), "fails"},
                      TextCase{"invalid_utf8_in_key", rules_with("\"\xC3\":1"), "fails"},
                      TextCase{"valid_utf8", with_name("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""), "ok"},
                      TextCase{"number_overflowing_double", rules_with(R"("later":1e400)"), "fails"},
                      TextCase{"key_with_blank_is_unknown", R"({"group_count ":2})",
                               "missing field `group_count`"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.label; });

TEST(StoredText, EscapesAreDecodedAndWrittenBackCanonically) {
  const Player player =
      read_stored<Player>(R"({"id":"$A","name":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0001\u007f","club":""})");
  EXPECT_EQ(player.name, "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\x01\x7F");
  EXPECT_EQ(to_json(player),
            fill(R"({"id":"$A","name":"\"\\/\b\f\n\r\t)") + "\xC3\xA9\xF0\x9F\x98\x80" + R"(\u0001)" +
                "\x7F" + R"(","club":"","birth_year":null,"city":"","country":"","email":"","phone":"",)" +
                R"("notes":"","photo":null})");
}

// Slot 3 is a bye at first and an entry at the end, and the map keeps one value for it. The later
// one is given as the array ["entry", id], a form that is accepted on reading but written back as
// an object with named keys.
TEST(StoredText, RepeatedSlotKeepsTheLaterChoice) {
  const FillersMap fillers =
      read_stored<FillersMap>(R"({"3":{"kind":"bye"},"1":{"kind":"bye"},"3":["entry","$A"]})");
  ASSERT_EQ(fillers.size(), 2u);
  EXPECT_EQ(fillers.at(3), FillerChoice::entry(testing_support::id(1)));
  EXPECT_EQ(to_json(fillers), fill(R"({"1":{"kind":"bye"},"3":{"kind":"entry","entry_id":"$A"}})"));
}

}  // namespace
}  // namespace spinrok
