#pragma once
// The steps of ranking a group, shared by the standings and the knockout
// that the groups feed; the public face of both is spinrok/domain/standings.hpp.

#include <compare>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {

// Rows keyed by their entry_id: the group table, or the mini-table of one run
// of equal wins.
using StandingTable = std::unordered_map<Uuid, StandingRow>;

// Results handed down without copying; they stay owned by the caller's map.
using ResultRefs = std::vector<const MatchResult*>;

// Exact comparison of a_num/a_den with b_num/b_den; n/0 with n > 0 is infinite.
std::strong_ordering compare_ratios(std::uint64_t a_num, std::uint64_t a_den, std::uint64_t b_num,
                                    std::uint64_t b_den);

// less: `a` comes first.
std::strong_ordering compare_candidates(const LuckyLoserCandidate& a, const LuckyLoserCandidate& b);

// Counts one result into the table for both sides; sides not in the table
// are skipped.
void add_result_to_table(StandingTable& table, const MatchResult& result);

// Splits one run of entries with equal wins into sub-runs of entries equal on
// every criterion, best first.
std::vector<std::vector<Uuid>> break_ties(const std::vector<Uuid>& run,
                                          const StandingTable& group_table,
                                          const ResultRefs& group_results,
                                          const std::vector<RankingCriterion>& ranking);

GroupStanding rank_group(const DrawSection& section, std::uint64_t group, const ResultRefs& results,
                         const std::vector<RankingCriterion>& ranking,
                         const GroupOrders& group_orders);

}  // namespace spinrok
