/*
 * Exercises the functions that turn typed text and chosen players into tournaments, categories,
 * players and entries, and the validation of player profiles. A counting id source is handed to
 * each builder, so the id of a result can be predicted from the number of earlier calls. Text
 * rules are held in tables that parameterised suites run case by case, while the category tests
 * share a fixture with a tournament already filled. Results are compared as whole values against
 * either an expected object or a ValidationError, so a field set by mistake also fails a test.
 */
#include "spinrok/domain/entries.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "result_printer.hpp"
#include "test_jpeg.hpp"

namespace spinrok {
namespace {

// Ids 1, 2, 3, ... in the last byte, so tests can tell which call made which.
class CountingIds {
 public:
  // The returned function keeps a pointer to this object, so the object must outlive it. Functions
  // drawn from one object share the counter: a second source() call goes on counting and does not
  // start again at 1.
  UuidSource source() {
    return [this] {
      Uuid::Bytes bytes{};
      // Incrementing before the store makes the first id 1. The counter is one byte wide, so after
      // 255 it wraps to 0 and ids would repeat; a test must stay below that.
      bytes[15] = ++issued_;
      return Uuid(bytes);
    };
  }
  // Lets a test prove that a refused call never asked for an id, as RefusesTheWrongPlayers does.
  int issued() const { return issued_; }
  // Static and without effect on the counter, so expected values can be built without using up an
  // id.
  static Uuid id(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[15] = n;
    return Uuid(bytes);
  }

