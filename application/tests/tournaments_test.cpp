/*
 * Creates tournaments, adds categories to them and looks categories up, then tests the name and
 * money checks on their own. The fixture's create always uses kTournament, so a second creation in
 * a test is either a repeat or a conflict, depending on its content. The helper add fills in the
 * tournament and the format. Answers are compared with a new read from the store, and refused
 * requests are followed by a check that nothing was added.
 */
#include "spinrok/application/tournaments.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "spinrok/application/limits.hpp"
#include "test_jpeg.hpp"
#include "test_support.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

const Uuid kTournament = *Uuid::parse("7a000000-0000-4000-8000-000000000001");
const Uuid kOther = *Uuid::parse("7a000000-0000-4000-8000-000000000002");

// Tests call this once to create and again to compare, so it must give the same text each time.
std::string cover_image() {
  return testing_jpeg::data_url(testing_jpeg::encode_jpeg(testing_jpeg::jpeg_spec(64, 48)));
}

class TournamentUseCases : public testing::Test {
 protected:
  // A refusal fails the test and returns an empty summary, so the caller can go on. Tests that
  // expect a refusal call the use case directly.
  TournamentSummary create(std::string_view name, std::optional<std::string> cover = std::nullopt) {
    auto created = create_tournament_with_cover(store, kTournament, name, cover);
    EXPECT_TRUE(created.has_value());
    return created.value_or(TournamentSummary{});
  }

  std::expected<TournamentSummary, ErrorCode> add(std::string_view name, Discipline discipline,
                                                  std::int64_t fee = 0,
                                                  const Uuid& tournament = kTournament) {
    return add_category(store, new_id, tournament, name, discipline, CompetitionFormat::knockout, fee);
  }

  TempFolder folder;
  Store store = open_test_store(folder);
  UuidSource new_id = counting_ids(500);
};

TEST_F(TournamentUseCases, ANewTournamentIsAnsweredAsBuilt) {
  const TournamentSummary created = create("  Kup Beograda 2026 \u3000", cover_image());
  EXPECT_EQ(created.id, kTournament);
  EXPECT_EQ(created.name, "Kup Beograda 2026");
  EXPECT_EQ(created.cover, cover_image());
  EXPECT_EQ(created.registered_count, 0u);
  EXPECT_FALSE(created.completed);
  EXPECT_TRUE(created.categories.empty());
  EXPECT_EQ(store.load_tournament(kTournament), created);
}

TEST_F(TournamentUseCases, ARepeatedCreationAnswersTheTournamentAsStoredNow) {
  create("Kup");
  ASSERT_TRUE(add("Seniori", Discipline::singles).has_value());
  // The first creation had no categories, so finding one here shows that the answer is read from
  // the store and is not the original answer. The outer spaces do not stop it from being a repeat.
  const auto again = create_tournament_with_cover(store, kTournament, " Kup ", std::nullopt);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->categories.size(), 1u);
  const auto listed = store.list_tournaments();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 1u);
}

TEST_F(TournamentUseCases, TheSameIdWithOtherContentIsAConflict) {
  create("Kup");
  // Letter case counts when a repeat is compared: KUP is other content than Kup. A cover where
  // none was stored is other content too.
  EXPECT_EQ(create_tournament_with_cover(store, kTournament, "KUP", std::nullopt),
            std::unexpected(ErrorCode::draw_conflict));
  EXPECT_EQ(create_tournament_with_cover(store, kTournament, "Kup", cover_image()),
            std::unexpected(ErrorCode::draw_conflict));
  const auto stored = store.load_tournament(kTournament);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->name, "Kup");
}

TEST_F(TournamentUseCases, ChecksComeBeforeTheRepeat) {
  create("Kup");
  // This id is stored without a cover, so the repeat check alone would answer draw_conflict.
  // Getting invalid_profile shows that the cover is checked before it.
  EXPECT_EQ(create_tournament_with_cover(store, kTournament, "Kup", "data:image/png;base64,AAAA"),
            std::unexpected(ErrorCode::invalid_profile));
  EXPECT_EQ(create_tournament_with_cover(store, kOther, " \t ", std::nullopt),
            std::unexpected(ErrorCode::name_required));
  EXPECT_EQ(create_tournament_with_cover(store, kOther, std::string(121, 'a'), std::nullopt),
            std::unexpected(ErrorCode::name_too_long));
  const auto listed = store.list_tournaments();
  ASSERT_TRUE(listed.has_value());
  // Neither refused name left a tournament under kOther.
  EXPECT_EQ(listed->size(), 1u);
}

