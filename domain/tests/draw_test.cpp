/*
 * Checks draws from the random generator up to the validation of a finished draw. The generator
 * tests pin exact values, because a stored seed has to lead to the same placement again. Structure
 * tests cover sizes and limits, and generation tests compare whole draws with placements worked
 * out from the zero seed. The validation cases start from one valid manual knockout and change it,
 * so a refusal can be traced to that change.
 */
#include "spinrok/domain/draw.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "competition_fixtures.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
constexpr auto KO = CompetitionFormat::knockout;
constexpr auto GK = CompetitionFormat::groups_knockout;
// Four times this value is 2^64, which wraps to 0 in 64 bits, so the cases below can build
// products that look small.
constexpr std::uint64_t two_pow_62 = std::uint64_t{1} << 62;

// --- generator ---------------------------------------------------------------

TEST(SplitMix64, FirstValuesFromStateZero) {
  // Each shuffle is built on these values, so a generator that gave others would change the draw
  // that belongs to a stored seed.
  SplitMix64 generator(0);
  EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(generator.next(), 0x06C45D188009454FULL);
}

TEST(SplitMix64, SeedIsFirstHalfXorSecondHalfBigEndian) {
  const auto seed = Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
  ASSERT_TRUE(seed);
  // The halves are 0011223344556677 and 8899aabbccddeeff, and each pair of bytes, such as 00 and
  // 88 or 11 and 99, gives 88.
  EXPECT_EQ(SplitMix64::from_seed(*seed).state(), 0x8888888888888888ULL);
  // The worked draws below pass this id as their seed and so start from state 0.
  EXPECT_EQ(SplitMix64::from_seed(Uuid()).state(), 0u);
}

TEST(SplitMix64, BoundedDrawRejectsValuesAboveTheUnbiasedLimit) {
  // For N = 2^63 + 1 the limit is N itself: the first value from state 0
  // (0xE2...) lies above it and must be thrown away, the second is kept whole.
  SplitMix64 generator(0);
  EXPECT_EQ(generator.below((std::uint64_t{1} << 63) + 1), 0x6E789E6AA1B965F4ULL);
  // A small bound keeps the first value and takes its remainder.
  SplitMix64 small(0);
  EXPECT_EQ(small.below(5), 0xE220A8397B1DCDAFULL % 5);
}

// A shuffle that used up a value for an empty or single list would shift all later values, and
// with them the rest of the draw.
TEST(SplitMix64, ShortListsAreLeftAloneAndUseNoValues) {
  SplitMix64 generator(42);
  std::vector<int> none;
  std::vector<int> one{7};
  shuffle_entries(generator, none);
  shuffle_entries(generator, one);
  EXPECT_EQ(generator.state(), 42u);
  EXPECT_EQ(one, std::vector<int>{7});
}

// --- structure ---------------------------------------------------------------

struct StructureCase {
  std::string name;
  CompetitionFormat format;
  // A knockout ignores groups and qualifiers: the case "five" passes 99 for both and still gets
  // its bracket of 8.
  std::uint64_t n, groups, qualifiers;
  std::vector<std::uint64_t> sizes;  // empty: invalid_draw
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class DrawStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(DrawStructure, SizesOrInvalidDraw) {
  const auto& c = GetParam();
  const auto sizes = draw_structure(c.format, c.n, c.groups, c.qualifiers);
  if (c.sizes.empty()) {
    // The error may be read only when there are no sizes, so the test stops here if there are.
    ASSERT_FALSE(sizes);
    EXPECT_EQ(sizes.error(), ValidationError::invalid_draw);
  } else {
    ASSERT_TRUE(sizes);
    EXPECT_EQ(*sizes, c.sizes);
  }
}

// Knockouts take 2 to 4096 participants and round up to a power of two, so 3 gives 4 and 5 gives
// 8. Group sizes differ by at most one, larger groups first: 7 in three groups gives 3, 2, 2. Five
// entries in three groups would leave a group of one, and three qualifiers from two groups ask
// more than the group of two can supply. One qualifier overall is refused too, since the knockout
// needs two.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawStructure,
    testing::Values(StructureCase{"one_participant", KO, 1, 0, 0, {}},
                    StructureCase{"too_many", KO, 4097, 0, 0, {}},
                    StructureCase{"two", KO, 2, 0, 0, {2}},
                    StructureCase{"three", KO, 3, 0, 0, {4}},
                    StructureCase{"five", KO, 5, 99, 99, {8}},
                    StructureCase{"largest", KO, 4096, 0, 0, {4096}},
                    StructureCase{"five_in_two_groups", GK, 5, 2, 1, {3, 2}},
                    StructureCase{"three_groups_of_five", GK, 5, 3, 1, {}},
                    StructureCase{"more_qualifiers_than_places", GK, 5, 2, 3, {}},
                    StructureCase{"single_qualifier_overall", GK, 5, 1, 1, {}},
                    StructureCase{"one_group_all_qualify", GK, 5, 1, 5, {5}},
                    StructureCase{"no_groups", GK, 5, 0, 1, {}},
                    StructureCase{"no_qualifiers", GK, 5, 2, 0, {}},
                    StructureCase{"seven_in_three", GK, 7, 3, 1, {3, 2, 2}},
                    // Stored settings are untrusted: 2^62 + 1 groups of 4 qualifiers wrap
                    // to a product of 4, and a huge group count must not wrap its checks.
                    StructureCase{"wrapping_product", GK, 4096, two_pow_62 + 1, 4, {}},
                    StructureCase{"qualifiers_wrap", GK, 4096, 4, two_pow_62 + 1, {}},
                    StructureCase{"max_groups", GK, 4096, UINT64_MAX, UINT64_MAX, {}}),
    [](const auto& info) { return info.param.name; });

