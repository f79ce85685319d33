/*
 * Ranks the entries of each group from the stored results. The compute functions pick out the
 * results of a group by their key, and rank_group counts them into a table, sorts by wins, and
 * lets break_ties order each run of equal wins. An order saved by hand is applied last and only to
 * a complete group. Results are passed along as pointers into the caller's map, which must stay
 * unchanged until the call returns.
 */
#include "spinrok/domain/standings.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ranking.hpp"

namespace spinrok {
namespace {

using Ordering = std::strong_ordering;

// The group number of a key "group:" g ":" r ":" i; the round and index are
// not looked at.
std::optional<std::uint64_t> group_of_key(std::string_view key) {
  constexpr std::string_view prefix = "group:";
  if (!key.starts_with(prefix)) return std::nullopt;
  key.remove_prefix(prefix.size());
  // After the prefix exactly two colons must remain: "group:2:0:1" gives 2, while "group:2:0"
  // gives nothing.
  if (std::count(key.begin(), key.end(), ':') != 2) return std::nullopt;
  return parse_match_key_number(key.substr(0, key.find(':')));
}

StandingTable zeroed_table(const std::vector<Uuid>& entries) {
  StandingTable table;
  table.reserve(entries.size());
  // An entry listed twice still gets a single row.
  for (const auto& id : entries) table.try_emplace(id, StandingRow{.entry_id = id});
  return table;
}

// Larger values come first, so "a before b" is the ratio of a being greater.
Ordering first_when_larger(std::uint64_t a_num, std::uint64_t a_den, std::uint64_t b_num,
                           std::uint64_t b_den) {
  // The two ratios are passed in reverse, so the larger one compares as less and sorts to the
  // front.
  return compare_ratios(b_num, b_den, a_num, a_den);
}

// One entry of a run with the two tables its criteria are judged in.
struct RunMember {
  Uuid id;
  // Both pointers lead into tables owned elsewhere, which must outlive the member and keep their
  // rows while it is in use.
  const StandingRow* group_row;
  const StandingRow* mini_row;
};

Ordering compare_members(const RunMember& a, const RunMember& b,
                         const std::vector<RankingCriterion>& ranking,
                         std::optional<std::size_t> head_to_head_at) {
  // Criteria are tried in the order of the ranking, and the first that separates the two entries
  // decides.
  for (std::size_t k = 0; k < ranking.size(); ++k) {
    // From head_to_head onwards, the later criteria too use the mini-table. With set_ratio,
    // head_to_head, point_ratio, the set ratio comes from the whole group, and the wins and point
    // ratio from the matches within the run. Without head_to_head the mini-table is not consulted.
    const bool mini = head_to_head_at && k >= *head_to_head_at;
    const StandingRow& x = mini ? *a.mini_row : *a.group_row;
    const StandingRow& y = mini ? *b.mini_row : *b.group_row;
    Ordering order = Ordering::equal;
    switch (ranking[k]) {
      case RankingCriterion::head_to_head:
        // Operands are reversed so that more wins come first.
        order = y.wins <=> x.wins;
        break;
      case RankingCriterion::set_ratio:
        order = first_when_larger(x.sets_for, x.sets_against, y.sets_for, y.sets_against);
        break;
      case RankingCriterion::point_ratio:
        order = first_when_larger(x.points_for, x.points_against, y.points_for, y.points_against);
        break;
    }
    if (order != Ordering::equal) return order;
  }
  return Ordering::equal;
}

// True when the saved order is a rearrangement of the group's entries. An order that repeats an
// entry, lacks one or names an outsider fails, as one saved before the draw changed would.
bool same_entries(const std::vector<Uuid>& saved, const std::vector<Uuid>& entries) {
  if (saved.size() != entries.size()) return false;
  const std::unordered_set<Uuid> group(entries.begin(), entries.end());
  std::unordered_set<Uuid> seen;
  for (const auto& id : saved) {
    if (!group.contains(id) || !seen.insert(id).second) return false;
  }
  return seen.size() == group.size();
}

}  // namespace

std::strong_ordering compare_ratios(std::uint64_t a_num, std::uint64_t a_den, std::uint64_t b_num,
                                    std::uint64_t b_den) {
  // A ratio of 3/0 beats every finite one, and two infinite ones are equal. 0/0 is not infinite:
  // its zero denominator is replaced by 1 below, so it equals 0/5.
  const bool a_infinite = a_den == 0 && a_num > 0;
  const bool b_infinite = b_den == 0 && b_num > 0;
  if (a_infinite || b_infinite) return a_infinite <=> b_infinite;
  using Wide = unsigned __int128;
  // Cross-multiplying avoids rounding: 3/2 against 4/3 compares 9 with 8. The product of two
  // 64-bit numbers always fits in 128 bits.
  const Wide left = static_cast<Wide>(a_num) * (b_den == 0 ? 1 : b_den);
  const Wide right = static_cast<Wide>(b_num) * (a_den == 0 ? 1 : a_den);
  return left <=> right;
}

std::strong_ordering compare_candidates(const LuckyLoserCandidate& a,
                                        const LuckyLoserCandidate& b) {
  // Place in the group goes first, so any runner-up stands ahead of any third.
  if (auto order = a.place <=> b.place; order != 0) return order;
  const auto& x = a.standing;
  const auto& y = b.standing;
  // Wins are taken per match played, because groups may differ in size: 3 wins of 4 go before 2 of
  // 3. Candidates equal to the end compare as equal, which fill_qualification_slots uses to leave
  // a position open.
  if (auto order = first_when_larger(x.wins, x.played, y.wins, y.played); order != 0) return order;
  if (auto order = first_when_larger(x.sets_for, x.sets_against, y.sets_for, y.sets_against);
      order != 0) {
    return order;
  }
  return first_when_larger(x.points_for, x.points_against, y.points_for, y.points_against);
}

void add_result_to_table(StandingTable& table, const MatchResult& result) {
  const std::uint64_t to_win = result.rules.points_to_win;
  const std::uint64_t win_by = result.rules.win_by;
  // The sets that win the match, 3 in a best of 5.
  const std::uint64_t needed = result.rules.best_of / 2 + 1;

  std::uint64_t sets[2] = {0, 0};
  std::uint64_t points[2] = {0, 0};
  for (const auto& set : result.sets) {
    const std::uint64_t f = set.first;
    const std::uint64_t g = set.second;
    points[0] += f;
    points[1] += g;
    // An unfinished last set gives its points but no set to anyone.
    if (std::max(f, g) >= to_win && (f > g ? f - g : g - f) >= win_by) ++sets[f > g ? 0 : 1];
  }

  const Uuid* sides[2] = {&result.first, &result.second};
  if (result.outcome == MatchOutcome::retired || result.outcome == MatchOutcome::walkover) {
    // The winner is credited the sets it still lacked, at the minimum score.
    for (int side = 0; side < 2; ++side) {
      // Only the winner is topped up; the loser keeps the sets and points gained before the match
      // ended.
      if (*sides[side] != result.winner) continue;
      // In a best of 5 to 11 points, a retirement at 1-1 leaves 2 sets missing, so the winner gets
      // 3 sets and 22 extra points. A walkover counts as 3-0 and 33-0. The comparison keeps the
      // unsigned subtraction from wrapping.
      const auto missing = needed > sets[side] ? needed - sets[side] : 0;
      sets[side] += missing;
      points[side] += to_win * missing;
      break;
    }
  }

  for (int side = 0; side < 2; ++side) {
    const auto row = table.find(*sides[side]);
    if (row == table.end()) continue;
    auto& r = row->second;
    const int other = 1 - side;
    ++r.played;
    // Decided by the recorded winner and not by the sets, since a player may retire while leading.
    if (*sides[side] == result.winner) {
      ++r.wins;
    } else {
      ++r.losses;
    }
    r.sets_for += sets[side];
    r.sets_against += sets[other];
    r.points_for += points[side];
    r.points_against += points[other];
  }
}

std::vector<std::vector<Uuid>> break_ties(const std::vector<Uuid>& run,
                                          const StandingTable& group_table,
                                          const ResultRefs& group_results,
                                          const std::vector<RankingCriterion>& ranking) {
  // Without criteria nothing can separate the entries, so the run comes back whole, as one tie.
  if (run.size() <= 1 || ranking.empty()) return {run};

  // The mini-table is built once over the matches among the whole run and is
  // never rebuilt for a smaller set that a criterion leaves equal: the later
  // criteria separate those entries with the whole run's figures.
  StandingTable mini = zeroed_table(run);
  for (const MatchResult* result : group_results) {
    // Both sides must be in the run: a win over an entry outside it must not count in the
    // mini-table.
    if (mini.contains(result->first) && mini.contains(result->second)) {
      add_result_to_table(mini, *result);
    }
  }

  std::optional<std::size_t> head_to_head_at;
  if (const auto h = std::find(ranking.begin(), ranking.end(), RankingCriterion::head_to_head);
      h != ranking.end()) {
    head_to_head_at = static_cast<std::size_t>(h - ranking.begin());
  }

  std::vector<RunMember> members;
  members.reserve(run.size());
  for (const auto& id : run) {
    const auto group_row = group_table.find(id);
    if (group_row == group_table.end()) continue;  // not an entry of the group
    // The row pointers stay valid because neither table is changed after this point.
    members.push_back({id, &group_row->second, &mini.at(id)});
  }
  const auto compare = [&](const RunMember& a, const RunMember& b) {
    return compare_members(a, b, ranking, head_to_head_at);
  };
  // Stable, so entries equal on every criterion keep the order they had in the run.
  std::stable_sort(members.begin(), members.end(),
                   [&](const RunMember& a, const RunMember& b) { return compare(a, b) < 0; });

  std::vector<std::vector<Uuid>> sub_runs;
  const RunMember* leader = nullptr;
  for (const auto& member : members) {
    // After the sort equal members are neighbours, so comparing with the first of the current
    // sub-run is enough to find where the next begins.
    if (leader == nullptr || compare(*leader, member) != 0) {
      sub_runs.emplace_back();
      leader = &member;
    }
    sub_runs.back().push_back(member.id);
  }
  return sub_runs;
}

GroupStanding rank_group(const DrawSection& section, std::uint64_t group, const ResultRefs& results,
                         const std::vector<RankingCriterion>& ranking,
                         const GroupOrders& group_orders) {
  GroupStanding standing;
  standing.group = group;
  const auto entries = filled_slot_entries(section);
  const std::uint64_t n = entries.size();

  StandingTable table = zeroed_table(entries);
  ResultRefs counted;
  for (const MatchResult* result : results) {
    // A result that names an entry no longer in the group is left out of the table and of the
    // completed count.
    if (table.contains(result->first) && table.contains(result->second)) {
      counted.push_back(result);
      add_result_to_table(table, *result);
    }
  }
  standing.completed = counted.size();
  // Everyone meets everyone once: 4 entries make 6 matches.
  standing.total = n < 2 ? 0 : n * (n - 1) / 2;
  // A group with an empty slot is not complete, even when all its present entries have met.
  standing.complete = n >= 2 && standing.completed == standing.total && section.size() == n;

  std::vector<Uuid> by_wins = entries;
  // Stable, so entries with equal wins stay in draw order until break_ties separates them.
  std::stable_sort(by_wins.begin(), by_wins.end(), [&](const Uuid& a, const Uuid& b) {
    return table.at(a).wins > table.at(b).wins;
  });

  // Cut into runs of equal wins, and hand each run only the results between
  // two of its own entries: one pass over the results for all runs.
  std::vector<std::vector<Uuid>> runs;
  std::unordered_map<Uuid, std::size_t> run_of;
  run_of.reserve(n);
  for (std::size_t i = 0; i < by_wins.size(); ++i) {
    // Wins of 3, 1, 1, 1 make two runs, one with a single entry and one with three.
    if (i == 0 || table.at(by_wins[i]).wins != table.at(by_wins[i - 1]).wins) runs.emplace_back();
    runs.back().push_back(by_wins[i]);
    run_of.emplace(by_wins[i], runs.size() - 1);
  }
  std::vector<ResultRefs> run_results(runs.size());
  for (const MatchResult* result : counted) {
    // The lookup cannot fail, because counted holds only results between entries of the table, and
    // each of them has a run.
    const auto a = run_of.at(result->first);
    if (a == run_of.at(result->second) && runs[a].size() > 1) run_results[a].push_back(result);
  }

  std::vector<Uuid> order;
  order.reserve(n);
  standing.resolved = true;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (auto& sub_run : break_ties(runs[r], table, run_results[r], ranking)) {
      // A sub-run of two or more means that the criteria could not separate its entries.
      if (sub_run.size() > 1) {
        standing.resolved = false;
        // The mark stays on the rows even when a saved order below settles the tie.
        for (const auto& id : sub_run) table.at(id).tied = true;
      }
      order.insert(order.end(), sub_run.begin(), sub_run.end());
    }
  }

