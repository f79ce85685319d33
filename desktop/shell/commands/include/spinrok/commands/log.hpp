#pragma once
// The maintainer's lines in the log (GLib's, which reaches standard error and
// the desktop's journal). The organiser sees error codes and texts; these
// lines say what went wrong where, and never hold an argument's value or
// anything else the organiser typed.

#include <cstddef>
#include <string>
#include <string_view>

namespace spinrok {

// One warning for one thing a page asked that was refused before anything
// ran: the window it came from (empty when not known), what it asked ("the
// command list_cash", "the window operation minimize") and why. Each refusal
// is logged once, by the part that makes it.
void log_refusal(std::string_view window, std::string_view what, std::string_view reason);

// `text` as one line of at most `limit` bytes: line breaks and other control
// characters become blanks, and a text cut short ends with "…" (the cut
// falls between characters).
std::string one_log_line(std::string_view text, std::size_t limit);

}  // namespace spinrok
