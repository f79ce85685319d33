/*
 * Pins how the UTF-8 helpers treat white space, control and invisible characters, letter case and
 * ill-formed bytes. The parameterised tests share one shape: a row type with the input and the
 * expected results, a printer that shows the row's name, an empty fixture, one test body and a
 * list of rows. Ill-formed input runs through all of the suites, because each helper answers it
 * differently: trimming keeps it, counting counts it, repair replaces it, the plain-text and
 * invisibility checks say no, case mapping passes it on and the alphanumeric filter skips it.
 */
#include "spinrok/common/unicode.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace spinrok {
namespace {

// Every character listed in the White_Space property, as UTF-8.
const char* const kWhiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterFromBothEnds) {
  for (const char* space : kWhiteSpace) {
    // The character stands at both ends and once in the middle, where it must survive. With the
    // three-byte U+3000 the text has 11 bytes, and bytes 3 to 7 are to remain.
    const std::string text = std::string(space) + "a" + space + "b" + space;
    EXPECT_EQ(trim_white_space(text), std::string("a") + space + "b") << text;
    // With nothing else in the text the result is empty. The view points into a temporary string,
    // which lives until the comparison is done.
    EXPECT_EQ(trim_white_space(std::string(space) + space), "") << space;
  }
}

// Both strings are raw bytes and need not be valid UTF-8, as the rows with cut or overlong
// sequences show.
struct TrimCase {
  std::string name;
  std::string text;
  std::string trimmed;
};

void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, KeepsEverythingElse) { EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed); }

// U+200B and U+FEFF look blank but lack the White_Space property, so they stay and also shield
// what lies behind them. E3 80 is the start of U+3000 (E3 80 80) without its last byte, hence a
// fault and not a space. The "\x1F" "a" literals are split because a hex escape takes in all hex
// digits that follow, and "a" is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    testing::Values(TrimCase{"empty", "", ""}, TrimCase{"two_spaces_each_side", "  Ana  ", "Ana"},
                    TrimCase{"ideographic_space", "\u3000Ana\u3000", "Ana"},
                    TrimCase{"zero_width_space_stays", "\u200BAna\u200B", "\u200BAna\u200B"},
                    TrimCase{"bom_stays", "\uFEFFAna\uFEFF", "\uFEFFAna\uFEFF"},
                    TrimCase{"zero_width_behind_space", " \u200B ", "\u200B"},
                    // Neighbours of listed characters are not white space.
                    TrimCase{"neighbours", "\u200B\u2027\u2030", "\u200B\u2027\u2030"},
                    TrimCase{"unit_separator_stays",
                             "\x1F"
                             "a",
                             "\x1F"
                             "a"},
                    TrimCase{"inner_kept", "a \t b", "a \t b"},
                    // Ill-formed bytes are never white space and are kept whole.
                    TrimCase{"stray_continuation", " \x80 ", "\x80"},
                    TrimCase{"cut_ideographic_space", "\xE3\x80", "\xE3\x80"},
                    TrimCase{"space_then_cut_sequence", "\u3000\xE3\x80", "\xE3\x80"},
                    TrimCase{"overlong_space", "\xC0\xA0", "\xC0\xA0"}),
    [](const auto& info) { return info.param.name; });

// The number of replacement characters follows from how far a sequence could still have become
// valid. E3 80 is a proper beginning, so both bytes form one fault. C0 can begin nothing, ED must
// not be followed by A0, nor F4 by 90, so there the first byte is a fault alone and each byte
// after it is another.
TEST(ToValidUtf8, ReplacesEachIllFormedSubsequenceOnceAndKeepsTheRest) {
  const struct {
    std::string text;
    std::string valid;
  } cases[] = {
      {"", ""},
      {"Preuzimanja/\u0160ah", "Preuzimanja/\u0160ah"},
      {"a\x80"
       "b",
       "a\uFFFDb"},
      {"\xE3\x80", "\uFFFD"},                            // a cut three-byte sequence is one fault
      {"\xC0\xA0", "\uFFFD\uFFFD"},                      // an overlong form: two faults
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"x\xFFy\xF0\x9F\x8F\x93", "x\uFFFDy\U0001F3D3"},
  };
  for (const auto& c : cases) {
    const std::string valid = to_valid_utf8(c.text);
    EXPECT_EQ(valid, c.valid);
    // The repaired text has to pass the library's own validator, whatever went in.
    EXPECT_TRUE(is_valid_utf8(valid));
  }
}

