/*
 * Registers players in categories, singly and in batches, and checks who may enter and what
 * remains stored after a refusal. The fixture prepares one singles and one doubles category and
 * players 1 to 4. The helper enter makes a single entry, while batches call register_entries
 * directly. Tests count the entries in the store afterwards, because a refused request must leave
 * none behind.
 */
#include "spinrok/application/registrations.hpp"

#include <gtest/gtest.h>

#include "spinrok/application/tournaments.hpp"
#include "test_support.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

const Uuid kTournament = *Uuid::parse("7a000000-0000-4000-8000-000000000001");
const Uuid kUnknown = *Uuid::parse("7a000000-0000-4000-8000-0000000000ff");

Uuid player_id(std::uint64_t n) { return test_player_id(n); }

class Registrations : public testing::Test {
 protected:
  // The tournament comes first, since add needs it. EXPECT is used because ASSERT cannot be used
  // in a constructor.
  Registrations() {
    EXPECT_TRUE(create_tournament_with_cover(store, kTournament, "Kup", std::nullopt).has_value());
    singles = add("Seniori", Discipline::singles);
    doubles = add("Parovi", Discipline::doubles);
    insert_players(1, 4);
  }

  // The new category is the last in the answered tournament, and its id is taken from there. After
  // a refusal the test has failed and an empty id is returned.
  Uuid add(std::string_view name, Discipline discipline) {
    auto tournament =
        add_category(store, new_id, kTournament, name, discipline, CompetitionFormat::knockout, 0);
    EXPECT_TRUE(tournament.has_value());
    return tournament ? tournament->categories.back().id : Uuid();
  }

  // Both ends are included: 1 and 4 insert four players.
  void insert_players(std::uint64_t first, std::uint64_t last) { save_test_players(store, first, last); }

  std::expected<Entry, ErrorCode> enter(const Uuid& category, std::vector<Uuid> players) {
    return register_entry(store, new_id, kTournament, category, players);
  }

  // Withdrawn entries are counted too. A refused read throws from value() and so fails the test.
  std::size_t entries_of(const Uuid& category) { return store.list_entries(category).value().size(); }

  TempFolder folder;
  Store store = open_test_store(folder);
  UuidSource new_id = counting_ids(500);
  Uuid singles;
  Uuid doubles;
};

TEST_F(Registrations, OneEntryIsAnsweredAsStorageListsIt) {
  const auto entry = enter(singles, {player_id(2)});
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->category_id, singles);
  EXPECT_EQ(entry->status, EntryStatus::registered);
  EXPECT_EQ(entry->members, (std::vector<EntryMember>{{player_id(2), "Igra\u010d 2", "STK 2", false}}));
  EXPECT_EQ(store.list_entries(singles), std::vector<Entry>{*entry});

  // Player 3 is named before player 1 to show that the members are not sorted by number.
  const auto pair = enter(doubles, {player_id(3), player_id(1)});
  ASSERT_TRUE(pair.has_value());
  ASSERT_EQ(pair->members.size(), 2u);
  EXPECT_EQ(pair->members[0].id, player_id(3));  // in the order chosen
  EXPECT_EQ(pair->members[1].id, player_id(1));
}

