// The result dialog in the real window: WebKitGTK places a modal dialog, and
// scrolls to a focused field, in its own way, so what the journeys measure in
// Chromium is measured here again with the real pointer and keyboard.

#include "dialog_scenario.hpp"

#include <X11/keysym.h>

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
      remove_set, cancel, discard, add_set, delete_category;
};

const std::vector<Run> kRuns = [] {
  const Run sr{"sr",
               "light",
               1200,
               800,
               "Otvori turnire",
               "Delovi turnira",
               "Kategorije",
               "Mečevi",
               "Unesi rezultat",
               "Nedolazak",
               "Predaja",
               "Set",
               "Ukloni set",
               "Otkaži",
               "Odbaci",
               "Dodaj set",
               "Obriši kategoriju"};
  const Run en{"en",         "dark",    1200,           800,        "Open tournaments", "Tournament sections",
               "Categories", "Matches", "Enter result", "Walkover", "Retired",          "Set",
               "Remove set", "Cancel",  "Discard",      "Add set",  "Delete category"};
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
  for (int set = 1; set <= 4; ++set) {
    const std::string number = std::to_string(set);
    // A score typed, then Tab: from the first score to the second, from the
    // second to the set's remove button.
    const std::vector<std::pair<std::vector<KeySym>, std::string>> steps = {
        {{XK_1, XK_1}, w.set + " " + number + " · "}, {{XK_7}, w.remove_set + " " + number}};
    for (const auto& [keys, next] : steps) {
      for (const KeySym key : keys) page.tap(key, look + ": a score in set " + number);
      page.tap(XK_Tab, look + ": Tab in set " + number);
      const json at = measure("await d.frame(); return focus();", "Tab in set " + number);
      if (!at.is_object()) return;
      const std::string name = at["name"].get<std::string>();
      check(name.starts_with(next), look + ": Tab goes to " + next + " (" + name + ")");
      check_eq(at["seen"], json("seen"), look + ": " + name + " is seen whole");
    }
    if (set < 4) page.tap(XK_Tab, look + ": Tab past set " + number);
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
  measure("await d.until(() => !dialog()?.open, 'the dialog closed'); return null;", "the dialog closes");
}

// What the keyboard's steps measure in an open dialog `x`: its controls in
// the order the Tab key takes them, and where the focus stands: its name
// ("body" when it fell to the page, "the dialog box" when the dialog itself
// has it), whether its ring is drawn and it is seen whole, whether the page
// holds the window's focus, how far the page behind has scrolled, and where
// the dialog's top is.
const char* const kKeys = R"JS(
  const stopsOf = (x) => [...x.querySelectorAll('a[href], button, input, select, textarea, summary, [tabindex]')]
    .filter((el) => el.tabIndex >= 0 && !el.matches(':disabled') && !el.closest('[inert]') && el.checkVisibility());
  const nameOf = (el) => d.named(el) || d.squash(el.labels?.[0]?.innerText) || el.tagName.toLowerCase();
  const behind = () => d.panel().querySelector('.workspace-scroll').scrollTop;
  const ringed = (el) => {
    const look = getComputedStyle(el);
    return look.outlineStyle !== 'none' && parseFloat(look.outlineWidth) >= 2;
  };
  const stand = (x) => {
    const active = document.activeElement;
    const held = !!active && active !== document.body && active !== x;
    return {
      name: !active || active === document.body ? 'body' : active === x ? 'the dialog box' : nameOf(active),
      ring: held && ringed(active),
      seen: held ? seen(active) : 'nothing',
      page: document.hasFocus(),
      behind: behind(),
      top: x.open ? Math.round(x.getBoundingClientRect().top) : null,
    };
  };
)JS";

// Runs a step over the dialog that `dialog` locates, seen as `x`.
json over(PageDriver& page, const std::string& dialog, const std::string& body, const std::string& what) {
  return page.step(std::string(kMeasures) + kKeys + "const x = " + dialog + ";\n" + body, what);
}

