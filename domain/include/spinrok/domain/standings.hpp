#pragma once
// Group tables with their tie-breaks, and the knockout that the groups feed:
// qualification slots, lucky losers and the organiser's filler choices.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

struct StandingRow {
  Uuid entry_id;
  std::uint64_t played = 0;
  std::uint64_t wins = 0;
  std::uint64_t losses = 0;
  std::uint64_t sets_for = 0;
  std::uint64_t sets_against = 0;
  std::uint64_t points_for = 0;
  std::uint64_t points_against = 0;
  bool tied = false;  // equal to another entry on wins and every criterion
  friend bool operator==(const StandingRow&, const StandingRow&) = default;
};

struct GroupStanding {
  std::uint64_t group = 0;
  std::vector<StandingRow> rows;  // rank order, place 1 first
  std::uint64_t completed = 0;    // results counted
  std::uint64_t total = 0;        // n(n-1)/2
  bool complete = false;
  bool resolved = false;
  bool manual = false;
  friend bool operator==(const GroupStanding&, const GroupStanding&) = default;
};

// Saved manual orders: group number -> entry ids in rank order.
using GroupOrders = std::map<std::uint64_t, std::vector<Uuid>>;

struct QualificationSlot {
  std::optional<Uuid> entry_id;
  std::optional<std::uint64_t> group;
  std::optional<std::uint64_t> place;
  bool bye = false;
  bool lucky_loser = false;
  friend bool operator==(const QualificationSlot&, const QualificationSlot&) = default;
};

struct LuckyLoserCandidate {
  std::uint64_t group = 0;
  std::uint64_t place = 0;  // always above the qualifying places
  StandingRow standing;
  friend bool operator==(const LuckyLoserCandidate&, const LuckyLoserCandidate&) = default;
};

enum class FillerKind : std::uint8_t { bye, entry };

// The organiser's choice for one knockout position: keep it a bye, or put
// the named entry there.
struct FillerChoice {
  FillerKind kind = FillerKind::bye;
  Uuid entry_id;  // the nil UUID for a bye

  static FillerChoice bye() { return {}; }
  static FillerChoice entry(const Uuid& id) { return {FillerKind::entry, id}; }
  friend bool operator==(const FillerChoice&, const FillerChoice&) = default;
};

// Slot index in the bracket (from 0) -> choice.
using FillersMap = std::map<std::uint64_t, FillerChoice>;

// One standing per section of the draw, in section order. Never fails.
std::vector<GroupStanding> compute_group_standings(const CategoryDraw& draw,
                                                   const CategoryRules& rules,
                                                   const StoredResults& results,
                                                   const GroupOrders& group_orders);

// The standing of one section of the draw, the one compute_group_standings
// gives at that place; nullopt for a group the draw does not have.
std::optional<GroupStanding> compute_group_standing(const CategoryDraw& draw,
                                                    const CategoryRules& rules,
                                                    const StoredResults& results,
                                                    const GroupOrders& group_orders,
                                                    std::uint64_t group);

// The bracket fed by the groups, in bracket order: a power-of-two number of
// slots, or empty when group_count x qualifiers_per_group is outside 2..4096.
std::vector<QualificationSlot> qualification_slots(const CategoryDraw& draw,
                                                   const std::vector<GroupStanding>& standings);

// Entries ranked below the qualifying places, best first; empty until every
// group is complete and resolved.
std::vector<LuckyLoserCandidate> lucky_loser_candidates(
    const CategoryDraw& draw, const std::vector<GroupStanding>& standings);

std::vector<QualificationSlot> fill_qualification_slots(const CategoryDraw& draw,
                                                        const std::vector<GroupStanding>& standings,
                                                        KnockoutFilling filling,
                                                        const FillersMap& fillers);

}  // namespace spinrok
