#pragma once
// Small helpers shared by the tests of the use cases and of the commands.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "result_printer.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/storage/store.hpp"
#include "temp_place.hpp"

namespace spinrok::testing_support {

// A fresh folder under the temporary folder (or on the disk), removed with its
// contents at the end of the test.
class TempFolder {
 public:
  explicit TempFolder(TempPlace place = TempPlace::temporary) {
    std::string pattern = (temp_root(place) / "spinrok-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Ids 00000000-0000-4000-8000-000000000001, ...2, ... in order, so that the
// names of files and tokens are known in advance.
inline UuidSource counting_ids(std::uint64_t first = 1) {
  auto next = std::make_shared<std::uint64_t>(first);
  return [next] {
    Uuid::Bytes bytes{};
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    std::uint64_t n = (*next)++;
    for (int i = 15; i >= 10; --i, n >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
  };
}

inline std::string counting_id_text(std::uint64_t n) {
  std::ostringstream hex;
  hex << std::hex << n;
  const std::string tail = hex.str();
  return "00000000-0000-4000-8000-" + std::string(12 - tail.size(), '0') + tail;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// A new database in `folder` whose own new ids count from 1,000,000, far from
// the ids a test makes itself.
inline Store open_test_store(const TempFolder& folder) {
  auto store = Store::open(folder / "spinrok.sqlite", counting_ids(1'000'000));
  if (!store) {
    ADD_FAILURE() << "cannot open a test database: " << store.error().message;
    throw std::runtime_error("cannot open a test database");
  }
  return std::move(*store);
}

// Player n of the fixtures: "Igrač n" of the club "STK n % 3".
inline Uuid test_player_id(std::uint64_t n) { return counting_ids(10'000 + n)(); }

// Saves players first..last, each with its own request.
inline void save_test_players(Store& store, std::uint64_t first, std::uint64_t last) {
  for (std::uint64_t n = first; n <= last; ++n) {
    Player player{test_player_id(n), "Igra\u010d " + std::to_string(n), "STK " + std::to_string(n % 3), {}};
    player.profile.birth_year = 2000;
    ASSERT_TRUE(store.save_player_checked(counting_ids(20'000 + n)(), player, std::nullopt).has_value()) << n;
  }
}

}  // namespace spinrok::testing_support
