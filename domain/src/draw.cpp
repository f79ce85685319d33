/*
 * Builds and checks the draw of one category: either a single knockout bracket with byes, or
 * groups whose sizes differ by at most one. generate_draw takes the registered entries, lays out
 * empty sections of the sizes draw_structure gives, and checks that skeleton. A manual draw stops
 * there; an automatic one shuffles the unseeded entries and passes them to place_knockout or
 * place_groups. The filled result then goes through check_draw again, the same rules validate_draw
 * applies to a draw handed to it. The generator starts from random_seed, so the order of entries
 * and of shuffles shapes the result.
 */
#include "spinrok/domain/draw.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <queue>

#include "id_index.hpp"

namespace spinrok {
namespace {

// Shared by nearly every rejection here, so a caller learns that a draw is invalid but not which
// rule it broke.
const auto invalid_draw = std::unexpected(ValidationError::invalid_draw);

// The checks of validate_draw, with the mode given apart so that a new
// skeleton can be checked as a manual draw without copying it.
Check check_draw(const CategoryDraw& draw, DrawMode mode, const CategorySummary& category,
                 const std::vector<Entry>& entries) {
  if (category.archived) return invalid_draw;
  if (draw.category_id != category.id || draw.format != category.format ||
      draw.algorithm_version != draw_algorithm_version) {
    return invalid_draw;
  }

  IdIndex registered(entries.size());
  for (const auto& entry : entries) {
    if (entry.status == EntryStatus::registered) registered.insert(entry.id);
  }
  // What has been seen of each registered entry.
  enum Mark : std::uint8_t { participant = 1, placed = 2, seeded = 4 };
  // One byte per registered entry, at the position IdIndex gave its id. The marks are separate
  // bits, so a seed may also be placed, while a second placing or a second seeding of the same id
  // is refused.
  std::vector<std::uint8_t> marks(registered.size(), 0);
  // False for an id that is not registered as well as for one already carrying this mark.
  const auto mark_once = [&](const Uuid& id, Mark mark) {
    const auto at = registered.find(id);
    if (!at || (marks[*at] & mark) != 0) return false;
    marks[*at] |= mark;
    return true;
  };

  // The participants are the registered entries, each once.
  if (draw.participants.size() != registered.size()) return invalid_draw;
  // The sizes are equal already, so if no id is unknown or repeated, none can be missing either.
  for (const auto& entry : draw.participants) {
    if (!mark_once(entry.id, participant)) return invalid_draw;
  }
  // The draw holds its own copies of the entries, so their category and status are checked apart
  // from the ids matched above.
  for (const auto& entry : draw.participants) {
    if (entry.category_id != draw.category_id || entry.status != EntryStatus::registered) {
      return invalid_draw;
    }
  }

  // The sizes are worked out again from the settings, so the sections must agree with them in
  // number, order and length.
  const auto sizes = draw_structure(draw.format, draw.participants.size(),
                                    draw.settings.group_count, draw.settings.qualifiers_per_group);
  if (!sizes || sizes->size() != draw.sections.size()) return invalid_draw;
  for (std::size_t i = 0; i < sizes->size(); ++i) {
    if (draw.sections[i].size() != (*sizes)[i]) return invalid_draw;
  }

  std::size_t placed_count = 0;
  for (const auto& section : draw.sections) {
    for (const auto& slot : section) {
      if (!slot) continue;
      if (!mark_once(*slot, placed)) return invalid_draw;
      ++placed_count;
    }
  }
  for (const auto& seed : draw.seeds) {
    if (!mark_once(seed, seeded)) return invalid_draw;
  }

  // Every placed id is a distinct registered entry, so equal counts mean equal sets.
  const bool everyone_placed = placed_count == registered.size();
  if (mode == DrawMode::automatic && !everyone_placed) return invalid_draw;

  // A pair with no entry at all would leave the next round without an opponent. This is judged
  // only once everyone is placed, because an unfinished manual draw, or the empty skeleton in
  // generate_draw, has such pairs as a matter of course.
  if (draw.format == CompetitionFormat::knockout && everyone_placed) {
    const auto& bracket = draw.sections.front();
    for (std::size_t p = 0; p + 1 < bracket.size(); p += 2) {
      if (!bracket[p] && !bracket[p + 1]) return invalid_draw;
    }
  }
  return {};
}

// Seed i (from 1) goes into the slot that the seed-position order gives it;
// the partners of the top seeds are reserved so that they receive the byes.
Check place_knockout(CategoryDraw& draw, SplitMix64& generator, const std::vector<Uuid>& unseeded) {
  DrawSection& slots = draw.sections.front();
  const std::size_t bracket = slots.size();
  const std::size_t byes = bracket - draw.participants.size();
  const std::size_t seed_count = draw.seeds.size();

  const auto order = seed_position_order(bracket);
  if (order.size() != bracket) return invalid_draw;
  // The inverse of order, with index 0 unused because seeds count from 1. For a bracket of 8 the
  // order is 1 8 4 5 2 7 3 6, so seed 2 goes to slot 4 and seed 3 to slot 6.
  std::vector<std::size_t> slot_of_seed(bracket + 1);
  for (std::size_t j = 0; j < bracket; ++j) slot_of_seed[order[j]] = j;

  std::vector<bool> reserved(bracket, false);
  for (std::size_t i = 1; i <= seed_count; ++i) {
    if (i > bracket) return invalid_draw;
    slots[slot_of_seed[i]] = draw.seeds[i - 1];
  }
  // Flipping the lowest bit gives the other slot of the pair. The seed numbers in a pair add up to
  // bracket + 1, so the partner of seed i <= byes has a number above the participant count and its
  // slot cannot hold a seed.
  for (std::size_t i = 1; i <= std::min(seed_count, byes); ++i) {
    reserved[slot_of_seed[i] ^ 1] = true;
  }

  auto pairs = open_pairs(slots, reserved);
  shuffle_entries(generator, pairs);

  // Byes left over after every seed has one go to randomly chosen open pairs,
  // each beside an unseeded entry in the pair's even slot.
  const std::size_t extra = byes > seed_count ? byes - seed_count : 0;
  std::size_t next = 0;
  while (next < extra && next < unseeded.size() && next < pairs.size()) {
    slots[pairs[next]] = unseeded[next];
    reserved[pairs[next] + 1] = true;
    ++next;
  }
  // Carries on from the same next, so the entries already set beside a bye are not placed twice.
  for (std::size_t j = 0; j < bracket && next < unseeded.size(); ++j) {
    if (!slots[j] && !reserved[j]) slots[j] = unseeded[next++];
  }
  return {};
}

// Seeds are dealt to the groups in turn, starting again at the first group: with 3 groups, seed 4
// joins seed 1. The unseeded entries then level the groups out.
Check place_groups(CategoryDraw& draw, const std::vector<Uuid>& unseeded) {
  auto& groups = draw.sections;
  const std::size_t group_count = groups.size();
  if (group_count == 0) return invalid_draw;
  // Both the number of entries in a group and the index of its next free slot, as slots are filled
  // from the front without gaps.
  std::vector<std::size_t> filled(group_count, 0);
  auto place_into = [&](std::size_t g, const Uuid& id) { groups[g][filled[g]++] = id; };

  for (std::size_t k = 0; k < draw.seeds.size(); ++k) {
    const std::size_t g = k % group_count;
    if (filled[g] >= groups[g].size()) return invalid_draw;
    place_into(g, draw.seeds[k]);
  }

  // The group with the fewest filled slots takes the next entry, the lowest
  // index on a tie. A min-heap over (filled, index) keeps this n log g.
  using Key = std::pair<std::size_t, std::size_t>;
  // A group is in the heap at most once and only while it has room. Its count changes only after
  // it is popped, so the keys in the heap stay current.
  std::priority_queue<Key, std::vector<Key>, std::greater<>> open;
  for (std::size_t g = 0; g < group_count; ++g) {
    if (filled[g] < groups[g].size()) open.emplace(filled[g], g);
  }
  for (const auto& id : unseeded) {
    if (open.empty()) return invalid_draw;
    const auto g = open.top().second;
    open.pop();
    place_into(g, id);
    if (filled[g] < groups[g].size()) open.emplace(filled[g], g);
  }
  return {};
}

}  // namespace

// Rounds up to a power of two: 5 gives 8, and 8 stays 8.
std::uint64_t bracket_size_for(std::uint64_t n) {
  return std::bit_ceil(std::max<std::uint64_t>(n, 1));
}

std::expected<std::vector<std::uint64_t>, ValidationError> draw_structure(
    CompetitionFormat format, std::uint64_t participant_count, std::uint64_t group_count,
    std::uint64_t qualifiers_per_group) {
  const auto n = participant_count;
  if (n < min_draw_participants || n > max_draw_participants) return invalid_draw;
  // The group settings play no part in a knockout and are not checked for one.
  if (format == CompetitionFormat::knockout) return std::vector<std::uint64_t>{bracket_size_for(n)};

  const auto g = group_count;
  const auto q = qualifiers_per_group;
  // Each group needs at least two entries: with n = 9, 4 groups pass and 5 do not. Comparing g - 1
  // is sound only after g == 0 is ruled out, since the subtraction would wrap.
  if (g == 0 || g - 1 >= n / 2 || q == 0) return invalid_draw;
  // The product comes from stored settings and may be anything: a product
  // that wraps around must not pass as a small number.
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(g, q, &product) || product < 2) return invalid_draw;
  // n / g is the size of the smallest group, so every group can supply q qualifiers.
  if (q > n / g) return invalid_draw;
  return group_sizes(n, g);
}

