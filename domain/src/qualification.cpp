// The knockout fed by the groups: its layout, the lucky-loser candidates and
// the filling of its open positions.

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "ranking.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {
namespace {

// G x Q as stored in the draw, when it is a bracket we can lay out. The
// settings come from stored data and may be anything, so the product is
// checked: a product that wraps around must not pass as a small number.
std::optional<std::uint64_t> qualifier_count(const DrawSettings& settings) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(settings.group_count, settings.qualifiers_per_group, &product)) {
    return std::nullopt;
  }
  if (product < 2 || product > max_draw_participants) return std::nullopt;
  return product;
}

bool groups_ready(const CategoryDraw& draw, const std::vector<GroupStanding>& standings) {
  return standings.size() == draw.settings.group_count &&
         std::all_of(standings.begin(), standings.end(),
                     [](const GroupStanding& s) { return s.complete && s.resolved; });
}

// A pair of two qualifiers of one group: the one with the larger place moves
// to the first position that pairs it with another group without spoiling the
// pair it leaves behind.
void separate_pair(std::vector<QualificationSlot>& bracket, std::size_t first) {
  const std::size_t second = first + 1;
  const auto& a = bracket[first];
  const auto& b = bracket[second];
  if (!a.group || !b.group || *a.group != *b.group) return;
  const std::size_t moving = a.place > b.place ? first : second;
  const std::uint64_t group = *bracket[moving].group;  // both slots' group
  for (std::size_t l = 0; l < bracket.size(); ++l) {
    if (l == first || l == second) continue;
    const auto& candidate = bracket[l];
    const auto& partner = bracket[l ^ 1];
    if (candidate.group && *candidate.group != group && candidate.place.value_or(0) >= 2 &&
        (!partner.group || *partner.group != group)) {
      std::swap(bracket[moving], bracket[l]);
      return;
    }
  }
}

}  // namespace

std::vector<QualificationSlot> qualification_slots(const CategoryDraw& draw,
                                                   const std::vector<GroupStanding>& standings) {
  const auto count = qualifier_count(draw.settings);
  if (!count) return {};
  const auto groups = draw.settings.group_count;
  const auto places = draw.settings.qualifiers_per_group;

  // Seed k (from 1) is the k-th slot made: all group winners, then all
  // runners-up, and so on.
  std::vector<QualificationSlot> seeded;
  seeded.reserve(*count);
  for (std::uint64_t p = 1; p <= places; ++p) {
    for (std::uint64_t g = 0; g < groups; ++g) {
      QualificationSlot slot{std::nullopt, g, p, false, false};
      if (g < standings.size()) {
        const auto& standing = standings[g];
        if (standing.complete && standing.resolved && standing.rows.size() >= p) {
          slot.entry_id = standing.rows[p - 1].entry_id;
        }
      }
      seeded.push_back(slot);
    }
  }

  const auto order = seed_position_order(bracket_size_for(*count));
  std::vector<QualificationSlot> bracket;
  bracket.reserve(order.size());
  for (const auto seed : order) {
    bracket.push_back(
        seed <= *count ? seeded[seed - 1]
                       : QualificationSlot{std::nullopt, std::nullopt, std::nullopt, true, false});
  }

  // With one group no other group exists to swap with, so every pair stays.
  if (groups > 1) {
    for (std::size_t first = 0; first + 1 < bracket.size(); first += 2) {
      separate_pair(bracket, first);
    }
  }
  return bracket;
}

std::vector<LuckyLoserCandidate> lucky_loser_candidates(
    const CategoryDraw& draw, const std::vector<GroupStanding>& standings) {
  std::vector<LuckyLoserCandidate> candidates;
  if (!groups_ready(draw, standings)) return candidates;
  const auto places = draw.settings.qualifiers_per_group;
  for (const auto& standing : standings) {
    if (places >= standing.rows.size()) continue;
    for (std::uint64_t p = places + 1; p <= standing.rows.size(); ++p) {
      candidates.push_back({standing.group, p, standing.rows[p - 1]});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return compare_candidates(a, b) < 0; });
  return candidates;
}

std::vector<QualificationSlot> fill_qualification_slots(const CategoryDraw& draw,
                                                        const std::vector<GroupStanding>& standings,
                                                        KnockoutFilling filling,
                                                        const FillersMap& fillers) {
  auto slots = qualification_slots(draw, standings);
  const auto initial = slots;
  const bool ready = groups_ready(draw, standings);
  const auto places = draw.settings.qualifiers_per_group;

  std::unordered_set<Uuid> used;
  for (const auto& [index, choice] : fillers) {
    if (choice.kind == FillerKind::entry) used.insert(choice.entry_id);
  }

  // Where each ranked entry stands: its first row in list order. Only the
  // organiser's chosen entries are looked up here.
  struct Ranked {
    std::uint64_t group;
    std::uint64_t place;
  };
  std::unordered_map<Uuid, Ranked> ranked;
  if (ready && !used.empty()) {
    for (std::size_t g = 0; g < standings.size(); ++g) {
      const auto& rows = standings[g].rows;
      for (std::size_t r = 0; r < rows.size(); ++r)
        ranked.try_emplace(rows[r].entry_id, Ranked{g, r + 1});
    }
  }

  for (std::size_t i = 0; i < slots.size(); ++i) {
    auto& slot = slots[i];
    const auto choice = fillers.find(i);
    if (choice != fillers.end()) {
      slot = QualificationSlot{std::nullopt, std::nullopt, std::nullopt,
                               choice->second.kind == FillerKind::bye, initial[i].bye};
      if (choice->second.kind == FillerKind::entry) {
        if (const auto found = ranked.find(choice->second.entry_id); found != ranked.end()) {
          slot.entry_id = choice->second.entry_id;
          slot.group = found->second.group;
          slot.place = found->second.place;
          slot.lucky_loser = found->second.place > places;
        }
      }
    } else if (slot.entry_id && !used.insert(*slot.entry_id).second) {
      // A saved choice elsewhere already puts this entry in the bracket.
      slot.entry_id.reset();
      slot.bye = false;
    }
  }
  if (filling == KnockoutFilling::bye) return slots;

  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (initial[i].bye && !fillers.contains(i)) {
      slots[i].bye = false;
      slots[i].lucky_loser = true;
      open.push_back(i);
    }
  }
  if (filling == KnockoutFilling::lucky_loser_manual || !ready) return slots;

  const auto candidates = lucky_loser_candidates(draw, standings);
  std::vector<const LuckyLoserCandidate*> unplaced;
  for (const auto& candidate : candidates) {
    if (!used.contains(candidate.standing.entry_id)) unplaced.push_back(&candidate);
  }
  // No candidate is placed while one equal to it is left out: such a position
  // waits for the organiser's choice.
  std::size_t placed = std::min(open.size(), unplaced.size());
  if (open.size() < unplaced.size()) {
    while (placed > 0 && compare_candidates(*unplaced[placed], *unplaced[placed - 1]) == 0) {
      --placed;
    }
  }
  for (std::size_t k = 0; k < open.size(); ++k) {
    auto& slot = slots[open[k]];
    if (k < placed) {
      slot.entry_id = unplaced[k]->standing.entry_id;
      slot.group = unplaced[k]->group;
      slot.place = unplaced[k]->place;
    } else if (k >= unplaced.size()) {
      slot.bye = true;
    }
  }
  return slots;
}

}  // namespace spinrok
