// Category rules: the configuration reads, the creation of a category with
// its rules, and the two rules writes with their order of checks.

#include <gtest/gtest.h>

#include <string>

#include "competition_builders.hpp"
#include "storage_builders.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Tournament 1 with the knockout category 11 (two entries, configured) and
// category 12 added without any configuration.
class CategoryRulesStore : public StoreFixture {
 protected:
  // The helpers of c_ assert inside their own void functions, so a failure there ends only the
  // helper and the rest of this setup still runs. Category 11 leaves here at configuration
  // revision 1.
  void SetUp() override {
    StoreFixture::SetUp();
    c_.tournament();
    c_.category(11, CompetitionFormat::knockout, knockout_rules(), 2);
    // add_category writes no configuration, so category 12 stands for revision 0 in the tests
    // below.
    ASSERT_TRUE(store().add_category(tournament_uuid(), category(12, "Bare")).has_value());
  }
  // Saves under tournament 1. With invalidate left false, a change that would cut off a played
  // result is refused instead of carried out.
  std::expected<CategoryConfiguration, ErrorCode> save(std::uint32_t c, const CategoryRules& rules,
                                                       std::uint32_t expected,
                                                       bool invalidate = false) {
    return store().save_category_rules(tournament_uuid(), category_uuid(c), rules, expected,
                                       invalidate);
  }
  // Sends the category's own fields and its rules as one write under a single expected revision,
  // the revision of the configuration.
  std::expected<CategoryConfiguration, ErrorCode> update(const CategorySummary& category,
                                                         const CategoryRules& rules,
                                                         std::uint32_t expected,
                                                         bool invalidate = false) {
    return store().update_category_with_rules(tournament_uuid(), category, rules, expected,
                                              invalidate);
  }
  // Sets the mark by plain SQL, past the store's own writes. The table name goes into the
  // statement unquoted, so pass only a fixed name such as categories or tournaments.
  void complete(const char* table, const Uuid& id) {
    exec(std::string("UPDATE ") + table +
         " SET completed_at='2025-01-01T00:00:00.000Z' WHERE id='" + id.to_string() + "'");
  }
  // Differs from the stored rules of category 11 in best_of alone, so a save of it is a real
  // change with one cause. The tests need n to differ from the default.
  static CategoryRules best_of(std::uint8_t n) {
    auto rules = knockout_rules();
    rules.best_of = n;
    return rules;
  }
  // Works on the fixture's own store, so its writes and those of the tests meet in one database.
  // googletest builds a new fixture for each test, which restarts the request ids.
  Competition c_{store()};
};

TEST_F(CategoryRulesStore, ACategoryWithoutConfigurationReadsTheDefaultsAtRevisionZero) {
  EXPECT_EQ(store().get_category_rules(category_uuid(12)),
            (CategoryConfiguration{category_uuid(12), 0, default_rules()}));
  EXPECT_EQ(store().get_category_rules(category_uuid(99)),
            (CategoryConfiguration{category_uuid(99), 0, default_rules()}))
      << "the read does not look the category up";
  // A missing configuration counts as revision 0 in the check as well, so an expected revision of
  // 1 conflicts.
  EXPECT_EQ(save(12, default_rules(), 1), std::unexpected(ErrorCode::draw_conflict));
  // Even the defaults are written: there is no stored value to compare with.
  EXPECT_EQ(save(12, default_rules(), 0),
            (CategoryConfiguration{category_uuid(12), 1, default_rules()}));
  const auto configuration = store().get_category_rules(category_uuid(12));
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->revision, 1u);
}

