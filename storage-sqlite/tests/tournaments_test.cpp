// Tournaments and their categories: summaries, renames and covers, adding,
// archiving and deleting categories.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// The single quotes belong to the text, because complete() pastes it into its SQL as a finished
// literal.
constexpr const char* kCompleted = "'2025-03-01T09:15:30.250Z'";

class Tournaments : public StoreFixture {
 protected:
  // A failed ASSERT inside these void helpers leaves only the helper. The test is marked as failed
  // but goes on with its next line.
  void add(std::uint32_t tournament_id, const CategorySummary& c) {
    ASSERT_TRUE(store().add_category(test_uuid(tournament_id), c).has_value()) << c.name;
  }
  void insert(const TournamentSummary& t) {
    ASSERT_TRUE(store().insert_tournament(t).has_value()) << t.name;
  }
  // Entries written straight into the tables: these tests are about counts
  // and summaries, not about registering.
  void enter(std::uint32_t entry_id, std::uint32_t category_id, std::vector<std::uint32_t> players,
             const char* status = "registered") {
    exec("INSERT INTO entries (id, category_id, status) VALUES ('" + test_id(entry_id) + "', '" +
         test_id(category_id) + "', '" + status + "')");
    // Positions count from 1 in the order of the list, so {1, 2} stores player 1 at position 1 and
    // player 2 at position 2.
    int position = 1;
    for (auto p : players) {
      // OR IGNORE lets one player stand in several entries: the second enter() that names player 1
      // keeps the row the first one made.
      exec("INSERT OR IGNORE INTO players (id, name, club) VALUES ('" + test_id(p) + "', 'P', '')");
      exec("INSERT INTO entry_members VALUES ('" + test_id(entry_id) + "', '" +
           test_id(category_id) + "', '" + test_id(p) + "', " + std::to_string(position++) +
           ", 'P', '')");
    }
  }
  // Works for categories and tournaments alike, since both tables have these two columns. It
  // writes the row directly and touches no other, so completing a tournament this way leaves its
  // categories open.
  void complete(const char* table, std::uint32_t id) {
    exec(std::string("UPDATE ") + table + " SET completed_at = " + kCompleted +
         ", completion_revision = 1 WHERE id = '" + test_id(id) + "'");
  }
  // A tournament the test reads on; a refused read fails the test and gives
  // an empty summary.
  TournamentSummary loaded(std::uint32_t id) {
    auto read = store().load_tournament(test_uuid(id));
    EXPECT_TRUE(read.has_value()) << id;
    return read ? std::move(*read) : TournamentSummary{};
  }
};

TEST_F(Tournaments, ListNewestFirstWithCategoriesInTheOrderAdded) {
  // An empty store answers with an empty list, not with an error.
  EXPECT_EQ(store().list_tournaments(), std::vector<TournamentSummary>{});
  insert(tournament(1, "Spring Open"));
  insert(tournament(2, "Summer Cup", kCover));
  add(1, category(11, "Men", Discipline::singles, CompetitionFormat::groups_knockout, 1500));
  add(1, category(12, "Pairs", Discipline::doubles));
  add(1, category(13, "Women"));

  auto spring = tournament(1, "Spring Open");
  spring.categories = {
      category(11, "Men", Discipline::singles, CompetitionFormat::groups_knockout, 1500),
      category(12, "Pairs", Discipline::doubles), category(13, "Women")};
  const auto summer = tournament(2, "Summer Cup", kCover);
  // Tournament 2 was inserted last and so comes first, with no categories. Whole summaries are
  // compared, so a wrong fee, format or category order fails here as well.
  EXPECT_EQ(store().list_tournaments(), (std::vector<TournamentSummary>{summer, spring}));
  EXPECT_EQ(store().load_tournament(test_uuid(1)), spring);
  EXPECT_EQ(store().load_tournament(test_uuid(3)), std::unexpected(ErrorCode::not_found));
}

