#include "spinrok/program/program.hpp"

namespace spinrok {

void handle_run_event(RunLoop& loop, RunEvent& event) {
  if (event.kind() != RunEventKind::exit_requested || event.exit_code()) return;
  if (!loop.has_window("main")) return;
  event.cancel_exit();
  // A page that cannot be reached changes nothing: the exit stays held back.
  (void)loop.emit(exit_request_event, "null");
}

}  // namespace spinrok
