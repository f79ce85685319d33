#pragma once
// A database with one tournament, ready for the use cases that work inside it.

#include <gtest/gtest.h>

#include "spinrok/application/registrations.hpp"
#include "spinrok/application/tournaments.hpp"
#include "test_support.hpp"

namespace spinrok::testing_support {

inline const Uuid kTestTournament = *Uuid::parse("7a000000-0000-4000-8000-000000000001");

class UseCaseTest : public testing::Test {
 protected:
  UseCaseTest() {
    EXPECT_TRUE(
        application::create_tournament_with_cover(store, kTestTournament, "Kup", std::nullopt).has_value());
  }

  // A new category of the tournament with its rules; answers its id.
  Uuid category(std::uint64_t n, std::string_view name,
                CompetitionFormat format = CompetitionFormat::knockout,
                const CategoryRules& rules = default_rules(), Discipline discipline = Discipline::singles) {
    const Uuid id = counting_ids(3'000 + n)();
    EXPECT_TRUE(application::create_category_with_rules(store, kTestTournament, id, name, discipline, format,
                                                        0, rules)
                    .has_value());
    return id;
  }

  // Registers test players first..last (saved first) as singles entries.
  std::vector<Entry> register_players(const Uuid& category_id, std::uint64_t first, std::uint64_t last) {
    save_test_players(store, first, last);
    std::vector<std::vector<Uuid>> groups;
    for (std::uint64_t n = first; n <= last; ++n) groups.push_back({test_player_id(n)});
    auto entries = application::register_entries(store, new_id, kTestTournament, category_id, groups);
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(std::vector<Entry>{});
  }

  TempFolder folder;
  Store store = open_test_store(folder);
  UuidSource new_id = counting_ids(500);
};

}  // namespace spinrok::testing_support
