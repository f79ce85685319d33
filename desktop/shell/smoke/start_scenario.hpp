// The start of the program while its set-up step takes long.
#pragma once

namespace spinrok::probe {

// "setup-serves-page": with a set-up step that waits, as the day's backup
// does, the page loads and is drawn meanwhile, and a command it sends then
// waits for the set-up step and is answered after it. Answers the probe's
// exit code.
int setup_serves_page();

}  // namespace spinrok::probe
