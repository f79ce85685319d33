// Every select of the program in the real window, chosen with the real
// pointer: WebKitGTK, unlike Chromium, takes a click on an option of a list
// that the choice removes as a click on whatever holds the option, and a
// `<label>` around the control passes that click on to the control's
// trigger, so that the list opened again over the page. Each select is
// opened by a click on its trigger, and a click on an option, another or
// the chosen one, closes its list, shows the option and leaves the focus on
// the trigger; a click on its caption opens nothing.

#include "select_scenario.hpp"

#include <functional>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// The select held by the steps, `window.__select`, as a person sees it: its
// list open or closed, the option it shows, and whether it has the focus.
const char* const kSelect = R"JS(
  const held = () => window.__select;
  const listOf = (s) => document.getElementById(s.getAttribute('aria-controls'));
  const optionsOf = (s) => [...(listOf(s)?.querySelectorAll('[role="option"]') ?? [])];
  const stand = (s) => ({
    open: s.getAttribute('aria-expanded') === 'true' || listOf(s) !== null,
    shown: d.squash(s.textContent),
    focused: document.activeElement === s,
  });
)JS";

// A select of a screen: the triggers of its kind are the shown ones under the
// screen's root whose accessible names match `names` (a script's regular
// expression); the one at `pick` among them is chosen.
struct Select {
  std::string names;
  int pick = 0;
  // A caption stands just before the control, which a click must leave closed.
  bool captioned = false;
  // The option chosen is clicked once more.
  bool again = false;
  // The option shown at first is chosen again at the end.
  bool restore = true;
};

// A screen of the program and its selects under `root` (an expression over
// `d`), reached from a page loaded afresh (`fresh`) or from the screen
// before. `skip` (a CSS selector) marks a part whose selects another screen
// takes; `leave` makes the screen clean again, so that the page may load
// anew without a question.
struct Screen {
  std::string name;
  bool fresh;
  std::string root;
  std::function<void(PageDriver&)> reach;
  std::vector<Select> selects;
  std::function<void(PageDriver&)> leave;
  std::string skip;
};

const std::string kMain = "d.panel().querySelector('main')";

void open_category(PageDriver& page, const std::string& name, const std::string& tab) {
  open_tournament_section(page, "Otvori turnire", "Veliki turnir", "Delovi turnira", "Kategorije");
  page.press("d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => d.text(b).includes(" +
                 js(name) + ")), 'the category " + name + "')",
             "open the category " + name);
  page.press("d.until(() => { const b = d.panel().querySelector('.category-tabs [data-tab=" + js(tab) +
                 "]'); return b && !b.disabled ? b : null; }, 'the tab " + tab + "')",
             "open the tab " + tab + " of " + name);
}

// Another tab of the category shown.
void open_tab(PageDriver& page, const std::string& tab) {
  page.press("d.until(() => { const b = d.panel().querySelector('.category-tabs [data-tab=" + js(tab) +
                 "]'); return b && !b.disabled ? b : null; }, 'the tab " + tab + "')",
             "open the tab " + tab);
}

void press_named(PageDriver& page, const std::string& root, const std::string& name) {
  page.press("d.until(() => " + root + ", 'the screen').then((r) => d.enabled(r, " + js(name) + "))",
             "press \"" + name + "\"");
}

