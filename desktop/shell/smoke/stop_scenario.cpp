// Every stop of a screen whole in sight in the real window, where WebKitGTK,
// not Chromium, scrolls a control that the Tab key reaches into view (a task
// after the key, by its own rule) and draws the focus ring: the Tab key, and
// then Shift+Tab, through every stop of a category's registrations and its
// settings, the title bar's included, each control whole with its ring inside
// every box that cuts it, under no header that stays over the rows and inside
// the window. And the places where the page gives the focus itself, pressed
// with the keyboard: the picker's first box reached from the search field at
// the window's foot, the window's close button at the window's right edge, a
// rules save refused beside its button and the rules read again from there,
// and the bracket shown again after its editor's save.

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

#include "focus_rest.hpp"
#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "stop_scenario.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

struct Look {
  int width, height;
  std::string language, theme;
  std::string open_tournaments, sections, categories, category_sections, registrations, settings, draw;
  std::string search, maximize, close, save_rules, reload_rules, win_by, discard;
  std::string edit, apply, save_bracket, confirm;
};

const Look kSerbian = {.width = 760,
                       .height = 560,
                       .language = "sr",
                       .theme = "dark",
                       .open_tournaments = "Otvori turnire",
                       .sections = "Delovi turnira",
                       .categories = "Kategorije",
                       .category_sections = "Delovi kategorije",
                       .registrations = "Prijave",
                       .settings = "Podešavanja",
                       .draw = "Žreb",
                       .search = "Pretraži ime ili klub",
                       .maximize = "Maksimizuj prozor",
                       .close = "Zatvori prozor",
                       .save_rules = "Sačuvaj pravila",
                       .reload_rules = "Učitaj pravila",
                       .win_by = "Potrebna razlika",
                       .discard = "Odbaci i nastavi",
                       .edit = "Uredi",
                       .apply = "Primeni",
                       .save_bracket = "Sačuvaj žreb",
                       .confirm = "Potvrdi promenu"};

const Look kEnglish = {.width = 1200,
                       .height = 800,
                       .language = "en",
                       .theme = "light",
                       .open_tournaments = "Open tournaments",
                       .sections = "Tournament sections",
                       .categories = "Categories",
                       .category_sections = "Category sections",
                       .registrations = "Registrations",
                       .settings = "Settings",
                       .draw = "Draw",
                       .search = "Search name or club",
                       .maximize = "Maximize window",
                       .close = "Close window",
                       .save_rules = "Save rules",
                       .reload_rules = "Reload rules",
                       .win_by = "Winning margin",
                       .discard = "Discard and continue",
                       .edit = "Edit",
                       .apply = "Apply",
                       .save_bracket = "Save bracket",
                       .confirm = "Confirm change"};

std::string name_of(const Look& w) {
  return w.language + "-" + w.theme + "-" + std::to_string(w.width) + "x" + std::to_string(w.height);
}

// Twelve players, four of them registered in the knockout category
// "Juniori", whose automatic draw is saved: its picker has players to tick
// below those already in, and its bracket an editor. Answers its ids.
std::string prepare_script() {
  return club_tournament_script(
      "Kup Vojvodine", "[['Juniori', 'singles', 0]]",
      "Array.from({ length: 12 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} Petrović`, "
      "['Mladost', 'Partizan', 'Vojvodina'][i % 3]])",
      R"JS(
  const ids = { tournamentId, categoryId: categories[0] };
  await call('register_entries', { ...ids, playerGroups: players.slice(4, 8).map((id) => [id]) });
  const settings = { group_count: 2, qualifiers_per_group: 2 };
  const draft = await call('preview_category_draw', { ...ids, mode: 'automatic', settings, seeds: [] });
  await call('save_category_draw', { tournamentId, draw: { ...draft, id: crypto.randomUUID(), revision: 0 },
    expectedRevision: 0 });
  return ids;
)JS");
}

