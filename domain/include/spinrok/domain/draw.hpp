#pragma once
// Draws: who takes part in a category, who is seeded and where everyone
// starts. An automatic draw is a pure function of its inputs and its stored
// random seed, so the same seed reproduces the same draw on every machine.

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

enum class DrawMode : std::uint8_t { automatic, manual };

// The group layout a draw was made with. Both counts are ignored for a
// knockout draw.
struct DrawSettings {
  std::uint64_t group_count = 0;
  std::uint64_t qualifiers_per_group = 0;
  friend bool operator==(const DrawSettings&, const DrawSettings&) = default;
};

// A slot is empty or names one participant; a section is one group, or the
// first knockout round (slots 2k and 2k+1 form pair k).
using DrawSlot = std::optional<Uuid>;
using DrawSection = std::vector<DrawSlot>;

inline constexpr std::uint32_t draw_algorithm_version = 1;
inline constexpr std::uint64_t min_draw_participants = 2;
inline constexpr std::uint64_t max_draw_participants = 4096;

struct CategoryDraw {
  Uuid id;
  std::uint32_t revision = 0;  // 0 until stored
  Uuid category_id;
  CompetitionFormat format = CompetitionFormat::knockout;
  DrawMode mode = DrawMode::automatic;
  std::uint32_t algorithm_version = draw_algorithm_version;
  Uuid random_seed;
  DrawSettings settings;
  std::vector<Entry> participants;  // copies of the registered entries, in the given order
  std::vector<Uuid> seeds;          // seed order: the first is seed 1
  std::vector<DrawSection> sections;
  friend bool operator==(const CategoryDraw&, const CategoryDraw&) = default;
};

// The section sizes for n participants: one bracket size for a knockout, one
// size per group otherwise; invalid_draw when the layout is impossible.
std::expected<std::vector<std::uint64_t>, ValidationError> draw_structure(
    CompetitionFormat format, std::uint64_t participant_count, std::uint64_t group_count,
    std::uint64_t qualifiers_per_group);

// n places over g groups (g >= 1), the first n mod g groups one larger.
std::vector<std::uint64_t> group_sizes(std::uint64_t participant_count, std::uint64_t group_count);

// One doubling step of the seed-position order: each y becomes y, 2L + 1 - y.
std::vector<std::uint64_t> seed_positions(const std::vector<std::uint64_t>& order);

// The seed number (from 1) that belongs in each slot of a bracket of
// `bracket_size` slots (a power of two, at least 2); empty for any other size.
std::vector<std::uint64_t> seed_position_order(std::uint64_t bracket_size);

// The smallest power of two that is at least n (n >= 1 and at most 2^63).
std::uint64_t bracket_size_for(std::uint64_t n);

// SplitMix64: the one generator behind every automatic draw. Its sequence is
// part of the stored data's meaning, so it must never change.
class SplitMix64 {
 public:
  constexpr explicit SplitMix64(std::uint64_t state) : state_(state) {}
  // The state a draw's random seed starts from: the first eight bytes of the
  // UUID XOR the last eight, read big-endian.
  static SplitMix64 from_seed(const Uuid& seed);

  std::uint64_t next();
  // A value below `bound` (>= 2) without modulo bias.
  std::uint64_t below(std::uint64_t bound);
  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

// Fisher-Yates from the back; lists of fewer than two elements use no values.
template <typename T>
void shuffle_entries(SplitMix64& generator, std::vector<T>& list) {
  for (std::size_t n = list.size(); n >= 2; --n) {
    const auto j = static_cast<std::size_t>(generator.below(n));
    std::swap(list[n - 1], list[j]);
  }
}

std::vector<Entry> registered_participants(const std::vector<Entry>& entries);
std::vector<Uuid> unseeded_entries(const std::vector<Entry>& participants,
                                   const std::vector<Uuid>& seeds);
std::vector<DrawSection> empty_sections(const std::vector<std::uint64_t>& sizes);
// The pair at even slot `first_slot` is open when both its slots are empty and
// neither is reserved for a bye.
bool open_pair(const DrawSection& slots, const std::vector<bool>& reserved, std::size_t first_slot);
std::vector<std::size_t> open_pairs(const DrawSection& slots, const std::vector<bool>& reserved);

// A new draw: an empty skeleton (manual) or every participant placed from
// `random_seed` (automatic). Only ever fails with invalid_draw.
std::expected<CategoryDraw, ValidationError> generate_draw(
    const CategorySummary& category, const std::vector<Entry>& entries, DrawMode mode,
    std::uint64_t group_count, std::uint64_t qualifiers_per_group, std::vector<Uuid> seeds,
    const Uuid& random_seed, const UuidSource& new_id);

// Success or invalid_draw: the draw fits the category and its registered
// entries, and an automatic draw places everybody.
Check validate_draw(const CategoryDraw& draw, const CategorySummary& category,
                    const std::vector<Entry>& entries);

}  // namespace spinrok