// The comparison with the stored rules comes before the checks of revision, impact and category
// completion. Each save below would have a reason to fail if its rules differed.
TEST_F(CategoryRulesStore, SavingTheStoredRulesWritesNothingWhateverElseIsSent) {
  const auto before = dump();
  const CategoryConfiguration stored{category_uuid(11), 1, knockout_rules()};
  EXPECT_EQ(save(11, knockout_rules(), 7), stored) << "stale expected revision";
  EXPECT_EQ(save(11, knockout_rules(), 1, true), stored) << "invalidate_downstream";
  complete("categories", category_uuid(11));
  EXPECT_EQ(save(11, knockout_rules(), 1), stored) << "completed category";
  // Takes back the mark this test set itself, so that the dumps compare only what the saves did.
  exec("UPDATE categories SET completed_at=NULL");
  EXPECT_EQ(dump(), before);
  // The early answer must also end its transaction; one left open would still hold the connection
  // here.
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(CategoryRulesStore, AChangeNeedsTheCurrentRevisionAndAdvancesIt) {
  EXPECT_EQ(save(11, best_of(3), 1), (CategoryConfiguration{category_uuid(11), 2, best_of(3)}));
  EXPECT_EQ(store().get_category_rules(category_uuid(11)),
            (CategoryConfiguration{category_uuid(11), 2, best_of(3)}));
  const auto after = dump();
  // The revision is now 2 and the request still expects 1. Equal rules are answered first, so a
  // client that lost the reply can resend without getting a conflict.
  EXPECT_EQ(save(11, best_of(3), 1), (CategoryConfiguration{category_uuid(11), 2, best_of(3)}))
      << "the same request again finds its rules stored";
  EXPECT_EQ(dump(), after);
  // The stored revision is 2. Both 1 and 3 are refused, so the check is for equality and not for a
  // lower bound.
  EXPECT_EQ(save(11, best_of(7), 1), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(save(11, best_of(7), 3), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(dump(), after);
}

// Each request below breaks several rules at once or differs from its neighbour in one point, so
// the error returned shows which check comes first: lookup, then completion, ahead of validation,
// and the revision ahead of validation too.
TEST_F(CategoryRulesStore, ChecksOfASaveInTheirOrder) {
  auto too_many_groups = knockout_rules();
  // The same pair of numbers is refused for the groups category further down. Here it passes and
  // is stored, because the format decides whether the group fields are validated.
  too_many_groups.group_count = 2048;
  too_many_groups.qualifiers_per_group = 3;
  const auto knockout = save(11, too_many_groups, 1);
  ASSERT_TRUE(knockout.has_value()) << "a knockout category has no groups";
  EXPECT_EQ(knockout->revision, 2u);

  // With no entries and no draw, category 13 can only be refused for its rules, its revision or
  // its state, not for results.
  c_.category(13, CompetitionFormat::groups_knockout, groups_rules(2, 2), 0);
  auto invalid = groups_rules(2048, 3);
  EXPECT_EQ(save(13, invalid, 1), std::unexpected(ErrorCode::invalid_rules));
  EXPECT_EQ(save(13, invalid, 0), std::unexpected(ErrorCode::draw_conflict)) << "revision first";
  // The expected revision is stale and the rules are invalid too, yet the lookup within the
  // tournament answers first.
  EXPECT_EQ(store().save_category_rules(test_uuid(2), category_uuid(13), invalid, 0, false),
            std::unexpected(ErrorCode::not_found))
      << "another tournament's category";
  complete("categories", category_uuid(13));
  EXPECT_EQ(save(13, invalid, 1), std::unexpected(ErrorCode::competition_closed))
      << "before validation";
  // Opens the category again, so that the tournament's mark alone explains the next refusal.
  exec("UPDATE categories SET completed_at=NULL");
  complete("tournaments", tournament_uuid());
  // Four groups with one qualifier differ from the stored two and two, so the request cannot be
  // answered as unchanged before it reaches the check under test.
  EXPECT_EQ(save(13, groups_rules(4, 1), 1), std::unexpected(ErrorCode::competition_closed));
  exec("UPDATE tournaments SET completed_at=NULL");
  exec("UPDATE categories SET archived=1 WHERE id='" + category_uuid(13).to_string() + "'");
  EXPECT_EQ(save(13, groups_rules(4, 1), 1), std::unexpected(ErrorCode::not_found));
}

TEST_F(CategoryRulesStore, AStoredFormatOutsideTheTwoKnownTextsIsStorage) {
  // SQLite enforces the table's CHECK constraint on an UPDATE, so it is switched off for this one
  // statement and on again in the same batch, leaving later writes constrained.
  exec("PRAGMA ignore_check_constraints=1; UPDATE categories SET format='round_robin' WHERE id='" +
       category_uuid(11).to_string() + "'; PRAGMA ignore_check_constraints=0");
  EXPECT_EQ(save(11, best_of(3), 1), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(store().get_category_editor_state(tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::storage));
}

TEST_F(CategoryRulesStore, TheLastRevisionCannotBeAdvanced) {
  // 4294967295 is the largest 32-bit unsigned value. One more would wrap to 0, the revision that
  // means no configuration is stored.
  exec("UPDATE category_configurations SET revision=4294967295");
  const auto before = dump();
  // The expected revision matches the stored one, so the conflict comes from the limit and not
  // from a stale client.
  EXPECT_EQ(save(11, best_of(3), 4294967295u), std::unexpected(ErrorCode::draw_conflict));
  // The rules are unchanged, but a new name would advance the revision as well, so the same limit
  // applies.
  EXPECT_EQ(update(category(11, "Renamed"), knockout_rules(), 4294967295u),
            std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(dump(), before);
}

// Knockout category 13 with bronze_match: both semifinals and the third-place
// match are played. Dropping the third-place match cuts its result off.
class RulesChangeImpact : public CategoryRulesStore {
 protected:
  // The third-place match gets its two sides from the semifinals, so ko:1:1 has to be played after
  // ko:0:0 and ko:0:1. The final stays unplayed.
  void SetUp() override {
    CategoryRulesStore::SetUp();
    c_.category(13, CompetitionFormat::knockout, knockout_rules(ThirdPlaceRule::bronze_match), 4);
    c_.save(c_.knockout_draw(13, 1, {1, 2, 3, 4}));
    c_.play(13, "ko:0:0");
    c_.play(13, "ko:0:1");
    c_.play(13, "ko:1:1");
  }
};

TEST_F(RulesChangeImpact, IsRefusedUnlessTheClientAllowsInvalidation) {
  const auto before = dump();
  const auto shared = knockout_rules(ThirdPlaceRule::shared);
  // Revision and rules are both in order here; the stored result of ko:1:1, which the shared rule
  // leaves without a match, is the only obstacle.
  EXPECT_EQ(save(13, shared, 1), std::unexpected(ErrorCode::result_impact));
  EXPECT_EQ(update(category(13, "Category 13"), shared, 1),
            std::unexpected(ErrorCode::result_impact));
  EXPECT_EQ(dump(), before);

  EXPECT_EQ(save(13, shared, 1, true), (CategoryConfiguration{category_uuid(13), 2, shared}));
  // The history is only added to. The result ko:1:1@1=0 stays, and the invalidation follows it as
  // revision 2 with a null payload, shown as =1. The semifinals get no new row.
  EXPECT_EQ(c_.result_rows(13), "ko:0:0@1=0 ko:0:1@1=0 ko:1:1@1=0 ko:1:1@2=1");
  const auto state = c_.state(13);
  EXPECT_EQ(state.rules_revision, 2u);
  // Two semifinals and the final remain.
  EXPECT_EQ(state.matches.size(), 3u) << "no third-place match any more";
}

// A longer match format keeps every match in the bracket, and each stored result carries the rules
// it was played under, so no result loses its place.
TEST_F(RulesChangeImpact, AChangeThatCutsNothingOffIsWrittenEitherWay) {
  auto longer = knockout_rules(ThirdPlaceRule::bronze_match);
  longer.best_of = 7;
  const auto saved = save(13, longer, 1);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->revision, 2u);
  EXPECT_EQ(c_.result_rows(13), "ko:0:0@1=0 ko:0:1@1=0 ko:1:1@1=0");
  longer.points_to_win = 21;
  // Allowing invalidation does not cause it: the flag is true, the revision goes from 2 to 3, and
  // the history stays at three rows.
  const auto saved_again = save(13, longer, 2, true);
  ASSERT_TRUE(saved_again.has_value());
  EXPECT_EQ(saved_again->revision, 3u);
  EXPECT_EQ(c_.result_rows(13), "ko:0:0@1=0 ko:0:1@1=0 ko:1:1@1=0");
}

TEST_F(CategoryRulesStore, CreatesACategoryWithItsFirstConfiguration) {
  const auto rules = groups_rules(3, 1);
  ASSERT_TRUE(store()
                  .create_category_with_rules(tournament_uuid(),
                                              category(14, "Ženske", Discipline::doubles,
                                                       CompetitionFormat::groups_knockout, 2500),
                                              rules)
                  .has_value());
  // The name key is the lower-case form of the name and folds letters beyond ASCII too, here Ž to
  // ž. SQLite's built-in lower() would leave that letter alone.
  EXPECT_EQ(scalar("SELECT name_key || '|' || discipline || '|' || format || '|' || fee_minor || "
                   "'|' || archived FROM categories WHERE id='" +
                   category_uuid(14).to_string() + "'"),
            "ženske|doubles|groups_knockout|2500|0");
  EXPECT_EQ(store().get_category_rules(category_uuid(14)),
            (CategoryConfiguration{category_uuid(14), 1, rules}));

  EXPECT_EQ(store().create_category_with_rules(test_uuid(2), category(15, "Nowhere"), rules),
            std::unexpected(ErrorCode::not_found));
  // The new name folds to the key of category 14. Its format differs, which does not help: name
  // key and discipline alone make the clash.
  EXPECT_EQ(store().create_category_with_rules(
                tournament_uuid(),
                category(15, "ženske", Discipline::doubles, CompetitionFormat::knockout), rules),
            std::unexpected(ErrorCode::storage))
      << "the name key is taken in that discipline";
  // The name Late is not taken, so the refusal below can only come from the tournament's mark.
  complete("tournaments", tournament_uuid());
  EXPECT_EQ(store().create_category_with_rules(tournament_uuid(), category(15, "Late"), rules),
            std::unexpected(ErrorCode::competition_closed));
}

TEST_F(CategoryRulesStore, UpdatingOnlyTheNameAdvancesTheConfiguration) {
  // The rules are the stored ones, yet the revision goes from 1 to 2. It covers the category's
  // fields too, so a client holding the old name gets a conflict on its next change.
  EXPECT_EQ(update(category(11, "MEN"), knockout_rules(), 1),
            (CategoryConfiguration{category_uuid(11), 2, knockout_rules()}));
  EXPECT_EQ(scalar("SELECT name || '|' || name_key FROM categories WHERE id='" +
                   category_uuid(11).to_string() + "'"),
            "MEN|men");
  // Only the fee differs from the previous update, and that is enough to go from 2 to 3.
  EXPECT_EQ(update(category(11, "MEN", Discipline::singles, CompetitionFormat::knockout, 100),
                   knockout_rules(), 2)
                ->revision,
            3u);
}

TEST_F(CategoryRulesStore, AnUpdateThatChangesNothingAnswersWithoutWriting) {
  const auto before = dump();
  // This is the name the builder gave category 11. With fields and rules all equal, the wrong
  // expected revision 9 is not looked at.
  EXPECT_EQ(update(category(11, "Category 11"), knockout_rules(), 9),
            (CategoryConfiguration{category_uuid(11), 1, knockout_rules()}));
  // Unlike a plain save of the defaults, which stores them as revision 1, an update with nothing
  // to change leaves the category without a configuration row.
  EXPECT_EQ(update(category(12, "Bare"), default_rules(), 9),
            (CategoryConfiguration{category_uuid(12), 0, default_rules()}))
      << "no row, and the defaults sent";
  EXPECT_EQ(dump(), before);
  // Both spellings have the same name key, so comparing keys would miss this change. The stored
  // name itself is compared, and the write takes the revision from 0 to 1.
  const auto renamed = update(category(12, "bare"), default_rules(), 0);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->revision, 1u) << "the name compares byte for byte";
}

TEST_F(CategoryRulesStore, AUsedCategoryKeepsItsDisciplineAndFormat) {
  // With both entries withdrawn none is registered any more, which tells a count of all entries
  // from a count of the active ones.
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 1), EntryStatus::withdrawn));
  ASSERT_TRUE(
      store().set_entry_status(tournament_uuid(), entry_uuid(11, 2), EntryStatus::withdrawn));
  EXPECT_EQ(
      update(category(11, "Category 11", Discipline::singles, CompetitionFormat::groups_knockout),
             groups_rules(2, 2), 1),
      std::unexpected(ErrorCode::invalid_rules))
      << "withdrawn entries still count";
  // The format is the stored one this time, so the discipline alone brings the refusal.
  EXPECT_EQ(update(category(11, "Category 11", Discipline::doubles, CompetitionFormat::knockout),
                   knockout_rules(), 1),
            std::unexpected(ErrorCode::invalid_rules));
  // Category 12 has no entries, so discipline and format may both change in one update, which also
  // stores its first configuration.
  const auto unused =
      update(category(12, "Bare", Discipline::doubles, CompetitionFormat::groups_knockout),
             groups_rules(2, 2), 0);
  ASSERT_TRUE(unused.has_value());
  EXPECT_EQ(unused->revision, 1u);
  EXPECT_EQ(scalar("SELECT discipline || '|' || format FROM categories WHERE id='" +
                   category_uuid(12).to_string() + "'"),
            "doubles|groups_knockout");
}

