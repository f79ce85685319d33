// Every stop of a screen whole in sight in the real window, whose web view
// scrolls a focused control into view and draws its ring in its own way.
#pragma once

#include <filesystem>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// At 760 × 560 (Serbian, dark) and 1200 × 800 (English, light): the Tab key,
// then Shift+Tab, through every stop of a knockout category's registrations,
// the title bar's and the sidebar's included, each control lying whole with
// its focus ring inside every box that cuts it, under no header that stays
// over the rows, and inside the window; the picker's first box reached with
// Tab from the search field at the window's foot, and the window's close
// button reached from the maximize button, their rings drawn whole. In the
// small window also the category's settings walked the same way; a rules
// save refused with the keys, its refusal and the reload told beside it in
// sight with the save, and the focus after that reload whole in sight; and
// the bracket shown again after its editor's save with the keys, where the
// focus rests whole in sight. Keeps a picture of each in `pictures`.
void whole_in_sight(Application& app, const std::filesystem::path& pictures);

}  // namespace spinrok::probe
