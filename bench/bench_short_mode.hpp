#pragma once
// The short mode in which scripts/test runs every benchmark once, so that
// the benchmarks keep building and running: SPINROK_BENCH_SHORT is set and
// --benchmark_min_time=0 asks for a single iteration. Its figures mean
// nothing; a benchmark over several sizes runs only the smallest, and one
// that prepares large data prepares less.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace spinrok {

inline bool bench_short_mode() {
  static const bool short_mode = [] {
    const char* value = std::getenv("SPINROK_BENCH_SHORT");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
  }();
  return short_mode;
}

// The sizes a benchmark runs at, smallest first: all of them, or in the
// short mode the smallest alone.
inline std::vector<std::int64_t> bench_sizes(std::initializer_list<std::int64_t> sizes) {
  if (bench_short_mode() && sizes.size() > 1) return {*sizes.begin()};
  return sizes;
}

inline void bench_args(benchmark::internal::Benchmark* benchmark, std::initializer_list<std::int64_t> sizes) {
  for (const auto size : bench_sizes(sizes)) benchmark->Arg(size);
}

}  // namespace spinrok