 private:
  std::uint8_t issued_ = 0;
};

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text.append(piece);
  return text;
}

// One text with its expected result as a name and as a club. The first field becomes part of the
// test's name, so it must be unique in the table and hold only letters, digits and underscores.
struct NameCase {
  std::string name;
  std::string text;
  std::expected<std::string, ValidationError> name_result;
  // Kept apart from the name's result because blank text is an error for a name but a valid, empty
  // club.
  std::expected<std::string, ValidationError> club_result;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NameCase. Without
// it a failure would dump the object's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameRule : public testing::TestWithParam<NameCase> {};

TEST_P(NameRule, TrimsAndCountsScalarValues) {
  EXPECT_EQ(normalize_name(GetParam().text), GetParam().name_result);
  EXPECT_EQ(normalize_club(GetParam().text), GetParam().club_result);
}

// Each converts to the std::expected fields of NameCase. name_required is also the answer for
// control characters and ill-formed UTF-8, even in a club.
const auto kRequired = std::unexpected(ValidationError::name_required);
const auto kTooLong = std::unexpected(ValidationError::name_too_long);

// Length is counted in characters after trimming: 120 four-byte characters are 480 bytes and pass,
// while 121 plain letters fail. The control_over_length case has 121 letters and a control
// character and expects name_required, so the character check must come before the length check.
// Texts with a NUL carry an explicit length, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameRule,
    testing::Values(NameCase{"plain", "Ana", "Ana", "Ana"},
                    NameCase{"two_spaces_each_side", "  Ana Jović  ", "Ana Jović", "Ana Jović"},
                    NameCase{"empty", "", kRequired, ""},
                    NameCase{"spaces_only", "   ", kRequired, ""},
                    NameCase{"tabs_only", "\t\t", kRequired, ""},
                    NameCase{"no_break_spaces_only", "\u00A0\u00A0", kRequired, ""},
                    NameCase{"ideographic_spaces_only", "\u3000\u3000", kRequired, ""},
                    // Nothing visible counts as empty for a name; a club may be
                    // empty, and these are kept as typed.
                    NameCase{"zero_width_spaces_only", "\u200B\u200B", kRequired, "\u200B\u200B"},
                    NameCase{"byte_order_mark_only", "\uFEFF", kRequired, "\uFEFF"},
                    NameCase{"format_characters_between_spaces", " \u200B \u2060\u00AD ", kRequired,
                             "\u200B \u2060\u00AD"},
                    NameCase{"zero_width_space_beside_a_letter", "\u200BA", "\u200BA", "\u200BA"},
                    // A control character is no part of a name or a club; at the
                    // ends, white space among them, it is trimmed.
                    NameCase{"inner_nul", std::string("a\0b", 3), kRequired, kRequired},
                    NameCase{"nul_only", std::string("\0", 1), kRequired, kRequired},
                    NameCase{"bell", "Ana\x07", kRequired, kRequired},
                    NameCase{"escape_sequence", "\x1B[2JAna", kRequired, kRequired},
                    NameCase{"delete", "A\x7Fna", kRequired, kRequired},
                    NameCase{"c1_control", "A\u0090na", kRequired, kRequired},
                    NameCase{"inner_tab", "Ana\tJovi\u0107", kRequired, kRequired},
                    NameCase{"inner_line_feed", "Ana\nJovi\u0107", kRequired, kRequired},
                    NameCase{"line_breaks_at_the_ends", "\r\nAna\n", "Ana", "Ana"},
                    NameCase{"control_over_length", repeat("a", 121) + "\x01", kRequired,
                             kRequired},
                    NameCase{"ascii_120", repeat("a", 120), repeat("a", 120), repeat("a", 120)},
                    NameCase{"ascii_121", repeat("a", 121), kTooLong, kTooLong},
                    NameCase{"two_byte_120", repeat("\u017E", 120), repeat("\u017E", 120),
                             repeat("\u017E", 120)},
                    NameCase{"two_byte_121", repeat("\u017E", 121), kTooLong, kTooLong},
                    NameCase{"four_byte_120", repeat("\U0001F3D3", 120), repeat("\U0001F3D3", 120),
                             repeat("\U0001F3D3", 120)},
                    NameCase{"120_after_trimming", "  " + repeat("b", 120) + "\u3000",
                             repeat("b", 120), repeat("b", 120)},
                    NameCase{"ill_formed_utf8", "Ana\xC3", kRequired, kRequired}),
    [](const auto& info) { return info.param.name; });

TEST(NewTournament, BuildsAnEmptyTournamentWithTheTrimmedName) {
  CountingIds ids;
  const auto tournament = new_tournament(" Spring Open ", ids.source());
  ASSERT_TRUE(tournament.has_value());
  TournamentSummary expected;
  // The first call of the source gives 1. Other fields keep their defaults, so the comparison also
  // shows that nothing else was filled in.
  expected.id = CountingIds::id(1);
  expected.name = "Spring Open";
  EXPECT_EQ(*tournament, expected);

  EXPECT_EQ(new_tournament(" ", ids.source()), std::unexpected(ValidationError::name_required));
  EXPECT_EQ(new_tournament("\u200B\uFEFF", ids.source()),
            std::unexpected(ValidationError::name_required));
  // The length 11 is 6 letters, the NUL and 4 letters; without it the text would be a valid
  // "Spring".
  EXPECT_EQ(new_tournament(std::string("Spring\0Open", 11), ids.source()),
            std::unexpected(ValidationError::name_required));
  EXPECT_EQ(new_tournament(repeat("x", 121), ids.source()),
            std::unexpected(ValidationError::name_too_long));
}

// A fresh object is made for each test, starting with the tournament as id 1, "Open" as id 2 and
// the archived "Veterans" as id 3. The next category added successfully therefore gets id 4.
class AddCategory : public testing::Test {
 protected:
  // GoogleTest's ASSERT macros cannot be used in a constructor, so failures are recorded with
  // EXPECT and the steps that need a value are guarded by an if.
  AddCategory() {
    auto made = new_tournament("Cup", ids.source());
    EXPECT_TRUE(made.has_value());
    if (made) tournament = std::move(*made);
    EXPECT_TRUE(add("Open", Discipline::singles));
    EXPECT_TRUE(add("Veterans", Discipline::singles));
    // Set directly on the last element, so this has to follow the second add, which put "Veterans"
    // there.
    if (!tournament.categories.empty()) tournament.categories.back().archived = true;
  }
  // Changes the fixture's tournament in place and returns only success or an error; the new
  // category is read from the end of the list.
  Check add(std::string_view name, Discipline discipline,
            CompetitionFormat format = CompetitionFormat::knockout) {
    return tournament_add_category(tournament, name, discipline, format, ids.source());
  }
  // Compares the whole tournament with a copy taken before the call, so a refusal that leaves a
  // half-made category behind is caught. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  void expect_refused(std::string_view name, Discipline discipline, ValidationError error) {
    const TournamentSummary before = tournament;
    const Check check = add(name, discipline);
    // Must come before error(), which may be called only when there is no value.
    ASSERT_FALSE(check.has_value()) << name;
    EXPECT_EQ(check.error(), error) << name;
    EXPECT_EQ(tournament, before) << name;
  }

