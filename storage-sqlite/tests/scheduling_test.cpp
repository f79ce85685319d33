// The schedule as read: the ready matches of the open categories, the
// assignments still shown, the limits of the collection, the display names
// and the version text.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "schedule_builders.hpp"
#include "scheduling.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Reads the schedule back through a store that the tests fill with tournaments, categories, draws
// and results, and checks what is shown for each state. The Competition helper writes the
// competition data and the Scheduler helper writes and reads assignments, both on the fixture's
// one store, so whatever one writes shows in the other's next read. Where a state is easier to
// plant than to reach, the tests change rows with plain SQL. The limit tests build large draws to
// fill the waiting list, while the version text and display name tests call pure functions and
// need no store.
class ScheduleRead : public StoreFixture {
 protected:
  // The base set-up has to run first, since the tournament row is written into the store that it
  // prepares. Every category created later belongs to this tournament.
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
  }
  void archive(std::uint32_t c) {
    exec("UPDATE categories SET archived=1 WHERE id='" + category_uuid(c).to_string() + "'");
  }
  // Sets the completion columns directly, with revision 1, and leaves completion_snapshot as it
  // was. What the read does with a closed category is thus tested apart from the code that closes
  // one.
  void complete_category(std::uint32_t c) {
    exec(
        "UPDATE categories SET completed_at='2025-03-01T09:15:30.250Z',completion_revision=1 "
        "WHERE id='" +
        category_uuid(c).to_string() + "'");
  }
  // There is no WHERE clause, so this closes each tournament row in the database. Revision 3
  // differs from the other numbers at the head of the version text, which makes it easy to
  // recognise there.
  void complete_tournament() {
    exec("UPDATE tournaments SET completed_at='2025-03-01T09:15:30.250Z',completion_revision=3");
  }

  // The order of these two members matters: members are built in declaration order, and s_ is
  // built from c_. Both exist before SetUp runs, so the tournament is written there and not while
  // they are being built.
  Competition c_{store()};
  Scheduler s_{c_};
};

TEST_F(ScheduleRead, WithoutSchedulingRowEveryReadyMatchWaits) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));

  // Nothing has been configured or assigned, so the schedule revision and the table count both
  // read as 0 instead of the read failing.
  const auto state = s_.schedule();
  EXPECT_EQ(state.tournament_id, tournament_uuid());
  EXPECT_EQ(state.table_count, 0u);
  // The three leading numbers are the schedule revision, the table count and the completion
  // revision of the tournament; the list of category pieces follows.
  EXPECT_TRUE(state.version.starts_with("[0,0,0,["));
  EXPECT_TRUE(state.assignments.empty());
  EXPECT_FALSE(state.truncated);
  // The four places pair up in order: 1 meets 2 in ko:0:0 and 3 meets 4 in ko:0:1. The final is
  // missing because neither of its entries is known yet.
  ASSERT_EQ(keys_of(state.waiting), (std::vector<std::string>{"ko:0:0", "ko:0:1"}));

  const ReadyMatch& first = state.waiting[0];
  EXPECT_EQ(first.category_id, category_uuid(11));
  EXPECT_EQ(first.category_name, "Category 11");
  EXPECT_EQ(first.draw_id, draw_uuid(11, 1));
  EXPECT_EQ(first.phase, "knockout");
  EXPECT_EQ(first.round, 0u);
  EXPECT_EQ(first.first, entry_uuid(11, 1));
  EXPECT_EQ(first.second, entry_uuid(11, 2));
  EXPECT_EQ(first.first_name, "Player 11.1 (CLU)");
  EXPECT_EQ(first.second_name, "Player 11.2 (CLU)");
  EXPECT_EQ(first.players, (std::vector<Uuid>{player_uuid(11, 1), player_uuid(11, 2)}));
}

TEST_F(ScheduleRead, UnknownTournamentIsNotFound) {
  const auto state = store().get_schedule(test_uuid(99));
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), ErrorCode::not_found);
  // The error path must not leave a transaction open: SQLite refuses a BEGIN inside another
  // transaction, so a later operation on the same connection would fail.
  EXPECT_FALSE(db().in_transaction());
}

