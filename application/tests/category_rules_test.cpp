/*
 * Creates, updates and reads a category together with its rules and compares the answers with what
 * the store holds afterwards. The fixture's create and update fill in the arguments a test does
 * not vary, so a call shows only what matters to it. The stored revision tells whether something
 * was written: it is 1 after a creation with rules, and an update that changes something raises
 * it. The steps inside a test build on one another, since an expected revision depends on the
 * writes before it.
 */
#include <gtest/gtest.h>

#include "spinrok/application/tournaments.hpp"
#include "use_case_fixture.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

const Uuid kCategory = *Uuid::parse("7a000000-0000-4000-8000-0000000000c1");
// Nothing is stored under this id at first, so it stands for a missing tournament or category.
// Some tests also pass it as the id of a second category, and one of them really creates that
// category.
const Uuid kUnknown = *Uuid::parse("7a000000-0000-4000-8000-0000000000ff");

// Best of 4 could end level at 2:2, and the use cases answer invalid_rules for it. The other
// fields keep their defaults, so the refusal can only come from this one.
CategoryRules bad_rules() {
  CategoryRules rules = default_rules();
  rules.best_of = 4;
  return rules;
}

// Valid rules that differ from the defaults in one field. Comparing with them shows that the given
// rules were stored and not the defaults.
CategoryRules bronze_rules() {
  CategoryRules rules = default_rules();
  rules.third_place = ThirdPlaceRule::bronze_match;
  return rules;
}

class CategoryRulesUseCases : public UseCaseTest {
 protected:
  // Two calls with the default id are a repeat of one creation, not two categories. Pass another
  // id to add a second one.
  std::expected<TournamentSummary, ErrorCode> create(std::string_view name, std::int64_t fee = 100,
                                                     const CategoryRules& rules = default_rules(),
                                                     const Uuid& id = kCategory,
                                                     Discipline discipline = Discipline::singles) {
    return create_category_with_rules(store, kTestTournament, id, name, discipline,
                                      CompetitionFormat::knockout, fee, rules);
  }

  // Discipline, format and fee are the same as create's defaults. After create("Seniori"), an
  // update with that name and the default rules therefore changes nothing.
  std::expected<TournamentSummary, ErrorCode> update(std::string_view name, std::uint32_t expected,
                                                     const CategoryRules& rules = default_rules(),
                                                     const Uuid& id = kCategory) {
    return update_category_with_rules(store, kTestTournament, id, name, Discipline::singles,
                                      CompetitionFormat::knockout, 100, rules, expected, false);
  }

  // The revision of a category's stored rules; a refused read fails the test.
  std::uint32_t rules_revision(const Uuid& id) {
    // Asks the store and not the use case, so the tournament plays no part. EXPECT is needed
    // because ASSERT cannot be used in a function that returns a value; the test goes on with 0
    // after a refused read.
    const auto configuration = store.get_category_rules(id);
    EXPECT_TRUE(configuration.has_value());
    return configuration ? configuration->revision : 0;
  }
};

TEST_F(CategoryRulesUseCases, CreationStoresTheCategoryAndItsFirstConfiguration) {
  const auto created = create(" Seniori ", 100, bronze_rules());
  ASSERT_TRUE(created.has_value());
  // The answer is the whole tournament, with the new category at the end of its list.
  const CategorySummary& category = created->categories.back();
  EXPECT_EQ(category.id, kCategory);
  EXPECT_EQ(category.name, "Seniori");
  EXPECT_EQ(category.fee_minor, 100);
  EXPECT_EQ(store.load_tournament(kTestTournament), created);
  const auto configuration = store.get_category_rules(kCategory);
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->revision, 1u);
  EXPECT_EQ(configuration->rules, bronze_rules());
}

TEST_F(CategoryRulesUseCases, CheckedRulesAndFeeComeFirst) {
  // These three calls carry several faults at once and drop one each time, which reveals the order
  // of the checks. Bad rules, fee -1 and an unknown tournament give invalid_rules; with good rules
  // the fee is named; with fee 0 the missing tournament is.
  EXPECT_EQ(create_category_with_rules(store, kUnknown, kCategory, "S", Discipline::singles,
                                       CompetitionFormat::knockout, -1, bad_rules()),
            std::unexpected(ErrorCode::invalid_rules));
  EXPECT_EQ(create_category_with_rules(store, kUnknown, kCategory, "S", Discipline::singles,
                                       CompetitionFormat::knockout, -1, default_rules()),
            std::unexpected(ErrorCode::invalid_cash));
  EXPECT_EQ(create_category_with_rules(store, kUnknown, kCategory, "S", Discipline::singles,
                                       CompetitionFormat::knockout, 0, default_rules()),
            std::unexpected(ErrorCode::not_found));
  CategoryRules groups = default_rules();
  groups.group_count = 0;  // only a groups category has group settings to check
  EXPECT_TRUE(create("S", 0, groups).has_value());
  // The same rules that passed for a knockout category are refused here, because the format now
  // uses the group count of 0.
  EXPECT_EQ(create_category_with_rules(store, kTestTournament, kUnknown, "G", Discipline::singles,
                                       CompetitionFormat::groups_knockout, 0, groups),
            std::unexpected(ErrorCode::invalid_rules));
}