// The stop that has the focus, read and marked walked: over once the focus
// fell on the body, left the page or came back to a stop already walked;
// else its name, whether it lies in the screen's own content, and what cuts
// or covers its ring (the box grown by the outline's offset and width): a
// box around it that cuts what overflows it, a sticky or fixed box that
// paints over it, the window's edges. FIRST marks the stop the walk starts
// from, given the focus by a script: its ring is not asked for.
const char* const kStop = R"JS(
  await d.frame(); await d.frame();
  const walked = (window.__walked ??= new WeakSet());
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body || walked.has(active)) return { over: true };
  if (!FIRST) walked.add(active);
  const label = (el) => `${el.localName}${[...el.classList].filter((c) => !c.startsWith('svelte-')).map((c) => `.${c}`).join('')}`;
  const drawsRing = (el) => {
    const look = getComputedStyle(el);
    return look.outlineStyle !== 'none' && parseFloat(look.outlineWidth) > 0;
  };
  // A control drawn as part of a larger one (a file field's button) shows
  // the larger one's ring.
  const owner = !drawsRing(active) && active.parentElement && drawsRing(active.parentElement)
    ? active.parentElement : active;
  const style = getComputedStyle(owner);
  const reach = drawsRing(owner) ? parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth) : 0;
  const own = owner.getBoundingClientRect();
  const ring = { left: own.left - reach, top: own.top - reach, right: own.right + reach, bottom: own.bottom + reach };
  const at = (b) => [b.left, b.top, b.right, b.bottom].map((n) => (Number.isFinite(n) ? n.toFixed(1) : '∞')).join(',');
  const outside = (b) => ring.left < b.left - 0.5 || ring.top < b.top - 0.5 || ring.right > b.right + 0.5 ||
    ring.bottom > b.bottom + 0.5;
  const faults = FIRST || drawsRing(owner) ? [] : ['no ring drawn'];
  const dialog = active.closest('dialog');
  for (let box = owner.parentElement; box && box !== document.body; box = box.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(box);
    if (overflowX !== 'visible' || overflowY !== 'visible') {
      const frame = box.getBoundingClientRect();
      const [left, top] = [frame.left + box.clientLeft, frame.top + box.clientTop];
      const clip = {
        left: overflowX !== 'visible' ? left : -Infinity, top: overflowY !== 'visible' ? top : -Infinity,
        right: overflowX !== 'visible' ? left + box.clientWidth : Infinity,
        bottom: overflowY !== 'visible' ? top + box.clientHeight : Infinity,
      };
      if (outside(clip)) faults.push(`cut by ${label(box)} (${at(clip)})`);
    }
    if (box.matches(':modal')) break;
  }
  // Whether `over` is painted over `under`: the two branches below the
  // element that holds both, by the layer each is painted in.
  const paintedOver = (over, under) => {
    let common = over.parentElement;
    while (common && !common.contains(under)) common = common.parentElement;
    const layer = (el) => {
      let found = -1, branch = el;
      for (let node = el; node && node !== common; node = node.parentElement) {
        const look = getComputedStyle(node);
        branch = node;
        if (look.position === 'static') continue;
        const z = parseInt(look.zIndex, 10);
        found = Number.isNaN(z) ? Math.max(found, 0) : z;
      }
      return { found, branch };
    };
    const [a, b] = [layer(over), layer(under)];
    if (a.found !== b.found) return a.found > b.found;
    return (b.branch.compareDocumentPosition(a.branch) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  };
  if (!dialog) {
    for (const other of document.querySelectorAll('body *')) {
      if (other.contains(owner) || owner.contains(other)) continue;
      const look = getComputedStyle(other);
      if (look.position !== 'sticky' && look.position !== 'fixed') continue;
      const bare = other.childElementCount === 0 && look.backgroundColor === 'rgba(0, 0, 0, 0)' &&
        look.backgroundImage === 'none';
      if (bare || other.getClientRects().length === 0 || look.visibility === 'hidden') continue;
      const box = other.getBoundingClientRect();
      const over = ring.left < box.right - 0.5 && ring.right > box.left + 0.5 && ring.top < box.bottom - 0.5 &&
        ring.bottom > box.top + 0.5;
      if (over && paintedOver(other, owner)) faults.push(`under ${look.position} ${label(other)} (${at(box)})`);
    }
  }
  if (outside({ left: 0, top: 0, right: innerWidth, bottom: innerHeight }))
    faults.push(`outside the window (0,0,${innerWidth},${innerHeight})`);
  return { over: false, name: `${active.getAttribute('role') ?? active.localName}: ${d.named(active).slice(0, 70)}`,
    own: !!(dialog ?? d.panel().querySelector('main'))?.contains(active),
    faults: faults.map((fault) => `ring ${at(ring)} ${fault}`) };
)JS";