// Four categories cover the shapes of a piece: a knockout draw, a groups draw with one order
// revision per group, a category without a draw, and an archived one. The text is compared whole,
// so any change in field order, spacing or escaping shows up here.
TEST_F(ScheduleRead, VersionTextIsExactAndFollowsEveryCountedChange) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 2);
  c_.save(c_.knockout_draw(11, 1, {1, 2}));
  c_.category(12, CompetitionFormat::groups_knockout, groups_rules(2, 1), 4);
  c_.save(c_.groups_draw(12, 1, {section(12, {1, 2}), section(12, {3, 4})}, 1));
  c_.category(13, CompetitionFormat::knockout, knockout_rules(), 0);
  c_.category(14, CompetitionFormat::knockout, knockout_rules(), 0);
  archive(14);

  // The archived category is left out; the one without a draw is not.
  EXPECT_EQ(s_.schedule().version,
            R"([0,0,0,["[\"00000000-0000-4000-8000-00000000000b\",false,)"
            R"(\"00000000-0000-4000-8000-00000020044d\",false,0,1,0,[]]",)"
            R"("[\"00000000-0000-4000-8000-00000000000c\",false,)"
            R"(\"00000000-0000-4000-8000-0000002004b1\",false,0,1,0,[0,0]]",)"
            R"("[\"00000000-0000-4000-8000-00000000000d\",false,null,false,0,1,0,[]]"]])");
  // Two reads with no change between them must give the same text, or a caller comparing versions
  // would see a change where there was none.
  EXPECT_EQ(s_.schedule().version, s_.schedule().version);

  // Each write below moves a different part of the version. Configuring six tables gives revision
  // 1 and count 6, and the result takes category 11's match version from 0 to 1. The order
  // revision 4 for group 1 lands in the second place of [0,4], group 0 keeping 0.
  s_.changed(configure(6));
  c_.play(11, "ko:0:0");
  exec("INSERT INTO group_orders(draw_id,group_number,revision,payload) VALUES('" +
       draw_uuid(12, 1).to_string() + "',1,4,'null')");
  exec("UPDATE category_configurations SET revision=7 WHERE category_id='" +
       category_uuid(13).to_string() + "'");
  // Withdrawing an entry that is in the draw makes the draw stale, which turns the first flag
  // after category 12's draw id to true.
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(12, 4), EntryStatus::withdrawn));
  complete_category(11);
  // Only the revision is set, not completed_at, so the tournament stays open while the third
  // number of the version becomes 2.
  exec("UPDATE tournaments SET completion_revision=2");

  EXPECT_EQ(s_.schedule().version,
            R"([1,6,2,["[\"00000000-0000-4000-8000-00000000000b\",true,)"
            R"(\"00000000-0000-4000-8000-00000020044d\",false,1,1,0,[]]",)"
            R"("[\"00000000-0000-4000-8000-00000000000c\",false,)"
            R"(\"00000000-0000-4000-8000-0000002004b1\",true,0,1,0,[0,4]]",)"
            R"("[\"00000000-0000-4000-8000-00000000000d\",false,null,false,0,7,0,[]]"]])");
}

// Builds the text in its two stages: a piece for each category, then the whole with the pieces as
// strings. Each field of the state gets its own value, so two swapped fields could not go
// unnoticed.
TEST(ScheduleVersionText, PiecesAreEmbeddedAsJsonStrings) {
  CompetitionState view;
  view.draw_id = test_uuid(2);
  view.stale = true;
  view.match_version = 12;
  view.rules_revision = 3;
  view.filler_revision = 5;
  view.order_revisions = {1, 0, 2};
  const auto piece = category_version_piece(test_uuid(1), false, view);
  // rules_revision comes before filler_revision, unlike the state's own order.
  EXPECT_EQ(piece, R"(["00000000-0000-4000-8000-000000000001",false,)"
                   R"("00000000-0000-4000-8000-000000000002",true,12,3,5,[1,0,2]])");
  // A piece is already JSON text and is quoted once more as a string, so its inner quotes gain a
  // backslash. The second piece is the three characters [\] and comes out with its backslash
  // doubled. 4294967295 is the largest 32-bit unsigned value and must be written without turning
  // negative.
  EXPECT_EQ(schedule_version_text(4, 128, 4294967295u, {piece, "[\\]"}),
            R"([4,128,4294967295,["[\"00000000-0000-4000-8000-000000000001\",false,)"
            R"(\"00000000-0000-4000-8000-000000000002\",true,12,3,5,[1,0,2]]","[\\]"]])");
  EXPECT_EQ(schedule_version_text(0, 0, 0, {}), "[0,0,0,[]]");
}