// From the control that has the focus in the open dialog, Tab once round its
// controls and on to the next, then Shift+Tab back past its first control to
// its last. Each stop is the next control in the dialog's order, seen whole
// with its ring in the focused page, while neither the page behind nor the
// dialog moves. Stops at the first step that went astray; answers how far
// the page behind had scrolled, or null.
json tab_round(PageDriver& page, const std::string& dialog, const std::string& what) {
  const json start = over(page, dialog,
                          "await d.frame(); const stops = stopsOf(x);"
                          "return { stops: stops.map(nameOf), at: stops.indexOf(document.activeElement), "
                          "stand: stand(x) };",
                          what + ": its controls");
  if (!start.is_object()) return nullptr;
  const auto stops = start["stops"].get<std::vector<std::string>>();
  const int count = static_cast<int>(stops.size());
  int at = start["at"].get<int>();
  check(count >= 2 && at >= 0, what + ": the focus on one of " + start["stops"].dump());
  if (count < 2 || at < 0) return nullptr;
  json expected = start["stand"];
  expected["ring"] = true;
  expected["seen"] = "seen";
  expected["page"] = true;
  const auto step = [&](bool back) {
    if (back)
      page.tap(XK_Tab, what + ": Shift+Tab", {XK_Shift_L});
    else
      page.tap(XK_Tab, what + ": Tab");
    at = (at + (back ? count - 1 : 1)) % count;
    expected["name"] = stops[at];
    const json now = over(page, dialog, "await d.frame(); return stand(x);", what + ": a step");
    check_eq(now, expected, what + ": " + (back ? "Shift+Tab" : "Tab") + " to " + stops[at]);
    return now == expected;
  };
  for (int press = 0; press <= count; ++press)
    if (!step(false)) return nullptr;
  for (int press = at; press >= 0; --press)
    if (!step(true)) return nullptr;
  return start["stand"]["behind"];
}

// Escape closes the open dialog: the focus is back on the control that
// opened it (`window.__opener`), seen whole with its ring, and the page
// behind has not moved from `behind`.
void escape_back(PageDriver& page, const std::string& dialog, const json& behind, const std::string& what) {
  page.tap(XK_Escape, what + ": Escape");
  const json closed =
      over(page, dialog,
           "await d.until(() => !x?.open, 'the dialog closed'); await d.frame(); await d.frame();"
           "const active = document.activeElement;"
           "return { opener: active === window.__opener, seen: seen(active), ring: ringed(active), "
           "behind: behind() };",
           what + ": Escape");
  check_eq(closed, json{{"opener", true}, {"seen", "seen"}, {"ring", true}, {"behind", behind}},
           what + ": Escape gives the focus back to the opener, in sight, the page behind unmoved");
}

// An expression that finds an enabled control by `find` (an expression over
// `d` for an element or null) and keeps it as the dialog's opener.
std::string opener(const std::string& find, const std::string& what) {
  return "d.until(() => { const el = " + find + "; return el && !el.disabled ? el : null; }, " + js(what) +
         ").then((el) => (window.__opener = el))";
}

