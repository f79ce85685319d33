#pragma once
// The run events of the window shell's event loop, and the little of the loop
// that a run-event handler may use. Kept free of the toolkit so that the
// program's reaction to them can be tested over a fake loop.

#include <optional>
#include <string_view>

namespace spinrok {

enum class RunEventKind {
  windows_created,  // once, when the configured windows exist and their pages load
  ready,            // once, after the set-up step
  exit_requested,   // the loop is about to end unless the handler cancels
  exit,             // the loop ends; windows are released after this
};

class RunEvent {
 public:
  explicit RunEvent(RunEventKind kind, std::optional<int> exit_code = std::nullopt)
      : kind_(kind), exit_code_(exit_code) {}

  RunEventKind kind() const { return kind_; }
  // The code of an exit request: present only when the program itself asked
  // to end (exit_application); the shell's own requests carry none.
  std::optional<int> exit_code() const { return exit_code_; }

  // Holds an exit request back: the loop goes on as if nothing was asked.
  void cancel_exit() { cancelled_ = kind_ == RunEventKind::exit_requested; }
  bool exit_cancelled() const { return cancelled_; }

 private:
  RunEventKind kind_;
  std::optional<int> exit_code_;
  bool cancelled_ = false;
};

// What a run-event handler may ask of the loop.
class RunLoop {
 public:
  virtual ~RunLoop() = default;
  // True when a window with exactly this label exists.
  virtual bool has_window(std::string_view label) const = 0;
  // Sends a named event with a JSON payload to the page of every window.
  // False when it reached none.
  virtual bool emit(std::string_view event, std::string_view payload_json) = 0;
};

}  // namespace spinrok