TEST_F(Tournaments, CompletionFlagsAreEachRowsOwn) {
  insert(tournament(1, "Cup"));
  add(1, category(11, "Men"));
  add(1, category(12, "Women"));
  // Only category 12 is completed. Category 11 was added first and is therefore at index 0 below,
  // still open like the tournament itself.
  complete("categories", 12);
  auto loaded = store().load_tournament(test_uuid(1));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FALSE(loaded->completed);
  EXPECT_FALSE(loaded->categories[0].completed);
  EXPECT_TRUE(loaded->categories[1].completed);

  complete("tournaments", 1);
  loaded = store().load_tournament(test_uuid(1));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(loaded->completed);
  EXPECT_FALSE(loaded->categories[0].completed) << "an open category of a completed tournament";
}

TEST_F(Tournaments, RegisteredCountCountsEachRegisteredPlayerOnce) {
  insert(tournament(1, "Cup"));
  insert(tournament(2, "Other"));
  // A tournament without categories counts 0 and can still be read.
  EXPECT_EQ(loaded(1).registered_count, 0u);
  add(1, category(11, "Men"));
  add(1, category(12, "Pairs", Discipline::doubles));
  add(1, category(13, "Old"));
  add(2, category(21, "Men"));
  enter(101, 11, {1});
  enter(102, 12, {1, 2});            // player 1 again, in doubles
  enter(103, 11, {3}, "withdrawn");  // withdrawn: not counted
  enter(104, 13, {4});               // archived below: not counted
  enter(105, 21, {5});               // another tournament
  // The entry of player 4 keeps its status "registered"; the flag on its category alone takes it
  // out of the count.
  exec("UPDATE categories SET archived = 1 WHERE id = '" + test_id(13) + "'");
  // Players 1 and 2 remain. Player 1 has two registered entries, in 11 and 12, so counting entry
  // members instead of distinct players would give 3.
  EXPECT_EQ(loaded(1).registered_count, 2u);
  EXPECT_EQ(loaded(2).registered_count, 1u);
}

