// Every select of the program chosen with the real pointer in WebKitGTK.
#pragma once

#include <filesystem>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// Each kind of select of the program's screens at 1200 × 800 in Serbian: the
// header's theme and language, a new category's, the rules', the seeds', a
// draft's slot, the bracket editor's slot, the lucky-loser places', the
// registrations' filter, the match filters and the result dialog's. Each is
// opened by a click of the pointer on its trigger; a click on another option
// (and, for the draft's slot, on the chosen one) closes the list, shows the
// option and leaves the focus on the trigger, and a click on the select's
// caption leaves the list closed. Every select a screen shows is of a kind
// the check chooses in. Keeps a picture of each screen in `pictures`.
void selects(Application& app, const std::filesystem::path& pictures);

}  // namespace spinrok::probe