// Each doubling keeps the seeds in order and puts after each seed s its opponent, the new size + 1
// - s. From 1, 2 the size 4 gives 1, 4, 2, 3, and the size 8 gives 1, 8, 4, 5, 2, 7, 3, 6. Seeds 1
// and 2 thus stay in opposite halves.
TEST(SeedPositionOrder, DoublesFromOneTwo) {
  EXPECT_EQ(seed_position_order(2), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(seed_position_order(4), (std::vector<std::uint64_t>{1, 4, 2, 3}));
  EXPECT_EQ(seed_position_order(8), (std::vector<std::uint64_t>{1, 8, 4, 5, 2, 7, 3, 6}));
  EXPECT_EQ(seed_position_order(16),
            (std::vector<std::uint64_t>{1, 16, 8, 9, 4, 13, 5, 12, 2, 15, 7, 10, 3, 14, 6, 11}));
  // Sizes below 2 or between powers of two give an empty list, so a caller has to check the size
  // before indexing.
  for (std::uint64_t bad : {0, 1, 3, 6, 12}) EXPECT_TRUE(seed_position_order(bad).empty()) << bad;
}

// --- generation: exact draws from a stored seed --------------------------------

std::vector<Uuid> ids(std::initializer_list<int> numbers) {
  std::vector<Uuid> list;
  for (int n : numbers) list.push_back(entry_id(static_cast<std::uint64_t>(n)));
  return list;
}

// A draw worked out by hand for the zero seed. The seeds are entry numbers, with seed 1 first.
struct WorkedDraw {
  std::string name;
  CompetitionFormat format;
  std::uint64_t entry_count, groups, qualifiers;
  std::vector<int> seeds;
  std::vector<std::vector<int>> sections;  // entry numbers, 0 = empty slot
};

void PrintTo(const WorkedDraw& c, std::ostream* os) { *os << c.name; }

class GeneratedDraw : public testing::TestWithParam<WorkedDraw> {};

// The expected slots depend on the order in which random values are used, not just on the
// generator, so an added or moved shuffle breaks these cases.
TEST_P(GeneratedDraw, ReproducesTheWorkedPlacementFromTheZeroSeed) {
  const auto& c = GetParam();
  std::vector<Uuid> seeds;
  for (int s : c.seeds) seeds.push_back(entry_id(static_cast<std::uint64_t>(s)));
  const auto draw = generate_draw(category(c.format), entries(c.entry_count), DrawMode::automatic,
                                  c.groups, c.qualifiers, seeds, Uuid(), counting_ids());
  // Stops before the draw is dereferenced and shows the error as a number.
  ASSERT_TRUE(draw) << static_cast<int>(draw.error());
  std::vector<DrawSection> expected;
  for (const auto& section : c.sections) {
    DrawSection slots;
    for (int n : section) slots.push_back(n == 0 ? DrawSlot{} : DrawSlot{entry_id(n)});
    expected.push_back(slots);
  }
  // In the groups case the seeds E1 and E2 open groups 0 and 1. The shuffled rest, E5, E6, E4, E7,
  // E3, is then dealt in turn, which gives 1, 5, 4, 3 and 2, 6, 7.
  EXPECT_EQ(draw->sections, expected);
  EXPECT_EQ(draw->seeds, seeds);
  EXPECT_EQ(draw->mode, DrawMode::automatic);
  EXPECT_EQ(draw->revision, 0u);
  EXPECT_EQ(draw->algorithm_version, 1u);
  EXPECT_EQ(draw->settings, (DrawSettings{c.groups, c.qualifiers}));
  EXPECT_EQ(draw->participants, entries(c.entry_count));
}

// Five entries in 8 slots leave three byes. With two seeds, E1 and E2 take slots 0 and 4 with a
// bye each. The third bye goes to the open pair at slot 2, which gets E5, and the pair at 6 gets
// E3 and E4. Without seeds, the pairs at 4, 2 and 0 take the byes with E3, E4 and E2, and E5 meets
// E1 in the pair at 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratedDraw,
    testing::Values(
        // Unseeded entries shuffle to [E5, E3, E4]; open pairs [2, 6] stay.
        WorkedDraw{"knockout_two_seeds", KO, 5, 0, 0, {1, 2}, {{1, 0, 5, 0, 2, 0, 3, 4}}},
        // Entries shuffle to [E3, E4, E2, E5, E1]; open pairs to [4, 2, 0, 6].
        WorkedDraw{"knockout_no_seeds", KO, 5, 0, 0, {}, {{2, 0, 4, 0, 3, 0, 5, 1}}},
        // Unseeded entries shuffle to [E5, E6, E4, E7, E3].
        WorkedDraw{"groups_two_seeds", GK, 7, 2, 1, {1, 2}, {{1, 5, 4, 3}, {2, 6, 7}}}),
    [](const auto& info) { return info.param.name; });

