/*
 * Fills in domain records from a small number and a few strings. The number becomes an id through
 * test_uuid, so the same number gives the same id in a stored record, in the expected one and in
 * an entry that refers to it. Fields without a parameter keep the defaults of their types.
 */
#pragma once
// Small builders for the records storage tests store and compare.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/domain/entries.hpp"
#include "store_test_support.hpp"

namespace spinrok::testing_support {

// A real JPEG data URL that passes the cover check (32 x 24, grey).
inline const std::string kCover =
    "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAUDBAQEAwUEBAQFBQUGBwwIB"
    "wcHBw8LCwkMEQ8SEhEPERETFhwXExQaFRERGCEYGh0dHx8fExciJCIeJBweHx7/wAALCAAYACABAREA/8QAHwAAA"
    "QUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxF"
    "DKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1d"
    "nd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6"
    "erx8vP09fb3+Pn6/9oACAEBAAA/APjZBUyCp0FTIKoItTotTItTItUEFToKmQVOgr//2Q==";

inline TournamentSummary tournament(std::uint32_t id, std::string name,
                                    std::optional<std::string> cover = std::nullopt) {
  TournamentSummary t;
  // The id depends on the number alone: tournament(1, ...) and category(1, ...) get equal UUIDs,
  // so a test that needs different ids across kinds must use different numbers.
  t.id = test_uuid(id);
  t.name = std::move(name);
  t.cover = std::move(cover);
  return t;
}

inline CategorySummary category(std::uint32_t id, std::string name,
                                Discipline discipline = Discipline::singles,
                                CompetitionFormat format = CompetitionFormat::knockout,
                                std::int64_t fee_minor = 0) {
  CategorySummary c;
  c.id = test_uuid(id);
  c.name = std::move(name);
  c.discipline = discipline;
  c.format = format;
  c.fee_minor = fee_minor;
  return c;
}

inline Player player(std::uint32_t id, std::string name, std::string club = "") {
  Player p;
  p.id = test_uuid(id);
  p.name = std::move(name);
  p.club = std::move(club);
  return p;
}

// An entry of the given players, with their names and clubs as snapshots.
inline Entry entry(std::uint32_t id, std::uint32_t category_id,
                   const std::vector<Player>& players) {
  Entry e;
  e.id = test_uuid(id);
  e.category_id = test_uuid(category_id);
  // Members follow the order of `players`, and an empty list gives an entry without members. The
  // names and clubs are copies, so changing a Player afterwards leaves the entry as it was.
  for (const Player& p : players) e.members.push_back(EntryMember{p.id, p.name, p.club, false});
  return e;
}

}  // namespace spinrok::testing_support
