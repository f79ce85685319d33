// The player directory: reading, listing and deleting players.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// These tests drive the store's player calls against a real SQLite database and compare the
// answers with rows read or written by plain SQL. The earlier ones place rows directly through
// put, so reading, listing and deleting are checked without relying on a save. The later ones go
// through save_player_checked, which takes a request id, the new player and the copy the caller
// believes is stored. An accepted save leaves a player_writes row, and a repeat of that request is
// answered from it until the player is deleted.
class Players : public StoreFixture {
 protected:
  // The INSERT names no columns, so the ten values must stay in the table's column order. An
  // absent birth year or photo becomes SQL NULL, which keeps a missing photo distinct from an
  // empty one.
  void put(const Player& p) {
    const auto& f = p.profile;
    exec("INSERT INTO players VALUES ('" + p.id.to_string() + "', '" + p.name + "', '" + p.club +
         "', " + (f.birth_year ? std::to_string(*f.birth_year) : "NULL") + ", '" + f.city + "', '" +
         f.country + "', '" + f.email + "', '" + f.phone + "', '" + f.notes + "', " +
         (f.photo ? "'" + *f.photo + "'" : "NULL") + ")");
  }
};

TEST_F(Players, ReadBackEveryField) {
  Player full = player(1, "Ana Ivić", "Zvezda");
  // Each text differs from the others, so two swapped columns would show up in the comparison.
  full.profile = {1990, "Niš", "Srbija", "ana@example.com", "+381 11", "left-handed", kCover};
  const Player bare = player(2, "Bob");
  put(full);
  put(bare);
  EXPECT_EQ(store().get_player(test_uuid(1)), full);
  EXPECT_EQ(store().get_player(test_uuid(2)), bare);
  EXPECT_EQ(store().get_player(test_uuid(3)), std::unexpected(ErrorCode::not_found));
}

// The rows go in out of order on purpose. "Anna" and "anna" are equal once folded, so id 3 comes
// before id 5, and a bytewise order would have put "Zoran" ahead of "anna". "Á" is not ASCII and
// its first UTF-8 byte is above every ASCII letter, so "Ágnes" comes last.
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
  EXPECT_EQ(store().get_player(test_uuid(1)), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(store().list_players(), std::unexpected(ErrorCode::storage));
  exec("UPDATE players SET birth_year = 'MCMXC'");  // text where a number belongs
  EXPECT_EQ(store().get_player(test_uuid(1)), std::unexpected(ErrorCode::storage));
  // Player 1 is readable again here, so only the row with the malformed id can fail the list. One
  // bad row fails the whole listing but not a lookup of another player.
  exec(
      "UPDATE players SET birth_year = NULL; INSERT INTO players (id, name, club) VALUES "
      "('player-two', 'Bad id', '')");
  EXPECT_TRUE(store().get_player(test_uuid(1)).has_value());
  EXPECT_EQ(store().list_players(), std::unexpected(ErrorCode::storage));
}

TEST_F(Players, DeleteOnlyPlayersThatNoEntryHolds) {
  put(player(1, "Free"));
  put(player(2, "Withdrawn"));
  // Player 1 gets only a replay row, which must not block its deletion. Player 2 is held by an
  // entry that is withdrawn and in an archived category, and even that counts as use.
  exec("INSERT INTO player_writes VALUES ('" + test_id(50) + "', '" + test_id(1) +
       "', '[]', '{}');"
       "INSERT INTO tournaments (id, name) VALUES ('" +
       test_id(9) +
       "', 'Cup');"
       "INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, archived) "
       "VALUES ('" +
       test_id(10) + "', '" + test_id(9) +
       "', 'Old', 'old', 'singles', 'knockout', 1);"
       "INSERT INTO entries (id, category_id, status) VALUES ('" +
       test_id(11) + "', '" + test_id(10) +
       "', 'withdrawn');"
       "INSERT INTO entry_members VALUES ('" +
       test_id(11) + "', '" + test_id(10) + "', '" + test_id(2) + "', 1, 'Withdrawn', '')");

  EXPECT_EQ(store().delete_player(test_uuid(2)), std::unexpected(ErrorCode::player_in_use));
  EXPECT_EQ(store().delete_player(test_uuid(3)), std::unexpected(ErrorCode::not_found));
  ASSERT_TRUE(store().delete_player(test_uuid(1)).has_value());
  EXPECT_EQ(store().get_player(test_uuid(1)), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(integer("SELECT count(*) FROM player_writes"), 0) << "replay rows go with the player";
  EXPECT_TRUE(store().get_player(test_uuid(2)).has_value());
}

// ---------------------------------------------------------------------------
// Checked, replayable saves.

Player ana() {
  Player p = player(1, "Ana", "Zvezda");
  p.profile.birth_year = 1990;
  return p;
}

// The saved payloads are compared with this as exact text, so key order, spacing and the explicit
// null matter. It must change together with ana().
std::string ana_json() {
  return "{\"id\":\"" + test_id(1) +
         "\",\"name\":\"Ana\",\"club\":\"Zvezda\",\"birth_year\":1990,\"city\":\"\","
         "\"country\":\"\",\"email\":\"\",\"phone\":\"\",\"notes\":\"\",\"photo\":null}";
}

TEST_F(Players, ASaveCreatesThePlayerAndKeepsItsRequestForReplay) {
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), std::nullopt), ana());
  EXPECT_EQ(store().get_player(test_uuid(1)), ana());
  EXPECT_EQ(scalar("SELECT id || ' ' || player_id FROM player_writes"),
            test_id(50) + " " + test_id(1));
  // The request is kept as a pair of the new player and the expected copy, with null when none was
  // given.
  EXPECT_EQ(scalar("SELECT request_payload FROM player_writes"), "[" + ana_json() + ",null]");
  EXPECT_EQ(scalar("SELECT result_payload FROM player_writes"), ana_json());
}