// The remainder goes to the first groups, one entry each: 10 entries in 4 groups give 3, 3, 2, 2.
std::vector<std::uint64_t> group_sizes(std::uint64_t participant_count, std::uint64_t group_count) {
  std::vector<std::uint64_t> sizes;
  if (group_count == 0) return sizes;
  sizes.reserve(group_count);
  const auto base = participant_count / group_count;
  const auto larger = participant_count % group_count;
  for (std::uint64_t i = 0; i < group_count; ++i) sizes.push_back(base + (i < larger ? 1 : 0));
  return sizes;
}

// Doubles a bracket by giving each seed y the opponent 2m + 1 - y, where m is the old size. From 1
// 2 comes 1 4 2 3, which keeps the top two seeds in opposite halves.
std::vector<std::uint64_t> seed_positions(const std::vector<std::uint64_t>& order) {
  const std::uint64_t twice_plus_one = 2 * order.size() + 1;
  std::vector<std::uint64_t> doubled;
  doubled.reserve(2 * order.size());
  for (const auto y : order) {
    doubled.push_back(y);
    doubled.push_back(twice_plus_one - y);
  }
  return doubled;
}

// Empty for a size that is not a power of two or is below 2; place_knockout sees the wrong length
// and refuses the draw.
std::vector<std::uint64_t> seed_position_order(std::uint64_t bracket_size) {
  if (bracket_size < 2 || !std::has_single_bit(bracket_size)) return {};
  std::vector<std::uint64_t> order{1, 2};
  while (order.size() < bracket_size) order = seed_positions(order);
  return order;
}

