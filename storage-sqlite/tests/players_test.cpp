// The player directory: reading, listing and deleting players.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

class Players : public StoreFixture {
 protected:
  void put(const Player& p) {
    const auto& f = p.profile;
    exec("INSERT INTO players VALUES ('" + p.id.to_string() + "', '" + p.name + "', '" + p.club +
         "', " + (f.birth_year ? std::to_string(*f.birth_year) : "NULL") + ", '" + f.city +
         "', '" + f.country + "', '" + f.email + "', '" + f.phone + "', '" + f.notes + "', " +
         (f.photo ? "'" + *f.photo + "'" : "NULL") + ")");
  }
};

TEST_F(Players, ReadBackEveryField) {
  Player full = player(1, "Ana Ivić", "Zvezda");
  full.profile = {1990, "Niš", "Srbija", "ana@example.com", "+381 11", "left-handed", kCover};
  const Player bare = player(2, "Bob");
  put(full);
  put(bare);
  EXPECT_EQ(store().get_player(test_uuid(1)), full);
  EXPECT_EQ(store().get_player(test_uuid(2)), bare);
  EXPECT_EQ(store().get_player(test_uuid(3)).error(), ErrorCode::not_found);
}

TEST_F(Players, ListFoldsOnlyAsciiCaseAndBreaksTiesById) {
  put(player(5, "anna"));
  put(player(3, "Anna"));
  put(player(4, "Ágnes"));
  put(player(2, "bob"));
  put(player(1, "Zoran"));
  const auto listed = store().list_players();
  ASSERT_TRUE(listed.has_value());
  std::vector<std::string> order;
  for (const auto& p : *listed) order.push_back(p.name + "#" + std::to_string(p.id.bytes()[15]));
  EXPECT_EQ(order, (std::vector<std::string>{"Anna#3", "anna#5", "bob#2", "Zoran#1", "Ágnes#4"}));
  exec("DELETE FROM players");
  EXPECT_EQ(store().list_players(), std::vector<Player>{});
}

TEST_F(Players, UnreadableRowsAreStorage) {
  put(player(1, "Ana"));
  exec("PRAGMA ignore_check_constraints = ON; UPDATE players SET birth_year = 70000");
  EXPECT_EQ(store().get_player(test_uuid(1)).error(), ErrorCode::storage);
  EXPECT_EQ(store().list_players().error(), ErrorCode::storage);
  exec("UPDATE players SET birth_year = 'MCMXC'");  // text where a number belongs
  EXPECT_EQ(store().get_player(test_uuid(1)).error(), ErrorCode::storage);
  exec("UPDATE players SET birth_year = NULL; INSERT INTO players (id, name, club) VALUES "
       "('player-two', 'Bad id', '')");
  EXPECT_TRUE(store().get_player(test_uuid(1)).has_value());
  EXPECT_EQ(store().list_players().error(), ErrorCode::storage);
}

TEST_F(Players, DeleteOnlyPlayersThatNoEntryHolds) {
  put(player(1, "Free"));
  put(player(2, "Withdrawn"));
  exec("INSERT INTO player_writes VALUES ('" + test_id(50) + "', '" + test_id(1) + "', '[]', '{}');"
       "INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Cup');"
       "INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, archived) "
       "VALUES ('" + test_id(10) + "', '" + test_id(9) + "', 'Old', 'old', 'singles', 'knockout', 1);"
       "INSERT INTO entries (id, category_id, status) VALUES ('" + test_id(11) + "', '" +
       test_id(10) + "', 'withdrawn');"
       "INSERT INTO entry_members VALUES ('" + test_id(11) + "', '" + test_id(10) + "', '" +
       test_id(2) + "', 1, 'Withdrawn', '')");

  EXPECT_EQ(store().delete_player(test_uuid(2)).error(), ErrorCode::player_in_use);
  EXPECT_EQ(store().delete_player(test_uuid(3)).error(), ErrorCode::not_found);
  ASSERT_TRUE(store().delete_player(test_uuid(1)).has_value());
  EXPECT_EQ(store().get_player(test_uuid(1)).error(), ErrorCode::not_found);
  EXPECT_EQ(integer("SELECT count(*) FROM player_writes"), 0) << "replay rows go with the player";
  EXPECT_TRUE(store().get_player(test_uuid(2)).has_value());
}

}  // namespace
}  // namespace spinrok
