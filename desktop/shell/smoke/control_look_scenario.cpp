// The base controls as WebKitGTK draws them, which is not as Chromium does:
// a check box in the theme's own colours (WebKitGTK drew an unticked box of
// the dark theme as a white square), and the focus ring of a focus that the
// program gives after a key (WebKitGTK shows none after a click into a field,
// whatever keys followed, until the next key).

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

struct Words {
  std::string language, theme, open_tournaments, categories, matches, registrations, enter_result, keep,
      discard;
};

const std::vector<Words> kRuns = {
    {"sr", "dark", "Otvori turnire", "Kategorije", "Mečevi", "Prijave", "Unesi rezultat", "Nastavi unos",
     "Odbaci"},
    {"en", "light", "Open tournaments", "Categories", "Matches", "Registrations", "Enter result",
     "Keep editing", "Discard"},
};

// The colour drawn on the screen at a point of the page.
std::optional<Rgb> colour_at(PageDriver& page, double x, double y) {
  const auto [sx, sy] = screen_point(page.window(), page.view(), x, y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), sx, sy, 1, 1);
  if (shot == nullptr) return std::nullopt;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  const Rgb rgb{p[0], p[1], p[2]};
  g_object_unref(shot);
  return rgb;
}

// WCAG's relative luminance and contrast ratio.
double luminance(const Rgb& c) {
  double sum = 0;
  const std::array<double, 3> weights{0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double s = c[i] / 255.0;
    sum += weights[i] * (s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Until the page has drawn what it just changed, and the drawing reached X.
void drawn(PageDriver& page) {
  page.step("await d.frame(); return null;", "the page draws");
  settle(0.15);
}

const char* const kTokens =
    "const s = getComputedStyle(document.documentElement);"
    "return Object.fromEntries(['--background', '--surface', '--primary'].map((n) => [n, "
    "s.getPropertyValue(n).trim().toLowerCase()]));";

// The focus comes to rest on the element that `wanted` (a script expression
// over `b`, the focused element) accepts: its ring shows, drawn 3 px outside
// it, 2 px wide, so the row 4 px above it is the ring's.
void ring_shown(PageDriver& page, const std::string& wanted, const json& tokens, const std::string& what) {
  const json focus = page.step(
      "const b = await d.until(() => { const b = document.activeElement; return b && (" + wanted +
          ") && b; }, 'the focus');"
          "await d.frame();"
          "const s = getComputedStyle(b); const r = b.getBoundingClientRect();"
          "return { outline: [s.outlineStyle, s.outlineWidth], box: [r.x, r.y, r.width, r.height] };",
      what + ": the focus comes");
  if (!focus.is_object()) return;
  check_eq(focus["outline"], json::array({"solid", "2px"}),
           what + ": the focus ring shows before any other key");
  drawn(page);
  const auto& box = focus["box"];
  const auto ring =
      colour_at(page, box[0].get<double>() + box[2].get<double>() / 2, std::floor(box[1].get<double>()) - 4);
  const Rgb primary = token_colour(tokens["--primary"]);
  if (!ring || !near_colour(*ring, primary))
    std::cerr << "      drew " << hex(ring) << ", the ring is " << tokens["--primary"] << std::endl;
  check(ring && near_colour(*ring, primary), what + ": the ring is drawn");
}

// A field of the result dialog clicked into with the pointer, a digit typed
// and Escape pressed: the discard question takes the focus at once, and its
// button shows the ring there and then. Opened again, a click into the field
// and Escape close the dialog, and the focus that goes back to its opener
// shows the ring too.
void focus_after_escape(PageDriver& page, const Words& w, const json& tokens,
                        const std::filesystem::path& pictures) {
  const std::string look = w.language + ", " + w.theme + ": ";
  const std::string dialog = "d.panel().querySelector('dialog.result-dialog')";
  const std::string enter =
      "d.until(() => d.panel().querySelector('.match-card')).then((card) => d.enabled(card, " +
      js(w.enter_result) + "))";
  const std::string score =
      "d.until(() => { const x = " + dialog + "; return x?.open && x.querySelector('.set-row input'); })";
  Keyboard keys;
  page.press(enter, w.language + ": open the result dialog");
  page.press(score, w.language + ": click into the first set's score");
  keys.tap(XK_7);
  keys.tap(XK_Escape);
  ring_shown(page, "b.closest('dialog.result-dialog') && d.named(b) === " + js(w.keep), tokens,
             look + "Escape asks, and \"" + w.keep + "\"");
  page.picture(pictures / ("question-" + w.theme + ".png"));
  page.press("d.enabled(" + dialog + ", " + js(w.discard) + ")", w.language + ": discard the input");
  page.step("await d.until(() => !" + dialog + "?.open, 'the dialog closed'); return null;",
            w.language + ": the dialog closes");

  page.press(enter, w.language + ": open the result dialog again");
  page.press(score, w.language + ": click into the first set's score");
  keys.tap(XK_Escape);
  ring_shown(page,
             "!" + dialog + "?.open && b.closest('.match-card') && d.named(b) === " + js(w.enter_result),
             tokens, look + "Escape closes the dialog, and \"" + w.enter_result + "\"");
}

// An unticked check box of the registrations' player list, and the same box
// ticked: its inside is the theme's field colour, its border stands out from
// the row by at least 3 : 1, and a ticked box is filled with the primary
// colour.
void check_box(PageDriver& page, const Words& w, const json& tokens, const std::filesystem::path& pictures) {
  page.press("d.enabled(d.panel().querySelector('.category-tabs'), " + js(w.registrations) + ")",
             w.language + ": open the registrations");
  const std::string box = "d.panel().querySelector('.picker-row input[type=\"checkbox\"]:not(:disabled)')";
  const json at =
      page.step("const box = await d.until(() => " + box +
                    ", 'a player to tick');"
                    "box.scrollIntoView({ block: 'center' }); await d.frame();"
                    "const r = box.getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
                w.language + ": a player's check box in sight");
  if (!at.is_array()) return;
  const double x = at[0].get<double>();
  const double y = at[1].get<double>();
  const double width = at[2].get<double>();
  const double height = at[3].get<double>();
  drawn(page);
  page.picture(pictures / ("check-box-" + w.theme + ".png"));
  const std::string look = w.language + ", " + w.theme + ": ";
  const auto inside = colour_at(page, x + width / 2, y + height / 2);
  const Rgb field = token_colour(tokens["--background"]);
  if (!inside || !near_colour(*inside, field))
    std::cerr << "      drew " << hex(inside) << ", the field colour is " << tokens["--background"]
              << std::endl;
  check(inside && near_colour(*inside, field), look + "an unticked box is drawn in the theme's field colour");
  // The border's line, whichever row it falls on, against the row 4 px above.
  const auto row = colour_at(page, x + width / 2, std::floor(y) - 4);
  double best = 0;
  for (int line = -1; line <= 1; ++line) {
    const auto edge = colour_at(page, x + width / 2, std::floor(y) + line);
    if (edge && row) best = std::max(best, contrast(*edge, *row));
  }
  std::cout << "      " << look << "border contrast " << best << " : 1 against " << hex(row) << std::endl;
  check(best >= 3, look + "the box's border stands out from its row by 3 : 1");

  page.press(box, w.language + ": tick the box");
  drawn(page);
  page.picture(pictures / ("check-box-" + w.theme + "-ticked.png"));
  const auto ticked = colour_at(page, x + 3, y + 3);
  const Rgb primary = token_colour(tokens["--primary"]);
  if (!ticked || !near_colour(*ticked, primary))
    std::cerr << "      drew " << hex(ticked) << ", the primary colour is " << tokens["--primary"]
              << std::endl;
  check(ticked && near_colour(*ticked, primary), look + "a ticked box is filled with the primary colour");
  // Unticked again: nothing unsaved holds the next reload.
  page.press("d.panel().querySelector('.picker-row input[type=\"checkbox\"]:checked:not(:disabled)')",
             w.language + ": untick the box");
}

}  // namespace

void control_look(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check(resize_to(page.window(), page.view(), 1200, 800), "the window is 1200 × 800");
  // A knockout of four with its draw, and a fifth player left to register.
  page.step(prepare_category_script("knockout", 4), "prepare a knockout of four with its draw",
            prepare_category_seconds(4));
  page.step(
      "await __SPINROK__.invoke('save_player_checked', { requestId: crypto.randomUUID(), playerId: "
      "crypto.randomUUID(), name: 'Zoran Zec', club: 'Spin', expected: null, profile: { birth_year: 1990, "
      "city: "
      "'', country: '', email: '', phone: '', notes: '', photo: null } }); return null;",
      "a fifth player, not registered");
  for (const Words& w : kRuns) {
    check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
    const json tokens = page.step(kTokens, "the theme's colours");
    if (!tokens.is_object()) return;
    page.press("d.until(() => d.control(d.panel(), new RegExp(" + js(w.open_tournaments) + ")))",
               w.language + ": open the tournaments");
    page.press("d.until(() => d.card(d.panel(), 'Veliki turnir'))", w.language + ": open the tournament");
    page.press("d.enabled(d.panel().querySelector('.category-tabs'), " + js(w.categories) + ")",
               w.language + ": its categories");
    page.press("d.until(() => d.panel().querySelector('.row button.open'))", w.language + ": the category");
    page.press(
        "d.until(() => d.panel().querySelector('.category-view .category-tabs'))"
        ".then((tabs) => d.enabled(tabs, " +
            js(w.matches) + "))",
        w.language + ": its matches");
    focus_after_escape(page, w, tokens, pictures);
    check_box(page, w, tokens, pictures);
  }
}

}  // namespace spinrok::probe