// The Tab key from the title bar's first stop through every stop of the
// shown screen until the focus leaves the page, then Shift+Tab back over
// them: each stop's ring lies whole in sight.
void walk(PageDriver& page, const std::string& screen, const std::filesystem::path& pictures) {
  page.step(std::string(kSettled) +
                "window.__walked = new WeakSet();"
                "document.getElementById('work-tab-home').focus({ preventScroll: true });"
                "return null;",
            screen + ": the walk starts at the home button");
  std::vector<std::string> faults;
  int own = 0;
  for (const bool back : {false, true}) {
    const std::string key = back ? "Shift+Tab" : "Tab";
    if (back) {
      page.step("window.__walked = new WeakSet(); return null;", screen + ": the walk back starts");
      page.tap(XK_Tab, screen + ": " + key + " into the page", {XK_Shift_L});
    }
    for (int stops = 0;; ++stops) {
      const json stop = page.step(replaced(kStop, "FIRST", !back && stops == 0 ? "true" : "false"),
                                  screen + ": " + key + " stop " + std::to_string(stops));
      if (!stop.is_object() || stop.value("over", true)) break;
      if (stop.value("own", false)) ++own;
      for (const auto& fault : stop["faults"])
        faults.push_back(key + ": " + stop["name"].get<std::string>() + ": " + fault.get<std::string>());
      if (stops == 150) {
        check(false, screen + ": " + key + " comes round within 150 stops");
        break;
      }
      if (back)
        page.tap(XK_Tab, screen + ": " + key, {XK_Shift_L});
      else
        page.tap(XK_Tab, screen + ": " + key);
    }
  }
  page.picture(pictures / ("stops-" + screen + ".png"));
  std::string told;
  for (const auto& fault : faults) told += "\n        " + fault;
  check(own > 0, screen + ": the walk goes through the screen's own controls");
  check(faults.empty(), screen + ": every stop lies whole in sight, its ring with it" + told);
}

// Juniori's section `section`, its content `content` (a selector) shown,
// from the tournament list.
void open_juniori(PageDriver& page, const Look& w, const std::string& section, const std::string& content) {
  open_category_section(page, w.open_tournaments, "Kup Vojvodine", w.sections, w.categories, "Juniori",
                        w.category_sections, section, content);
}

// Gives the focus to the element that `element` (an expression over `d`,
// awaited) finds, where it lies: the control a person has reached, from
// which the next key goes on.
void focus_on(PageDriver& page, const std::string& element, const std::string& what) {
  page.step(
      "await d.until(() => !(window.__commands?.pending > 0), 'no command under way');"
      "const el = await (" +
          element +
          ");"
          "el.focus({ preventScroll: true });"
          "await d.until(() => document.activeElement === el, 'the focus on it');"
          "return null;",
      what + ": the focus on it");
}

// The registrations, walked; then the search field at the window's foot,
// the picker below it out of sight: Tab brings the picker in with its first
// box whole, its ring inside the picker.
void registrations_walked(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", the registrations";
  open_juniori(page, w, w.registrations, ".registration-picker input[type='checkbox']");
  walk(page, name_of(w) + "-registrations", pictures);
  const std::string search = "d.panel().querySelector(" + js("input[aria-label=" + js(w.search) + "]") + ")";
  page.step("const field = " + search +
                ";"
                "field.scrollIntoView({ block: 'end' }); await d.frame(); return null;",
            look + ": the search field at the window's foot");
  focus_on(page, search, look + ": the search field");
  if (tab_to(page, "d.panel().querySelector('.registration-picker input[type=\"checkbox\"]:not(:disabled)')",
             look + ": the picker's first box"))
    ring_whole(page, look + ": the picker's first box",
               pictures / ("stops-" + name_of(w) + "-picker-first-box.png"));
}

