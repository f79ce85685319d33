// Read and write throughput of a large category's stored payloads: a
// 256-entry draw with its member snapshots and 640 match results, which
// storage reads back on every derive of the category.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_ids.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

struct CategoryPayloads {
  std::string draw;
  std::vector<std::string> results;
  std::size_t bytes = 0;
};

CategoryPayloads make_payloads() {
  const Uuid category = numbered_uuid(0xC0, 1);
  CategoryDraw draw;
  draw.id = numbered_uuid(0xD0, 1);
  draw.revision = 3;
  draw.category_id = category;
  draw.format = CompetitionFormat::groups_knockout;
  draw.mode = DrawMode::automatic;
  draw.random_seed = numbered_uuid(0x5E, 7);
  draw.settings = {64, 2};
  for (std::uint32_t i = 0; i < 256; ++i) {
    Entry entry{numbered_uuid(0xE0, i), category, EntryStatus::registered, {}};
    entry.members.push_back({numbered_uuid(0xB0, i), "Igrač Broj " + std::to_string(i),
                             "STK Klub " + std::to_string(i % 40), i % 3 != 0});
    draw.participants.push_back(entry);
  }
  for (std::uint32_t i = 0; i < 16; ++i) draw.seeds.push_back(numbered_uuid(0xE0, i));
  for (std::uint32_t group = 0; group < 64; ++group) {
    DrawSection section;
    for (std::uint32_t place = 0; place < 4; ++place)
      section.push_back(numbered_uuid(0xE0, group * 4 + place));
    draw.sections.push_back(section);
  }

  CategoryPayloads payloads;
  payloads.draw = to_json(draw);
  for (std::uint32_t i = 0; i < 640; ++i) {
    MatchResult result;
    result.first = numbered_uuid(0xE0, i % 256);
    result.second = numbered_uuid(0xE0, (i * 7 + 1) % 256);
    result.winner = i % 2 ? result.first : result.second;
    result.outcome = i % 50 == 0 ? MatchOutcome::walkover : MatchOutcome::played;
    for (std::uint32_t set = 0; set < 3 + i % 3; ++set) {
      result.sets.push_back(
          {static_cast<std::uint16_t>(11 + set % 2), static_cast<std::uint16_t>(set * 3 % 10)});
    }
    result.rules = default_rules();
    payloads.results.push_back(to_json(result));
  }
  payloads.bytes = payloads.draw.size();
  for (const auto& text : payloads.results) payloads.bytes += text.size();
  return payloads;
}

const CategoryPayloads& payloads() {
  static const CategoryPayloads instance = make_payloads();
  return instance;
}

void BM_ReadCategoryPayloads(benchmark::State& state) {
  const CategoryPayloads& p = payloads();
  for (auto _ : state) {
    auto draw = from_json_text<CategoryDraw>(p.draw);
    if (!draw) state.SkipWithError("draw did not read");
    benchmark::DoNotOptimize(draw);
    for (const auto& text : p.results) {
      auto result = from_json_text<std::optional<MatchResult>>(text);
      if (!result) state.SkipWithError("result did not read");
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
  state.counters["payload_bytes"] = static_cast<double>(p.bytes);
}
BENCHMARK(BM_ReadCategoryPayloads)->Unit(benchmark::kMillisecond);

void BM_WriteCategoryPayloads(benchmark::State& state) {
  const CategoryPayloads& p = payloads();
  const CategoryDraw draw = *from_json_text<CategoryDraw>(p.draw);
  std::vector<MatchResult> results;
  for (const auto& text : p.results) results.push_back(*from_json_text<MatchResult>(text));
  for (auto _ : state) {
    std::string draw_text = to_json(draw);
    benchmark::DoNotOptimize(draw_text);
    for (const auto& result : results) {
      std::string text = to_json(result);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes));
}
BENCHMARK(BM_WriteCategoryPayloads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spinrok
