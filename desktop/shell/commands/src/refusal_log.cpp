// Refusals in the log: a page that keeps being refused is the maintainer's
// first clue to a front end and a native side that disagree.
#define G_LOG_DOMAIN "spinrok"

#include <glib.h>

#include <algorithm>

#include "spinrok/commands/log.hpp"

namespace spinrok {

namespace {

// What a page names (a command or an operation it made up) is shown, but
// never longer than this.
constexpr std::size_t kNamedBytes = 300;

}  // namespace

void log_refusal(std::string_view window, std::string_view what, std::string_view reason) {
  const std::string asked = one_log_line(what, kNamedBytes);
  const std::string why = one_log_line(reason, kNamedBytes);
  if (window.empty()) {
    g_warning("refused %s: %s", asked.c_str(), why.c_str());
  } else {
    const std::string label = one_log_line(window, kNamedBytes);
    g_warning("window %s refused %s: %s", label.c_str(), asked.c_str(), why.c_str());
  }
}

std::string one_log_line(std::string_view text, std::size_t limit) {
  constexpr std::string_view ellipsis = "…";
  std::string line;
  line.reserve(std::min(text.size(), limit));
  for (const char c : text) {
    if (line.size() > limit) break;  // what follows is cut off anyway
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  if (line.size() <= limit) return line;
  // Room for the ellipsis, and the cut moved back to the start of the
  // character it would split (a UTF-8 continuation byte is 10xxxxxx).
  const bool marked = limit >= ellipsis.size();
  std::size_t cut = marked ? limit - ellipsis.size() : limit;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  line.resize(cut);
  if (marked) line += ellipsis;
  return line;
}

}  // namespace spinrok