// A 0 in a section stands for an empty place. The first group has five places but four entries, so
// it plays 4*3/2 = 6 matches; the second has five entries and plays 5*4/2 = 10.
TEST_F(ScheduleRead, GroupsAreWalkedRoundByRoundForTheirSize) {
  c_.category(12, CompetitionFormat::groups_knockout, groups_rules(3, 1), 10);
  c_.save(c_.groups_draw(
      12, 1, {section(12, {1, 0, 2, 3, 4}), section(12, {5, 6, 7, 8, 9}), section(12, {10, 0})},
      1));

  std::map<std::string, std::set<std::uint64_t>> rounds;  // by group
  std::map<std::string, int> matches;
  for (const auto& match : s_.schedule().waiting) {
    EXPECT_EQ(match.phase, "groups");
    // The prefix "group:" is six characters long, so the search from index 6 finds the colon after
    // the group number, however many digits that has. "group:10:0:1" gives "group:10".
    const auto group = match.key.substr(0, match.key.find(':', 6));
    rounds[group].insert(match.round);
    ++matches[group];
  }
  // Four entries play three rounds, five play five; a lone entry plays none,
  // and the knockout waits for the groups.
  EXPECT_EQ(rounds["group:0"], (std::set<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(matches["group:0"], 6);
  EXPECT_EQ(rounds["group:1"], (std::set<std::uint64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(matches["group:1"], 10);
  // Indexing a map adds a missing key, but groups 0 and 1 were already looked up above, so a size
  // of 2 means that the third group added no match.
  EXPECT_EQ(rounds.size(), 2u);
}

TEST_F(ScheduleRead, ByesResultsAndUnknownOpponentsAreNotReady) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 3);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 0}));
  // ko:0:1 is a bye; the final waits for the winner of ko:0:0.
  EXPECT_EQ(keys_of(s_.schedule().waiting), (std::vector<std::string>{"ko:0:0"}));
  // The first entry wins by default, so entry 1 joins entry 3, which came through its bye, and the
  // final has both of its sides.
  c_.play(11, "ko:0:0");
  const auto state = s_.schedule();
  ASSERT_EQ(keys_of(state.waiting), (std::vector<std::string>{"ko:1:0"}));
  EXPECT_EQ(state.waiting[0].first, entry_uuid(11, 1));
  EXPECT_EQ(state.waiting[0].second, entry_uuid(11, 3));
  EXPECT_EQ(state.waiting[0].round, 1u);
}

TEST_F(ScheduleRead, AnAssignmentIsShownOnlyWhileItsMatchIsReadyWithTheSameEntries) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
  // The match is put on table 2 while it is still ready; the result that follows is what hides it.
  // The row itself is looked at separately through row_status.
  s_.changed(assign(11, "ko:0:0", 2));
  c_.play(11, "ko:0:0");

  // A result takes the match off its table and out of the queue alike; the row
  // stays active until the next change.
  auto state = s_.schedule();
  EXPECT_EQ(tables_of(state), "");
  EXPECT_EQ(keys_of(state.waiting), (std::vector<std::string>{"ko:0:1"}));
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "queued");

  c_.play(11, "ko:0:1");
  // At this point the final is entry 1 against entry 3, and the assignment keeps those two entries
  // along with the key.
  s_.changed(assign(11, "ko:1:0", 1));
  EXPECT_EQ(tables_of(s_.schedule()), "1:ko:1:0:queued");

  // The first semifinal is decided the other way: the final on table 1 is
  // now another match, and the current one waits.
  ASSERT_TRUE(store().save_match_result(c_.result_request(11, "ko:0:0", false)).has_value());
  state = s_.schedule();
  EXPECT_EQ(tables_of(state), "");
  ASSERT_EQ(keys_of(state.waiting), (std::vector<std::string>{"ko:1:0"}));
  EXPECT_EQ(state.waiting[0].first, entry_uuid(11, 2));
}

