/*
 * Previews and saves the draw of a category and checks which requests are refused. A preview
 * builds a draw from the registered entries and stores nothing; save hands it back with the
 * revision it replaces, 0 when there is none yet. Tests change entries, settings or the category
 * between the two steps to show what save checks again. A repeated save is recognised by the
 * draw's id and content and gets the stored draw as its answer.
 */
#include "spinrok/application/draws.hpp"

#include <gtest/gtest.h>

#include "use_case_fixture.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

class DrawUseCases : public UseCaseTest {
 protected:
  // The category has to exist before players can enter it. The four entries are kept as
  // registered, for tests that withdraw one or compare with them later.
  DrawUseCases() {
    knockout = category(1, "Seniori");
    entries = register_players(knockout, 1, 4);
  }

  // Two groups with two qualifiers are the settings configured for the groups category below, so
  // the defaults pass and 3 with 2 is refused.
  std::expected<CategoryDraw, ErrorCode> preview(const Uuid& category_id, std::uint64_t groups = 2,
                                                 std::uint64_t qualifiers = 2) {
    return preview_category_draw(store, new_id, kTestTournament, category_id, DrawMode::automatic,
                                 DrawSettings{groups, qualifiers}, {});
  }

  // A refused preview fails the test but still returns an empty draw, so the caller does not read
  // a missing value.
  CategoryDraw previewed(const Uuid& category_id) {
    auto draw = preview(category_id);
    EXPECT_TRUE(draw.has_value());
    return draw.value_or(CategoryDraw{});
  }

  // The default 0 fits a category without a draw. Replacing a stored draw needs its revision, 1
  // after the first save.
  std::expected<CategoryDraw, ErrorCode> save(const CategoryDraw& draw, std::uint32_t expected = 0) {
    return save_category_draw(store, kTestTournament, draw, expected);
  }

  Uuid knockout;
  std::vector<Entry> entries;
};

TEST_F(DrawUseCases, PreviewsAreFreshAndStoreNothing) {
  const CategoryDraw first = previewed(knockout);
  const CategoryDraw second = previewed(knockout);
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.random_seed, second.random_seed);
  EXPECT_EQ(first.revision, 0u);
  EXPECT_EQ(first.participants.size(), 4u);
  // The read itself succeeds; the empty optional inside it says that there is no draw.
  EXPECT_EQ(store.get_category_draw(knockout).value(), std::nullopt);
}

TEST_F(DrawUseCases, GroupSettingsMustBeTheConfiguredOnes) {
  const Uuid groups = category(2, "Grupe", CompetitionFormat::groups_knockout);
  // Players start at 5 because the constructor has already entered 1 to 4 in the knockout
  // category.
  register_players(groups, 5, 12);
  EXPECT_EQ(preview(groups, 3, 2), std::unexpected(ErrorCode::invalid_rules));
  CategoryDraw draw = previewed(groups);
  // The preview passed with 2 qualifiers, so this refusal shows that save compares the settings
  // again.
  draw.settings.qualifiers_per_group = 1;
  EXPECT_EQ(save(draw), std::unexpected(ErrorCode::invalid_rules));
  // A knockout category has no group settings to compare.
  EXPECT_TRUE(preview(knockout, 7, 9).has_value());
}

TEST_F(DrawUseCases, TheStoredDrawCarriesTheEntriesAsRegisteredNow) {
  CategoryDraw draw = previewed(knockout);
  for (Entry& participant : draw.participants) {
    // Attendance and names in the submitted draw are made wrong on purpose. Save must take neither
    // from the caller.
    participant.members[0].checked_in = true;
    participant.members[0].name = "stale name";
  }
  // Player 1 is now present in the store, while the loop below expects false for all four
  // participants. Attendance does not enter the stored draw from either side.
  ASSERT_TRUE(store.set_player_attendance(kTestTournament, test_player_id(1), true).has_value());
  const auto saved = save(draw);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->revision, 1u);
  ASSERT_EQ(saved->participants.size(), 4u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry expected = entries[i];
    expected.members[0].checked_in = false;
    EXPECT_EQ(saved->participants[i], expected);
  }
  EXPECT_EQ(store.get_category_draw(knockout).value(), *saved);
}