void keys_in_window(PageDriver& page, const Run& w, const std::filesystem::path& pictures) {
  const std::string look =
      w.language + "-" + w.theme + "-" + std::to_string(w.width) + "x" + std::to_string(w.height);
  const auto picture = [&](const std::string& step) {
    page.picture(pictures / ("dialog-keys-" + look + "-" + step + ".png"));
  };
  // Tab round the open dialog and Escape out of it, with a picture after each.
  const auto round_and_back = [&](const std::string& dialog, const std::string& what,
                                  const std::string& name) {
    const json behind = tab_round(page, dialog, look + ": " + what);
    if (behind.is_null()) return false;
    picture(name + "-round");
    escape_back(page, dialog, behind, look + ": " + what);
    picture(name + "-closed");
    return failures == 0;
  };

  // The deletion of a category, asked from the list and let be.
  open_tournament_section(page, w.open_tournaments, "Veliki turnir", w.sections, w.categories);
  const std::string removal = "d.panel().querySelector('dialog[aria-labelledby=\"delete-category-title\"]')";
  page.press(opener("d.panel().querySelector('[aria-label^=' + JSON.stringify(" +
                        js(w.delete_category + ": Otvoreno") + ") + ']')",
                    "the category's delete button"),
             look + ": ask to delete the category");
  over(page, removal,
       "await d.until(() => x?.open && x.contains(document.activeElement), 'the question'); return 0;",
       look + ": the deletion asks");
  picture("delete-category");
  if (!round_and_back(removal, "the deletion of a category", "delete-category")) return;

  // The result dialog: its body scrolled by the Tab key, closed, and opened
  // again at its top.
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Otvoreno')))",
      look + ": open the category");
  page.press(
      "d.until(() => d.panel().querySelector('.category-tabs'), 'the tabs').then((p) => d.enabled(p, " +
          js(w.matches) + "))",
      look + ": open the matches");
  const std::string result = kDialog;
  const std::string enter = opener(
      "[...(d.panel().querySelector('.match-card')?.querySelectorAll('button') ?? [])].find((b) => "
      "d.named(b) === " +
          js(w.enter_result) + ")",
      "the first match's button");
  // Where the table's field lies, whether its label is seen whole, and how
  // far the body has scrolled.
  const std::string top_of_body =
      "await d.until(() => x?.open && x.querySelectorAll('.set-row').length === 4, 'the dialog with four "
      "sets');"
      "await d.frame(); const field = x.querySelector('.table-assignment input');"
      "return { field: Math.round(field.getBoundingClientRect().top), label: seen(field.closest('label')), "
      "scrolled: x.querySelector('.dialog-body').scrollTop };";
  page.press(enter, look + ": open the result dialog");
  const json first = over(page, result, top_of_body, look + ": the result dialog opens");
  if (!first.is_object()) return;
  check_eq(first["label"], json("seen"), look + ": the table's label is seen whole");
  for (int press = 0; press < 30; ++press) {
    const json name =
        over(page, result, "await d.frame(); return stand(x).name;", look + ": where the focus is");
    if (name == json(w.add_set)) break;
    page.tap(XK_Tab, look + ": Tab to \"Add set\"");
  }
  const json down = over(page, result, "return [stand(x).name, x.querySelector('.dialog-body').scrollTop];",
                         look + ": Tab to \"Add set\"");
  if (!down.is_array()) return;
  check_eq(down[0], json(w.add_set), look + ": the Tab key reaches \"Add set\"");
  if (w.height == 560) check(down[1].get<double>() > 0, look + ": the body scrolled to \"Add set\"");
  const json behind = over(page, result, "return behind();", look + ": the page behind");
  escape_back(page, result, behind, look + ": the result dialog closed with its body scrolled");
  if (failures != 0) return;
  page.press(enter, look + ": open the result dialog again", false);
  const json again = over(page, result, top_of_body, look + ": the result dialog opens again");
  check_eq(again, json{{"field", first["field"]}, {"label", "seen"}, {"scrolled", 0}},
           look + ": opened again at the top of its body");
  picture("result-reopened");
  round_and_back(result, "the result dialog", "result");
}

// The category prepared once, then `steps` in each window size, language and
// theme, the page loaded anew for each.
void in_each_look(Application& app, const std::filesystem::path& pictures,
                  void (*steps)(PageDriver&, const Run&, const std::filesystem::path&)) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  page.step(prepare_category_script("knockout", 4, 7), "prepare a knockout of four in best of seven",
            prepare_category_seconds(4));
  for (const Run& w : kRuns) {
    check(resize_to(page.window(), page.view(), w.width, w.height),
          "the window is " + std::to_string(w.width) + " × " + std::to_string(w.height));
    check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
    steps(page, w, pictures);
    if (failures != 0) return;
  }
}

