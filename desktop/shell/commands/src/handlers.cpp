// The handlers of the command table: each names its body and lists its
// parameters in the table's order. The keys are the front end's camelCase
// argument keys.

#include "spinrok/commands/handlers.hpp"

#include "dispatch.hpp"
#include "spinrok/commands/report_commands.hpp"

namespace spinrok {

using namespace dispatch_detail;

// Reports, print windows, folders and exit

void handle_save_report(Call& call) {
  dispatch(call, save_report, kApp, arg<std::string>("kind"), arg<std::string>("format"),
           arg<std::string>("content"));
}

void handle_open_print_report(Call& call) {
  dispatch(call, open_print_report, kApp, kReports, arg<std::string>("content"));
}

void handle_get_print_report(Call& call) {
  dispatch(call, get_print_report, kWindow, kReports, arg<std::string>("token"));
}

void handle_print_report(Call& call) { dispatch(call, print_report, kWindow); }

void handle_open_data_folder(Call& call) {
  dispatch(call, open_data_folder, kApp, arg<std::string>("kind"));
}

// Exit has no body: the shell ends the event loop with code 0 after the
// answer, and ends the process itself if the loop can no longer take that.
void handle_exit_application(Call& call) {
  dispatch(
      call,
      [](const App& app) -> std::expected<void, ErrorCode> {
        app.shell.request_exit(0);
        return {};
      },
      kApp);
}

}  // namespace spinrok
