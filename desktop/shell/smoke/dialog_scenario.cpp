// The result dialog in the real window: WebKitGTK places a modal dialog, and
// scrolls to a focused field, in its own way, so what the journeys measure in
// Chromium is measured here again with the real pointer and keyboard.

#include "dialog_scenario.hpp"

#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// What the steps below measure in the open dialog. `seen` answers "seen" for
// an element a person sees whole where it lies, with the ring that marks its
// focus (inside the window and inside every box around it that cuts what
// overflows it, and on top at its centre), else what hides it.
const char* const kMeasures = R"JS(
  const seen = (element) => {
    if (!element) return 'missing';
    const own = element.getBoundingClientRect();
    const look = getComputedStyle(element);
    const ring = look.outlineStyle === 'none' ? 0 : parseFloat(look.outlineWidth) + parseFloat(look.outlineOffset);
    const box = { left: own.left - ring, top: own.top - ring, right: own.right + ring, bottom: own.bottom + ring };
    const band = { top: 0, bottom: innerHeight, left: 0, right: innerWidth };
    const free = getComputedStyle(element).position === 'fixed';
    for (let around = free ? null : element.parentElement; around; around = around.parentElement) {
      const style = getComputedStyle(around);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const frame = around.getBoundingClientRect();
        band.top = Math.max(band.top, frame.top + around.clientTop);
        band.bottom = Math.min(band.bottom, frame.top + around.clientTop + around.clientHeight);
        band.left = Math.max(band.left, frame.left + around.clientLeft);
        band.right = Math.min(band.right, frame.left + around.clientLeft + around.clientWidth);
      }
      if (style.position === 'fixed') break;
    }
    const r = Math.round;
    if (box.top < band.top - 0.5 || box.bottom > band.bottom + 0.5 || box.left < band.left - 0.5 ||
        box.right > band.right + 0.5) {
      return `cut: ${r(box.left)},${r(box.top)}..${r(box.right)},${r(box.bottom)} in ` +
        `${r(band.left)},${r(band.top)}..${r(band.right)},${r(band.bottom)}`;
    }
    const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
    if (hit && element.contains(hit)) return 'seen';
    return `under ${hit ? hit.tagName.toLowerCase() + '.' + [...hit.classList].join('.') : 'nothing'}`;
  };
  const dialog = () => d.panel().querySelector('dialog.result-dialog');
  const focus = () => {
    const active = document.activeElement;
    return active && active !== document.body ? { name: d.named(active), seen: seen(active) } : { name: 'body' };
  };
  // Where the title, the outcome's select and Save lie.
  const corners = () => {
    const x = dialog();
    return [x.querySelector('h2'), x.querySelector('[role="combobox"]'), x.querySelector('button[type="submit"]')]
      .map((e) => { const r = e.getBoundingClientRect(); return [Math.round(r.x), Math.round(r.y)]; });
  };
)JS";

// The open result dialog, as a locating expression of the driver.
const std::string kDialog = "d.panel().querySelector('dialog.result-dialog')";

struct Run {
  std::string language, theme;
  int width, height;
  std::string open_tournaments, sections, categories, matches, enter_result, walkover, retired, set,
      remove_set, cancel, discard;
};

const std::vector<Run> kRuns = [] {
  const Run sr{"sr",         "light",          1200,
               800,          "Otvori turnire", "Delovi turnira",
               "Kategorije", "Mečevi",         "Unesi rezultat",
               "Nedolazak",  "Predaja",        "Set",
               "Ukloni set", "Otkaži",         "Odbaci"};
  const Run en{"en",         "dark",    1200,           800,        "Open tournaments", "Tournament sections",
               "Categories", "Matches", "Enter result", "Walkover", "Retired",          "Set",
               "Remove set", "Cancel",  "Discard"};
  // Each language and each theme at both sizes.
  Run sr_small = sr;
  sr_small.theme = "dark";
  Run en_small = en;
  en_small.theme = "light";
  for (Run* small : {&sr_small, &en_small}) {
    small->width = 760;
    small->height = 560;
  }
  return std::vector<Run>{sr, en, sr_small, en_small};
}();