// Two categories of the tournament "Veliki turnir": "Mladi", a knockout of
// four without a draw, and "Seniori", groups and a knockout of nine entries
// in three groups whose one qualifier each leaves a place of the bracket to a
// chosen lucky loser. Every group match of "Seniori" is played, won by the
// entry registered earlier, so that every group is resolved.
std::string prepare_script() {
  return club_tournament_script(
      "Veliki turnir", "[]",
      "Array.from({ length: 12 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)}`, "
      "['Mladost', 'Partizan', 'Vojvodina'][i % 3]])",
      R"JS(
  const category = async (name, format, entries, own) => {
    const categoryId = crypto.randomUUID();
    await call('create_category_with_rules', { tournamentId, categoryId, name, discipline: 'singles', format,
      feeMinor: 0, rules: { ...rules, third_place: 'bronze_match', ...own } });
    const registered = await call('register_entries', { tournamentId, categoryId,
      playerGroups: players.slice(0, entries).map((id) => [id]) });
    return { ids: { tournamentId, categoryId }, rank: new Map(registered.map((entry, at) => [entry.id, at])) };
  };
  await category('Mladi', 'knockout', 4, {});
  const seniors = await category('Seniori', 'groups_knockout', 9,
    { group_count: 3, qualifiers_per_group: 1, knockout_filling: 'lucky_loser_manual' });
  const settings = { group_count: 3, qualifiers_per_group: 1 };
  const draft = await call('preview_category_draw', { ...seniors.ids, mode: 'automatic', settings, seeds: [] });
  const draw = await call('save_category_draw', { tournamentId,
    draw: { ...draft, id: crypto.randomUUID(), revision: 0 }, expectedRevision: 0 });
  for (let group = 0; group < draw.sections.length; group++) {
    const first = await call('get_match_page', { ...seniors.ids, group, round: 0, page: 0, knockout: false });
    for (let round = 0; round < first.round_count; round++) {
      const page = await call('get_match_page', { ...seniors.ids, group, round, page: 0, knockout: false });
      for (const match of page.matches) {
        const firstWins = seniors.rank.get(match.first) < seniors.rank.get(match.second);
        const set = firstWins ? { first: 11, second: 5 } : { first: 5, second: 11 };
        await call('save_match_result', { request: {
          request_id: crypto.randomUUID(), tournament_id: tournamentId, category_id: seniors.ids.categoryId,
          draw_id: draw.id, rules_revision: page.rules_revision, key: match.key, expected_revision: match.revision,
          result: { first: match.first, second: match.second, winner: firstWins ? match.first : match.second,
            outcome: 'played', sets: [set, set, set], rules: page.rules },
          invalidate_downstream: false } });
      }
    }
  }
  return draw.sections.map((section) => section.length);
)JS");
}

// Each kind of select once, screen after screen, from the header over a new
// category to the knockout's settings, draft and bracket editor, and the
// groups' settings, registrations, matches and result dialog.
const std::vector<Screen> kScreens = {
    {"the header",
     true,
     "d.panel().querySelector('.workspace-header')",
     [](PageDriver&) {},
     {{.names = "/^Tema$/"}, {.names = "/^(Jezik|Language)$/"}},
     nullptr,
     ""},
    {"a new category",
     false,
     "d.panel().querySelector('main form')",
     [](PageDriver& page) {
       open_tournament_section(page, "Otvori turnire", "Veliki turnir", "Delovi turnira", "Kategorije");
       press_named(page, kMain, "Dodaj kategoriju");
     },
     {{.names = "/^Disciplina$/", .captioned = true},
      {.names = "/^Format$/", .captioned = true},
      {.names = "/^Meč na najviše setova$/", .captioned = true}},
     nullptr,
     ""},
    {"the rules and seeds of a knockout",
     true,
     kMain,
     [](PageDriver& page) { open_category(page, "Mladi", "settings"); },
     {{.names = "/^Pravilo trećeg mesta$/", .captioned = true},
      {.names = "/^Način raspoređivanja$/", .captioned = true},
      {.names = "/^Dodaj nosioca$/"}},
     nullptr,
     ""},
    {"the draft of a knockout",
     false,
     kMain,
     [](PageDriver& page) {
       press_named(page, kMain, "Napravi raspored");
       page.step("await d.until(() => d.panel().querySelector('.layout-editor'), 'the draft'); return null;",
                 "the draft shows");
     },
     // "Par 1 · Pozicija 2".
     {{.names = "/^Kostur · Pozicija \\d+$/", .pick = 1, .captioned = true, .again = true}},
     [](PageDriver& page) {
       press_named(page, kMain, "Sačuvaj nacrt");
       page.step("await d.sees(d.panel(), 'Nacrt sačuvan.'); return null;", "the draft is saved");
     },
     ""},
    {"the slot of the bracket editor",
     false,
     "d.panel().querySelector('dialog[open]')",
     [](PageDriver& page) {
       open_tab(page, "draw");
       press_named(page, kMain, "Uredi");
       page.press("d.until(() => d.control(d.panel(), /^Promeni mesto 1:/), 'the first slot')",
                  "open the first slot");
     },
     {{.names = "/^Učesnik$/"}},
     [](PageDriver& page) {
       press_named(page, "d.panel().querySelector('dialog[open]')", "Odustani");
       page.step(
           "await d.until(() => !d.panel().querySelector('dialog[open]'), 'the slot closed'); return null;",
           "the slot closes");
     },
     ""},
    {"the rules and places of groups",
     true,
     kMain,
     [](PageDriver& page) { open_category(page, "Seniori", "settings"); },
     {{.names = "/^Lucky loser režim$/", .captioned = true},
      {.names = "/^Redosled za izjednačenje \\d$/", .captioned = true},
      {.names = "/^Lucky loser mesto \\d+$/", .captioned = true}},
     nullptr,
     // The slots of a saved draw with results: those of the knockout's
     // draft are the same control, chosen where a draft is saved without
     // touching any result.
     ".layout-editor"},
    {"the registrations",
     false,
     kMain,
     [](PageDriver& page) { open_tab(page, "registrations"); },
     {{.names = "/^Prikaži prijave$/", .captioned = true}},
     nullptr,
     ""},
    {"the match filters",
     false,
     kMain,
     [](PageDriver& page) { open_tab(page, "matches"); },
     {{.names = "/^Faza$/"}, {.names = "/^Grupa$/"}, {.names = "/^Kolo$/"}},
     nullptr,
     ""},
    {"the result dialog",
     false,
     "d.panel().querySelector('dialog.result-dialog[open]')",
     [](PageDriver& page) {
       page.press(
           "d.until(() => d.panel().querySelector('.match-card'), 'a match').then((card) => "
           "d.enabled(card, 'Ispravi rezultat'))",
           "open the result dialog");
     },
     // The outcome stays a walkover, so that the winner is asked.
     {{.names = "/^Ishod$/", .captioned = true, .restore = false},
      {.names = "/^Pobednik$/", .captioned = true}},
     [](PageDriver& page) {
       const std::string dialog = "d.panel().querySelector('dialog.result-dialog[open]')";
       press_named(page, dialog, "Otkaži");
       press_named(page, dialog, "Odbaci");
       page.step(
           "await d.until(() => !d.panel().querySelector('dialog.result-dialog[open]'), 'the dialog closed');"
           "return null;",
           "the result dialog closes");
     },
     ""},
};

