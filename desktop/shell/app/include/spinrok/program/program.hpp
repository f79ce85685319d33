#pragma once
// The desktop program: start-up, the set-up step and the exit rule.

#include <expected>
#include <functional>
#include <string>

#include "spinrok/shell/application.hpp"
#include "spinrok/shell/run_event.hpp"

namespace spinrok {

// The event the front end receives when someone asks the program to end: it
// asks about unsaved input and then ends the program with exit_application.
inline constexpr std::string_view exit_request_event = "spinrok-exit-request";

// The exit rule: a request to end that carries no code (it did not come from
// exit_application) is held back while the main window exists, and the
// front end is asked instead, once per request. Every other event passes.
void handle_run_event(RunLoop& loop, RunEvent& event);

// The set-up step: the data folder in the user data folder, the database
// and its automatic backup, and the shared state `Database` and
// `PrintReports`, registered with the application.
std::expected<void, std::string> setup_app(Application& app);

// What the program's own probes add to a run; the product adds nothing.
struct RunObserver {
  // Called with every run event after the program has handled it.
  std::function<void(Application&, RunEvent&)> on_run_event;
};

// The whole program: builds the built-in configuration on its own thread,
// makes the configured windows frameless, opaque and without background,
// starts the application, claims the data folder and runs its loop. Answers
// the exit code: 0 after exit_application, and when another program on the
// same data folder was asked to come forward instead; 101 when start-up fails
// before the loop runs, the data folder held by another process included.
int run_program(const RunObserver& observer = {});

}  // namespace spinrok
