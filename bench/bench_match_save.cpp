// From pressing "save" on a match result to the match list showing it, in the
// real window, for a category of 256 entries.
//
// The desktop program runs once per category shape under the window probe's
// "save-timing" scenario, which prepares the category, opens its matches and
// then saves one result through the result dialog for every line it is sent,
// pressing the dialog's save button with the X pointer. It answers, in
// milliseconds measured in the page:
//   ui       the press on save to the first frame after the card shows the result
//   dom      the press on save to the card's change
//   command  the bare save_match_result command from the same page, on another
//            match (the baseline: what the core and the bridge cost alone)
//   page, schedule, tables
//            the bare reads that the list makes after a save: the shown page
//            of matches, the tournament's table schedule, the draw's tables
// Cases: knockout (the first round's page of 32 cards) and groups_knockout
// (64 groups of four; the page of one group's round). Without a display the
// benchmark starts its own Xvfb.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "desktop_process.hpp"

namespace {

namespace fs = std::filesystem;

struct Figures {
  double ui = 0, dom = 0, command = 0, page = 0, schedule = 0, tables = 0;
};

// One program under the probe, spoken to through its standard input and output.
class ProbeSession {
 public:
  explicit ProbeSession(const std::string& format)
      : home_(fs::temp_directory_path() / ("spinrok-bench-save-" + std::to_string(getpid()) + "-" + format)) {
    fs::create_directories(home_);
    int to_probe[2];
    int from_probe[2];
    if (pipe(to_probe) != 0 || pipe(from_probe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(to_probe[0], STDIN_FILENO);
      dup2(from_probe[1], STDOUT_FILENO);
      for (const int fd : {to_probe[0], to_probe[1], from_probe[0], from_probe[1]}) close(fd);
      spinrok::bench::use_fresh_home(home_);
      execl(SPINROK_WINDOW_PROBE, SPINROK_WINDOW_PROBE, "save-timing", format.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_probe[0]);
    close(from_probe[1]);
    to_ = to_probe[1];
    from_ = from_probe[0];
    std::string line;
    while (read_line(line, 180'000)) {
      if (line == "ready") ready_ = true;
      if (line == "ready" || line == "failed") break;
    }
  }

  ~ProbeSession() {
    if (to_ >= 0) {
      (void)!write(to_, "quit\n", 5);
      close(to_);
    }
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }
  ProbeSession(const ProbeSession&) = delete;
  ProbeSession& operator=(const ProbeSession&) = delete;

  bool ready() const { return ready_; }

  std::optional<Figures> save() {
    if (write(to_, "save\n", 5) != 5) return std::nullopt;
    std::string line;
    while (read_line(line, 30'000)) {
      if (!line.starts_with("saved ")) continue;
      Figures f;
      std::istringstream(line.substr(6)) >> f.ui >> f.dom >> f.command >> f.page >> f.schedule >> f.tables;
      return f;
    }
    return std::nullopt;
  }

 private:
  bool read_line(std::string& line, int timeout_ms) {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      pollfd waiting{from_, POLLIN, 0};
      if (poll(&waiting, 1, timeout_ms) <= 0) return false;
      char chunk[512];
      const ssize_t got = read(from_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  fs::path home_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool ready_ = false;
  std::string buffer_;
};

// One program per category shape for the whole run, under one display.
struct Programs {
  spinrok::bench::VirtualDisplay display;
  std::map<std::string, std::unique_ptr<ProbeSession>> sessions;

  ProbeSession& of(const std::string& format) {
    auto& session = sessions[format];
    if (!session) session = std::make_unique<ProbeSession>(format);
    return *session;
  }
};

Programs& programs() {
  static Programs all;
  return all;
}

enum class Timed { list, command };

void run(benchmark::State& state, const std::string& format, Timed timed) {
  ProbeSession& session = programs().of(format);
  if (!session.ready()) {
    state.SkipWithError("the program did not prepare the category");
    return;
  }
  Figures sum;
  int runs = 0;
  for (auto _ : state) {
    const auto figures = session.save();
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
