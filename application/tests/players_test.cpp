/*
 * Saves players through save_player_checked and checks trimming, validation, conflicts and
 * repeated requests. The fixture's save turns a request number into a request id, so the same
 * number with the same data is a repeat and a new number is a separate request. The expected copy
 * decides the kind of save: none means a creation, a stored player means a change that started
 * from that copy.
 */
#include "spinrok/application/players.hpp"

#include <gtest/gtest.h>

#include "test_jpeg.hpp"
#include "test_support.hpp"

namespace spinrok::application {
namespace {

using namespace testing_support;

const Uuid kPlayer = *Uuid::parse("7a000000-0000-4000-8000-000000000010");
const Uuid kOtherPlayer = *Uuid::parse("7a000000-0000-4000-8000-000000000011");

// City and notes carry outer white space so that tests can see it trimmed. The year is optional
// because a missing one has an error code of its own.
PlayerProfile profile_born(std::optional<std::uint16_t> year) {
  PlayerProfile profile;
  profile.birth_year = year;
  profile.city = "  Novi Sad ";
  profile.notes = "levoruk\n";
  return profile;
}

class PlayerUseCase : public testing::Test {
 protected:
  std::expected<Player, ErrorCode> save(std::uint64_t request, std::string_view name,
                                        const PlayerProfile& profile,
                                        const std::optional<Player>& expected = std::nullopt,
                                        const Uuid& player_id = kPlayer) {
    // A new id source is made for each call and only its first id is used, so the id depends on
    // the request number alone. 2026 is passed as the current year, which makes 2027 a birth year
    // in the future.
    return save_player_checked(store, 2026, counting_ids(request)(), player_id, name, " STK Vojvodina ",
                               profile, expected);
  }

  TempFolder folder;
  // Members are built in the order declared and destroyed in reverse. The store must come after
  // the folder, so that it opens in an existing folder and is gone before it.
  Store store = open_test_store(folder);
};

TEST_F(PlayerUseCase, ANewPlayerIsStoredTrimmedAndChecked) {
  const auto saved = save(1, " Ana Ani\u0107 ", profile_born(2010));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->id, kPlayer);
  EXPECT_EQ(saved->name, "Ana Ani\u0107");
  EXPECT_EQ(saved->club, "STK Vojvodina");
  EXPECT_EQ(saved->profile.city, "Novi Sad");
  EXPECT_EQ(saved->profile.notes, "levoruk");
  EXPECT_EQ(store.get_player(kPlayer), saved);
}

TEST_F(PlayerUseCase, ChecksInTheirOrder) {
  // The first row has two faults, an empty name and the year 1850, and expects the name to be
  // reported. 1899 lies just below the lowest year, 1900, which the end of this test accepts.
  const struct {
    const char* name;
    std::string player_name;
    PlayerProfile profile;
    ErrorCode code;
  } refused[] = {
      {"empty_name_before_profile", " ", profile_born(1850), ErrorCode::name_required},
      {"long_name", std::string(121, 'a'), profile_born(2000), ErrorCode::name_too_long},
      {"born_1899", "Ana", profile_born(1899), ErrorCode::invalid_profile},
      {"born_next_year", "Ana", profile_born(2027), ErrorCode::invalid_profile},
      {"no_birth_year", "Ana", profile_born(std::nullopt), ErrorCode::birth_year_required},
  };
  for (const auto& r : refused) {
    // Request 1 is used for the refused saves and again for the accepted one below, so a refused
    // save does not use up its request id.
    EXPECT_EQ(save(1, r.player_name, r.profile), std::unexpected(r.code)) << r.name;
  }
  PlayerProfile photo = profile_born(2000);
  photo.photo = "data:image/jpeg;base64,AAAA";
  // The JPEG prefix alone is not enough; the content after it is checked too.
  EXPECT_EQ(save(1, "Ana", photo), std::unexpected(ErrorCode::invalid_profile));
  photo.photo = testing_jpeg::data_url(testing_jpeg::encode_jpeg(testing_jpeg::jpeg_spec(64, 64)));
  EXPECT_TRUE(save(1, "Ana", photo).has_value());
  const auto stored = store.get_player(kPlayer);
  ASSERT_TRUE(stored.has_value());
  // This changes the player just stored, so it needs a new request number and the stored copy.
  // Request 1 with other data would be a conflict.
  EXPECT_TRUE(save(2, "Ana", profile_born(1900), *stored).has_value());
}

TEST_F(PlayerUseCase, ChangesNameTheCopyTheyStartedFrom) {
  const auto first = save(1, "Ana", profile_born(2000));
  ASSERT_TRUE(first.has_value());
  // Another player's copy is refused before storage is asked.
  Player someone_else = *first;
  someone_else.id = kOtherPlayer;
  // The copy has the other player's id while the save names kPlayer.
  EXPECT_EQ(save(2, "Ana B", profile_born(2000), someone_else), std::unexpected(ErrorCode::player_conflict));

  const auto renamed = save(3, "Ana B", profile_born(2000), *first);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->name, "Ana B");
  // A stale copy, and a creation over an existing player, are conflicts.
  EXPECT_EQ(save(4, "Ana C", profile_born(2000), *first), std::unexpected(ErrorCode::player_conflict));
  // Without an expected copy this is a creation, and the id is already taken.
  EXPECT_EQ(save(5, "Ana C", profile_born(2000)), std::unexpected(ErrorCode::player_conflict));
}

TEST_F(PlayerUseCase, ARepeatedRequestIsAnsweredFromStorage) {
  const auto first = save(1, " Ana ", profile_born(2000));
  ASSERT_TRUE(first.has_value());
  // The player exists by now and no copy is given, which would be a conflict for a new request.
  // The request id is looked up first, and the trimmed data match.
  EXPECT_EQ(save(1, "Ana", profile_born(2000)), first);  // the same request once trimmed
  EXPECT_EQ(save(1, "Ana B", profile_born(2000)), std::unexpected(ErrorCode::player_conflict));
}

}  // namespace
}  // namespace spinrok::application
