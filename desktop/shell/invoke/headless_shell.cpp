/*
 * Answers the shell's requests by describing them through tell_, and keeps the state that later
 * calls read: the open labels, the label opened last and the exit code. open_window fills the set
 * that send_event checks, so an event to a label never opened is refused.
 */
#include "headless_shell.hpp"

namespace spinrok {

void HeadlessShell::tell(const std::string& line) const {
  if (tell_) tell_(line);
}

bool HeadlessShell::open_window(const WindowSpec& spec, std::function<void()>) {
  // insert reports whether the label was new; a duplicate leaves latest_window_ as it was.
  if (!windows_.insert(spec.label).second) {
    tell("could not open window " + spec.label + ": a window has that label");
    return false;
  }
  latest_window_ = spec.label;
  tell("would open window " + spec.label + " on " + spec.page + " titled \"" + spec.title + "\" " +
       std::to_string(spec.width) + "x" + std::to_string(spec.height));
  return true;
}

// Nothing is printed, so nothing can fail afterwards.
bool HeadlessShell::print_window(std::string_view label, std::function<void()>) {
  tell("would print window " + std::string(label));
  return true;
}

bool HeadlessShell::send_event(std::string_view label, std::string_view event,
                               std::string_view payload_json) {
  if (!windows_.contains(label)) return false;
  tell("would send " + std::string(event) + " " + std::string(payload_json) + " to window " +
       std::string(label));
  return true;
}

bool HeadlessShell::open_folder(const std::filesystem::path& folder) {
  tell("would open folder " + folder.string());
  return true;
}

void HeadlessShell::request_exit(int exit_code) {
  // The code is only recorded here. The process runs on until the tool's loop sees it through
  // exit_requested().
  exit_code_ = exit_code;
  tell("would exit with code " + std::to_string(exit_code));
}

}  // namespace spinrok
