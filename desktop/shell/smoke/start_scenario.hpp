// Starts of the program: while its set-up step takes long, and a second
// start on a data folder that a running program holds.
#pragma once

#include <string>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// "setup-serves-page": with a set-up step that waits, as the day's backup
// does, the page loads and is drawn meanwhile, and a command it sends then
// waits for the set-up step and is answered after it. Answers the probe's
// exit code.
int setup_serves_page();

// "second-start" (no session bus) and "second-start-bus" (under a bus of its
// own): while this program runs, a second copy is started on the same data
// folder. It opens no window and ends: without a bus after a dialog that
// tells why, with a bus after asking the first to come forward, which then
// has the focus. The first keeps its window, its commands and its data folder
// as they were.
void second_start(Application& app, bool bus);

// "second-copy refused|handed-over": the second copy itself, as the program
// starts; answers the probe's exit code.
int second_copy(const std::string& expected);

}  // namespace spinrok::probe