// The window's close button, reached with Tab from the button before it.
void close_button(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string controls = "document.querySelector('.titlebar [role=\"group\"]')";
  focus_on(page, "d.control(" + controls + ", " + js(w.maximize) + ")", name_of(w) + ": " + w.maximize);
  if (tab_to(page, "d.control(" + controls + ", " + js(w.close) + ")", name_of(w) + ": " + w.close))
    ring_whole(page, name_of(w) + ": " + w.close, pictures / ("stops-" + name_of(w) + "-close-window.png"));
}

// Juniori's settings, walked; then "Winning margin" edited at the window's
// foot while the rules are saved meanwhile elsewhere, and with the keys: Tab
// to the save and Enter, refused; the refusal and the reload told beside the
// save lie in sight with it. Tab to that reload and Enter, and through its
// question with Enter: the rules are read again, and the focus, where the
// reload was, lies whole in sight.
void rules_refused(PageDriver& page, const Look& w, const std::filesystem::path& pictures, const json& ids) {
  const std::string look = name_of(w) + ", rules refused";
  open_juniori(page, w, w.settings, ".category-setup form .form-actions");
  walk(page, name_of(w) + "-settings", pictures);
  const std::string setup = "d.panel().querySelector('.category-setup')";
  const std::string field = "d.field(" + setup + ", " + js(w.win_by) + ")";
  const std::string save = setup + ".querySelector('form .form-actions button[type=\"submit\"]')";
  const std::string refusal = setup + ".querySelector('form .form-actions [role=\"alert\"]')";
  const std::string beside = "d.control(" + refusal + ", " + js(w.reload_rules) + ")";
  page.step("const f = await d.until(() => " + field +
                ", 'the field');"
                "f.scrollIntoView({ block: 'end' }); await d.frame(); return null;",
            look + ": " + w.win_by + " at the window's foot");
  focus_on(page, field, look + ": " + w.win_by);
  page.tap(XK_a, look + ": select the margin", {XK_Control_L});
  page.tap(XK_3, look + ": type 3");
  page.step(replaced(R"JS(
    const call = (name, args) => __SPINROK__.invoke(name, args);
    const { rules, revision } = await call('get_category_rules', IDS);
    await call('save_category_rules', { ...IDS, rules: { ...rules, points_to_win: rules.points_to_win + 4 },
      expectedRevision: revision, invalidateDownstream: false });
    return null;
  )JS",
                     "IDS", js(ids)),
            look + ": the rules saved elsewhere meanwhile");
  if (!tab_to(page, save, look + ": " + w.save_rules)) return;
  page.tap(XK_Return, look + ": Enter on " + w.save_rules);
  const json told =
      page.step(std::string(kSettled) + kInSight + "const beside = () => " + beside + ";" + R"JS(
    await d.until(() => beside() && !beside().disabled, 'the refusal told with its reload');
    await d.frame();
    return { refusal: inSight(beside().closest('[role="alert"]')), reload: inSight(beside()) };
  )JS",
                look + ": the refusal");
  page.picture(pictures / ("stops-" + name_of(w) + "-rules-refused.png"));
  check_eq(told, json({{"refusal", true}, {"reload", true}}),
           look + ": the refusal and the reload beside it lie in sight with the save");
  if (!tab_to(page, beside, look + ": " + w.reload_rules)) return;
  page.tap(XK_Return, look + ": Enter on " + w.reload_rules);
  const std::string question = "document.querySelector('dialog[aria-labelledby=\"discard-changes-title\"]')";
  focus_on(page,
           "d.until(() => " + question + "?.open && d.control(" + question + ", " + js(w.discard) + "))",
           look + ": " + w.discard);
  page.tap(XK_Return, look + ": Enter on " + w.discard);
  page.step(std::string(kSettled) + "await d.until(() => !" + question + "?.open && !" + setup +
                ".querySelector('form .form-actions [role=\"alert\"] button'), 'the rules read again');"
                "return null;",
            look + ": the rules read again");
  ring_whole(page, look + ": the focus after the reload",
             pictures / ("stops-" + name_of(w) + "-rules-reloaded.png"));
}

