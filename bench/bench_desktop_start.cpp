// The desktop program's start and memory beside a bare WebKitGTK window, the
// two started in turn, pair after pair, the first of a pair alternating.
//
//   bare     bench/bare_window: a window, a web view drawn without hardware
//            acceleration (as the program's), a trivial page from a custom
//            scheme and one message handler;
//   spinrok  the desktop program as it is (set-up step, real database, the
//            front end from the asset store), driven by the window probe's
//            "first-answer" scenario: as soon as its page has loaded, the page
//            sends its first command.
//
// BM_StartToFirstCommand, warm data folder (a database and a backup of the
// day already there): from the start to the page holding the answer to its
// first command. Then, 5 s after that, the proportional set size summed over
// the program and every process it started (the web and network processes).
// BM_FirstStartOfDay: a data folder with a 170 MB database and no backup, so
// that the set-up step copies the whole file: from the start to the first
// painted screen, read from the display (the window shows more than its
// blank background); for the program also to its first command's answer,
// which waits for the set-up step.
//
// Counters: the medians of both programs and of the pairs' ratios. Without a
// display the benchmark starts its own Xvfb.

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "build_paths.hpp"
#include "desktop_process.hpp"
#include "spinrok/storage/store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t kDayDatabaseBytes = 170ull * 1000 * 1000;
constexpr auto kSettle = std::chrono::seconds(5);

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

// Whether the top left of the screen, where both programs' windows open
// (no window manager places them elsewhere), shows a drawn page: text and
// pictures give many colours, an empty window or the bare screen a few.
bool screen_painted(Display* display) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 160;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::unordered_set<unsigned long> colours;
  for (int y = 0; y < kHeight && colours.size() < 8; ++y) {
    for (int x = 0; x < kWidth && colours.size() < 8; ++x) colours.insert(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return colours.size() >= 8;
}

// The one connection that reads the screen, for the whole run: a connection
// opened for each start is now and then refused on a busy machine, and the
// start is then lost for want of a painted screen.
Display* screen_connection() {
  static Display* const display = [] {
    Display* opened = nullptr;
    for (int attempt = 0; attempt < 50 && opened == nullptr; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      opened = XOpenDisplay(nullptr);
    }
    return opened;
  }();
  return display;
}

struct Started {
  std::optional<double> painted;   // seconds from the start to the first painted screen
  std::optional<double> answered;  // seconds from the start to the first command's answer
  long pss_kib = 0;
};

enum class Watch { answer_then_memory, paint_and_answer };

// Starts the program in a process group of its own with `home` as its user's
// home, watches it, and ends the whole group.
Started start_once(const std::vector<std::string>& argv, const fs::path& home, Watch watch) {
  Display* display = watch == Watch::paint_and_answer ? screen_connection() : nullptr;
  int out[2];
  if (pipe(out) != 0) return {};
  const auto began = Clock::now();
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
  const auto since_start = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
  Started result;
  std::string seen;
  bool open = true;
  const auto deadline = began + std::chrono::seconds(120);
  while (Clock::now() < deadline && (!result.answered || (display != nullptr && !result.painted))) {
    pollfd waiting{out[0], POLLIN, 0};
    if (open && poll(&waiting, 1, 10) > 0) {
      char buffer[256];
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
      } else {
        open = false;
      }
    } else if (!open) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!result.answered && seen.find("answered\n") != std::string::npos) result.answered = since_start();
    if (display != nullptr && !result.painted && screen_painted(display)) result.painted = since_start();
  }
  if (watch == Watch::answer_then_memory && result.answered) {
    // Idle, as the organiser leaves it between two actions.
    std::this_thread::sleep_for(kSettle);
    result.pss_kib = tree_pss_kib(pid);
  }
  close(out[0]);
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return result;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const std::vector<std::string> kBare = {spinrok::build_paths::kBareWindow};
const std::vector<std::string> kSpinrok = {spinrok::build_paths::kWindowProbe, "first-answer"};

fs::path bench_folder(const std::string& name) {
  return fs::temp_directory_path() / ("spinrok-bench-start-" + std::to_string(getpid()) + "-" + name);
}

// A folder of the benchmark's, made anew and deleted with everything in it
// on every way out: the day's database alone is 170 MB.
class Folder {
 public:
  explicit Folder(const std::string& name) : path_(bench_folder(name)) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The program's data folder under `home`, once a start has made it: the one
// folder of the user data folder that holds a database.
std::optional<fs::path> data_folder(const fs::path& home) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home / "data", error)) {
    if (fs::exists(entry.path() / "spinrok.sqlite")) return entry.path();
  }
  return std::nullopt;
}