// Folds the 16 bytes into 64 bits by XOR of the two halves, first byte highest, so the state does
// not depend on the machine's byte order.
SplitMix64 SplitMix64::from_seed(const Uuid& seed) {
  const auto& bytes = seed.bytes();
  std::uint64_t state = 0;
  for (std::size_t i = 0; i < 8; ++i) state = (state << 8) | (bytes[i] ^ bytes[i + 8]);
  return SplitMix64(state);
}

// The standard SplitMix64 step; the unsigned arithmetic is meant to wrap. Changing a constant or a
// shift changes the draw that a given random_seed yields.
std::uint64_t SplitMix64::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A plain remainder would favour small values, so those at or above the largest usable multiple of
// bound are drawn again. If max were 15 and bound 6, limit would be 12 and 12 to 15 would be
// redrawn. bound must not be zero.
std::uint64_t SplitMix64::below(std::uint64_t bound) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = max - (max % bound);
  std::uint64_t value = next();
  while (value >= limit) value = next();
  return value % bound;
}

std::vector<Entry> registered_participants(const std::vector<Entry>& entries) {
  std::vector<Entry> participants;
  for (const auto& entry : entries) {
    if (entry.status == EntryStatus::registered) participants.push_back(entry);
  }
  return participants;
}

// Keeps the order of the participants, which is what the shuffle starts from; the same entries in
// another order can give another draw.
std::vector<Uuid> unseeded_entries(const std::vector<Entry>& participants,
                                   const std::vector<Uuid>& seeds) {
  IdIndex seeded(seeds.size());
  for (const auto& seed : seeds) seeded.insert(seed);
  std::vector<Uuid> unseeded;
  unseeded.reserve(participants.size());
  for (const auto& entry : participants) {
    if (!seeded.contains(entry.id)) unseeded.push_back(entry.id);
  }
  return unseeded;
}

