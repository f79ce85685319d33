// The import of a large backup through the real window: the file is chosen
// in the file chooser the web view opens, read and encoded by the page and
// sent to the program, which restores it. While it runs, the memory of the
// program's processes is sampled and their peaks are printed.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <gio/gio.h>

#include "frame_scenarios.hpp"
#include "page_driver.hpp"
#include "page_pointer.hpp"

namespace spinrok::probe {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kBackupBytes = 100ull * 1024 * 1024;
// The largest photo data URL a player may hold.
constexpr std::size_t kPhotoLimit = 350'000;

// A 512 x 512 photo of noise, which JPEG cannot shrink much, as a data URL
// just under the limit: few players then fill many megabytes.
std::string noise_photo() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 512, 512);
  std::mt19937 random(14);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int row = 0; row < 512; ++row) {
    for (int column = 0; column < 512 * 3; ++column)
      pixels[row * stride + column] = static_cast<guchar>(random());
  }
  std::string url;
  for (int quality = 95; quality > 10 && url.empty(); quality -= 5) {
    gchar* buffer = nullptr;
    gsize size = 0;
    const std::string setting = std::to_string(quality);
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", setting.c_str(),
                                  nullptr)) {
      gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
      std::string candidate = std::string("data:image/jpeg;base64,") + encoded;
      if (candidate.size() <= kPhotoLimit) url = std::move(candidate);
      g_free(encoded);
      g_free(buffer);
    }
  }
  g_object_unref(pixbuf);
  return url;
}

std::string new_uuid() {
  gchar* id = g_uuid_string_random();
  std::string text = id;
  g_free(id);
  return text;
}

struct LargeBackup {
  fs::path file;
  int players = 0;
  std::size_t photo_bytes = 0;  // of each player's photo
};

// Fills a database of its own with players that carry photos, through
// spinrok-invoke, and makes a manual backup of it: a real backup of at least
// kBackupBytes. The commands are read from a file and the answers go to one,
// since each repeats its photo.
std::optional<LargeBackup> make_large_backup(const fs::path& folder) {
  const std::string photo = noise_photo();
  check(!photo.empty(), "a noise photo fits a player's photo limit");
  if (photo.empty()) return std::nullopt;
  // Each saved player holds its photo about three times: in its record, and
  // in the stored answer that a repeated request is given again.
  const int players = static_cast<int>(kBackupBytes / (3 * photo.size())) + 1;
  const fs::path invoke = fs::read_symlink("/proc/self/exe").parent_path() / "spinrok-invoke";
  const fs::path commands = folder / "commands.jsonl";
  const fs::path answers = folder / "answers.jsonl";
  {
    std::ofstream out(commands);
    for (int n = 1; n <= players; ++n) {
      out << json{{"command", "save_player_checked"},
                  {"args",
                   {{"requestId", new_uuid()},
                    {"playerId", new_uuid()},
                    {"name", "Igrač " + std::to_string(n)},
                    {"club", "STK Spin " + std::to_string(n % 12)},
                    {"profile", {{"birth_year", 1970 + n % 40}, {"photo", photo}}}}}}
                 .dump()
          << "\n";
    }
    out << json{{"command", "create_backup"}}.dump() << "\n";
  }

  GError* error = nullptr;
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE);
  g_subprocess_launcher_set_stdin_file_path(launcher, commands.c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, answers.c_str());
  const std::string data = (folder / "data").string();
  GSubprocess* child =
      g_subprocess_launcher_spawn(launcher, &error, invoke.c_str(), "--data-dir", data.c_str(), nullptr);
  g_object_unref(launcher);
  if (child == nullptr) {
    check(false, std::string("spinrok-invoke starts: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return std::nullopt;
  }
  // It writes the backup's bytes into its database, and copies them into the
  // backup.
  bool ended = false;
  g_subprocess_wait_async(
      child, nullptr, [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
      &ended);
  wait_until([&] { return ended; }, seconds_for_bytes(kBackupBytes));
  if (!ended) {
    g_subprocess_force_exit(child);
    wait_until([&] { return ended; }, kWindowSeconds);
  }
  check(ended && g_subprocess_get_successful(child), "spinrok-invoke takes every command and ends well");
  g_object_unref(child);
  fs::remove(commands);

  int refused = 0;
  std::string last;
  std::ifstream lines(answers);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("{\"ok\"")) ++refused;
    last = std::move(line);
  }
  check_eq(refused, 0, "every player is saved and the backup is made");
  const auto made = json::parse(last, nullptr, false);
  if (refused != 0 || !made.contains("ok") || !made["ok"].contains("name")) return std::nullopt;
  fs::remove(answers);
  return LargeBackup{folder / "data" / "backups" / made["ok"]["name"].get<std::string>(), players,
                     photo.size()};
}

