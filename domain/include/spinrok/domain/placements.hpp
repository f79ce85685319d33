#pragma once
// The final ranking of a category once its knockout is finished.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

enum class PlacementStage : std::uint8_t { winner, finalist, knockout, groups };

struct FinalPlacement {
  Uuid entry_id;
  std::uint64_t place = 0;      // first place of the entry's range, from 1
  std::uint64_t place_end = 0;  // last place of the range
  PlacementStage stage = PlacementStage::winner;
  std::optional<std::uint64_t> round;  // the deciding knockout round; absent for groups
  friend bool operator==(const FinalPlacement&, const FinalPlacement&) = default;
};

// One row per participant, champion first; the empty list while the knockout
// is not finished or the rows cannot cover exactly the participants.
// `entrants` are the entries placed in the knockout bracket.
std::vector<FinalPlacement> final_placements(const std::vector<Entry>& participants,
                                             const std::vector<ScheduledMatch>& matches,
                                             const std::unordered_set<Uuid>& entrants,
                                             ThirdPlaceRule third_place);

}  // namespace spinrok