// The clash of ids comes back as the general storage error, and the row already there is not
// replaced.
TEST_F(Tournaments, InsertRefusesATakenIdAsStorage) {
  insert(tournament(1, "Cup"));
  EXPECT_EQ(store().insert_tournament(tournament(1, "Again")), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(loaded(1).name, "Cup");
}

TEST_F(Tournaments, UnreadableRowsAreStorage) {
  insert(tournament(1, "Cup"));
  add(1, category(11, "Men"));
  // With the check constraints ignored, the table accepts a discipline it would otherwise refuse,
  // which puts a value in the file that the reader cannot turn into a Discipline.
  exec(
      "PRAGMA ignore_check_constraints = ON;"
      "UPDATE categories SET discipline = 'mixed' WHERE id = '" +
      test_id(11) + "'");
  EXPECT_EQ(store().load_tournament(test_uuid(1)), std::unexpected(ErrorCode::storage));
  // One unreadable category fails the whole list; it is not skipped.
  EXPECT_EQ(store().list_tournaments(), std::unexpected(ErrorCode::storage));
  // The first statement makes category 11 readable again. The second adds a tournament whose id
  // cannot be parsed, which breaks the list but not the loading of tournament 1, as that never
  // meets the bad row.
  exec(
      "UPDATE categories SET discipline = 'singles';"
      "INSERT INTO tournaments (id, name) VALUES ('not-a-uuid', 'Broken')");
  EXPECT_TRUE(store().load_tournament(test_uuid(1)).has_value());
  EXPECT_EQ(store().list_tournaments(), std::unexpected(ErrorCode::storage));
}

// ---------------------------------------------------------------------------

struct DetailsCase {
  // Names the case in a failure through SCOPED_TRACE.
  const char* what;
  // The new values as the caller sends them, before the name is trimmed.
  std::string name;
  std::optional<std::string> cover;
  // What the caller believes is stored at the moment. Unless the new values are stored already, a
  // difference from the real row is a conflict.
  std::string expected_name;
  std::optional<std::string> expected_cover;
  // Unset when the update is to succeed. When set, the call must answer with this error and leave
  // the database as it was.
  std::optional<ErrorCode> refusal;
  std::string stored_name;  // afterwards
  std::optional<std::string> stored_cover;
};

// The tournament starts as "Cup" with the cover.
TEST_F(Tournaments, UpdateDetailsComparesWithTheExpectedValues) {
  // The new name is trimmed before it is stored, so "  Grand Cup  " becomes "Grand Cup", while the
  // expected name is compared exactly, so " Cup" does not match "Cup". Values that are already
  // stored succeed even against the stale name "Stale". The length 9 given for "Grand\0Cup" (5 + 1
  // + 3) keeps the text from ending at its NUL.
  const DetailsCase cases[] = {
      {"rename", "  Grand Cup  ", kCover, "Cup", kCover, {}, "Grand Cup", kCover},
      {"remove the cover", "Cup", {}, "Cup", kCover, {}, "Cup", {}},
      {"already stored, whatever was expected", "Cup", kCover, "Stale", {}, {}, "Cup", kCover},
      {"expected name differs by spaces", "New", kCover, " Cup", kCover, ErrorCode::draw_conflict,
       "Cup", kCover},
      {"expected no cover", "New", kCover, "Cup", {}, ErrorCode::draw_conflict, "Cup", kCover},
      {"expected another cover", "New", kCover, "Cup", "data:image/jpeg;base64,",
       ErrorCode::draw_conflict, "Cup", kCover},
      {"name of spaces", " \t ", kCover, "Cup", kCover, ErrorCode::name_required, "Cup", kCover},
      {"name of zero-width characters", "\u200B\uFEFF", kCover, "Cup", kCover,
       ErrorCode::name_required, "Cup", kCover},
      {"name with a NUL", std::string("Grand\0Cup", 9), kCover, "Cup", kCover,
       ErrorCode::name_required, "Cup", kCover},
      {"name with an escape", "\x1B[8mCup", kCover, "Cup", kCover, ErrorCode::name_required, "Cup",
       kCover},
      {"line breaks around the name",
       "\nGrand Cup\r\n",
       kCover,
       "Cup",
       kCover,
       {},
       "Grand Cup",
       kCover},
      {"name too long", std::string(121, 'x'), kCover, "Cup", kCover, ErrorCode::name_too_long,
       "Cup", kCover},
      {"not a JPEG cover", "New", "data:image/png;base64,AAAA", "Cup", kCover,
       ErrorCode::invalid_profile, "Cup", kCover},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts afresh. Without this the insert below would be refused, because id 1 is
    // still taken by the case before.
    exec("DELETE FROM tournaments");
    insert(tournament(1, "Cup", kCover));
    // Taken after the setup, so that a difference can come only from the update.
    const auto before = dump();
    const auto answer = store().update_tournament_details(test_uuid(1), c.name, c.cover,
                                                          c.expected_name, c.expected_cover);
    if (c.refusal) {
      // error() may be read only when there is no value, so this has to end the test first.
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), *c.refusal);
      EXPECT_EQ(dump_difference(before, dump()), "");
    } else {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->name, c.stored_name);
      EXPECT_EQ(answer->cover, c.stored_cover);
    }
    // The answer alone could be right while the row is not, so the tournament is read again, after
    // refusals too.
    const auto stored = loaded(1);
    EXPECT_EQ(stored.name, c.stored_name);
    EXPECT_EQ(stored.cover, c.stored_cover);
  }
}