// --- Memory ------------------------------------------------------------------

struct Peaks {
  std::string name;
  long hwm_kb = 0;         // the kernel's own high-water mark of the resident set
  long rss_kb = 0;         // the largest resident set sampled
  long pss_kb = 0;         // the largest proportional share sampled
  long start_rss_kb = -1;  // the resident set when the watch began
};

long field_kb(const fs::path& file, const std::string& field) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// This process and the processes it started (the web and network processes).
std::vector<Child> program_processes() {
  std::vector<Child> found{{getpid(), "program (window process)"}};
  for (Child& child : child_processes()) found.push_back(std::move(child));
  return found;
}

// Samples every 50 ms on a thread of its own, so that it goes on while the
// program's loop is busy with the import.
class MemoryWatch {
 public:
  MemoryWatch() : thread_([this] { run(); }) {}
  ~MemoryWatch() { stop(); }

  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::map<pid_t, Peaks> peaks() {
    std::lock_guard lock(mutex_);
    return peaks_;
  }
  long total_rss_kb() const { return total_rss_kb_; }
  long total_pss_kb() const { return total_pss_kb_; }

 private:
  void run() {
    while (!stopping_) {
      sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    sample();
  }

  void sample() {
    long rss_sum = 0;
    long pss_sum = 0;
    for (const auto& [pid, name] : program_processes()) {
      const fs::path proc = "/proc/" + std::to_string(pid);
      const long hwm = field_kb(proc / "status", "VmHWM:");
      const long rss = field_kb(proc / "status", "VmRSS:");
      const long pss = field_kb(proc / "smaps_rollup", "Pss:");
      if (hwm < 0 || rss < 0 || pss < 0) continue;  // ended meanwhile
      rss_sum += rss;
      pss_sum += pss;
      std::lock_guard lock(mutex_);
      Peaks& peak = peaks_[pid];
      peak.name = name;
      if (peak.start_rss_kb < 0) peak.start_rss_kb = rss;
      peak.hwm_kb = std::max(peak.hwm_kb, hwm);
      peak.rss_kb = std::max(peak.rss_kb, rss);
      peak.pss_kb = std::max(peak.pss_kb, pss);
    }
    total_rss_kb_ = std::max(total_rss_kb_.load(), rss_sum);
    total_pss_kb_ = std::max(total_pss_kb_.load(), pss_sum);
  }

  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<pid_t, Peaks> peaks_;
  std::atomic<long> total_rss_kb_{0};
  std::atomic<long> total_pss_kb_{0};
  std::thread thread_;
};

std::string mb(long kb) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(1) << static_cast<double>(kb) / 1024.0 << " MiB";
  return out.str();
}

void report(MemoryWatch& watch, std::uintmax_t file_bytes, double reading, double importing) {
  std::cout << "      a backup of " << file_bytes << " bytes (" << mb(static_cast<long>(file_bytes / 1024))
            << "): chosen to question " << std::fixed << std::setprecision(1) << reading
            << " s, confirmed to reloaded page " << importing << " s; peak memory meanwhile:" << std::endl;
  std::cout << "      " << std::left << std::setw(34) << "process" << std::setw(14) << "RSS before"
            << std::setw(14) << "VmHWM" << std::setw(14) << "peak RSS" << std::setw(14) << "peak PSS"
            << "VmHWM / file" << std::endl;
  long hwm_sum = 0;
  for (const auto& [pid, peak] : watch.peaks()) {
    hwm_sum += peak.hwm_kb;
    std::ostringstream ratio;
    ratio << std::fixed << std::setprecision(2) << static_cast<double>(peak.hwm_kb) * 1024 / file_bytes
          << "x";
    std::cout << "      " << std::setw(34) << (peak.name + " " + std::to_string(pid)) << std::setw(14)
              << mb(peak.start_rss_kb) << std::setw(14) << mb(peak.hwm_kb) << std::setw(14) << mb(peak.rss_kb)
              << std::setw(14) << mb(peak.pss_kb) << ratio.str() << std::endl;
  }
  std::cout << "      " << std::setw(34) << "all (sum of peaks)" << std::setw(14) << "" << std::setw(14)
            << mb(hwm_sum) << std::endl;
  std::cout << "      " << std::setw(34) << "all at once (largest sum)" << std::setw(28) << ""
            << std::setw(14) << mb(watch.total_rss_kb()) << mb(watch.total_pss_kb()) << std::right
            << std::endl;
}