// One category for each reason to offer nothing: 11 is completed, 12 goes stale and 13 has no
// draw. Category 14 stays open with a current draw, which shows that the others do not hold back
// its match.
TEST_F(ScheduleRead, ClosedDrawlessAndStaleCategoriesOfferNoMatch) {
  for (std::uint32_t c : {11, 12, 13, 14}) {
    c_.category(c, CompetitionFormat::knockout, knockout_rules(), 2);
    if (c != 13) c_.save(c_.knockout_draw(c, 1, {1, 2}));
  }
  // Both assignments are made while the categories are still open and current, so that there are
  // rows on tables 1 and 2 for the read to hide afterwards.
  s_.changed(assign(11, "ko:0:0", 1));
  s_.changed(assign(12, "ko:0:0", 2));
  complete_category(11);
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(12, 2), EntryStatus::withdrawn));

  const auto state = s_.schedule();
  EXPECT_EQ(tables_of(state), "");
  ASSERT_EQ(state.waiting.size(), 1u);
  EXPECT_EQ(state.waiting[0].category_id, category_uuid(14));
  // Each of them still counts in the version.
  for (std::uint32_t c : {11, 12, 13, 14}) {
    EXPECT_NE(state.version.find(category_uuid(c).to_string()), std::string::npos) << c;
  }
}

TEST_F(ScheduleRead, CompletedTournamentShowsNothingButKeepsItsRowsAndVersion) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
  s_.changed(assign(11, "ko:0:0", 1));
  // Kept from before the closing, to show below that completion changes just one number of the
  // version.
  const auto open = s_.schedule().version;
  complete_tournament();

  const auto state = s_.schedule();
  EXPECT_TRUE(state.assignments.empty());
  EXPECT_TRUE(state.waiting.empty());
  EXPECT_EQ(s_.row_status(11, "ko:0:0"), "queued");
  EXPECT_TRUE(state.version.starts_with("[1,1,3,[\"[\\\"00000000-0000-4000-8000-00000000000b"));
  // The first six characters, as in "[1,1,0", hold the bracket, the schedule revision, the table
  // count and the completion revision. From the next comma on, the pieces of the categories must
  // be the same before and after.
  EXPECT_EQ(state.version.substr(6), open.substr(6));
}

// ---------------------------------------------------------------------------
// The limits of the collection

// A knockout bracket of 256 places with `full` first-round matches of two
// entries; every other first-round pair is a bye, each beside a full pair so
// that no second-round match is ready either.
DrawSection bracket_with_full_pairs(std::uint32_t c, std::uint32_t full) {
  // `full` must lie between 64 and 128. Above 128 the unsigned subtraction wraps round, and below
  // 64 there are more byes than the 64 odd pairs that can take them. With 100 full pairs, 28 byes
  // go to pairs 1, 3 and so on up to 55.
  DrawSection bracket;
  std::uint32_t byes = 128 - full;
  std::uint32_t next = 1;
  for (std::uint32_t pair = 0; pair < 128; ++pair) {
    bracket.push_back(entry_uuid(c, next++));
    // Pairs 2k and 2k+1 meet in the second round. With byes on odd pairs only, the even neighbour
    // is always a full pair whose winner is still unknown, so no second-round match becomes ready
    // and the count of ready matches stays exactly `full`.
    if (pair % 2 == 1 && byes > 0) {
      bracket.push_back(DrawSlot{});
      --byes;
    } else {
      bracket.push_back(entry_uuid(c, next++));
    }
  }
  return bracket;
}

// `groups` groups of five: ten matches each.
void groups_of_five(Competition& c, std::uint32_t category, std::uint32_t groups) {
  c.category(category, CompetitionFormat::groups_knockout, groups_rules(groups, 1), groups * 5);
  std::vector<DrawSection> sections;
  for (std::uint32_t g = 0; g < groups; ++g) {
    // Entry numbers run on from group to group, so no entry is used twice: group 0 takes 1 to 5
    // and group 10 takes 51 to 55. That uses up exactly the groups * 5 entries created above.
    sections.push_back(section(category, {g * 5 + 1, g * 5 + 2, g * 5 + 3, g * 5 + 4, g * 5 + 5}));
  }
  c.save(c.groups_draw(category, 1, std::move(sections), 1));
}

void knockout_with_full_pairs(Competition& c, std::uint32_t category, std::uint32_t full) {
  // A full pair uses two entries and a bye pair one, which makes 2 * full + (128 - full) = full +
  // 128 entries. For 100 full pairs that is 228.
  c.category(category, CompetitionFormat::knockout, knockout_rules(), full + 128);
  c.save(
      c.draw(category, 1, CompetitionFormat::knockout, {bracket_with_full_pairs(category, full)}));
}

// One size of category with the result expected from it: `listed` is the number of waiting matches
// after the cut, and `truncated` says whether the list is marked as cut.
struct LimitCase {
  std::string name;
  bool groups;
  std::uint32_t count;  // groups of five, or full knockout pairs
  std::size_t listed;
  bool truncated;
};