TEST_F(Players, ARepeatedSaveAnswersTheFirstAnswerEvenAfterLaterChanges) {
  ASSERT_TRUE(store().save_player_checked(test_uuid(50), ana(), std::nullopt).has_value());
  Player renamed = ana();
  renamed.name = "Ana Marija";
  ASSERT_EQ(store().save_player_checked(test_uuid(51), renamed, ana()), renamed);
  const auto before = dump();
  // Both replays would fail a check against the stored player, now "Ana Marija": the first expects
  // none and the second expects "Ana". The request id therefore has to be looked up before the
  // expected copy is compared.
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), std::nullopt), ana());
  EXPECT_EQ(store().save_player_checked(test_uuid(51), renamed, ana()), renamed);
  EXPECT_EQ(testing_support::dump_difference(before, dump()), "");
  const auto stored = store().get_player(test_uuid(1));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->name, "Ana Marija");
}

TEST_F(Players, AnotherRequestUnderAUsedIdIsAConflict) {
  ASSERT_TRUE(store().save_player_checked(test_uuid(50), ana(), std::nullopt).has_value());
  Player other = ana();
  other.profile.city = "Niš";
  const auto before = dump();
  EXPECT_EQ(store().save_player_checked(test_uuid(50), other, std::nullopt),
            std::unexpected(ErrorCode::player_conflict));
  // The expected copy matches the stored player here, so the conflict can only come from the
  // request differing from the one kept under id 50.
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), ana()),
            std::unexpected(ErrorCode::player_conflict))
      << "only the expected copy differs";
  EXPECT_EQ(testing_support::dump_difference(before, dump()), "");
}

TEST_F(Players, TheStoredPlayerMustBeExactlyTheExpectedCopy) {
  ASSERT_TRUE(store().save_player_checked(test_uuid(50), ana(), std::nullopt).has_value());
  Player update = ana();
  update.club = "Partizan";
  Player empty_photo = ana();
  empty_photo.profile.photo = "";
  Player other_case = ana();
  other_case.club = "zvezda";
  const struct {
    const char* what;
    std::optional<Player> expected;
  } cases[] = {
      {"no expected copy for a stored player", std::nullopt},
      {"an empty photo where none is stored", empty_photo},
      {"the club in another case", other_case},
  };
  // Every attempt takes a fresh id, from 60 upwards, so that none is judged against an earlier
  // request.
  std::uint32_t request = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store().save_player_checked(test_uuid(request++), update, c.expected),
              std::unexpected(ErrorCode::player_conflict));
  }
  EXPECT_EQ(store().save_player_checked(test_uuid(request++), player(2, "New"), ana()),
            std::unexpected(ErrorCode::player_conflict))
      << "an expected copy for a player never stored";
  EXPECT_EQ(store().get_player(test_uuid(1)), ana());
  // Refused saves leave no replay row; the one counted belongs to the first save.
  EXPECT_EQ(integer("SELECT count(*) FROM player_writes"), 1);
  // The same update passes once the expected copy is exact, so the refusals above were not about
  // its contents.
  EXPECT_EQ(store().save_player_checked(test_uuid(request++), update, ana()), update);
}

TEST_F(Players, APlayerWithoutBirthYearCanBeUpdated) {
  const Player old = player(1, "Ana");  // stored before birth years were required
  put(old);
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), old), ana());
}

TEST_F(Players, AfterADeleteTheCreatingRequestCreatesAgain) {
  ASSERT_TRUE(store().save_player_checked(test_uuid(50), ana(), std::nullopt).has_value());
  ASSERT_TRUE(store().delete_player(test_uuid(1)).has_value());
  EXPECT_EQ(integer("SELECT count(*) FROM player_writes"), 0);
  // Had the replay row outlived the player, this call would return the old answer without storing
  // anything; the read that follows rules that out.
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), std::nullopt), ana());
  EXPECT_EQ(store().get_player(test_uuid(1)), ana());
}

TEST_F(Players, ADamagedStoredAnswerIsStorage) {
  ASSERT_TRUE(store().save_player_checked(test_uuid(50), ana(), std::nullopt).has_value());
  // The text is still valid JSON but lacks all fields except the id. The kept request is
  // untouched, so the repeat matches it and fails only on reading the answer.
  exec("UPDATE player_writes SET result_payload = '{\"id\":\"" + test_id(1) + "\"}'");
  EXPECT_EQ(store().save_player_checked(test_uuid(50), ana(), std::nullopt),
            std::unexpected(ErrorCode::storage));
}

}  // namespace
}  // namespace spinrok