const std::string restore_question =
    "document.querySelector('dialog[open][aria-labelledby=\"restore-backup-title\"]')";

}  // namespace

void backup_import(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");

  gchar* made = g_dir_make_tmp("spinrok-import-XXXXXX", nullptr);
  if (made == nullptr) return check(false, "a temporary folder is made");
  const fs::path folder = made;
  g_free(made);
  const auto backup = make_large_backup(folder);
  if (!backup) {
    fs::remove_all(folder);
    return;
  }
  const std::uintmax_t size = fs::file_size(backup->file);
  check(size >= kBackupBytes, "the backup has at least 100 MiB (" + std::to_string(size) + " bytes)");

  check(reload_with(view, "en", "light"), "the page loads again in English");
  PageDriver page(app, "main");
  page.press(
      "d.until(() => document.querySelector('#work-panel-home .mode[data-open-tab]'), 'the dashboard')",
      "open the tournament list");
  page.open_tab(
      "d.until(() => document.querySelectorAll('#work-panel-home .sidebar-nav button')[2], 'the sidebar')",
      "open the backups in a work tab");
  check(page.step("await d.enabled(d.panel(), 'Restore from file'); window.__probeBeforeImport = true;"
                  "return true;",
                  "the backups panel shows") == true,
        "the backups panel opens in a work tab");

  // The file's bytes go through the page and the program on each step of the
  // import: read and encoded by the page before it asks; sent, checked and
  // put in place of the data, which is kept, before the page loads again;
  // and the photos come back in the answer of one read.
  const auto start = std::chrono::steady_clock::now();
  MemoryWatch watch;
  page.press("d.enabled(d.panel(), 'Restore from file')", "Restore from file");
  check(choose_file(backup->file), "the file is chosen in the file chooser the page opens");
  check(wait_for_script(view,
                        restore_question + "?.textContent.includes(" +
                            json(backup->file.filename().string()).dump() + ")",
                        seconds_for_bytes(size)),
        "the page read the file and asks to restore it by its name");
  const auto asked = std::chrono::steady_clock::now();
  page.press(restore_question + ".querySelector('button.primary')", "Confirm restore");
  const bool reloaded =
      wait_for_script(view,
                      "!window.__probeBeforeImport && document.getElementById('work-tab-home') && "
                      "!document.querySelector('[role=tab]')",
                      seconds_for_bytes(size) + kPageLoadSeconds);
  const auto done = std::chrono::steady_clock::now();
  watch.stop();
  check(reloaded, "after the import the page loads again with the home tab alone");
  report(watch, size, std::chrono::duration<double>(asked - start).count(),
         std::chrono::duration<double>(done - asked).count());

  check(wait_for_script(view, "document.querySelector('#work-panel-home .mode[data-open-tab]')"),
        "the dashboard is shown");
  const auto players = resolved(view,
                                "const all = await __SPINROK__.invoke('list_players', {});"
                                "return [all.length, all.some((p) => p.name === 'Igrač 1' && p.photo)];",
                                "list_players", seconds_for_bytes(backup->players * backup->photo_bytes));
  check_eq(players, json::array({backup->players, true}),
           "the program now holds the imported players with photos");
  int before_restore = 0;
  for (const auto& file : fs::directory_iterator(*app.data_folder() / "backups")) {
    if (file.path().filename().string().starts_with("spinrok-before-restore-")) ++before_restore;
  }
  check_eq(before_restore, 1, "the data it replaced is kept as a before-restore backup");
  fs::remove_all(folder);
}

}  // namespace spinrok::probe