// A list left open is closed by a click on its trigger, as a person closes
// it, so that the next step starts from a closed select.
void close_again(PageDriver& page, const json& stands, const std::string& what) {
  if (!stands.is_object() || stands.value("open", false) != true) return;
  page.press("window.__select", what + ": close the list left open");
}

// Opens the held select with a click on its trigger and clicks the option
// that `pick` (a script's function of the list's options) answers: the list
// closes, the trigger shows the option and keeps the focus. False when the
// list had no such option.
bool choose_by_pointer(PageDriver& page, const std::string& pick, const std::string& what) {
  page.press("window.__select", what + ": open the list");
  const json option =
      page.step(std::string(kSelect) +
                    "const s = held(); await d.until(() => optionsOf(s).length > 0, 'the list');"
                    "const option = (" +
                    pick +
                    ")(optionsOf(s));"
                    "window.__option = option ?? null;"
                    "return option ? d.squash(option.textContent) : null;",
                what + ": the option to click");
  if (!option.is_string()) {
    check(false, what + ": an option to click");
    return false;
  }
  page.press("window.__option", what + ": click \"" + option.get<std::string>() + "\"");
  const json stands =
      page.step(std::string(kSelect) + "await d.frame(); await d.frame(); return stand(held());",
                what + ": after the click on \"" + option.get<std::string>() + "\"");
  const json wanted{{"open", false}, {"shown", option}, {"focused", true}};
  check_eq(stands, wanted,
           what + ": the click on \"" + option.get<std::string>() +
               "\" closes the list, shows the option and leaves the focus on the trigger");
  close_again(page, stands, what);
  return true;
}

// The last option not chosen: an entry rather than the empty place, whose
// label tells what choosing it leaves ("Empty" or "Bye").
const std::string kAnother = "(all) => all.findLast((o) => o.getAttribute('aria-selected') !== 'true')";
const std::string kChosen = "(all) => all.find((o) => o.getAttribute('aria-selected') === 'true')";