struct CountCase {
  std::string name;
  std::string text;
  // Includes one for each ill-formed subsequence, so it is not limited to real scalar values.
  std::size_t scalars;
  bool valid;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Count : public testing::TestWithParam<CountCase> {};

// Counting does not stop at a fault and does not report it. The two expectations side by side show
// that a caller who cares about validity has to ask for it separately.
TEST_P(Count, CountsScalarValuesAndFlagsIllFormedText) {
  EXPECT_EQ(count_scalar_values(GetParam().text), GetParam().scalars);
  EXPECT_EQ(is_valid_utf8(GetParam().text), GetParam().valid);
}

// "a\xE3\x80" counts 2: the letter and one cut sequence. The three bytes of an encoded surrogate
// count 3, since none of them can join its neighbour. An "e" with a separate accent is also 2,
// because scalar values are counted and not the characters a reader sees.
INSTANTIATE_TEST_SUITE_P(Cases, Count,
                         testing::Values(CountCase{"empty", "", 0, true}, CountCase{"ascii", "abc", 3, true},
                                         CountCase{"two_byte", "\u0161\u0107", 2, true},
                                         CountCase{"three_byte", "\u3000\u20AC", 2, true},
                                         // One scalar value that UTF-16 holds as two units.
                                         CountCase{"four_byte", "\U0001F3D3", 1, true},
                                         CountCase{"combining_mark_counts", "e\u0301", 2, true},
                                         CountCase{"lone_continuation", "a\x80z", 3, false},
                                         CountCase{"truncated_three_byte", "a\xE3\x80", 2, false},
                                         CountCase{"overlong_two_byte", "\xC1\xBF", 2, false},
                                         CountCase{"surrogate", "\xED\xA0\x80", 3, false},
                                         CountCase{"above_max", "\xF4\x90\x80\x80", 4, false},
                                         CountCase{"byte_ff", "\xFF", 1, false}),
                         [](const auto& info) { return info.param.name; });

// The three flags are the answers for TextKind::name, line and lines, in that order. In these rows
// the kinds widen: what a name may hold, a line may too, and what a line may hold, several lines
// may too.
struct PlainCase {
  std::string name;
  std::string text;
  bool in_name;
  bool in_line;
  bool in_lines;
};

// Prints the name alone, so a row's escape or NUL character does not end up in the printed
// parameter.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainText : public testing::TestWithParam<PlainCase> {};

// The same text is judged under all three kinds, so a character let through for one kind cannot
// slip into another unnoticed.
TEST_P(PlainText, RefusesControlCharactersBesidesTheTabOfALineAndTheLineBreaksOfSeveral) {
  EXPECT_EQ(is_plain_text(GetParam().text, TextKind::name), GetParam().in_name);
  EXPECT_EQ(is_plain_text(GetParam().text, TextKind::line), GetParam().in_line);
  EXPECT_EQ(is_plain_text(GetParam().text, TextKind::lines), GetParam().in_lines);
}

// Only a tab separates a name from a line, and only CR and LF separate a line from lines. U+0085
// is white space to the trimming code, yet it is a control character and refused by all three
// kinds. U+2028 breaks lines too but has a category of its own, so even a name may hold it. C0 80,
// an overlong NUL, is refused as ill-formed before its category is looked up.
INSTANTIATE_TEST_SUITE_P(Cases, PlainText,
                         testing::Values(PlainCase{"empty", "", true, true, true},
                                         PlainCase{"letters", "Ana Jovi\u0107", true, true, true},
                                         PlainCase{"nul", std::string("a\0b", 3), false, false, false},
                                         PlainCase{"bell", "a\x07", false, false, false},
                                         PlainCase{"escape", "\x1B[31m", false, false, false},
                                         PlainCase{"unit_separator", "\x1F", false, false, false},
                                         PlainCase{"delete", "a\x7F", false, false, false},
                                         PlainCase{"c1_next_line", "a\u0085b", false, false, false},
                                         PlainCase{"c1_last", "\u009F", false, false, false},
                                         PlainCase{"line_feed", "a\nb", false, false, true},
                                         PlainCase{"carriage_return_line_feed", "a\r\nb", false, false, true},
                                         PlainCase{"tab", "a\tb", false, true, true},
                                         PlainCase{"tabs_only", "\t\t", false, true, true},
                                         PlainCase{"tab_and_line_feed", "a\tb\nc", false, false, true},
                                         PlainCase{"tab_and_bell", "a\tb\x07", false, false, false},
                                         PlainCase{"vertical_tab", "a\vb", false, false, false},
                                         PlainCase{"form_feed", "a\fb", false, false, false},
                                         // Not Cc: separators, format characters and the letters
                                         // beside the C1 block.
                                         PlainCase{"line_separator", "a\u2028b", true, true, true},
                                         PlainCase{"zero_width_space", "a\u200Bb", true, true, true},
                                         PlainCase{"no_break_space", "\u00A0", true, true, true},
                                         PlainCase{"ill_formed", "a\xC3", false, false, false},
                                         PlainCase{"encoded_surrogate", "\xED\xA0\x80", false, false, false},
                                         PlainCase{"encoded_nul", "\xC0\x80", false, false, false}),
                         [](const auto& info) { return info.param.name; });

struct InvisibleCase {
  std::string name;
  std::string text;
  // True for the empty text as well: nothing in it can be seen.
  bool invisible;
};

void PrintTo(const InvisibleCase& c, std::ostream* os) { *os << c.name; }

class Invisible : public testing::TestWithParam<InvisibleCase> {};

// A single visible character anywhere is enough to make the answer false.
TEST_P(Invisible, SeesOnlyWhatIsShown) { EXPECT_EQ(is_invisible(GetParam().text), GetParam().invisible); }

// The rows reach each of the three reasons for being invisible: U+3000 is white space, U+200B is a
// format character, and U+FE0F and U+3164 are a mark and a letter that count only as
// default-ignorable. U+0301 is a mark without that property, so it is visible. So is an ill-formed
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Invisible,
    testing::Values(InvisibleCase{"empty", "", true}, InvisibleCase{"spaces", " \u3000\t", true},
                    InvisibleCase{"zero_width_spaces", "\u200B\u200B", true},
                    InvisibleCase{"byte_order_mark", "\uFEFF", true},
                    InvisibleCase{"joiners_and_marks", "\u200C\u200D\u200E\u200F\u2060", true},
                    InvisibleCase{"soft_hyphen", "\u00AD", true},
                    InvisibleCase{"variation_selector", "\uFE0F", true},
                    InvisibleCase{"hangul_filler", "\u3164", true},
                    InvisibleCase{"tag_characters", "\U000E0041\U000E007F", true},
                    InvisibleCase{"spaces_between_format_characters", "\u200B \uFEFF ", true},
                    InvisibleCase{"letter", "a", false},
                    InvisibleCase{"letter_among_invisibles", "\u200Ba\u200B", false},
                    InvisibleCase{"combining_mark", "\u0301", false},
                    InvisibleCase{"emoji", "\U0001F3D3", false}, InvisibleCase{"ill_formed", "\xC3", false}),
    [](const auto& info) { return info.param.name; });