void in_window(PageDriver& page, const Run& w, const std::filesystem::path& pictures) {
  const std::string look =
      w.language + "-" + w.theme + "-" + std::to_string(w.width) + "x" + std::to_string(w.height);
  const auto picture = [&](const std::string& step) {
    page.picture(pictures / ("result-dialog-" + look + "-" + step + ".png"));
  };
  const auto measure = [&](const std::string& body, const std::string& what) {
    return page.step(std::string(kMeasures) + body, look + ": " + what);
  };

  open_tournament_section(page, w.open_tournaments, "Veliki turnir", w.sections, w.categories);
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Otvoreno')))",
      "open the category");
  // A control inside a part of the screen that is still being drawn.
  const auto inside = [](const std::string& part, const std::string& name) {
    return "d.until(() => d.panel().querySelector(" + js(part) + "), " + js(part) +
           ").then((p) => d.enabled(p, " + js(name) + "))";
  };
  page.press(inside(".category-tabs", w.matches), "open the matches");
  page.press(inside(".match-card", w.enter_result), "open the result dialog");
  if (failures != 0) return;

  // Opened: the title, both players and the focused table field are seen
  // whole; on the larger window "Add set" and the total too.
  const json opened = measure(
      "await d.until(() => dialog()?.open && dialog().querySelectorAll('.set-row').length === 4, "
      "'the dialog with four sets');"
      "await d.frame(); const x = dialog();"
      "return { title: seen(x.querySelector('h2')), players: [...x.querySelectorAll('.result-opponents "
      "strong')].map(seen), tableFocused: document.activeElement === x.querySelector('input'), focus: "
      "focus().seen, add: seen(x.querySelector('.add-set')), total: seen(x.querySelector('.result-total')) "
      "};",
      "the dialog opens");
  if (!opened.is_object()) return;
  check_eq(opened["title"], json("seen"), look + ": the title is seen whole");
  check_eq(opened["players"], json::array({"seen", "seen"}), look + ": both players are seen whole");
  check(opened["tableFocused"] == true, look + ": the table field has the focus");
  check_eq(opened["focus"], json("seen"), look + ": the focused field is seen whole");
  if (w.height == 800) {
    check_eq(opened["add"], json("seen"), look + ": \"Add set\" is seen whole");
    check_eq(opened["total"], json("seen"), look + ": the sets total is seen whole");
  }
  picture("opened");

  // Four sets typed from the keyboard: each field the Tab key comes to, and
  // each remove button between them, is seen whole above the bar.
  page.press(kDialog + ".querySelector('.set-row input')", look + ": click the first score of set 1");
  Keyboard keyboard;
  for (int set = 1; set <= 4; ++set) {
    const std::string number = std::to_string(set);
    // A score typed, then Tab: from the first score to the second, from the
    // second to the set's remove button.
    const std::vector<std::pair<std::vector<KeySym>, std::string>> steps = {
        {{XK_1, XK_1}, w.set + " " + number + " · "}, {{XK_7}, w.remove_set + " " + number}};
    for (const auto& [keys, next] : steps) {
      for (const KeySym key : keys) keyboard.tap(key);
      keyboard.tap(XK_Tab);
      const json at = measure("await d.frame(); return focus();", "Tab in set " + number);
      if (!at.is_object()) return;
      const std::string name = at["name"].get<std::string>();
      check(name.starts_with(next), look + ": Tab goes to " + next + " (" + name + ")");
      check_eq(at["seen"], json("seen"), look + ": " + name + " is seen whole");
    }
    if (set < 4) keyboard.tap(XK_Tab);
  }
  picture("four-sets");

  // The outcome changed twice: the title, the outcome's select and Save stay.
  const json resting = measure(
      "dialog().querySelector('[role=\"combobox\"]').scrollIntoView({ block: 'nearest' }); await d.frame();"
      "return corners();",
      "the outcome's select in sight");
  for (const std::string& choice : {w.walkover, w.retired}) {
    page.press(kDialog + ".querySelector('[role=\"combobox\"]')", look + ": open the outcome's list", false);
    page.press("d.until(() => d.control(" + kDialog + ".querySelector('[role=\"listbox\"]'), " + js(choice) +
                   ", '[role=\"option\"]'))",
               look + ": choose " + choice, false);
    const json now = measure(
        "await d.until(() => d.squash(dialog().querySelector('[role=\"combobox\"]')"
        ".textContent) === " +
            js(choice) + ", 'the choice shown'); await d.frame(); return corners();",
        "after " + choice);
    check_eq(now, resting, look + ": " + choice + " moves neither the title, the outcome's select nor Save");
    picture(choice == w.walkover ? "walkover" : "retired");
  }

  // Cancelled and discarded: the dialog closes.
  page.press("d.enabled(" + kDialog + ", " + js(w.cancel) + ")", look + ": press Cancel");
  page.press("d.enabled(" + kDialog + ", " + js(w.discard) + ")", look + ": press Discard");
  measure("await d.until(() => !dialog().open, 'the dialog closed'); return null;", "the dialog closes");
}

}  // namespace

void result_dialog(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  page.step(prepare_category_script("knockout", 4, 7), "prepare a knockout of four in best of seven", 60);
  for (const Run& w : kRuns) {
    check(resize_to(page.window(), page.view(), w.width, w.height),
          "the window is " + std::to_string(w.width) + " × " + std::to_string(w.height));
    check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
    in_window(page, w, pictures);
    if (failures != 0) return;
  }
}

}  // namespace spinrok::probe