// A category of two groups of four whose group matches are played in a
// strict order (the entry registered earlier wins) and whose semifinals are
// played: the match of group A between its second and its third, turned
// round, changes the qualifiers. Answers that match's key, its round (from
// 0) and whether its first side is the one that must win it now.
std::string qualifiers_swapped_script() {
  return club_tournament_script(
      "Veliki turnir", "[]",
      "Array.from({ length: 8 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)}`, "
      "['Mladost', 'Partizan', 'Vojvodina'][i % 3]])",
      R"JS(
  const categoryId = crypto.randomUUID();
  const ids = { tournamentId, categoryId };
  await call('create_category_with_rules', { ...ids, name: 'Otvoreno', discipline: 'singles',
    format: 'groups_knockout', feeMinor: 0, rules });
  const entries = await call('register_entries', { ...ids, playerGroups: players.map((id) => [id]) });
  const rank = new Map(entries.map((entry, at) => [entry.id, at]));
  const settings = { group_count: 2, qualifiers_per_group: 2 };
  const draft = await call('preview_category_draw', { ...ids, mode: 'automatic', settings, seeds: [] });
  const draw = await call('save_category_draw', { tournamentId,
    draw: { ...draft, id: crypto.randomUUID(), revision: 0 }, expectedRevision: 0 });
  const play = async (page, match) => {
    const firstWins = rank.get(match.first) < rank.get(match.second);
    const set = firstWins ? { first: 11, second: 5 } : { first: 5, second: 11 };
    await call('save_match_result', { request: {
      request_id: crypto.randomUUID(), tournament_id: tournamentId, category_id: categoryId, draw_id: draw.id,
      rules_revision: page.rules_revision, key: match.key, expected_revision: match.revision,
      result: { first: match.first, second: match.second, winner: firstWins ? match.first : match.second,
        outcome: 'played', sets: [set, set, set], rules: page.rules },
      invalidate_downstream: false } });
  };
  const pages = async (group, knockout) => {
    const first = await call('get_match_page', { ...ids, group, round: 0, page: 0, knockout });
    const all = [];
    for (let round = 0; round < (knockout ? 1 : first.round_count); round++)
      all.push(await call('get_match_page', { ...ids, group, round, page: 0, knockout }));
    return all;
  };
  for (let group = 0; group < 2; group++)
    for (const page of await pages(group, false)) for (const match of page.matches) await play(page, match);
  for (const page of await pages(0, true)) for (const match of page.matches) await play(page, match);
  const [, second, third] = [...draw.sections[0]].sort((a, b) => rank.get(a) - rank.get(b));
  for (const [round, page] of (await pages(0, false)).entries()) {
    const match = page.matches.find((m) => [m.first, m.second].includes(second) && [m.first, m.second].includes(third));
    if (match) return { key: match.key, round, firstWins: match.first === third };
  }
  return null;
)JS");
}

