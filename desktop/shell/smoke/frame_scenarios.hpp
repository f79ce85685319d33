// Real-window scenarios of the page's own window frame: its title-bar
// buttons, drag areas and resize edges clicked with the X pointer, the import
// of a large backup through the file chooser, and screenshots of the frame.
#pragma once

#include <string>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// "window-frame", under a window manager: minimize, maximize and restore,
// the drag areas, the resize edges, and a close that asks while an editor
// is dirty and ends the program once nothing is unsaved.
void window_frame(Application& app);

// "backup-import": a backup of about 100 MB made at run time is chosen in
// the file chooser, imported and shown; prints the peak memory of the
// program's processes during the import.
void backup_import(Application& app);

// "frame-screenshots": the frame in both themes, both languages, at the
// default and the smallest size; checks that its parts neither overlap nor
// leave the window and saves each view as a PNG into `folder`.
void frame_screenshots(Application& app, const std::string& folder);

}  // namespace spinrok::probe