// A database of about 170 MB, made once per run of the benchmark and deleted
// at its end: players whose notes fill the file, written straight into the
// tables.
const fs::path& day_database() {
  static const Folder folder("day-template");
  static const fs::path made = [] {
    const fs::path path = folder.path() / "spinrok.sqlite";
    if (!spinrok::Store::open(path)) return fs::path();
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kDayDatabaseBytes / 4100) +
        ") INSERT INTO players (id, name, club, notes) SELECT printf('00000000-0000-4000-8000-%012d', i), "
        "'Igrač ' || i, 'STK', hex(randomblob(2000)) FROM n";
    sqlite3* db = nullptr;
    const bool filled = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return filled ? path : fs::path();
  }();
  return made;
}

struct Pairs {
  std::vector<double> bare, spinrok, ratio;
  void add(double b, double s) {
    bare.push_back(b);
    spinrok.push_back(s);
    ratio.push_back(s / b);
  }
  void report(benchmark::State& state, const std::string& what) const {
    state.counters["bare_" + what] = median(bare);
    state.counters["spinrok_" + what] = median(spinrok);
    state.counters["ratio_" + what] = median(ratio);
  }
};

// One start of each program, the first of them taking turns from pair to pair.
struct Pair {
  Started bare;
  Started spinrok;
};

Pair start_pair(bool& bare_first, const fs::path& bare_home, const fs::path& home, Watch watch) {
  Pair pair;
  if (bare_first) pair.bare = start_once(kBare, bare_home, watch);
  pair.spinrok = start_once(kSpinrok, home, watch);
  if (!bare_first) pair.bare = start_once(kBare, bare_home, watch);
  bare_first = !bare_first;
  return pair;
}

void BM_StartToFirstCommand(benchmark::State& state) {
  static spinrok::bench::VirtualDisplay display;
  const Folder bare_folder("bare");
  const Folder folder("warm");
  const fs::path& bare_home = bare_folder.path();
  const fs::path& home = folder.path();
  // One start first, untimed: the data folder, its database and the day's
  // backup are then in place.
  if (!start_once(kSpinrok, home, Watch::paint_and_answer).answered) {
    state.SkipWithError("the program did not answer its first command");
    return;
  }
  Pairs seconds;
  Pairs pss;
  bool bare_first = true;
  for (auto _ : state) {
    const auto [bare, spinrok] = start_pair(bare_first, bare_home, home, Watch::answer_then_memory);
    if (!bare.answered || !spinrok.answered) {
      state.SkipWithError("a program did not answer its first command");
      break;
    }
    state.SetIterationTime(*spinrok.answered);
    seconds.add(*bare.answered * 1000, *spinrok.answered * 1000);
    pss.add(static_cast<double>(bare.pss_kib) / 1024, static_cast<double>(spinrok.pss_kib) / 1024);
  }
  seconds.report(state, "ms");
  pss.report(state, "pss_MiB");
}

void BM_FirstStartOfDay(benchmark::State& state) {
  static spinrok::bench::VirtualDisplay display;
  const fs::path& database = day_database();
  if (database.empty()) {
    state.SkipWithError("the database of the day could not be made");
    return;
  }
  const Folder bare_folder("bare-day");
  const Folder day_folder("day");
  const fs::path& bare_home = bare_folder.path();
  const fs::path& home = day_folder.path();
  // A start of an earlier day leaves the data folder and the web view's own
  // data in place.
  start_once(kSpinrok, home, Watch::paint_and_answer);
  const auto folder = data_folder(home);
  if (!folder) {
    state.SkipWithError("the program made no data folder");
    return;
  }
  Pairs painted;
  std::vector<double> data;
  bool bare_first = true;
  for (auto _ : state) {
    // Yesterday's file, and no backup of today yet.
    std::error_code ignored;
    fs::remove_all(*folder / "backups", ignored);
    fs::copy_file(database, *folder / "spinrok.sqlite", fs::copy_options::overwrite_existing);
    const auto [bare, spinrok] = start_pair(bare_first, bare_home, home, Watch::paint_and_answer);
    if (!bare.painted || !spinrok.painted || !spinrok.answered) {
      state.SkipWithError(!bare.painted      ? "the bare window did not show its page"
                          : !spinrok.painted ? "the program did not show its page"
                                             : "the program did not answer its first command");
      break;
    }
    state.SetIterationTime(*spinrok.painted);
    painted.add(*bare.painted * 1000, *spinrok.painted * 1000);
    data.push_back(*spinrok.answered * 1000);
  }
  painted.report(state, "painted_ms");
  state.counters["spinrok_data_ms"] = median(data);
}

BENCHMARK(BM_StartToFirstCommand)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartOfDay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
