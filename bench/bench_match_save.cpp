// From pressing "save" on a match result to the match list showing it, in the
// real window, for a category of 256 entries.
//
// The desktop program runs once per category shape under the window probe's
// "save-timing" scenario, which prepares the category, opens its matches and
// then saves one result through the result dialog for every line it is sent,
// pressing the dialog's save button with the X pointer. It answers, in
// milliseconds measured in the page:
//   ui       the press on save to the first frame painted with the list idle
//            again: the card showing the result, no "Loading…", the tab
//            buttons enabled
//   dom      the press on save to the card's change
//   command  the bare save_match_result command from the same page, once it
//            is idle, on another match (the baseline: what the core and the
//            bridge cost alone)
//   page, schedule, tables
//            the bare reads that the list makes after a save: the shown page
//            of matches, the tournament's table schedule, the draw's tables
// Cases: knockout (the first round's page of 32 cards) and groups_knockout
// (64 groups of four; the page of one group's round). Without a display the
// benchmark starts its own Xvfb.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "probe_session.hpp"

namespace {

struct Figures {
  double ui = 0, dom = 0, command = 0, page = 0, schedule = 0, tables = 0;
};

// One save through the dialog, and its figures.
std::optional<Figures> save(spinrok::bench::ProbeSession& session) {
  const auto line = session.ask("save", "saved ", 30'000);
  if (!line) return std::nullopt;
  Figures f;
  std::istringstream(*line) >> f.ui >> f.dom >> f.command >> f.page >> f.schedule >> f.tables;
  return f;
}

// One program per category shape for the whole run, under one display.
struct Programs {
  spinrok::bench::VirtualDisplay display;
  std::map<std::string, std::unique_ptr<spinrok::bench::ProbeSession>> sessions;

  spinrok::bench::ProbeSession& of(const std::string& format) {
    auto& session = sessions[format];
    if (!session) session = std::make_unique<spinrok::bench::ProbeSession>("save-timing", format, 3600);
    return *session;
  }
};

Programs& programs() {
  static Programs all;
  return all;
}

enum class Timed { list, command };

void run(benchmark::State& state, const std::string& format, Timed timed) {
  spinrok::bench::ProbeSession& session = programs().of(format);
  if (!session.ready()) {
    state.SkipWithError("the program did not prepare the category");
    return;
  }
  Figures sum;
  int runs = 0;
  for (auto _ : state) {
    const auto figures = save(session);
    if (!figures) {
      state.SkipWithError("a save was not answered");
      break;
    }
    state.SetIterationTime((timed == Timed::list ? figures->ui : figures->command) / 1000.0);
    sum.ui += figures->ui;
    sum.dom += figures->dom;
    sum.command += figures->command;
    sum.page += figures->page;
    sum.schedule += figures->schedule;
    sum.tables += figures->tables;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["ui_ms"] = sum.ui / runs;
  state.counters["dom_ms"] = sum.dom / runs;
  state.counters["command_ms"] = sum.command / runs;
  state.counters["page_ms"] = sum.page / runs;
  state.counters["schedule_ms"] = sum.schedule / runs;
  state.counters["tables_ms"] = sum.tables / runs;
}

void BM_SaveToUpdatedList(benchmark::State& state, const char* format) { run(state, format, Timed::list); }
void BM_SaveCommand(benchmark::State& state, const char* format) { run(state, format, Timed::command); }

BENCHMARK_CAPTURE(BM_SaveToUpdatedList, knockout_256, "knockout")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveCommand, knockout_256, "knockout")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveToUpdatedList, groups_knockout_256, "groups_knockout")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveCommand, groups_knockout_256, "groups_knockout")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
