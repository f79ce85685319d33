// Driving one window of the running program as its user does: steps run as
// scripts in its page (clicks on the real buttons, typing into the real
// fields), presses through the X pointer, and pictures of the window.
#pragma once

#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "probe_support.hpp"

namespace spinrok::probe {

class PageDriver {
 public:
  // A wait in a step (`d.until` and the helpers over it) gives up after
  // `patience_seconds` unless the step says otherwise. A step itself gives up
  // after its own `seconds`: unless told, a round trip and twice the
  // patience, since a step may wait for a state or two in a row (a screen
  // that comes, then its list) before what it reads.
  PageDriver(Application& app, std::string label, double patience_seconds = kPageStateSeconds);

  WebKitWebView* view() const;
  GtkWindow* window() const;

  // Runs `body` (an async function body that sees the helpers as `d`) and
  // answers its value; a throw is one failed check named `what`.
  json step(const std::string& body, const std::string& what, std::optional<double> seconds = std::nullopt);

  // Presses the element that `locate` (an expression over `d`, awaited)
  // finds, with the real pointer, and checks that the click reached it. A
  // press that the page refused, its control disabled or the frame locked as
  // it came, is made again within the driver's patience; any other press that
  // no click came of fails, with what the page had of it. The
  // element is scrolled to the middle of its view first, unless `scroll` is
  // false: a press that must move nothing takes it where it lies.
  void press(const std::string& locate, const std::string& what, bool scroll = true);

  // Presses, as `press` does, a control that opens a new work tab, once the
  // frame is idle: the page must show one more work tab after the click's
  // task. A click that came while the frame was locked, which turns tabs
  // away though the control may be enabled, is made again; one that opened
  // no tab for any other reason fails.
  void open_tab(const std::string& locate, const std::string& what);

  // Chooses `option` in the select control captioned `caption` under `root`
  // (an expression over `d`) with two presses, on the control and on the
  // option in its list, unless it shows that option already.
  void choose(const std::string& root, const std::string& caption, const std::string& option,
              const std::string& what);

  // Presses and releases `key` on the real keyboard while `modifiers` are
  // held, and waits until the page has had the key's release, so that the
  // next step sees what the key did; a key that does not come fails a check
  // named by `what`.
  void tap(KeySym key, const std::string& what, std::initializer_list<KeySym> modifiers = {});

  // Turns the mouse wheel `notches` steps down (up where negative) with the
  // pointer over the middle of the element that `locate` finds, and waits
  // until the page has had every step and its scroll has come to rest.
  void wheel(const std::string& locate, int notches, const std::string& what);

  // Brings the window over every other one on the display, as a person does
  // before working in it: the benchmarks run several programs on one
  // display, with no window manager, and a press goes to the window on top.
  void to_front();

  // A picture of this window alone, once the page has drawn its last change.
  void picture(const std::filesystem::path& path);

 private:
  void pressed(const std::string& locate, const std::string& what, bool scroll, bool opens_tab);

  Application& app_;
  std::string label_;
  double patience_seconds_;
};

// From the tab shown to a section of a tournament, as the organiser goes:
// "Open tournaments" (`open_tournaments`), the tournament's card, and the
// button `section` of its navigation named `sections`.
void open_tournament_section(PageDriver& page, const std::string& open_tournaments,
                             const std::string& tournament, const std::string& sections,
                             const std::string& section);

// The PNG of one window of the screen; true when it holds more than one colour.
bool window_picture(GtkWindow* window, const std::filesystem::path& path);

// Resizes the window and waits until its page has the new size; true when
// it took it.
bool resize_to(GtkWindow* window, WebKitWebView* view, int width, int height);

// A JSON text for a script.
std::string js(const json& value);

// A colour drawn on the screen: red, green and blue.
using Rgb = std::array<int, 3>;

// A colour token of the theme as the page gives it ("#rrggbb").
Rgb token_colour(const json& value);

// Within a few steps of each channel: what the page asked for, as drawn.
bool near_colour(const Rgb& seen, const Rgb& wanted);

// "#rrggbb", or "nothing" where no colour was read.
std::string hex(const std::optional<Rgb>& colour);

}  // namespace spinrok::probe