// GoogleTest finds this by argument lookup when it reports a parameter; without it the struct
// would be printed as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture through WithParamInterface. TestWithParam would bring
// in testing::Test a second time, as ScheduleRead already derives from it.
class ScheduleLimits : public ScheduleRead, public testing::WithParamInterface<LimitCase> {};

// The group pass tests its limit after each match, so the hundredth match
// already marks the list truncated; the knockout pass tests before adding,
// so only a hundred-and-first match does.
TEST_P(ScheduleLimits, EachCategoryAddsAtMostOneHundredNewMatches) {
  const auto& limit = GetParam();
  if (limit.groups) {
    groups_of_five(c_, 11, limit.count);
  } else {
    knockout_with_full_pairs(c_, 11, limit.count);
  }
  const auto state = s_.schedule();
  EXPECT_EQ(state.waiting.size(), limit.listed);
  EXPECT_EQ(state.truncated, limit.truncated);
}

// The cases sit just below, at and above the limit for both kinds of draw. Ten groups give exactly
// 100 matches and eleven give 110, of which 100 are listed.
INSTANTIATE_TEST_SUITE_P(Cases, ScheduleLimits,
                         testing::Values(LimitCase{"groups_90", true, 9, 90, false},
                                         LimitCase{"groups_exactly_100", true, 10, 100, true},
                                         LimitCase{"groups_110", true, 11, 100, true},
                                         LimitCase{"knockout_exactly_100", false, 100, 100, false},
                                         LimitCase{"knockout_101", false, 101, 100, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ScheduleRead, AssignedMatchesStayBeyondTheLimit) {
  groups_of_five(c_, 11, 11);
  // The last group's matches are beyond the hundred that the list takes.
  const auto before = s_.schedule().waiting;
  // Groups 0 to 9 use up the hundred places with ten matches each. The colon at the end of the
  // prefix keeps the test to group 10 alone.
  EXPECT_EQ(std::count_if(before.begin(), before.end(),
                          [](const ReadyMatch& m) { return m.key.starts_with("group:10:"); }),
            0);
  s_.changed(assign(11, "group:10:0:1", 7));

  const auto state = s_.schedule();
  EXPECT_EQ(tables_of(state), "7:group:10:0:1:queued");
  // The assigned match takes no place in the waiting list: it shows on table 7 even though the
  // list was full before its group was reached, and the hundred others still wait.
  EXPECT_EQ(state.waiting.size(), 100u);
  EXPECT_TRUE(state.truncated);
}

TEST_F(ScheduleRead, TheListStopsGrowingAtOneThousand) {
  // Ten categories with a hundred matches each bring the list to exactly 1000, without any one of
  // them passing its own limit of one hundred.
  for (std::uint32_t c = 11; c <= 20; ++c) groups_of_five(c_, c, 10);
  // Once the list is full, a group pass still adds the first new match it
  // meets before it stops; a knockout pass adds nothing.
  groups_of_five(c_, 21, 2);
  knockout_with_full_pairs(c_, 22, 64);

  const auto state = s_.schedule();
  EXPECT_TRUE(state.truncated);
  // The thousand from categories 11 to 20 plus the one from category 21 make 1001. Category 22 has
  // 64 ready matches, and none of them appears.
  ASSERT_EQ(state.waiting.size(), 1001u);
  EXPECT_EQ(state.waiting.back().category_id, category_uuid(21));
  EXPECT_EQ(state.waiting[999].category_id, category_uuid(20));
}

// ---------------------------------------------------------------------------
// Display names

struct NameCase {
  std::string name;
  std::vector<EntryMember> members;
  std::string shown;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Needs no store, since the name is worked out from the members alone.
class DisplayName : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, ShowsEachMemberWithTheClubCode) {
  EXPECT_EQ(entry_display_name(GetParam().members), GetParam().shown);
}

// All members share one id, which is harmless here because the expected names are made of the name
// and the club only.
EntryMember member(std::string name, std::string club) {
  return EntryMember{test_uuid(1), std::move(name), std::move(club), false};
}

// The code is made of the first three letters or digits of the club, upper-cased, with spaces and
// punctuation skipped: "FK Spin 2" gives FKS and "1. STK" gives 1ST. Three counts characters, not
// bytes, as the Cyrillic case shows. The cut comes before the upper-casing, so an expanding
// character can make the code longer than three. A club with no usable character adds no brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    testing::Values(NameCase{"club_code", {member("Ana", "FK Spin 2")}, "Ana (FKS)"},
                    NameCase{"no_club", {member("Ana", "")}, "Ana"},
                    NameCase{"no_letter_or_digit", {member("Ana", " - / . ")}, "Ana"},
                    NameCase{"short_club", {member("Ana", "b-2")}, "Ana (B2)"},
                    NameCase{"digits_first", {member("Ana", "1. STK")}, "Ana (1ST)"},
                    NameCase{"cyrillic",
                             {member("\u0410\u043D\u0430",
                                     "\u043F\u0430\u0440\u0442\u0438\u0437\u0430\u043D")},
                             "\u0410\u043D\u0430 (\u041F\u0410\u0420)"},
                    // Full upper-casing: one character may become two.
                    NameCase{"expanding", {member("Ana", "\u00DFpin")}, "Ana (SSPI)"},
                    NameCase{"pair",
                             {member("Ana", "FK Spin"), member("Iva", ""), member("Eva", "zz")},
                             "Ana (FKS) / Iva / Eva (ZZ)"},
                    NameCase{"no_members", {}, ""}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Match tables

TEST_F(ScheduleRead, MatchTablesListEveryRowOfTheDrawReleasedOnesToo) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
  c_.category(12, CompetitionFormat::knockout, knockout_rules(), 2);
  c_.save(c_.knockout_draw(12, 1, {1, 2}));
  s_.changed(assign(11, "ko:0:0", 2));
  // Clearing table 2 releases its row but does not delete it, so ko:0:0 must still be listed with
  // table 2 below. The row of category 12 belongs to another draw and must stay out.
  s_.changed(clear(2));
  s_.changed(assign(11, "ko:0:1", 3));
  s_.changed(assign(12, "ko:0:0", 4));

  const auto tables = store().get_match_tables(tournament_uuid(), draw_uuid(11, 1));
  ASSERT_TRUE(tables.has_value());
  EXPECT_EQ(tables->tables, (std::map<std::string, std::uint64_t>{{"ko:0:0", 2}, {"ko:0:1", 3}}));

  // An unknown tournament gives an empty map here, not the not_found error that get_schedule
  // returns for it.
  const auto none = store().get_match_tables(test_uuid(99), draw_uuid(11, 1));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->tables.empty());
}