// The select of `screen` that `select` names: another option, where asked
// the chosen one again, the caption, and the first option again.
void select_by_pointer(PageDriver& page, const Screen& screen, const Select& select) {
  const std::string matching = "(() => { const root = " + screen.root +
                               "; return root ? d.all(root, '[role=\"combobox\"]').filter((el) => " +
                               select.names + ".test(el.getAttribute('aria-label') ?? '')) : []; })()";
  const json found =
      page.step(std::string(kSelect) + "const s = await d.until(() => { const el = " + matching + "[" +
                    std::to_string(select.pick) + "]; return el && !el.disabled ? el : null; }, " +
                    js("a select named " + select.names) +
                    ");"
                    "window.__select = s;"
                    "return { name: s.getAttribute('aria-label'), ...stand(s) };",
                screen.name + ": the select " + select.names);
  if (!found.is_object()) return;
  const std::string what = screen.name + ", \"" + found["name"].get<std::string>() + "\"";
  check(found["open"] == false, what + ": closed at first");
  const std::string first = found["shown"].get<std::string>();
  if (!choose_by_pointer(page, kAnother, what)) return;
  if (select.again && !choose_by_pointer(page, kChosen, what + ", its chosen option")) return;
  if (select.captioned) {
    const json caption = page.step(
        "const caption = window.__select.closest('.select-control')?.previousElementSibling;"
        "window.__caption = caption ?? null;"
        "return caption ? d.squash(caption.textContent) : null;",
        what + ": its caption");
    check(caption.is_string() && !caption.get<std::string>().empty(), what + ": a caption before the select");
    if (!caption.is_string()) return;
    page.press("window.__caption", what + ": click the caption \"" + caption.get<std::string>() + "\"");
    const json stands =
        page.step(std::string(kSelect) + "await d.frame(); await d.frame(); return stand(held()).open;",
                  what + ": after the click on the caption");
    check_eq(stands, json(false),
             what + ": a click on the caption \"" + caption.get<std::string>() + "\" leaves the list closed");
    close_again(page, json{{"open", stands}}, what);
  }
  if (select.restore)
    choose_by_pointer(page, "(all) => all.find((o) => d.squash(o.textContent) === " + js(first) + ")",
                      what + ", back to \"" + first + "\"");
}

// Every select shown on the screen is of a kind that the table takes.
void all_taken(PageDriver& page, const Screen& screen) {
  std::string kinds = "[";
  for (const Screen& each : kScreens)
    for (const Select& select : each.selects) kinds += select.names + ",";
  kinds += "]";
  const json untaken = page.step("const root = " + screen.root + "; const kinds = " + kinds +
                                     ";"
                                     "return d.all(root, '[role=\"combobox\"]')"
                                     ".filter((el) => " +
                                     (screen.skip.empty() ? "true" : "!el.closest(" + js(screen.skip) + ")") +
                                     ").map((el) => el.getAttribute('aria-label'))"
                                     ".filter((name) => !kinds.some((kind) => kind.test(name)));",
                                 screen.name + ": the selects shown");
  check_eq(untaken, json::array(), screen.name + ": every select shown is one the check chooses in");
}

}  // namespace

void selects(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  // A tournament, twelve players, two categories and their 13 entries, a
  // draw, and its nine group matches played, each of the three groups' four
  // pages read.
  const json groups = page.step(prepare_script(), "prepare a knockout and a category of three groups",
                                seconds_for_records(1 + 12 + 2 + 13 + 2 + 12 + 9));
  check_eq(groups, json::array({3, 3, 3}), "three groups of three");
  check(resize_to(page.window(), page.view(), 1200, 800), "the window is 1200 × 800");
  for (const Screen& screen : kScreens) {
    if (screen.fresh) check(reload_with(page.view(), "sr", "light"), screen.name + ": the page loaded anew");
    const int before = failures;
    screen.reach(page);
    if (failures != before) continue;
    for (const Select& select : screen.selects) select_by_pointer(page, screen, select);
    all_taken(page, screen);
    page.picture(pictures / ("selects-" + std::to_string(&screen - kScreens.data() + 1) + ".png"));
    if (screen.leave) screen.leave(page);
  }
}

}  // namespace spinrok::probe
