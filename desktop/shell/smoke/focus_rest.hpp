// Where the focus comes to rest after a press that disables or takes away
// its own control, and what the keys do there, as a person meets it in the
// real window: WebKitGTK, not Chromium, decides where a focus goes that a
// disabled or removed control dropped, and what Space and Enter do to the
// element that holds it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"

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

// Whether an element lies in sight as a person sees it (a page script that
// defines `inSight(el)`, and `area`, the shown work tab's scroll area): its
// box within the window and within the visible part of every box around it
// that cuts what overflows it (up to the open dialog it lies in, which the
// page draws over everything), and itself, or a part of it, at its centre.
extern const char* const kInSight;

// One Tab, as a person goes on from the control that has the focus: true
// when it takes the focus to the element that `target` (an expression over
// `d`, awaited) finds.
bool tab_to(PageDriver& page, const std::string& target, const std::string& what);

// The focused element's ring, whole: the page's outline, 2 px wide and 3 px
// out, lies within every box that cuts it, and the picture of the window,
// kept at `path`, has the primary colour in its middle along each of its
// four sides.
void ring_whole(PageDriver& page, const std::string& what, const std::filesystem::path& path);

// The navigation strip named `sections` in the shown work tab (a script's
// expression over `d`).
std::string strip_of(const std::string& sections);

// Until the section's content (`content`, a selector) shows and the tabs of
// `strip` (an expression over `d`) are all enabled over two frames: the
// section's reads, which disable them, are over, and the focus that a
// disabled tab dropped is back.
void section_shown(PageDriver& page, const std::string& strip, const std::string& content,
                   const std::string& what);

// From the tab shown to a category's section, as the organiser goes: the
// categories of `tournament` (see `open_tournament_section`), the category
// `category`, and the button `section` of its strip named
// `category_sections`, until the section's content (`content`, a selector)
// shows.
void open_category_section(PageDriver& page, const std::string& open_tournaments,
                           const std::string& tournament, const std::string& sections,
                           const std::string& categories, const std::string& category,
                           const std::string& category_sections, const std::string& section,
                           const std::string& content);

// Steps of a check in one look (a window's `width` and `height`, its
// `language` and `theme`): each given the page anew in that look.
template <class Look>
using LookSteps = std::function<void(PageDriver&, const Look&, const std::filesystem::path&)>;

template <class Look>
void steps_in_look(PageDriver& page, const Look& w, const std::string& name,
                   const std::vector<LookSteps<Look>>& steps, const std::filesystem::path& pictures) {
  for (const auto& each : steps) {
    check(resize_to(page.window(), page.view(), w.width, w.height), name + ": the window's size");
    check(reload_with(page.view(), w.language, w.theme), name + ": the page in its language and theme");
    each(page, w, pictures);
  }
}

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
