// The competition rules run on every read and write of a category's live
// state, so they must stay cheap for the largest event. Each benchmark runs
// at two sizes so that its growth shows.

#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

#include "bench_short_mode.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {
namespace {

// Random-looking ids, as real ones are, but the same on every run.
Uuid bench_id(SplitMix64& rng) {
  Uuid::Bytes bytes{};
  for (std::size_t i = 0; i < 16; i += 8) {
    const auto value = rng.next();
    for (std::size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
  return Uuid(bytes);
}

// The two sizes of each benchmark, smallest first (the short mode runs that one).
void large_sizes(benchmark::internal::Benchmark* benchmark) { bench_args(benchmark, {1024, 4096}); }
void category_sizes(benchmark::internal::Benchmark* benchmark) { bench_args(benchmark, {256, 1024}); }

const Uuid category_id = Uuid::parse("6f1c2c5e-8a4b-4c1d-9e2f-3a4b5c6d7e8f").value();

std::vector<Entry> bench_entries(std::size_t count, SplitMix64& rng) {
  std::vector<Entry> list;
  list.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    list.push_back(
        {bench_id(rng), category_id, EntryStatus::registered, {{bench_id(rng), "Player", "Club", false}}});
  }
  return list;
}

CategorySummary bench_category(CompetitionFormat format) {
  CategorySummary category;
  category.id = category_id;
  category.name = "Open";
  category.format = format;
  return category;
}

MatchResult three_nil(const Uuid& first, const Uuid& second, bool first_wins) {
  MatchResult result;
  result.first = first;
  result.second = second;
  result.winner = first_wins ? first : second;
  const SetScore set = first_wins ? SetScore{11, 7} : SetScore{7, 11};
  result.sets = {set, set, set};
  return result;
}

// Decides every playable match, round after round, until the bracket is done.
void play_bracket(const std::vector<BracketSlot>& slots, const CategoryRules& rules, StoredResults& results,
                  SplitMix64& rng) {
  for (bool progressed = true; progressed;) {
    progressed = false;
    auto matches = knockout_matches_from_slots(slots, results);
    add_third_place_match(matches, rules, results);
    for (const auto& m : matches) {
      if (m.result || m.bye || !m.first || !m.second) continue;
      results[m.key] = StoredResult{m.key, 1, three_nil(*m.first, *m.second, rng.below(2) == 0)};
      progressed = true;
    }
  }
}

void generate(benchmark::State& state, CompetitionFormat format) {
  SplitMix64 rng(7);
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto entries = bench_entries(count, rng);
  std::vector<Uuid> seeds;
  for (std::size_t i = 0; i < 64; ++i) seeds.push_back(entries[i * (count / 64)].id);
  const auto category = bench_category(format);
  const auto seed = bench_id(rng);
  const UuidSource new_id = [] { return Uuid(); };
  for (auto _ : state) {
    // Groups of four, two of each going on.
    auto draw = generate_draw(category, entries, DrawMode::automatic, count / 4, 2, seeds, seed, new_id);
    if (!draw) state.SkipWithError("draw refused");
    benchmark::DoNotOptimize(draw);
  }
  state.SetComplexityN(state.range(0));
}

void BM_GenerateDrawKnockout(benchmark::State& state) { generate(state, CompetitionFormat::knockout); }
BENCHMARK(BM_GenerateDrawKnockout)->Apply(large_sizes)->Unit(benchmark::kMicrosecond);

void BM_GenerateDrawGroupsKnockout(benchmark::State& state) {
  generate(state, CompetitionFormat::groups_knockout);
}
BENCHMARK(BM_GenerateDrawGroupsKnockout)->Apply(large_sizes)->Unit(benchmark::kMicrosecond);

// The live state of a groups-then-knockout category with every group match
// played: groups of four, two qualifiers each, so 256 entries give 64 groups,
// 384 group results and a bracket of 128.
void BM_DeriveGroupsKnockout(benchmark::State& state) {
  SplitMix64 rng(11);
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto entries = bench_entries(count, rng);
  auto rules = default_rules();
  rules.knockout_filling = KnockoutFilling::lucky_loser;
  const auto draw = generate_draw(bench_category(CompetitionFormat::groups_knockout), entries,
                                  DrawMode::automatic, count / 4, 2, {}, bench_id(rng), [] { return Uuid(); })
                        .value();
  StoredResults results;
  for (std::uint64_t g = 0; g < draw.sections.size(); ++g) {
    for (std::uint64_t r = 0; r < 3; ++r) {
      for (const auto& m : group_round_matches(draw, g, r, results)) {
        results[m.key] = StoredResult{m.key, 1, three_nil(*m.first, *m.second, rng.below(2) == 0)};
      }
    }
  }
  const GroupOrders orders;
  const FillersMap fillers;

  for (auto _ : state) {
    const auto standings = compute_group_standings(draw, rules, results, orders);
    const auto slots = fill_qualification_slots(draw, standings, rules.knockout_filling, fillers);
    const auto candidates = lucky_loser_candidates(draw, standings);
    std::vector<BracketSlot> bracket;
    bracket.reserve(slots.size());
    for (const auto& slot : slots) bracket.push_back({slot.entry_id, slot.bye || slot.entry_id});
    auto matches = knockout_matches_from_slots(std::move(bracket), results);
    add_third_place_match(matches, rules, results);
    benchmark::DoNotOptimize(candidates);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["results"] = static_cast<double>(results.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeriveGroupsKnockout)->Apply(category_sizes)->Unit(benchmark::kMicrosecond);

// A finished knockout bracket: everything storage derives for it, and its
// final placements.
struct FinishedKnockout {
  std::vector<Entry> participants;
  std::vector<BracketSlot> slots;
  StoredResults results;
  CategoryRules rules;
  std::unordered_set<Uuid> entrants;
};

FinishedKnockout finished_knockout(std::size_t count) {
  SplitMix64 rng(13);
  FinishedKnockout k;
  k.participants = bench_entries(count, rng);
  k.rules = default_rules();
  k.rules.third_place = ThirdPlaceRule::bronze_match;
  for (const auto& e : k.participants) {
    k.slots.push_back({e.id, true});
    k.entrants.insert(e.id);
  }
  play_bracket(k.slots, k.rules, k.results, rng);
  return k;
}

void BM_KnockoutMatchesFinished(benchmark::State& state) {
  const auto k = finished_knockout(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto matches = knockout_matches_from_slots(k.slots, k.results);
    add_third_place_match(matches, k.rules, k.results);
    benchmark::DoNotOptimize(matches);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KnockoutMatchesFinished)->Apply(large_sizes)->Unit(benchmark::kMicrosecond);

void BM_FinalPlacements(benchmark::State& state) {
  const auto k = finished_knockout(static_cast<std::size_t>(state.range(0)));
  auto matches = knockout_matches_from_slots(k.slots, k.results);
  add_third_place_match(matches, k.rules, k.results);
  for (auto _ : state) {
    auto rows = final_placements(k.participants, matches, k.entrants, k.rules.third_place);
    if (rows.size() != k.participants.size()) state.SkipWithError("knockout not finished");
    benchmark::DoNotOptimize(rows);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FinalPlacements)->Apply(large_sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spinrok