TEST_F(CategoryRulesUseCases, ARepeatedCreationMustMatchInEverything) {
  ASSERT_TRUE(create("Seniori", 100, bronze_rules()).has_value());
  // A second category makes the stored tournament differ from the first answer, so the repeat
  // below can only match if it is read again.
  category(1, "Juniori");
  const auto again = create("  Seniori\t", 100, bronze_rules());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again, store.load_tournament(kTestTournament));  // as stored, with the later category
  EXPECT_EQ(rules_revision(kCategory), 1u);

  // Each of these calls differs from the stored category in one thing: letter case, fee 101,
  // rules, then discipline. A repeat compares the name exactly, although letter case is ignored
  // when looking for a taken name.
  EXPECT_EQ(create("SENIORI", 100, bronze_rules()), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(create("Seniori", 101, bronze_rules()), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(create("Seniori", 100, default_rules()), std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(create_category_with_rules(store, kTestTournament, kCategory, "Seniori", Discipline::doubles,
                                       CompetitionFormat::knockout, 100, bronze_rules()),
            std::unexpected(ErrorCode::draw_conflict));

  // Once the rules changed, the first creation is no repeat any more.
  ASSERT_TRUE(store.save_category_rules(kTestTournament, kCategory, default_rules(), 1, false).has_value());
  // Name and fee still match; only the stored rules are now the defaults, and that is enough for a
  // conflict.
  EXPECT_EQ(create("Seniori", 100, bronze_rules()), std::unexpected(ErrorCode::draw_conflict));
}

TEST_F(CategoryRulesUseCases, AnArchivedCategoryKeepsItsIdAndItsName) {
  ASSERT_TRUE(create("Seniori").has_value());
  // The entry makes the delete below archive the category instead of removing it, so its id and
  // name stay in use.
  register_players(kCategory, 1, 1);
  ASSERT_TRUE(store.delete_category(kTestTournament, kCategory).has_value());
  EXPECT_EQ(create("Seniori"), std::unexpected(ErrorCode::draw_conflict));
  // Under a new id the repeat check has nothing to find, and the name check still counts the
  // archived category. The same name is free in doubles, as the next call shows.
  EXPECT_EQ(create("seniori", 100, default_rules(), kUnknown),
            std::unexpected(ErrorCode::duplicate_category));
  EXPECT_TRUE(create("seniori", 100, default_rules(), kUnknown, Discipline::doubles).has_value());
  EXPECT_EQ(update("Seniori", 1), std::unexpected(ErrorCode::not_found));
}

TEST_F(CategoryRulesUseCases, UpdateChecksAndReloads) {
  ASSERT_TRUE(create("Seniori").has_value());
  const Uuid other = category(1, "Juniori");
  // The category is unknown in both calls, yet bad rules are named first: the rules are checked
  // before the category is looked up.
  EXPECT_EQ(update("Seniori", 1, bad_rules(), kUnknown), std::unexpected(ErrorCode::invalid_rules));
  EXPECT_EQ(update("Seniori", 1, default_rules(), kUnknown), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(update("   ", 1), std::unexpected(ErrorCode::name_required));
  EXPECT_EQ(update(std::string(121, 'x'), 1), std::unexpected(ErrorCode::name_too_long));
  EXPECT_EQ(update("juniori", 1), std::unexpected(ErrorCode::duplicate_category));

  // Nothing changes: no revision is compared, nothing written.
  const auto same = update("Seniori", 7);
  // Revision 7 does not match the stored 1, and the update is accepted all the same because name,
  // fee and rules are as stored.
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(rules_revision(kCategory), 1u);

  EXPECT_EQ(update("SENIORI", 0), std::unexpected(ErrorCode::draw_conflict));  // stale revision
  // A change of letter case alone is a real change, but no clash with the category's own old name.
  // Naming revision 1 succeeds and leaves revision 2.
  const auto renamed = update(" SENIORI ", 1, bronze_rules());
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->categories[0].name, "SENIORI");
  EXPECT_EQ(renamed, store.load_tournament(kTestTournament));
  EXPECT_EQ(rules_revision(kCategory), 2u);
  // The revision is counted per category, so the other one stays at 1.
  EXPECT_EQ(rules_revision(other), 1u);
}

TEST_F(CategoryRulesUseCases, RulesAreReadForAnActiveCategoryOfTheTournamentOnly) {
  ASSERT_TRUE(create("Seniori", 100, bronze_rules()).has_value());
  const auto stored = get_category_rules(store, kTestTournament, kCategory);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->revision, 1u);
  EXPECT_EQ(stored->rules, bronze_rules());

  // A category added without rules reads as revision 0 with the defaults.
  const auto added = add_category(store, new_id, kTestTournament, "Juniori", Discipline::singles,
                                  CompetitionFormat::knockout, 0);
  ASSERT_TRUE(added.has_value());
  const auto defaults = get_category_rules(store, kTestTournament, added->categories.back().id);
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->revision, 0u);
  EXPECT_EQ(defaults->rules, default_rules());

  // Storage alone would answer all of these; the tournament decides.
  const Uuid other_tournament = *Uuid::parse("7a000000-0000-4000-8000-0000000000aa");
  ASSERT_TRUE(create_tournament_with_cover(store, other_tournament, "Drugi", std::nullopt).has_value());
  // The category exists and is active, but belongs to the first tournament.
  EXPECT_EQ(get_category_rules(store, other_tournament, kCategory), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(get_category_rules(store, kUnknown, kCategory), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(get_category_rules(store, kTestTournament, kUnknown), std::unexpected(ErrorCode::not_found));
  register_players(kCategory, 1, 2);
  ASSERT_TRUE(store.delete_category(kTestTournament, kCategory).has_value());  // archived: it has entries
  // The store still answers for an archived category. The use case is what hides it, so callers
  // that need the active check must not read the store directly.
  EXPECT_TRUE(store.get_category_rules(kCategory).has_value());
  EXPECT_EQ(get_category_rules(store, kTestTournament, kCategory), std::unexpected(ErrorCode::not_found));
}

}  // namespace
}  // namespace spinrok::application
