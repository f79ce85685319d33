// One desktop program under the window probe, spoken to a line at a time
// through its standard input and output: what the benchmarks that time the
// real window share.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "build_paths.hpp"
#include "desktop_process.hpp"

namespace spinrok::bench {

class ProbeSession {
 public:
  // Starts `scenario` with `argument` in a fresh home and waits (for at most
  // `prepare_seconds`) until it says "ready" or "failed".
  ProbeSession(const std::string& scenario, const std::string& argument, int prepare_seconds = 180)
      : home_(std::filesystem::temp_directory_path() /
              ("spinrok-bench-" + scenario + "-" + std::to_string(getpid()) + "-" + argument)) {
    std::filesystem::create_directories(home_);
    // A probe that ended (after a failed step, say) makes the next request's
    // write fail rather than end the whole benchmark with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int to_probe[2];
    int from_probe[2];
    if (pipe(to_probe) != 0 || pipe(from_probe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      setpgid(0, 0);
      dup2(to_probe[0], STDIN_FILENO);
      dup2(from_probe[1], STDOUT_FILENO);
      for (const int fd : {to_probe[0], to_probe[1], from_probe[0], from_probe[1]}) close(fd);
      use_fresh_home(home_);
      // Another build's probe (an earlier commit's, say) may stand in for this one's.
      const char* probe = std::getenv("SPINROK_WINDOW_PROBE");
      if (probe == nullptr) probe = build_paths::kWindowProbe;
      execl(probe, probe, scenario.c_str(), argument.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_probe[0]);
    close(from_probe[1]);
    to_ = to_probe[1];
    from_ = from_probe[0];
    std::string line;
    while (read_line(line, prepare_seconds * 1000)) {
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
    std::filesystem::remove_all(home_, ignored);
  }
  ProbeSession(const ProbeSession&) = delete;
  ProbeSession& operator=(const ProbeSession&) = delete;

  bool ready() const { return ready_; }

  // Sends `request` as a line and answers the rest of the first line that
  // starts with `answer` (other lines are the probe's own reports).
  std::optional<std::string> ask(const std::string& request, const std::string& answer,
                                 int timeout_ms = 60'000) {
    const std::string sent = request + "\n";
    if (write(to_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return std::nullopt;
    std::string line;
    while (read_line(line, timeout_ms)) {
      if (line.starts_with(answer)) return line.substr(answer.size());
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

  std::filesystem::path home_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool ready_ = false;
  std::string buffer_;
};

}  // namespace spinrok::bench
