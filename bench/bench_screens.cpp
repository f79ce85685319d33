// The screens that grow with the event, in the real window, at two sizes
// side by side: the time from the click that opens a screen to the first
// painted frame of the idle screen (its list shown, its controls usable).
//
//   directory      the player directory, 100 against 1,000 players, each with a
//                  photo (lists) or none (plain): the photos travel in the
//                  directory's one read, so the two show what they cost
//   registrations  the registrations tab of a 16-entry category, with a
//                  directory of 100 against 1,000 players behind its picker
//                  (plain: without photos; photos: with the directories above)
//   cash           the cash desk of 20 categories, 60 against 600 players
//   bracket        the bracket of a knockout category, 64 against 1,024 entries
//
// Each size is one program under the window probe's "screen-timing"
// scenario, prepared once; every iteration opens the screen in both, in
// turns, so that both see the same moment of the machine. The counters are
// medians: small_ms and large_ms, their ratio, and beside them the bare reads
// of the screen sent together from the same idle page (bare_small_ms,
// bare_large_ms): the part that no drawing can save.
//
// In the short mode of CI (bench_short_mode.hpp) the sizes are small and each
// screen is opened once, so that the run stays quick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_short_mode.hpp"
#include "probe_session.hpp"

namespace {

using spinrok::bench::ProbeSession;

struct Sizes {
  int players_small, players_large, entries_small, entries_large, iterations;
};

Sizes sizes{100, 1000, 64, 1024, 9};

struct Programs {
  spinrok::bench::VirtualDisplay display;
  std::map<std::string, std::unique_ptr<ProbeSession>> sessions;

  ProbeSession& of(const std::string& shape) {
    auto& session = sessions[shape];
    if (!session) session = std::make_unique<ProbeSession>("screen-timing", shape, 3600);
    return *session;
  }
};

Programs& programs() {
  static Programs all;
  return all;
}

struct Timing {
  double ui = 0, bare = 0;
};

std::optional<Timing> open_screen(ProbeSession& session, const std::string& screen) {
  const auto line = session.ask(screen, "timed " + screen + " ", 300'000);
  if (!line) return std::nullopt;
  Timing t;
  std::istringstream(*line) >> t.ui >> t.bare;
  return t;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_Screen(benchmark::State& state, const std::string& screen, const std::string& small_shape,
               const std::string& large_shape) {
  ProbeSession& small = programs().of(small_shape);
  ProbeSession& large = programs().of(large_shape);
  if (!small.ready() || !large.ready()) {
    state.SkipWithError("a program did not prepare its data");
    return;
  }
  std::vector<double> small_ui, large_ui, small_bare, large_bare;
  int turn = 0;
  for (auto _ : state) {
    // Alternate which size goes first, so that neither always follows the other.
    std::optional<Timing> a, b;
    if (turn++ % 2 == 0) {
      a = open_screen(small, screen);
      b = open_screen(large, screen);
    } else {
      b = open_screen(large, screen);
      a = open_screen(small, screen);
    }
    if (!a || !b) {
      state.SkipWithError("a screen did not open");
      break;
    }
    state.SetIterationTime(b->ui / 1000.0);
    small_ui.push_back(a->ui);
    large_ui.push_back(b->ui);
    small_bare.push_back(a->bare);
    large_bare.push_back(b->bare);
  }
  if (small_ui.empty()) return;
  const double s = median(small_ui);
  const double l = median(large_ui);
  state.counters["small_ms"] = s;
  state.counters["large_ms"] = l;
  state.counters["ratio"] = s > 0 ? l / s : 0;
  state.counters["bare_small_ms"] = median(small_bare);
  state.counters["bare_large_ms"] = median(large_bare);
}

}  // namespace

int main(int argc, char** argv) {
  if (spinrok::bench_short_mode()) sizes = {20, 40, 8, 32, 1};
  const std::string lists_small = "lists-" + std::to_string(sizes.players_small);
  const std::string lists_large = "lists-" + std::to_string(sizes.players_large);
  const std::string plain_small = "plain-" + std::to_string(sizes.players_small);
  const std::string plain_large = "plain-" + std::to_string(sizes.players_large);
  const std::string bracket_small = "bracket-" + std::to_string(sizes.entries_small);
  const std::string bracket_large = "bracket-" + std::to_string(sizes.entries_large);
  const auto add = [&](const std::string& screen, const std::string& small, const std::string& large) {
    benchmark::RegisterBenchmark(("BM_Screen/" + screen + "/" + small + "_vs_" + large).c_str(), BM_Screen,
                                 screen, small, large)
        ->UseManualTime()
        ->Iterations(sizes.iterations)
        ->Unit(benchmark::kMillisecond);
  };
  add("directory", lists_small, lists_large);
  add("directory", plain_small, plain_large);
  add("registrations", plain_small, plain_large);
  add("registrations", lists_small, lists_large);
  add("cash", plain_small, plain_large);
  add("bracket", bracket_small, bracket_large);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