TEST_F(TournamentUseCases, AddCategoryChecksTheFeeFirstAndAppendsTheCategory) {
  create("Kup");
  // -1 and 1'000'000'001 lie one step outside the range, and the two limits of the type would show
  // an overflow in the check.
  for (std::int64_t fee :
       {std::int64_t{-1}, std::int64_t{1'000'000'001}, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(add("Seniori", Discipline::singles, fee), std::unexpected(ErrorCode::invalid_cash)) << fee;
    // Nothing is read before the fee, so an unknown tournament does not matter.
    EXPECT_EQ(add("Seniori", Discipline::singles, fee, kOther), std::unexpected(ErrorCode::invalid_cash));
  }
  // With a valid fee the same call gets as far as the lookup and reports the missing tournament.
  EXPECT_EQ(add("Seniori", Discipline::singles, 0, kOther), std::unexpected(ErrorCode::not_found));

  ASSERT_TRUE(add("Seniori", Discipline::singles, 0).has_value());
  // The highest fee allowed, on a second category so that its place at the end can be checked.
  const auto added = add(" Juniori ", Discipline::doubles, 1'000'000'000);
  ASSERT_TRUE(added.has_value());
  ASSERT_EQ(added->categories.size(), 2u);
  const CategorySummary& last = added->categories.back();
  EXPECT_EQ(last.name, "Juniori");
  EXPECT_EQ(last.discipline, Discipline::doubles);
  EXPECT_EQ(last.fee_minor, 1'000'000'000);
  EXPECT_FALSE(last.archived);
  const auto stored = store.load_tournament(kTournament);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->categories, added->categories);
}

TEST_F(TournamentUseCases, CategoryNamesAreTakenPerDisciplineWhateverTheLetterCase) {
  create("Kup");
  ASSERT_TRUE(add("Seniori \u0160", Discipline::singles).has_value());
  EXPECT_EQ(add("SENIORI \u0161", Discipline::singles), std::unexpected(ErrorCode::duplicate_category));
  EXPECT_TRUE(add("seniori \u0161", Discipline::doubles).has_value());
  EXPECT_EQ(add("", Discipline::singles), std::unexpected(ErrorCode::name_required));
}

TEST_F(TournamentUseCases, FindActiveCategory) {
  create("Kup");
  const auto tournament = add("Seniori", Discipline::singles);
  ASSERT_TRUE(tournament.has_value());
  // Refers into the tournament above, which must stay alive as long as the reference is used.
  const CategorySummary& category = tournament->categories[0];
  EXPECT_EQ(find_active_category(store, kTournament, category.id), category);
  EXPECT_EQ(find_active_category(store, kTournament, kOther), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(find_active_category(store, kOther, category.id), std::unexpected(ErrorCode::not_found));
}

TEST(CategoryNameTaken, SkipsTheCategoryItselfAndComparesLowerCased) {
  // The id is the first one from a source started at n, so different numbers give different
  // categories.
  const auto category = [](int n, std::string name, Discipline discipline, bool archived = false) {
    CategorySummary c;
    c.id = counting_ids(static_cast<std::uint64_t>(n))();
    c.name = std::move(name);
    c.discipline = discipline;
    c.archived = archived;
    return c;
  };
  // The list covers an active and an archived singles category and one in doubles. No store is
  // needed, since the function works on the list alone.
  const std::vector<CategorySummary> categories = {
      category(1, "Seniori", Discipline::singles),
      category(2, "Veterani \u0130", Discipline::singles, true),
      category(3, "Parovi", Discipline::doubles),
  };
  const Uuid first = categories[0].id;
  const Uuid third = categories[2].id;
  // The id passed is the category being named, and it is left out of the search. The same name
  // checked for the third category is taken.
  EXPECT_FALSE(category_name_taken(categories, first, Discipline::singles, "SENIORI"));  // its own name
  EXPECT_TRUE(category_name_taken(categories, third, Discipline::singles, "seniori"));
  EXPECT_TRUE(category_name_taken(categories, first, Discipline::singles, "veterani i\u0307"));  // archived
  // Seniori exists in singles only, so it is free in doubles.
  EXPECT_FALSE(category_name_taken(categories, first, Discipline::doubles, "Seniori"));
  EXPECT_FALSE(category_name_taken(categories, third, Discipline::doubles, "parovi"));
  EXPECT_TRUE(category_name_taken(categories, first, Discipline::doubles, "PAROVI"));
}

TEST(MoneyBounds, CompareAsUnsignedWithoutOverflow) {
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  // A signed overflow is not allowed in a constant expression, so these lines would not compile if
  // the check computed min - 1. A fee may be 0 and goes up to 1'000'000'000.
  static_assert(!fee_in_range(min) && !fee_in_range(-1) && fee_in_range(0) && fee_in_range(1'000'000'000) &&
                !fee_in_range(1'000'000'001) && !fee_in_range(max));
  // A cash amount has the same upper bound but starts at 1, so 0 is refused here and accepted as a
  // fee.
  static_assert(!cash_amount_in_range(min) && !cash_amount_in_range(-5) && !cash_amount_in_range(0) &&
                cash_amount_in_range(1) && cash_amount_in_range(1'000'000'000) &&
                !cash_amount_in_range(1'000'000'001) && !cash_amount_in_range(max));
  // The same at run time, where a signed overflow would be undefined.
  volatile std::int64_t lowest = min;
  // Reading a volatile value keeps it from being treated as a constant, so the comparison is made
  // when the test runs.
  EXPECT_FALSE(cash_amount_in_range(lowest));
  EXPECT_FALSE(fee_in_range(lowest));
}

}  // namespace
}  // namespace spinrok::application
