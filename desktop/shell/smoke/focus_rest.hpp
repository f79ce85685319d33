// Where the focus comes to rest after a press that disables or takes away
// its own control, and what the keys do there, as a person meets it in the
// real window: WebKitGTK, not Chromium, decides where a focus goes that a
// disabled or removed control dropped, and what Space and Enter do to the
// element that holds it.
#pragma once

#include <string>

#include "page_driver.hpp"

namespace spinrok::probe {

// The page once a press's answer is told (a page script): the frame idle, no
// command under way, and the focus that fell from a disabled or removed
// control put back, as the page does once it is idle (one that stays fallen
// is what the check then reads), drawn.
extern const char* const kSettled;

// Notes, before a press, the centre of the element that `element` (an
// expression over `d`, awaited) finds where it lies: the place the focus must
// come back to. `reach`, in pixels, is how far the part that takes the focus
// may end from that point where what stood there went with the press (a row
// deleted). From here on the page counts the commands it sends.
void note_place(PageDriver& page, const std::string& element, const std::string& what, int reach = 0);

// Where the focus rests once the page has settled after the press and the
// focus holds still: `focused` (what it is, "body" when it fell), whether it
// is a `control`, whether it is `atPlace` (it holds what now lies at the
// noted point, or ends within the reach of it) and `inSight` (what lies at
// the centre of its visible part is its own), `sent` (the commands sent since
// the place was noted), and the members of `extra`, a script's object over
// the focused element `active`.
json focus_rest(PageDriver& page, const std::string& what, const std::string& extra = "{}");

// Checks that the focus rest answered by `focus_rest` is not the body, lies at
// the noted place and is in sight.
void check_rest(const json& rest, const std::string& what);

// Space, then Enter, on the element that holds the focus: each sends no
// command, opens no dialog or work tab, changes no section, moves the focus
// nowhere and scrolls nothing, the work area and the window included. The
// work area must be able to scroll further down, so that a Space that
// scrolled would show.
void keys_do_nothing(PageDriver& page, const std::string& what);

}  // namespace spinrok::probe