  CountingIds ids;
  TournamentSummary tournament;
};

TEST_F(AddCategory, AppendsTheNewCategoryLast) {
  ASSERT_TRUE(add("  Women  ", Discipline::doubles, CompetitionFormat::groups_knockout));
  // Two categories from the fixture and the new one.
  ASSERT_EQ(tournament.categories.size(), 3u);
  CategorySummary expected;
  expected.id = CountingIds::id(4);
  expected.name = "Women";
  expected.discipline = Discipline::doubles;
  expected.format = CompetitionFormat::groups_knockout;
  EXPECT_EQ(tournament.categories.back(), expected);
}

// Names are compared after trimming and within one discipline, so " open " collides with "Open" in
// singles, while "Open" in doubles is accepted. "Opens" is accepted too, because the whole name
// counts and not its beginning.
TEST_F(AddCategory, RefusesNamesThatDifferOnlyInCaseWithinOneDiscipline) {
  expect_refused("OPEN", Discipline::singles, ValidationError::duplicate_category);
  expect_refused(" open ", Discipline::singles, ValidationError::duplicate_category);
  // The archived category still holds its name.
  expect_refused("VETERANS", Discipline::singles, ValidationError::duplicate_category);
  expect_refused("", Discipline::singles, ValidationError::name_required);
  expect_refused("\u200B", Discipline::singles, ValidationError::name_required);
  // Doubles holds no category yet, so this can be refused only for its control character, not as a
  // duplicate.
  expect_refused("Open\x1F", Discipline::doubles, ValidationError::name_required);
  expect_refused(repeat("o", 121), Discipline::doubles, ValidationError::name_too_long);
  EXPECT_TRUE(add("Open", Discipline::doubles));
  EXPECT_TRUE(add("Opens", Discipline::singles));
}

TEST_F(AddCategory, ComparesByFullLowerCase) {
  ASSERT_TRUE(add("\u039F\u0394\u039F\u03A3", Discipline::singles));  // ΟΔΟΣ
  expect_refused("\u03BF\u03B4\u03BF\u03C2", Discipline::singles,     // οδος
                 ValidationError::duplicate_category);
  ASSERT_TRUE(add("\u0130stanbul", Discipline::singles));  // İstanbul
  expect_refused("i\u0307stanbul", Discipline::singles, ValidationError::duplicate_category);
  // Plain "istanbul" lower-cases differently from "İstanbul" outside Turkish.
  EXPECT_TRUE(add("Istanbul", Discipline::singles));
}