// The bracket editor, opened, changed and saved with the keys: the first
// slot takes another participant, "Save bracket" and the question's
// "Confirm change" with Enter. The bracket comes back in the editor's
// place, where the focus rests, whole in sight.
void bracket_saved(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", the bracket after its editor";
  open_juniori(page, w, w.draw, ".draw-view .knockout-column .bracket-scroll");
  focus_on(page, "d.enabled(d.panel().querySelector('.draw-view'), " + js(w.edit) + ")",
           look + ": " + w.edit);
  page.tap(XK_Return, look + ": Enter on " + w.edit);
  focus_on(page, "d.until(() => d.panel().querySelector('.bracket-editor .slot-edit:not(:disabled)'))",
           look + ": the first slot");
  page.tap(XK_Return, look + ": Enter on the first slot");
  const std::string dialog = "document.querySelector('dialog[open]')";
  focus_on(page, "d.until(() => " + dialog + "?.querySelector('[role=\"combobox\"]'))",
           look + ": the participant");
  page.tap(XK_Down, look + ": the participants");
  // The participant after the slot's own, or before it at the list's end.
  const json last =
      page.step("const list = await d.until(() => " + dialog +
                    ".querySelector('[role=\"listbox\"]'), 'the list');"
                    "const options = [...list.querySelectorAll('[role=\"option\"]')];"
                    "return options.findIndex((o) => o.getAttribute('aria-selected') === 'true') === "
                    "options.length - 1;",
                look + ": the slot's own participant");
  page.tap(last == true ? XK_Up : XK_Down, look + ": another participant");
  page.tap(XK_Return, look + ": the participant chosen");
  focus_on(page, "d.enabled(" + dialog + ", " + js(w.apply) + ")", look + ": " + w.apply);
  page.tap(XK_Return, look + ": Enter on " + w.apply);
  focus_on(page,
           "d.until(() => !" + dialog +
               ").then(() => d.enabled(d.panel().querySelector('.bracket-editor'), " + js(w.save_bracket) +
               "))",
           look + ": " + w.save_bracket);
  page.tap(XK_Return, look + ": Enter on " + w.save_bracket);
  focus_on(page, "d.until(() => " + dialog + ").then((q) => d.enabled(q, " + js(w.confirm) + "))",
           look + ": " + w.confirm);
  page.tap(XK_Return, look + ": Enter on " + w.confirm);
  page.step(std::string(kSettled) +
                "await d.until(() => !d.panel().querySelector('.bracket-editor') && "
                "d.panel().querySelector('.knockout-column .bracket-scroll'), 'the bracket back');"
                "return null;",
            look + ": the editor closed");
  ring_whole(page, look, pictures / ("stops-" + name_of(w) + "-bracket-saved.png"));
}

}  // namespace

void whole_in_sight(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  const json ids =
      page.step(prepare_script(), "prepare a knockout of four among twelve players, with its draw",
                seconds_for_records(12 + 1 + 4 + 4));
  check(ids.is_object(), "the category is made");
  using Steps = LookSteps<Look>;
  const Steps rules = [&](PageDriver& on, const Look& w, const std::filesystem::path& at) {
    rules_refused(on, w, at, ids);
  };
  for (const Look& w : {kSerbian, kEnglish}) {
    std::vector<Steps> all = {registrations_walked, close_button};
    // The small window, where the save and the bracket lie below the top
    // of the page.
    if (w.width == 760) all.insert(all.end(), {rules, bracket_saved});
    steps_in_look(page, w, name_of(w), all, pictures);
  }
}

}  // namespace spinrok::probe