TEST(GenerateDraw, FourWithoutSeedsHaveNoByesAndFillInShuffledOrder) {
  const auto draw = generate_draw(category(KO), entries(4), DrawMode::automatic, 0, 0, {}, Uuid(),
                                  counting_ids());
  ASSERT_TRUE(draw);
  // This repeats the shuffle with a second generator from the same seed. It matches only if the
  // draw shuffles the entries before it uses any other random value.
  auto generator = SplitMix64::from_seed(Uuid());
  auto shuffled = ids({1, 2, 3, 4});
  shuffle_entries(generator, shuffled);
  ASSERT_EQ(draw->sections.size(), 1u);
  ASSERT_EQ(draw->sections[0].size(), 4u);
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(draw->sections[0][j], shuffled[j]);
}

TEST(GenerateDraw, SameSeedSameDrawOtherSeedOtherDraw) {
  const auto seed_a = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  const auto seed_b = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3302");
  // Every call starts a new id source. With a shared one, the two draws from seed_a would differ
  // in their ids and the comparison of whole draws would fail.
  auto make = [&](const Uuid& seed) {
    return generate_draw(category(KO), entries(40), DrawMode::automatic, 0, 0, ids({3, 9}), seed,
                         counting_ids());
  };
  const auto a1 = make(seed_a);
  const auto a2 = make(seed_a);
  const auto b = make(seed_b);
  ASSERT_TRUE(a1 && a2 && b);
  EXPECT_EQ(*a1, *a2);
  // Only the placement is compared, so a difference in another field cannot satisfy the check.
  EXPECT_NE(a1->sections, b->sections);
}

TEST(GenerateDraw, ManualGivesAnEmptySkeletonWithAFreshId) {
  const auto draw = generate_draw(category(GK), entries(7), DrawMode::manual, 2, 2, ids({2}),
                                  Uuid(), counting_ids());
  ASSERT_TRUE(draw);
  // A new source gives its first id again, so this also shows that the draw's id is the first one
  // taken.
  EXPECT_EQ(draw->id, counting_ids()());
  EXPECT_EQ(draw->category_id, category_id());
  EXPECT_EQ(draw->format, GK);
  EXPECT_EQ(draw->mode, DrawMode::manual);
  // Seven entries in two groups make 4 and 3 slots, all empty. The seed passed in is not placed.
  EXPECT_EQ(draw->sections, (std::vector<DrawSection>{DrawSection(4), DrawSection(3)}));
}

TEST(GenerateDraw, ParticipantsAreTheRegisteredEntriesInGivenOrder) {
  auto list = entries(5);
  list[1].status = EntryStatus::withdrawn;
  const auto draw =
      generate_draw(category(KO), list, DrawMode::automatic, 0, 0, {}, Uuid(), counting_ids());
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->participants, (std::vector<Entry>{list[0], list[2], list[3], list[4]}));
  // Four registered entries fit a bracket of 4, while five would have needed 8.
  EXPECT_EQ(draw->sections[0].size(), 4u);
}