// The club goes through the same checks and gives the same errors as the name, so only the order
// of checks decides which error comes back when both are bad.
TEST(NewPlayer, ChecksTheNameBeforeTheClub) {
  CountingIds ids;
  const auto player = new_player(" Ana ", "   ", ids.source());
  ASSERT_TRUE(player.has_value());
  EXPECT_EQ(player->id, CountingIds::id(1));
  EXPECT_EQ(player->name, "Ana");
  EXPECT_EQ(player->club, "");
  // A new player starts with a default profile.
  EXPECT_EQ(player->profile, PlayerProfile{});

  // Both arguments are bad here: the empty name must win over the club of 121 characters.
  EXPECT_EQ(new_player("", repeat("c", 121), ids.source()),
            std::unexpected(ValidationError::name_required));
  EXPECT_EQ(new_player("Ana", repeat("c", 121), ids.source()),
            std::unexpected(ValidationError::name_too_long));
  const auto trimmed = new_player("Ana", " STK Vojvodina ", ids.source());
  ASSERT_TRUE(trimmed.has_value());
  EXPECT_EQ(trimmed->club, "STK Vojvodina");
  EXPECT_EQ(new_player("\uFEFF", "STK", ids.source()),
            std::unexpected(ValidationError::name_required));
  // The length 4 keeps the NUL after "STK"; a control character at the end is refused, not
  // trimmed.
  EXPECT_EQ(new_player("Ana", std::string("STK\0", 4), ids.source()),
            std::unexpected(ValidationError::name_required));
}

// Handed to the validation as the current year, so the results do not depend on the clock: 2026 is
// the last year accepted and 2027 is refused.
constexpr int kYear = 2026;

// The change is applied to a default profile, which is itself valid, so the one field it sets
// decides the result.
struct ProfileCase {
  std::string name;
  // A std::function because the cases pass closures of different types, some holding a number and
  // some a string.
  std::function<void(PlayerProfile&)> change;
  bool valid;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileCheck : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileCheck, RefusesWithInvalidProfile) {
  PlayerProfile profile;
  GetParam().change(profile);
  const auto result = validate_player_profile(profile, kYear);
  if (GetParam().valid) {
    EXPECT_TRUE(result.has_value());
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ValidationError::invalid_profile);
  }
}

// Captures by value, as do the helpers below, because the closure runs in the test body long after
// the argument is gone.
auto birth_year(std::uint16_t year) {
  return [=](PlayerProfile& p) { p.birth_year = year; };
}
auto city(std::string text) {
  return [=](PlayerProfile& p) { p.city = text; };
}
auto country(std::string text) {
  return [=](PlayerProfile& p) { p.country = text; };
}
auto email(std::string text) {
  return [=](PlayerProfile& p) { p.email = text; };
}
auto phone(std::string text) {
  return [=](PlayerProfile& p) { p.phone = text; };
}
auto notes(std::string text) {
  return [=](PlayerProfile& p) { p.notes = text; };
}
// An empty text is refused although an untouched profile passes, so having no photo and having an
// empty one are different states. The same holds for birth year 0.
auto photo(std::string url) {
  return [=](PlayerProfile& p) { p.photo = url; };
}