// A length limit measured in scalar values treats "ž" like "z". 120 such letters fill 240 bytes
// but count 120, and one more ASCII letter makes 121.
TEST(CountScalarValues, NamesAtTheLengthLimit) {
  std::string two_byte_letters;
  for (int i = 0; i < 120; ++i) two_byte_letters += "\u017E";  // ž
  EXPECT_EQ(two_byte_letters.size(), 240u);
  EXPECT_EQ(count_scalar_values(two_byte_letters), 120u);
  EXPECT_EQ(count_scalar_values(two_byte_letters + "a"), 121u);
}

// Both results are expected from the original text, not from each other, because mapping there and
// back can lose information: "Straße" becomes "STRASSE", which has no ß to return to.
struct CaseCase {
  std::string name;
  std::string text;
  std::string lower;
  std::string upper;
};

void PrintTo(const CaseCase& c, std::ostream* os) { *os << c.name; }

class CaseMapping : public testing::TestWithParam<CaseCase> {};

// The expected values hold whatever locale the process runs under, since the mapper names the root
// locale itself.
TEST_P(CaseMapping, UsesFullMappingOfTheRootLocale) {
  EXPECT_EQ(lower_case(GetParam().text), GetParam().lower);
  EXPECT_EQ(upper_case(GetParam().text), GetParam().upper);
}