TEST_F(Registrations, TheNumberOfPlayersMustFitTheDiscipline) {
  // A singles entry takes exactly one player and a doubles entry two different ones, so naming
  // player 1 twice is no pair.
  EXPECT_EQ(enter(singles, {}), std::unexpected(ErrorCode::invalid_members));
  EXPECT_EQ(enter(singles, {player_id(1), player_id(2)}), std::unexpected(ErrorCode::invalid_members));
  EXPECT_EQ(enter(doubles, {player_id(1)}), std::unexpected(ErrorCode::invalid_members));
  EXPECT_EQ(enter(doubles, {player_id(1), player_id(1)}), std::unexpected(ErrorCode::invalid_members));
  // The players are loaded before they are counted.
  EXPECT_EQ(enter(doubles, {player_id(1), kUnknown, player_id(2)}), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(entries_of(singles) + entries_of(doubles), 0u);
}

TEST_F(Registrations, APlayerEntersACategoryOnceEvenAfterWithdrawing) {
  const auto entry = enter(singles, {player_id(1)});
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(enter(singles, {player_id(1)}), std::unexpected(ErrorCode::already_registered));
  ASSERT_TRUE(store.set_entry_status(kTournament, entry->id, EntryStatus::withdrawn).has_value());
  // Withdrawing keeps the entry with another status, and that entry still blocks the player in
  // this category.
  EXPECT_EQ(enter(singles, {player_id(1)}), std::unexpected(ErrorCode::already_registered));
  EXPECT_TRUE(enter(doubles, {player_id(1), player_id(2)}).has_value());  // another category
  EXPECT_EQ(entries_of(singles), 1u);
}

TEST_F(Registrations, TheCategoryMustBeActiveAndOfTheTournament) {
  ASSERT_TRUE(enter(singles, {player_id(1)}).has_value());
  ASSERT_TRUE(store.delete_category(kTournament, singles).has_value());  // archived: it has an entry
  EXPECT_EQ(find_active_category(store, kTournament, singles), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(enter(singles, {player_id(2)}), std::unexpected(ErrorCode::not_found));
  // The doubles category is still active, so the unknown tournament is the only reason for this
  // refusal.
  EXPECT_EQ(register_entry(store, new_id, kUnknown, doubles, {player_id(1), player_id(2)}),
            std::unexpected(ErrorCode::not_found));
}

TEST_F(Registrations, ABatchHoldsOneToAThousandGroups) {
  // Refused before anything is read, so even for an unknown tournament.
  EXPECT_EQ(register_entries(store, new_id, kUnknown, singles, {}),
            std::unexpected(ErrorCode::invalid_members));
  std::vector<std::vector<Uuid>> groups;
  // Fills 1001 groups of one player, one more than a batch may hold.
  for (std::uint64_t n = 1; n <= 1001; ++n) groups.push_back({player_id(n)});
  EXPECT_EQ(register_entries(store, new_id, kUnknown, singles, groups),
            std::unexpected(ErrorCode::invalid_members));

  // Players 1 to 4 exist from the constructor; the rest are needed before the batch can be
  // accepted.
  insert_players(5, 1001);
  // Leaves exactly 1000 groups, the largest batch allowed.
  groups.pop_back();
  const auto entries = register_entries(store, new_id, kTournament, singles, groups);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1000u);
  // The answer keeps the order of the groups, so entry i belongs to group i.
  for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ((*entries)[i].members[0].id, groups[i][0]);
  EXPECT_EQ(*entries, store.list_entries(singles).value());
}

TEST_F(Registrations, ABatchIsStoredWholeOrNotAtAll) {
  // No one has entered doubles yet. Player 1 appears in two groups of the same batch, so the batch
  // must also be checked against itself.
  EXPECT_EQ(register_entries(store, new_id, kTournament, doubles,
                             {{player_id(1), player_id(2)}, {player_id(3), player_id(1)}}),
            std::unexpected(ErrorCode::already_registered));
  ASSERT_TRUE(enter(singles, {player_id(4)}).has_value());
  // The first group is fine on its own and the second holds a player already entered. Neither may
  // be stored.
  EXPECT_EQ(register_entries(store, new_id, kTournament, singles, {{player_id(1)}, {player_id(4)}}),
            std::unexpected(ErrorCode::already_registered));
  EXPECT_EQ(register_entries(store, new_id, kTournament, singles, {{player_id(2)}, {kUnknown}}),
            std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(entries_of(doubles), 0u);
  // Only player 4's single entry remains; players 1 and 2 from the refused batches are not there.
  EXPECT_EQ(entries_of(singles), 1u);

  // The players of the refused batch can still enter, since nothing of it was kept.
  const auto both = register_entries(store, new_id, kTournament, doubles,
                                     {{player_id(3), player_id(4)}, {player_id(2), player_id(1)}});
  ASSERT_TRUE(both.has_value());
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].members[0].id, player_id(3));
  EXPECT_EQ((*both)[1].members[0].id, player_id(2));
  EXPECT_NE((*both)[0].id, (*both)[1].id);
}

}  // namespace
}  // namespace spinrok::application