  // While matches are missing the computed order stands, as later results could still change it.
  if (standing.complete) {
    const auto saved = group_orders.find(group);
    if (saved != group_orders.end() && same_entries(saved->second, entries)) {
      // The saved order replaces the whole ranking, not just the tied part.
      order = saved->second;
      standing.resolved = true;
      standing.manual = true;
    }
  }

  standing.rows.reserve(order.size());
  // Rows are copied only now, so that they carry the tied marks set above.
  for (const auto& id : order) standing.rows.push_back(table.at(id));
  return standing;
}

std::vector<GroupStanding> compute_group_standings(const CategoryDraw& draw,
                                                   const CategoryRules& rules,
                                                   const StoredResults& results,
                                                   const GroupOrders& group_orders) {
  // One bucket per section, filled in a single pass over the results instead of one pass per
  // group.
  std::vector<ResultRefs> buckets(draw.sections.size());
  for (const auto& [key, stored] : results) {
    if (!stored.result) continue;
    const auto group = group_of_key(key);
    // Skips knockout results, which have no group number, and groups that the draw does not have.
    if (group && *group < buckets.size()) buckets[*group].push_back(&*stored.result);
  }
  std::vector<GroupStanding> standings;
  standings.reserve(draw.sections.size());
  for (std::size_t i = 0; i < draw.sections.size(); ++i) {
    standings.push_back(rank_group(draw.sections[i], i, buckets[i], rules.ranking, group_orders));
  }
  return standings;
}

std::optional<GroupStanding> compute_group_standing(const CategoryDraw& draw,
                                                    const CategoryRules& rules,
                                                    const StoredResults& results,
                                                    const GroupOrders& group_orders,
                                                    std::uint64_t group) {
  if (group >= draw.sections.size()) return std::nullopt;
  // Only a key that begins as the group's own keys do can belong to it.
  const auto prefix = "group:" + std::to_string(group) + ":";
  ResultRefs bucket;
  for (const auto& [key, stored] : results) {
    // The colon that ends the prefix keeps group 12 out of group 1; group_of_key then checks the
    // shape of the whole key.
    if (stored.result && key.starts_with(prefix) && group_of_key(key) == group) {
      bucket.push_back(&*stored.result);
    }
  }
  return rank_group(draw.sections[group], group, bucket, rules.ranking, group_orders);
}

}  // namespace spinrok