struct RefusedGeneration {
  std::string name;
  CompetitionFormat format;
  std::vector<int> seeds;
  bool archived;
};

void PrintTo(const RefusedGeneration& c, std::ostream* os) { *os << c.name; }

class GenerateDrawRefuses : public testing::TestWithParam<RefusedGeneration> {};

// Six entries in two groups with one qualifier each are a valid structure, and a knockout ignores
// those two settings. The refusal therefore comes from the seeds or the archived category.
TEST_P(GenerateDrawRefuses, WithInvalidDraw) {
  const auto& c = GetParam();
  auto summary = category(c.format);
  summary.archived = c.archived;
  std::vector<Uuid> seeds;
  for (int s : c.seeds) seeds.push_back(entry_id(static_cast<std::uint64_t>(s)));
  // Manual draws place no seeds, yet bad seeds are refused there as well.
  for (auto mode : {DrawMode::automatic, DrawMode::manual}) {
    const auto draw = generate_draw(summary, entries(6), mode, 2, 1, seeds, Uuid(), counting_ids());
    ASSERT_FALSE(draw);
    EXPECT_EQ(draw.error(), ValidationError::invalid_draw);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateDrawRefuses,
                         testing::Values(RefusedGeneration{"unknown_seed", KO, {1, 77}, false},
                                         RefusedGeneration{"repeated_seed", GK, {2, 2}, false},
                                         RefusedGeneration{"archived", KO, {}, true}),
                         [](const auto& info) { return info.param.name; });

// The minimum of two participants holds for manual draws too, although nobody is placed yet.
TEST(GenerateDraw, TooFewParticipantsFail) {
  const auto draw =
      generate_draw(category(KO), entries(1), DrawMode::manual, 0, 0, {}, Uuid(), counting_ids());
  ASSERT_FALSE(draw);
  EXPECT_EQ(draw.error(), ValidationError::invalid_draw);
}

// --- validation ----------------------------------------------------------------

CategoryDraw manual_knockout(std::initializer_list<int> slots) {
  // Builds a manual knockout of entries 1 to 5. Fields not set here, such as the algorithm
  // version, keep their defaults, which validation has to accept. Five participants need eight
  // slots.
  CategoryDraw draw;
  draw.category_id = category_id();
  draw.format = KO;
  draw.mode = DrawMode::manual;
  draw.participants = entries(5);
  draw.sections = {slots_of(slots)};
  return draw;
}

struct ValidationCase {
  std::string name;
  // May change the draw, the category or the current entry list, so a case can also make the draw
  // disagree with the data around it.
  std::function<void(CategoryDraw&, CategorySummary&, std::vector<Entry>&)> change;
  bool valid;
};

void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

class ValidateDraw : public testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateDraw, AcceptsOrRefuses) {
  // Everyone is placed and each pair has at least one entry, so this draw is valid before the
  // change. The first case changes nothing and confirms it.
  auto draw = manual_knockout({1, 0, 2, 0, 3, 0, 4, 5});
  auto summary = category(KO);
  auto list = entries(5);
  GetParam().change(draw, summary, list);
  const auto checked = validate_draw(draw, summary, list);
  if (GetParam().valid) {
    EXPECT_TRUE(checked);
  } else {
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), ValidationError::invalid_draw);
  }
}

using D = CategoryDraw;
using S = CategorySummary;
using L = std::vector<Entry>;