std::vector<DrawSection> empty_sections(const std::vector<std::uint64_t>& sizes) {
  std::vector<DrawSection> sections;
  sections.reserve(sizes.size());
  for (const auto size : sizes) sections.emplace_back(size);
  return sections;
}

// A reserved slot on either side closes the pair, since it stands for a bye already given.
bool open_pair(const DrawSection& slots, const std::vector<bool>& reserved,
               std::size_t first_slot) {
  const auto second_slot = first_slot + 1;
  if (second_slot >= slots.size() || second_slot >= reserved.size()) return false;
  return !slots[first_slot] && !slots[second_slot] && !reserved[first_slot] &&
         !reserved[second_slot];
}

std::vector<std::size_t> open_pairs(const DrawSection& slots, const std::vector<bool>& reserved) {
  std::vector<std::size_t> pairs;
  for (std::size_t p = 0; p + 1 < slots.size(); p += 2) {
    if (open_pair(slots, reserved, p)) pairs.push_back(p);
  }
  return pairs;
}

std::expected<CategoryDraw, ValidationError> generate_draw(
    const CategorySummary& category, const std::vector<Entry>& entries, DrawMode mode,
    std::uint64_t group_count, std::uint64_t qualifiers_per_group, std::vector<Uuid> seeds,
    const Uuid& random_seed, const UuidSource& new_id) {
  auto participants = registered_participants(entries);
  const auto sizes =
      draw_structure(category.format, participants.size(), group_count, qualifiers_per_group);
  if (!sizes) return invalid_draw;

  CategoryDraw draw;
  // An id is drawn only once the structure is known to be possible.
  draw.id = new_id();
  draw.revision = 0;
  draw.category_id = category.id;
  draw.format = category.format;
  draw.mode = mode;
  draw.algorithm_version = draw_algorithm_version;
  draw.random_seed = random_seed;
  draw.settings = {group_count, qualifiers_per_group};
  draw.participants = std::move(participants);
  draw.seeds = std::move(seeds);
  draw.sections = empty_sections(*sizes);

  // The skeleton is checked as a manual draw first, so that the seeds, the
  // category and the archive flag are sound before anything is placed.
  if (auto checked = check_draw(draw, DrawMode::manual, category, entries); !checked) {
    return std::unexpected(checked.error());
  }
  // The seeds are recorded but not placed; every slot is still empty.
  if (mode == DrawMode::manual) return draw;

  auto generator = SplitMix64::from_seed(random_seed);
  auto unseeded = unseeded_entries(draw.participants, draw.seeds);
  // This shuffle comes before the one of the open pairs in place_knockout, and both use the same
  // generator.
  shuffle_entries(generator, unseeded);
  const auto placed = draw.format == CompetitionFormat::knockout
                          ? place_knockout(draw, generator, unseeded)
                          : place_groups(draw, unseeded);
  if (!placed) return std::unexpected(placed.error());
  // Now checked in automatic mode, which also demands that everyone is placed; the placing
  // functions do not report entries left over.
  if (auto checked = validate_draw(draw, category, entries); !checked) {
    return std::unexpected(checked.error());
  }
  return draw;
}

Check validate_draw(const CategoryDraw& draw, const CategorySummary& category,
                    const std::vector<Entry>& entries) {
  return check_draw(draw, draw.mode, category, entries);
}

}  // namespace spinrok