TEST_F(DrawUseCases, ParticipantsMustBeTheRegisteredEntries) {
  // Taken while four entries are registered, so it still holds the one withdrawn on the next line.
  CategoryDraw missing = previewed(knockout);
  ASSERT_TRUE(store.set_entry_status(kTestTournament, entries[3].id, EntryStatus::withdrawn).has_value());
  EXPECT_EQ(save(missing), std::unexpected(ErrorCode::invalid_draw));  // holds a withdrawn entry
  // This preview has three participants. Registering the fourth entry again makes it incomplete.
  CategoryDraw fresh = previewed(knockout);
  ASSERT_TRUE(store.set_entry_status(kTestTournament, entries[3].id, EntryStatus::registered).has_value());
  EXPECT_EQ(save(fresh), std::unexpected(ErrorCode::invalid_draw));  // leaves a registered one out
}

TEST_F(DrawUseCases, TheCategoryMustBeActiveAndOfTheTournament) {
  // The draw must be made first, since a preview is refused once the category is archived.
  const CategoryDraw draw = previewed(knockout);
  const Uuid other_tournament = *Uuid::parse("7a000000-0000-4000-8000-0000000000aa");
  ASSERT_TRUE(create_tournament_with_cover(store, other_tournament, "Drugi", std::nullopt).has_value());
  EXPECT_EQ(save_category_draw(store, other_tournament, draw, 0), std::unexpected(ErrorCode::not_found));
  ASSERT_TRUE(store.delete_category(kTestTournament, knockout).has_value());  // archived: it has entries
  EXPECT_EQ(save(draw), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(preview(knockout), std::unexpected(ErrorCode::not_found));
}

TEST_F(DrawUseCases, ARepeatedSaveIsAnsweredFromStorageWhateverChangedSince) {
  const CategoryDraw draw = previewed(knockout);
  const auto saved = save(draw);
  ASSERT_TRUE(saved.has_value());

  // An entry withdraws and the rules change: the checks would now refuse the
  // draw, but the answer to the repeated request is the stored draw.
  ASSERT_TRUE(store.set_entry_status(kTestTournament, entries[0].id, EntryStatus::withdrawn).has_value());
  EXPECT_EQ(save(draw), saved);
  EXPECT_EQ(store.get_category_draw(knockout).value(), *saved);

  // The same id with other content is a conflict, not a second draw.
  CategoryDraw changed = draw;
  // Swapping two places keeps the id and the participants, so only the arrangement differs from
  // the stored draw.
  std::swap(changed.sections[0][0], changed.sections[0][1]);
  EXPECT_EQ(save(changed), std::unexpected(ErrorCode::draw_conflict));
  // The content is the same, but the repeat must also name the same expected revision: 0 was sent
  // first, 1 is a conflict.
  EXPECT_EQ(save(draw, 1), std::unexpected(ErrorCode::draw_conflict));
  // Named under another tournament it is no repeat of this tournament's save.
  const Uuid other_tournament = *Uuid::parse("7a000000-0000-4000-8000-0000000000aa");
  ASSERT_TRUE(create_tournament_with_cover(store, other_tournament, "Drugi", std::nullopt).has_value());
  EXPECT_EQ(save_category_draw(store, other_tournament, draw, 0), std::unexpected(ErrorCode::not_found));
}

TEST_F(DrawUseCases, ARepeatOfASupersededSaveIsStillAnsweredFromStorage) {
  const CategoryDraw first = previewed(knockout);
  const auto saved_first = save(first);
  ASSERT_TRUE(saved_first.has_value());
  // A new preview has its own id, so this is a second draw that replaces revision 1 and becomes
  // revision 2.
  ASSERT_TRUE(save(previewed(knockout), 1).has_value());

  // The first save's request arrives again after a newer draw and after an
  // entry withdrew: the answer is still the first stored draw, not a refusal
  // from checks that look at today's entries.
  ASSERT_TRUE(store.set_entry_status(kTestTournament, entries[0].id, EntryStatus::withdrawn).has_value());
  EXPECT_EQ(save(first), saved_first);
  // find_draw looks up by draw id and still finds the replaced draw, while get_category_draw
  // answers with the newest.
  EXPECT_EQ(store.find_draw(first.id).value(), *saved_first);
  const auto latest = store.get_category_draw(knockout);
  // There are two layers to open: the read may fail, and a successful read may hold no draw.
  ASSERT_TRUE(latest.has_value() && latest->has_value());
  EXPECT_EQ((*latest)->revision, 2u);
}

TEST_F(DrawUseCases, ANewDrawNamesTheRevisionItReplaces) {
  ASSERT_TRUE(save(previewed(knockout)).has_value());
  // After the first save the stored revision is 1. Expecting 0 is therefore stale, and expecting 1
  // succeeds and gives 2.
  EXPECT_EQ(save(previewed(knockout), 0), std::unexpected(ErrorCode::draw_conflict));
  const auto second = save(previewed(knockout), 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->revision, 2u);
}

}  // namespace
}  // namespace spinrok::application