TEST_F(CategoryRulesStore, UpdateRefusesACompletedTournamentBeforeComparing) {
  complete("tournaments", tournament_uuid());
  // Nothing differs from what is stored, and still the update is refused: the tournament's mark is
  // checked ahead of the comparison.
  EXPECT_EQ(update(category(11, "Category 11"), knockout_rules(), 1),
            std::unexpected(ErrorCode::competition_closed));
  exec("UPDATE tournaments SET completed_at=NULL");
  complete("categories", category_uuid(11));
  // The category's own mark is checked only after the comparison, so an unchanged update still
  // answers with revision 1 while the rename below is refused.
  const auto unchanged = update(category(11, "Category 11"), knockout_rules(), 1);
  ASSERT_TRUE(unchanged.has_value()) << "nothing to change";
  EXPECT_EQ(unchanged->revision, 1u);
  EXPECT_EQ(update(category(11, "Renamed"), knockout_rules(), 1),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(update(category(99, "Unknown"), knockout_rules(), 0),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(CategoryRulesStore, EditorState) {
  const auto editor = store().get_category_editor_state(tournament_uuid(), category_uuid(11));
  ASSERT_TRUE(editor.has_value());
  EXPECT_EQ(editor->category, (category(11, "Category 11")));
  EXPECT_EQ(editor->configuration, (CategoryConfiguration{category_uuid(11), 1, knockout_rules()}));
  // The two entries registered in the setup make category 11 used; category 12 has none.
  EXPECT_TRUE(editor->used);

  const auto bare = store().get_category_editor_state(tournament_uuid(), category_uuid(12));
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->configuration, (CategoryConfiguration{category_uuid(12), 0, default_rules()}));
  EXPECT_FALSE(bare->used);

  complete("tournaments", tournament_uuid());
  const auto in_completed = store().get_category_editor_state(tournament_uuid(), category_uuid(12));
  // Completion does not block this read, unlike the writes.
  ASSERT_TRUE(in_completed.has_value());
  EXPECT_FALSE(in_completed->category.completed) << "the tournament's mark is not the category's";
  complete("categories", category_uuid(12));
  const auto completed = store().get_category_editor_state(tournament_uuid(), category_uuid(12));
  ASSERT_TRUE(completed.has_value());
  EXPECT_TRUE(completed->category.completed);
  exec("UPDATE tournaments SET completed_at=NULL");

  // The category exists, but it is looked up within the given tournament, so another tournament's
  // id does not find it.
  EXPECT_EQ(store().get_category_editor_state(test_uuid(2), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
  exec("UPDATE categories SET archived=1 WHERE id='" + category_uuid(11).to_string() + "'");
  EXPECT_EQ(store().get_category_editor_state(tournament_uuid(), category_uuid(11)),
            std::unexpected(ErrorCode::not_found));
  // This read goes by the category id alone, without the lookup that hides an archived category
  // from the editor.
  const auto archived = store().get_category_rules(category_uuid(11));
  ASSERT_TRUE(archived.has_value()) << "the configuration of an archived category still reads";
  EXPECT_EQ(archived->revision, 1u);
}

}  // namespace
}  // namespace spinrok