// The correction's question in the result dialog, answered "back" with the
// real pointer: the focus is on what asked it.
void question_focus_in(PageDriver& page, const json& match, const std::filesystem::path& pictures) {
  const std::string dialog = kDialog;
  open_tournament_section(page, "Otvori turnire", "Veliki turnir", "Delovi turnira", "Kategorije");
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Otvoreno')))",
      "open the category");
  page.press(
      "d.until(() => d.panel().querySelector('.category-tabs'), 'the tabs').then((p) => d.enabled(p, "
      "'Mečevi'))",
      "open the matches");
  page.choose("d.panel()", "Kolo", "Kolo " + std::to_string(match["round"].get<int>() + 1),
              "choose the round");
  page.press("d.until(() => d.panel().querySelector('[data-match=' + JSON.stringify(" + js(match["key"]) +
                 ") + ']')).then((card) => d.enabled(card, 'Ispravi rezultat'))",
             "open the result dialog of the match");
  const std::string won = match["firstWins"] == true ? "[11, 5]" : "[5, 11]";
  page.step(
      "const x = await d.until(() => { const x = " + dialog +
          "; return x?.open && x.querySelectorAll('.set-row').length === 3 ? x : null; }, 'the dialog');"
          "for (const row of x.querySelectorAll('.set-row')) {"
          "  const [a, b] = row.querySelectorAll('input'); d.type(a, " +
          won + "[0]); d.type(b, " + won +
          "[1]); }"
          "return null;",
      "turn the match round");
  // Where the focus is once the dialog shows `shows` and has drawn it.
  const auto focus_once = [&](const std::string& shows, const std::string& what) {
    return page.step("const x = " + dialog + "; await d.sees(x, " + js(shows) +
                         "); await d.frame(); await d.frame();"
                         "const active = document.activeElement;"
                         "return { name: active === document.body ? 'body' : d.named(active), "
                         "discard: d.text(x).includes('Odbaci nesačuvane izmene?') };",
                     what);
  };
  const std::string impact = "Ispravka menja prolaznike ili pobednika";
  page.press("d.enabled(" + dialog + ", 'Sačuvaj rezultat')", "save the correction");
  check_eq(focus_once(impact, "the correction asks")["name"], json("Vrati se na unos"),
           "the question's own button has the focus");
  page.picture(pictures / "question-focus-impact.png");

  page.press("d.enabled(" + dialog + ", 'Vrati se na unos')", "back to editing");
  const json back = focus_once("Broj stola", "back to editing");
  check_eq(back["name"], json("Sačuvaj rezultat"),
           "\"Vrati se na unos\" gives the focus back to \"Sačuvaj rezultat\"");
  page.picture(pictures / "question-focus-back.png");
  page.tap(XK_Return, "Enter where the focus came back");
  const json again = focus_once(impact, "Enter asks again");
  check_eq(again, json{{"name", "Vrati se na unos"}, {"discard", false}},
           "Enter saves again, which asks the correction's question, not whether to discard");
  if (again != json{{"name", "Vrati se na unos"}, {"discard", false}}) return;

  page.press("d.enabled(" + dialog + ", 'Vrati se na unos')", "back to editing again");
  focus_once("Broj stola", "back to editing again");
  page.press("d.enabled(" + dialog + ", 'Otkaži')", "cancel the changed input");
  check_eq(focus_once("Odbaci nesačuvane izmene?", "the discard question")["name"], json("Nastavi unos"),
           "the discard question's own button has the focus");
  page.press("d.enabled(" + dialog + ", 'Nastavi unos')", "keep editing");
  check_eq(focus_once("Broj stola", "keep editing")["name"], json("Otkaži"),
           "\"Nastavi unos\" gives the focus back to \"Otkaži\"");
  page.press("d.enabled(" + dialog + ", 'Otkaži')", "cancel again");
  page.press("d.enabled(" + dialog + ", 'Odbaci')", "discard");
  page.step("await d.until(() => !" + dialog + ".open, 'the dialog closed'); return null;",
            "the dialog closes");
}

}  // namespace

void question_focus(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  // A tournament, eight players, a category and its entries, a draw, and its
  // twelve group matches and two semifinals played, each of their pages read.
  const json match = page.step(qualifiers_swapped_script(), "prepare two played groups and semifinals",
                               seconds_for_records(1 + 8 + 1 + 8 + 2 + 14 + 14));
  check(match.is_object(), "the match that changes the qualifiers is found");
  if (!match.is_object()) return;
  check(resize_to(page.window(), page.view(), 1200, 800), "the window is 1200 × 800");
  check(reload_with(page.view(), "sr", "light"), "the page in Serbian");
  question_focus_in(page, match, pictures);
}

void dialog_keys(Application& app, const std::filesystem::path& pictures) {
  in_each_look(app, pictures, keys_in_window);
}

void result_dialog(Application& app, const std::filesystem::path& pictures) {
  in_each_look(app, pictures, in_window);
}

}  // namespace spinrok::probe
