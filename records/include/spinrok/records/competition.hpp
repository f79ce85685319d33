#pragma once
// The derived state of a category's competition, the completion marks, and
// the completion views of a category and of a tournament.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {

// The live state of one category's competition, with the counters that a
// client sends back with its next write.
struct CompetitionState {
  std::uint64_t match_version = 0;    // sum of the latest result revisions of the draw
  std::uint32_t filler_revision = 0;  // of the stored knockout fillers; 0 for none
  std::uint32_t rules_revision = 0;   // of the stored rules; 0 for the defaults
  FillersMap fillers;
  std::vector<LuckyLoserCandidate> candidates;  // best first
  std::optional<Uuid> draw_id;                  // the latest draw
  bool stale = false;                           // the draw no longer fits the category
  std::vector<GroupStanding> groups;
  std::vector<QualificationSlot> slots;
  std::vector<ScheduledMatch> matches;         // the knockout, third-place match included
  std::vector<std::uint32_t> order_revisions;  // per group: its manual order's revision
  std::vector<std::uint64_t> result_versions;  // per group: sum of its latest result revisions
  friend bool operator==(const CompetitionState&, const CompetitionState&) = default;
};

// The completion mark of a category or a tournament.
struct CompletionState {
  std::uint32_t revision = 0;               // one more at every completion and every reopening
  std::optional<std::string> completed_at;  // none while open
  friend bool operator==(const CompletionState&, const CompletionState&) = default;
};

// The results view of one category: what still blocks its completion, the
// match counts and, once ready, the final placements.
struct CategoryResults {
  ThirdPlaceRule third_place = ThirdPlaceRule::shared;
  Uuid category_id;
  std::string category_name;
  CompletionState completion;
  CompletionState tournament_completion;
  std::string version;  // compared byte for byte by a completion request
  std::optional<CategoryDraw> draw;
  bool ready = false;  // exactly when `blockers` is empty
  std::vector<std::string> blockers;
  std::uint64_t group_completed = 0;
  std::uint64_t group_total = 0;
  std::uint64_t knockout_completed = 0;
  std::uint64_t knockout_total = 0;
  std::vector<FinalPlacement> placements;  // empty unless ready
  friend bool operator==(const CategoryResults&, const CategoryResults&) = default;
};

// The completion view of a tournament, with the results of each category
// that is not archived, in the order the categories were added.
struct TournamentProgress {
  Uuid tournament_id;
  CompletionState completion;
  std::string version;
  bool ready = false;
  std::vector<CategoryResults> categories;
  friend bool operator==(const TournamentProgress&, const TournamentProgress&) = default;
};

}  // namespace spinrok