TEST_F(Tournaments, UpdateDetailsChecksTheNewValuesBeforeLookingUpTheTournament) {
  // Tournament 9 does not exist. The blank name is reported first, and only a valid name gets as
  // far as not_found.
  EXPECT_EQ(store().update_tournament_details(test_uuid(9), "  ", {}, "", {}),
            std::unexpected(ErrorCode::name_required));
  EXPECT_EQ(store().update_tournament_details(test_uuid(9), "New", {}, "", {}),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(Tournaments, UpdateDetailsCanBeSentAgainAndWorksOnACompletedTournament) {
  insert(tournament(1, "Cup"));
  complete("tournaments", 1);
  const auto first = store().update_tournament_details(test_uuid(1), "Final", kCover, "Cup", {});
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->completed);
  // By now "Final" is stored and the expected "Cup" is out of date. The repeat still gets the same
  // answer, because the new values equal the stored ones; a caller that lost the first answer can
  // simply send again.
  EXPECT_EQ(store().update_tournament_details(test_uuid(1), "Final", kCover, "Cup", {}), first);
}

// ---------------------------------------------------------------------------

TEST_F(Tournaments, AddCategoryKeysNamesByFullLowerCasePerDiscipline) {
  insert(tournament(1, "Cup"));
  add(1, category(11, "ΟΔΟΣ"));  // a word-final capital sigma lower-cases to ς
  // Lower-casing letter by letter would end the key in σ; the full rule looks at the place in the
  // word and gives ς.
  EXPECT_EQ(scalar("SELECT name_key FROM categories"), "οδος");
  // The same name is free in another discipline, since the key is unique only within one.
  add(1, category(12, "ΟΔΟΣ", Discipline::doubles));
  // Written differently, but its key equals that of category 11 in the same discipline.
  EXPECT_EQ(store().add_category(test_uuid(1), category(13, "οδος")),
            std::unexpected(ErrorCode::storage));
  exec("UPDATE categories SET archived = 1");
  EXPECT_EQ(store().add_category(test_uuid(1), category(14, "Οδος")),
            std::unexpected(ErrorCode::storage))
      << "archived categories keep their names";
  // Here the name is new and the id is taken, which gives the same error.
  EXPECT_EQ(store().add_category(test_uuid(1), category(11, "Other")),
            std::unexpected(ErrorCode::storage));
  // The three refused calls added nothing, and the two archived categories are still part of the
  // summary.
  EXPECT_EQ(loaded(1).categories.size(), 2u);
}

TEST_F(Tournaments, AddCategoryNeedsAnOpenTournament) {
  insert(tournament(1, "Cup"));
  complete("tournaments", 1);
  EXPECT_EQ(store().add_category(test_uuid(1), category(11, "Men")),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(store().add_category(test_uuid(2), category(12, "Men")),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(Tournaments, DeleteRemovesAnEmptyCategoryAndArchivesOneWithEntries) {
  insert(tournament(1, "Cup"));
  add(1, category(11, "Empty"));
  add(1, category(12, "Played"));
  // Gives the empty category a dependent row, to show that deleting the category takes its
  // configuration along.
  exec("INSERT INTO category_configurations VALUES ('" + test_id(11) + "', 1, '{}')");
  // A withdrawn entry still counts as an entry: category 12 must be archived, not removed.
  enter(101, 12, {1}, "withdrawn");

  ASSERT_TRUE(store().delete_category(test_uuid(1), test_uuid(11)).has_value());
  EXPECT_EQ(integer("SELECT count(*) FROM category_configurations"), 0);
  ASSERT_TRUE(store().delete_category(test_uuid(1), test_uuid(12)).has_value());
  const auto left = loaded(1);
  ASSERT_EQ(left.categories.size(), 1u);
  EXPECT_TRUE(left.categories[0].archived);
  EXPECT_EQ(integer("SELECT count(*) FROM entries"), 1);
  // An archived category can't be deleted twice; it answers like category 11, whose row is gone.
  EXPECT_EQ(store().delete_category(test_uuid(1), test_uuid(12)),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(store().delete_category(test_uuid(1), test_uuid(11)),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(Tournaments, DeleteNamingAnotherTournamentIsNotFoundUnlessClosed) {
  insert(tournament(1, "Cup"));
  insert(tournament(2, "Other"));
  add(2, category(21, "Men"));
  add(2, category(22, "Women"));
  // Category 21 exists, but under tournament 2, so naming tournament 1 does not reach it.
  EXPECT_EQ(store().delete_category(test_uuid(1), test_uuid(21)),
            std::unexpected(ErrorCode::not_found));
  complete("categories", 22);
  // The completed category is reported as closed even though the tournament named is the wrong
  // one, so the closed check comes before the check of ownership.
  EXPECT_EQ(store().delete_category(test_uuid(1), test_uuid(22)),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(store().delete_category(test_uuid(2), test_uuid(22)),
            std::unexpected(ErrorCode::competition_closed));
  complete("tournaments", 2);
  // Category 21 itself is still open; its completed tournament is enough to close it.
  EXPECT_EQ(store().delete_category(test_uuid(2), test_uuid(21)),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(loaded(2).categories.size(), 2u);
}

}  // namespace
}  // namespace spinrok