// Byte lengths move both ways here. Lower-casing U+0130 grows from 2 to 3 bytes and needs the
// second pass of the mapper, while upper-casing U+FB01 shrinks from 3 bytes to the 2 of "FI". The
// sigma rows need context: the same capital becomes ς at the end of a word and σ elsewhere, so
// mapping letter by letter would fail them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseMapping,
    testing::Values(CaseCase{"empty", "", "", ""}, CaseCase{"ascii", "Open 2025", "open 2025", "OPEN 2025"},
                    CaseCase{"serbian_latin", "\u0160abac \u0110", "\u0161abac \u0111", "\u0160ABAC \u0110"},
                    CaseCase{"serbian_cyrillic", "\u0409\u0443\u0431\u0430", "\u0459\u0443\u0431\u0430",
                             "\u0409\u0423\u0411\u0410"},
                    // ΟΔΟΣ: the sigma that ends the word becomes final ς, one inside stays σ.
                    CaseCase{"final_sigma", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2",
                             "\u039F\u0394\u039F\u03A3"},
                    CaseCase{"final_sigma_per_word", "\u03A3\u039F\u03A3 \u039F\u03A3",
                             "\u03C3\u03BF\u03C2 \u03BF\u03C2", "\u03A3\u039F\u03A3 \u039F\u03A3"},
                    // Dotted capital I expands to i + combining dot outside Turkish.
                    CaseCase{"dotted_capital_i", "\u0130", "i\u0307", "\u0130"},
                    CaseCase{"plain_i_not_turkish", "Ii", "ii", "II"},
                    CaseCase{"sharp_s_expands", "Stra\u00DFe", "stra\u00DFe", "STRASSE"},
                    CaseCase{"ligature_expands", "\uFB01", "\uFB01", "FI"},
                    // Ill-formed bytes pass through unchanged around mapped letters.
                    CaseCase{"ill_formed_kept",
                             "A\xFF"
                             "b\xE3\x80",
                             "a\xFF"
                             "b\xE3\x80",
                             "A\xFF"
                             "B\xE3\x80"}),
    [](const auto& info) { return info.param.name; });

// The parameterised tests above register under the prefix "Cases/", so this plain test can use the
// same suite name without a clash.
TEST(CaseMapping, LongTextThatGrowsIsMappedWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "\u00DF";  // each ß becomes SS
  const std::string upper = upper_case(text);
  // The characters double from 5000 to 10000, while the bytes stay at 10000, because ß and "SS"
  // take two bytes each.
  EXPECT_EQ(upper, std::string(10000, 'S'));
}

// The limit applies to characters kept. Those passed over cost nothing, and a text that runs out
// early gives a shorter result.
struct AlphanumericCase {
  std::string name;
  std::string text;
  std::size_t limit;
  std::string kept;
};

void PrintTo(const AlphanumericCase& c, std::ostream* os) { *os << c.name; }

class FirstAlphanumerics : public testing::TestWithParam<AlphanumericCase> {};

TEST_P(FirstAlphanumerics, KeepsLettersAndDigitsOfEveryScriptUpToTheLimit) {
  EXPECT_EQ(first_alphanumerics(GetParam().text, GetParam().limit), GetParam().kept);
}

// "FK Spin 2" with limit 3 keeps F and K, passes the space, keeps S and stops. U+1D400 takes four
// bytes but uses up one place. In the ill-formed row E3 80 is skipped as one fault and the "b"
// after it is still read, so a broken sequence does not swallow its neighbour.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstAlphanumerics,
    testing::Values(AlphanumericCase{"empty", "", 3, ""},
                    AlphanumericCase{"spaces_and_digits", "FK Spin 2", 3, "FKS"},
                    AlphanumericCase{"digits_count", " 1. TTC", 3, "1TT"},
                    AlphanumericCase{"punctuation_only", "- / .", 3, ""},
                    AlphanumericCase{"fewer_than_limit", "a-b", 3, "ab"},
                    AlphanumericCase{"zero_limit", "abc", 0, ""},
                    AlphanumericCase{"serbian_cyrillic", "\u0421\u0422\u041A \u0416\u0435\u043B", 3,
                                     "\u0421\u0422\u041A"},
                    AlphanumericCase{"han", "\u4E2D\u56FD\u961F\u4E00", 3, "\u4E2D\u56FD\u961F"},
                    // Arabic-Indic digits and superscript two are numbers; the combining
                    // acute accent is neither letter nor digit and is passed over.
                    AlphanumericCase{"other_digits", "\u0661\u00B2e\u0301x", 4, "\u0661\u00B2ex"},
                    AlphanumericCase{"astral_letter", ".\U0001D400z", 3, "\U0001D400z"},
                    AlphanumericCase{"emoji_is_not_a_letter", "\U0001F3D3ab", 3, "ab"},
                    AlphanumericCase{"ill_formed_skipped",
                                     "\xFF"
                                     "a\xE3\x80"
                                     "b",
                                     3, "ab"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace spinrok