// Turns the five-entry knockout fixture into a groups draw.
void as_groups(D& d, S& s, DrawSettings settings, std::vector<DrawSection> sections) {
  // The category and the draw change format together, because a mismatch is refused by itself, as
  // the case "other_format" shows.
  s.format = GK;
  d.format = GK;
  d.settings = settings;
  d.sections = std::move(sections);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateDraw,
    testing::Values(
        ValidationCase{"complete_with_one_bye_per_pair", [](D&, S&, L&) {}, true},
        ValidationCase{"complete_with_two_byes_in_a_pair",
                       [](D& d, S&, L&) {
                         // All five are placed, but the last pair is empty while two others are
                         // full. The three byes of a complete bracket must fall in three different
                         // pairs.
                         d.sections = {slots_of({1, 2, 3, 4, 5, 0, 0, 0})};
                       },
                       false},
        ValidationCase{"incomplete_manual_with_empty_pairs",
                       [](D& d, S&, L&) {
                         // Three entries are still to be placed, so empty pairs are allowed until
                         // the manual draw is complete.
                         d.sections = {slots_of({1, 0, 0, 0, 0, 0, 0, 2})};
                       },
                       true},
        ValidationCase{"automatic_missing_someone",
                       [](D& d, S&, L&) {
                         // Each pair has an entry, so the missing entry 5 is the one thing wrong.
                         // A manual draw may be unfinished, an automatic one may not.
                         d.mode = DrawMode::automatic;
                         d.sections = {slots_of({1, 0, 2, 0, 3, 0, 4, 0})};
                       },
                       false},
        ValidationCase{"automatic_complete", [](D& d, S&, L&) { d.mode = DrawMode::automatic; },
                       true},
        ValidationCase{"archived", [](D&, S& s, L&) { s.archived = true; }, false},
        ValidationCase{"other_category", [](D& d, S&, L&) { d.category_id = entry_id(99); }, false},
        ValidationCase{"other_format", [](D&, S& s, L&) { s.format = GK; }, false},
        ValidationCase{"algorithm_version_2", [](D& d, S&, L&) { d.algorithm_version = 2; }, false},
        ValidationCase{"withdrawn_participant",
                       [](D&, S&, L& l) { l[4].status = EntryStatus::withdrawn; }, false},
        ValidationCase{"registered_entry_missing", [](D&, S&, L& l) { l.push_back(entry(6)); },
                       false},
        ValidationCase{"participant_listed_twice",
                       [](D& d, S&, L&) { d.participants.push_back(d.participants[0]); }, false},
        ValidationCase{"participant_of_other_category",
                       [](D& d, S&, L&) { d.participants[2].category_id = entry_id(99); }, false},
        ValidationCase{"participant_copy_marked_withdrawn",
                       [](D& d, S&, L&) { d.participants[2].status = EntryStatus::withdrawn; },
                       false},
        ValidationCase{"slot_names_unknown_entry",
                       [](D& d, S&, L&) { d.sections[0][1] = entry_id(42); }, false},
        ValidationCase{"entry_in_two_slots", [](D& d, S&, L&) { d.sections[0][1] = entry_id(1); },
                       false},
        ValidationCase{"seed_not_registered",
                       [](D& d, S&, L&) {
                         // Entry 42 is not among the five participants.
                         d.seeds = ids({1, 42});
                       },
                       false},
        ValidationCase{"seed_twice",
                       [](D& d, S&, L&) {
                         d.seeds = ids({3, 3});
                       },
                       false},
        ValidationCase{"seeds_anywhere_in_manual",
                       [](D& d, S&, L&) {
                         // Seeds 5 and 4 meet in the last pair, which the seed order would not
                         // allow. In a manual draw the seeds must be registered and distinct, but
                         // their positions are free.
                         d.seeds = ids({5, 4});
                       },
                       true},
        ValidationCase{"no_sections", [](D& d, S&, L&) { d.sections.clear(); }, false},
        ValidationCase{"two_sections", [](D& d, S&, L&) { d.sections.push_back(DrawSection(8)); },
                       false},
        ValidationCase{"bracket_not_a_power_of_two",
                       [](D& d, S&, L&) {
                         // All five entries are placed and no pair is empty, so the size alone is
                         // wrong: six slots instead of eight.
                         d.sections = {slots_of({1, 2, 3, 4, 5, 0})};
                       },
                       false},
        ValidationCase{"groups_with_wrapping_settings",
                       [](D& d, S& s, L&) {
                         // The product of groups and qualifiers wraps to 4, which would pass as a
                         // sensible number of qualifiers for five entries. The settings must be
                         // refused before such a product is relied on.
                         as_groups(d, s, {two_pow_62 + 1, 4}, {DrawSection(5)});
                       },
                       false},
        ValidationCase{"groups_with_sound_settings",
                       [](D& d, S& s, L&) {
                         // Five entries in two groups need sections of 3 and 2. Entries 2 and 4
                         // are still missing, which a manual draw allows.
                         as_groups(d, s, {2, 1}, {slots_of({1, 0, 3}), slots_of({0, 5})});
                       },
                       true},
        ValidationCase{"groups_with_wrong_section_size",
                       [](D& d, S& s, L&) {
                         // The sizes add up to five but stand in the wrong order, since the larger
                         // group comes first.
                         as_groups(d, s, {2, 1}, {DrawSection(2), DrawSection(3)});
                       },
                       false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace spinrok