TEST_F(ScheduleRead, DamagedRowsAreStorageFailures) {
  c_.category(11, CompetitionFormat::knockout, knockout_rules(), 4);
  c_.save(c_.knockout_draw(11, 1, {1, 2, 3, 4}));
  s_.changed(assign(11, "ko:0:0", 2));

  // An empty object is valid JSON but lacks the fields of a match, so reading the row back fails
  // and the whole schedule read fails with it, instead of leaving the row out.
  exec("UPDATE match_assignments SET payload='{}'");
  auto state = store().get_schedule(tournament_uuid());
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), ErrorCode::storage);

  // A stored key that is no match key at all can only come from a damaged row.
  const auto payload = to_json(ReadyMatch{category_uuid(11),
                                          "Category 11",
                                          draw_uuid(11, 1),
                                          "ko:0",
                                          "knockout",
                                          0,
                                          entry_uuid(11, 1),
                                          entry_uuid(11, 2),
                                          "",
                                          "",
                                          {}});
  // This payload has all its fields and parses, but "ko:0" lacks the match number after the round.
  // The failure therefore comes later, from the key, and carries a different error code. The text
  // can stand between single quotes in the SQL because it contains none itself.
  exec("UPDATE match_assignments SET payload='" + payload + "'");
  state = store().get_schedule(tournament_uuid());
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), ErrorCode::invalid_result);

  // The column's CHECK refuses numbers below 1, so checks are switched off on this connection to
  // plant -1. Table numbers are returned unsigned and cannot hold it, so the read has to fail
  // rather than hand back a huge number.
  exec("PRAGMA ignore_check_constraints=ON; UPDATE match_assignments SET table_number=-1");
  const auto tables = store().get_match_tables(tournament_uuid(), draw_uuid(11, 1));
  ASSERT_FALSE(tables.has_value());
  EXPECT_EQ(tables.error(), ErrorCode::storage);
}

}  // namespace
}  // namespace spinrok
