// The desktop program's start and memory beside a bare WebKitGTK window.
//
// Each iteration starts one program and times it from the moment it is
// started to the moment its page holds the answer to its first command:
//   bare     bench/bare_window: a window, a web view, a trivial page from a
//            custom scheme and one message handler;
//   spinrok  the desktop program as it is (set-up step, real database in a
//            fresh user data folder, the front end from the asset store),
//            driven by the window probe's "first-answer" scenario.
// The counter pss_MiB is the proportional set size summed over the program
// and every process it started (the web and network processes) once the
// answer is in. Without a display the benchmark starts its own Xvfb.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_process.hpp"

namespace {

namespace fs = std::filesystem;

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> parent_of;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parent_of[std::stoi(name)] = parent;
  }
  return parent_of;
}

// PSS in KiB of a process and all its descendants.
long tree_pss_kib(pid_t root) {
  const auto parent_of = parents();
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parent_of) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  long total = 0;
  for (const pid_t pid : tree) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.starts_with("Pss:")) total += std::stol(line.substr(4));  // "Pss:   1234 kB"
    }
  }
  return total;
}

struct Started {
  double seconds = 0;
  long pss_kib = 0;
  bool ok = false;
};

// Starts the program in a process group of its own, waits for "answered",
// measures, and ends the whole group.
Started start_once(const std::vector<std::string>& argv, const fs::path& home) {
  int out[2];
  if (pipe(out) != 0) return {};
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    spinrok::bench::use_fresh_home(home);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  Started result;
  std::string seen;
  pollfd waiting{out[0], POLLIN, 0};
  while (seen.find("answered\n") == std::string::npos && poll(&waiting, 1, 60'000) > 0) {
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  if (seen.find("answered\n") != std::string::npos) {
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The page has loaded; let the processes settle before they are weighed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    result.pss_kib = tree_pss_kib(pid);
    result.ok = true;
  }
  close(out[0]);
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return result;
}

void run(benchmark::State& state, const std::vector<std::string>& argv) {
  static spinrok::bench::VirtualDisplay display;
  const fs::path home = fs::temp_directory_path() / ("spinrok-bench-start-" + std::to_string(getpid()));
  fs::create_directories(home);
  double pss = 0;
  int runs = 0;
  for (auto _ : state) {
    const Started started = start_once(argv, home);
    if (!started.ok) {
      state.SkipWithError("the program did not answer its first command");
      break;
    }
    state.SetIterationTime(started.seconds);
    pss += static_cast<double>(started.pss_kib) / 1024.0;
    ++runs;
  }
  if (runs > 0) state.counters["pss_MiB"] = pss / runs;
  std::error_code ignored;
  fs::remove_all(home, ignored);
}

void BM_StartToFirstAnswer_Bare(benchmark::State& state) { run(state, {SPINROK_BARE_WINDOW}); }
void BM_StartToFirstAnswer_Spinrok(benchmark::State& state) {
  run(state, {SPINROK_WINDOW_PROBE, "first-answer"});
}

BENCHMARK(BM_StartToFirstAnswer_Bare)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstAnswer_Spinrok)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