// Encodes a real image, so the photo cases reach the size rule and are not refused for broken
// data.
std::string photo_url(unsigned width, unsigned height) {
  return testing_jpeg::data_url(testing_jpeg::encode_jpeg(testing_jpeg::jpeg_spec(width, height)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileCheck,
    testing::Values(ProfileCase{"empty", [](PlayerProfile&) {}, true},
                    ProfileCase{"year_1899", birth_year(1899), false},
                    ProfileCase{"year_1900", birth_year(1900), true},
                    ProfileCase{"year_current", birth_year(kYear), true},
                    ProfileCase{"year_next", birth_year(kYear + 1), false},
                    ProfileCase{"year_0", birth_year(0), false},
                    ProfileCase{"city_2000", city(repeat("\u0107", 2000)), true},
                    ProfileCase{"city_2001", city(repeat("c", 2001)), false},
                    ProfileCase{"city_2000_after_trim", city(" " + repeat("c", 2000) + " "), true},
                    ProfileCase{"notes_2001", notes(repeat("n", 2001)), false},
                    ProfileCase{"notes_ill_formed", notes("x\xFFy"), false},
                    ProfileCase{"city_nul", city(std::string("Novi\0Sad", 8)), false},
                    ProfileCase{"city_line_feed", city("Novi\nSad"), false},
                    ProfileCase{"city_tab", city("Novi\tSad"), true},
                    ProfileCase{"country_escape", country("\x1B[31mSrbija"), false},
                    ProfileCase{"email_c1", email("ana\u0085@example.org"), false},
                    ProfileCase{"phone_delete", phone("+381\x7F"), false},
                    ProfileCase{"notes_lines_and_tabs", notes("prvi red\r\n\tdrugi red\n"), true},
                    ProfileCase{"notes_nul", notes(std::string("a\0b", 3)), false},
                    ProfileCase{"notes_bell", notes("a\x07"), false},
                    ProfileCase{"notes_vertical_tab", notes("a\vb"), false},
                    ProfileCase{"city_line_breaks_at_the_ends", city("\nNovi Sad\r\n"), true},
                    ProfileCase{"photo_ok", photo(photo_url(512, 512)), true},
                    ProfileCase{"photo_too_wide", photo(photo_url(513, 100)), false},
                    ProfileCase{"photo_not_jpeg", photo("data:image/png;base64,AAAA"), false},
                    ProfileCase{"photo_empty_text", photo(""), false}),
    [](const auto& info) { return info.param.name; });

// A tab inside a profile text is what pasting two cells of a spreadsheet
// gives, and is kept as typed in each of the five texts; a line break only in
// the notes. Every other control character is refused in all of them.
TEST(ProfileCheck, KeepsTabsInsideEveryTextAndLineBreaksInsideTheNotes) {
  // An empty optional in a row means that invalid_profile is expected.
  const std::optional<std::string> refused;
  const struct {
    std::string name;
    std::string text;
    std::optional<std::string> line;  // city, country, email, phone
    std::optional<std::string> notes;
  } cases[] = {
      {"tab", "Novi\tSad", "Novi\tSad", "Novi\tSad"},
      {"two_tabs", "Novi\t\tSad", "Novi\t\tSad", "Novi\t\tSad"},
      {"tabs_at_the_ends", "\t Novi\tSad\t", "Novi\tSad", "Novi\tSad"},
      {"line_feed", "Novi\nSad", refused, "Novi\nSad"},
      {"carriage_return", "Novi\rSad", refused, "Novi\rSad"},
      {"vertical_tab", "Novi\vSad", refused, refused},
      {"form_feed", "Novi\fSad", refused, refused},
      {"next_line", "Novi\u0085Sad", refused, refused},
      {"nul", std::string("Novi\0Sad", 8), refused, refused},
      {"unit_separator", "Novi\x1FSad", refused, refused},
      {"delete", "Novi\x7FSad", refused, refused},
      {"c1", "Novi\u009FSad", refused, refused},
      {"tab_beside_a_bell", "Novi\tSad\x07", refused, refused},
  };
  // Pointers to members let one loop try each row in each field: 13 rows and 5 texts make 65
  // checks.
  std::string PlayerProfile::*const texts[] = {&PlayerProfile::city, &PlayerProfile::country,
                                               &PlayerProfile::email, &PlayerProfile::phone,
                                               &PlayerProfile::notes};
  for (const auto& c : cases) {
    for (std::string PlayerProfile::*text : texts) {
      // Without the trace a failure would not tell which row it came from, since the assertions
      // share the same lines.
      SCOPED_TRACE(c.name + (text == &PlayerProfile::notes ? " in the notes" : " in a line"));
      // Made anew each time, so that a bad text from an earlier round cannot cause a later
      // refusal.
      PlayerProfile profile;
      profile.*text = c.text;
      const auto checked = validate_player_profile(profile, kYear);
      const auto& expected = text == &PlayerProfile::notes ? c.notes : c.line;
      if (expected) {
        ASSERT_TRUE(checked.has_value());
        // Compares the returned text, not only success: "\t Novi\tSad\t" has to come back as
        // "Novi\tSad", trimmed at the ends and with the inner tab kept.
        EXPECT_EQ((*checked).*text, *expected);
      } else {
        EXPECT_EQ(checked, std::unexpected(ValidationError::invalid_profile));
      }
    }
  }
}

TEST(ProfileCheck, ReturnsTrimmedTextsAndKeepsThePhotoAsGiven) {
  PlayerProfile profile;
  profile.birth_year = 1990;
  profile.city = "  Novi Sad\u3000";
  profile.country = "\tSrbija\n";
  profile.email = " ana@example.org ";
  profile.phone = "\u00A0+381 21 000 000";
  // Zero-width spaces are not white space for trimming, so only the last plain space goes.
  profile.notes = "\u200Blefty\u200B ";
  profile.photo = photo_url(64, 64);

  const auto result = validate_player_profile(profile, kYear);
  ASSERT_TRUE(result.has_value());
  // Starts as a copy of the input, so the birth year and the photo, which are not changed below,
  // must come back exactly as given.
  PlayerProfile expected = profile;
  expected.city = "Novi Sad";
  expected.country = "Srbija";
  expected.email = "ana@example.org";
  expected.phone = "+381 21 000 000";
  expected.notes = "\u200Blefty\u200B";
  EXPECT_EQ(*result, expected);
}

// The city is set to show that an entry is built without the profile: the members expected in
// BuildsMembersInTheOrderChosen hold only id, name, club and a flag.
Player player(std::uint8_t n, std::string name, std::string club) {
  Player p;
  p.id = CountingIds::id(n);
  p.name = std::move(name);
  p.club = std::move(club);
  p.profile.city = "dropped";
  return p;
}

TEST(NewEntry, BuildsMembersInTheOrderChosen) {
  CountingIds ids;
  // Far above the ids the counter hands out here, so a mix-up of category id and entry id would
  // show.
  const Uuid category = CountingIds::id(200);
  const auto entry = new_entry(category, Discipline::doubles,
                               {player(10, "Ana", "STK A"), player(11, "Ivan", "")}, ids.source());
  ASSERT_TRUE(entry.has_value());
  Entry expected;
  expected.id = CountingIds::id(1);
  expected.category_id = category;
  expected.status = EntryStatus::registered;
  // The order follows the list passed in, and an empty club is carried over as it is.
  expected.members = {{CountingIds::id(10), "Ana", "STK A", false},
                      {CountingIds::id(11), "Ivan", "", false}};
  EXPECT_EQ(*entry, expected);

  const auto single =
      new_entry(category, Discipline::singles, {player(12, "Mia", "X")}, ids.source());
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->members.size(), 1u);
}

// Singles needs exactly one player and doubles two. The case with player 1 twice has the right
// count and is refused because both places hold the same player.
TEST(NewEntry, RefusesTheWrongPlayers) {
  CountingIds ids;
  const Uuid category = CountingIds::id(200);
  const struct {
    Discipline discipline;
    std::vector<Player> players;
  } cases[] = {
      {Discipline::doubles, {player(1, "A", "")}},
      {Discipline::doubles, {player(1, "A", ""), player(2, "B", ""), player(3, "C", "")}},
      {Discipline::doubles, {player(1, "A", ""), player(1, "A", "")}},
      {Discipline::singles, {player(1, "A", ""), player(2, "B", "")}},
      {Discipline::singles, {}},
  };
  for (const auto& c : cases) {
    const auto entry = new_entry(category, c.discipline, c.players, ids.source());
    ASSERT_FALSE(entry.has_value()) << c.players.size();
    EXPECT_EQ(entry.error(), ValidationError::invalid_members);
  }
  // The players must be checked before an id is asked for, so five refusals leave the counter at
  // 0.
  EXPECT_EQ(ids.issued(), 0);
}

}  // namespace
}  // namespace spinrok
