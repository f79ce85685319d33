// Where the focus rests in the real window after a press that takes away or
// disables its own control: a category deleted from the middle of a
// tournament's list, a draft of a draw saved, and a prepared pair removed
// with the keyboard. The focus stays at the pressed control's place, in
// sight, never on the body nor on a control of another category, of the
// next step or of another pair (whose keys would act there), and Space and
// Enter at that place do nothing at all; Tab and Shift+Tab go on from where
// the deleted category stood, whatever WebKitGTK names the key. And a
// section tab reached with the Tab key shows its focus ring whole, uncut by
// its strip, which scrolls sideways.

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "focus_rest.hpp"
#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

struct Look {
  int width, height;
  std::string language, theme;
  std::string open_tournaments, sections, categories, delete_category;
  std::string settings, generate, replace, save_draft, draft_saved, draw;
  std::string add_pair, remove_pair, cash, category_sections, matches;
};

const Look kSerbian = {.width = 760,
                       .height = 560,
                       .language = "sr",
                       .theme = "dark",
                       .open_tournaments = "Otvori turnire",
                       .sections = "Delovi turnira",
                       .categories = "Kategorije",
                       .delete_category = "Obriši kategoriju",
                       .settings = "Podešavanja",
                       .generate = "Napravi raspored",
                       .replace = "Zameni trenutni nacrt",
                       .save_draft = "Sačuvaj nacrt",
                       .draft_saved = "Nacrt sačuvan.",
                       .draw = "Žreb",
                       .add_pair = "Dodaj par",
                       .remove_pair = "Ukloni par",
                       .cash = "Blagajna",
                       .category_sections = "Delovi kategorije",
                       .matches = "Mečevi"};

const Look kEnglish = {.width = 1200,
                       .height = 800,
                       .language = "en",
                       .theme = "light",
                       .open_tournaments = "Open tournaments",
                       .sections = "Tournament sections",
                       .categories = "Categories",
                       .delete_category = "Delete category",
                       .settings = "Settings",
                       .generate = "Create arrangement",
                       .replace = "Replace current draft",
                       .save_draft = "Save draft",
                       .draft_saved = "Draft saved.",
                       .draw = "Draw",
                       .add_pair = "Add pair",
                       .remove_pair = "Remove pair",
                       .cash = "Cash desk",
                       .category_sections = "Category sections",
                       .matches = "Matches"};

// Serbian in the small window, English in the small and in the wide one:
// the small window is where a strip of tabs scrolls and a list runs on
// furthest below the view.
std::vector<Look> looks() {
  Look small_english = kEnglish;
  small_english.width = 760;
  small_english.height = 560;
  return {kSerbian, small_english, kEnglish};
}

std::string name_of(const Look& w) {
  return w.language + "-" + w.theme + "-" + std::to_string(w.width) + "x" + std::to_string(w.height);
}

// Whether the commands sent since the place was noted hold `name`: the press
// was taken, and the page's commands are counted.
bool sent(const json& rest, const std::string& name) {
  const json commands = rest.value("sent", json::array());
  return std::find(commands.begin(), commands.end(), json(name)) != commands.end();
}

// Twenty-one categories, none with entries: from its middle the list runs on
// below the window at either size, so that a Space that scrolled would show.
std::string categories_script() {
  return club_tournament_script(
      "Kup Bačke",
      "Array.from({ length: 21 }, (_, i) => [`Kategorija ${String.fromCharCode(65 + i)}`, "
      "'singles', 50000 + 10000 * i])",
      "[]", "return categories.length;");
}

// One Tab, as a person goes on from the control that has the focus: true
// when it takes the focus to the element that `target` (an expression over
// `d`, awaited) finds.
bool tab_to(PageDriver& page, const std::string& target, const std::string& what) {
  const char* const kFocused =
      "const active = document.activeElement;"
      "const focused = active === document.body ? 'body' : d.named(active).slice(0, 60);";
  const json from =
      page.step(std::string(kSettled) + kFocused + "return focused;", what + ": the focus before Tab");
  page.tap(XK_Tab, what + ": Tab");
  const json at = page.step(std::string(kSettled) + "const want = await (" + target + ");" + kFocused +
                                "return { there: !!want && active === want, focused };",
                            what + ": where Tab took the focus");
  if (!at.is_object()) return false;
  check(at["there"] == true,
        what + ": Tab from " + from.dump() + " goes to it (" + at["focused"].dump() + ")");
  return at["there"] == true;
}

// The category in the middle of the list deleted through its question: the
// focus rests where its row was, on no control of another category. Then
// Tab (with `back`, Shift+Tab) goes on from where the deleted row stood: to
// the first control of the row that followed it (or the last of the row
// before it), in sight, the list scrolled nowhere, least of all to its top,
// where the place's own first control lies.
void category_deleted(PageDriver& page, const Look& w, const std::filesystem::path& pictures, bool back) {
  const std::string look = name_of(w) + ", a category deleted" + (back ? " again" : "");
  const std::string shot = "focus-" + name_of(w) + (back ? "-deleted-again" : "-deleted");
  // Its delete button brought to the middle of the view, where it is pressed.
  const json victim = page.step(replaced(R"JS(
    const rows = await d.until(() => { const r = d.all(d.panel(), '.row'); return r.length >= 3 ? r : null; },
      'the categories');
    const middle = Math.floor(rows.length / 2);
    const row = rows[middle];
    const remove = row.querySelector(`[aria-label^=${JSON.stringify(DELETE)}]`);
    remove.scrollIntoView({ block: 'center' });
    await d.frame();
    window.__remove = remove;
    const name = (row) => d.squash(row.querySelector('.open strong').textContent);
    return { name: name(row), before: name(rows[middle - 1]), after: name(rows[middle + 1]),
      height: Math.round(row.getBoundingClientRect().height) };
  )JS",
                                         "DELETE", js(w.delete_category + ": ")),
                                look + ": the category in the middle of the list");
  if (!victim.is_object()) return;
  const std::string name = victim["name"];
  note_place(page, "window.__remove", look, victim["height"].get<int>());
  page.press("window.__remove", look + ": ask to delete " + name, false);
  const std::string dialog = "d.panel().querySelector('dialog[aria-labelledby=\"delete-category-title\"]')";
  page.step("await d.until(() => " + dialog + "?.open, 'the question'); return null;",
            look + ": the question");
  page.picture(pictures / (shot + "-asked.png"));
  page.press("d.enabled(" + dialog + ", " + js(w.delete_category) + ")", look + ": confirm the deletion",
             false);
  page.step("await d.until(() => !" + dialog +
                ".open && !d.all(d.panel(), '.row .open strong').some((s) => d.squash(s.textContent) === " +
                js(name) + "), 'the row gone'); return null;",
            look + ": " + name + " is deleted");
  const json rest = focus_rest(page, look, "{ inRow: !!active.closest('.row') }");
  page.picture(pictures / (shot + ".png"));
  check_rest(rest, look);
  if (!rest.is_object()) return;
  check(sent(rest, "delete_category"), look + ": the deletion is sent (" + rest["sent"].dump() + ")");
  check(!rest.value("control", true) && !rest.value("inRow", true),
        look + ": the focus is on no control, nor in the row of another category (" +
            rest.value("focused", "") + ")");
  keys_do_nothing(page, look);
  page.picture(pictures / (shot + "-keys.png"));

  // The work area's scroll, once still.
  const char* const kScroll = R"JS(
    const area = d.panel().querySelector('.workspace-scroll');
    let seen = area.scrollTop;
    await d.until(async () => {
      await d.frame();
      const still = area.scrollTop === seen;
      seen = area.scrollTop;
      return still;
    }, 'the work area at rest');
  )JS";
  // What the key is named in the page, for the log: WebKitGTK names
  // Shift+Tab "Unidentified".
  const json scroll = page.step(std::string(kScroll) + R"JS(
    window.__tabKey = null;
    addEventListener('keydown', (e) => {
      if (e.key !== 'Shift' && !window.__tabKey) window.__tabKey = [e.key, e.code, e.shiftKey];
    }, { capture: true });
    return area.scrollTop;
  )JS",
                                look + ": the list's scroll");
  const std::string key = back ? "Shift+Tab" : "Tab";
  if (back)
    page.tap(XK_Tab, look + ": " + key + " at the place", {XK_Shift_L});
  else
    page.tap(XK_Tab, look + ": " + key + " at the place");
  const json went = page.step(std::string(kSettled) + kScroll + R"JS(
    const active = document.activeElement;
    const row = active.closest('.row');
    const controls = row ? [...row.querySelectorAll('button')] : [];
    const box = active.getBoundingClientRect();
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    return { focused: active === document.body ? 'body' : d.named(active).slice(0, 60),
      row: row && d.squash(row.querySelector('.open strong').textContent), at: controls.indexOf(active),
      of: controls.length, inSight: !!hit && active.contains(hit), scroll: area.scrollTop,
      key: window.__tabKey };
  )JS",
                              look + ": where " + key + " took the focus");
  page.picture(pictures / (shot + "-" + (back ? "shift-tab" : "tab") + ".png"));
  if (!went.is_object() || !scroll.is_number()) return;
  std::cerr << "      " << look << ": " << key << " " << went.dump() << std::endl;
  const std::string row = victim[back ? "before" : "after"];
  const int wanted = back ? went["of"].get<int>() - 1 : 0;
  check(went["row"] == row && went["at"] == wanted,
        look + ": " + key + " goes to the " + (back ? "last" : "first") + " control of " + row +
            ", the row " + (back ? "before" : "after") + " the deleted one (" + went["focused"].dump() +
            " in " + went["row"].dump() + ")");
  check(went["inSight"] == true, look + ": the control " + key + " reached lies in sight");
  check(std::abs(went["scroll"].get<double>() - scroll.get<double>()) <= 1 && scroll.get<double>() > 0,
        look + ": " + key + " scrolls the list nowhere (" + scroll.dump() + " → " + went["scroll"].dump() +
            ")");
}

// Twice the middle category deleted: Tab from the first deletion's place
// takes the focus away from it, so Shift+Tab goes from the second's.
void categories_deleted(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  open_tournament_section(page, w.open_tournaments, "Kup Bačke", w.sections, w.categories);
  category_deleted(page, w, pictures, false);
  category_deleted(page, w, pictures, true);
}

// A new arrangement made in place of the saved draw and saved: the focus
// rests at the save button's place, not on the button to the draw beside it.
void draft_saved(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a draft saved";
  open_tournament_section(page, w.open_tournaments, "Veliki turnir", w.sections, w.categories);
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Otvoreno')))",
      look + ": open the category");
  page.press(
      "d.until(() => d.panel().querySelector('.category-tabs'), 'the tabs').then((tabs) => d.enabled(tabs, " +
          js(w.settings) + "))",
      look + ": its settings");
  const std::string setup = "d.until(() => d.panel().querySelector('.draw-workspace'), 'the draw setup')";
  page.press(setup + ".then((x) => d.enabled(x, " + js(w.generate) + "))", look + ": create an arrangement");
  page.press(setup + ".then((x) => d.enabled(x, " + js(w.replace) + "))", look + ": replace the draft");
  // The save button, enabled once the new arrangement is in, brought near the
  // window's foot as the organiser reaches it under the slots, and pressed
  // there.
  page.step(
      "await " + setup + ".then((x) => d.enabled(x, " + js(w.save_draft) + R"JS()).then(async (save) => {
      const area = d.panel().querySelector('.workspace-scroll');
      area.scrollBy({ top: save.getBoundingClientRect().bottom - (innerHeight - 24), behavior: 'instant' });
      await d.frame();
      window.__save = save;
    });
    return null;
  )JS",
      look + ": the new arrangement is ready to save");
  page.picture(pictures / ("focus-" + name_of(w) + "-draft-ready.png"));
  note_place(page, "window.__save", look);
  page.press("window.__save", look + ": save the draft", false);
  page.step("await d.sees(d.panel().querySelector('.draw-workspace .layout-actions'), " + js(w.draft_saved) +
                "); return null;",
            look + ": the draft is saved");
  const json rest = focus_rest(page, look);
  page.picture(pictures / ("focus-" + name_of(w) + "-draft-saved.png"));
  check_rest(rest, look);
  if (!rest.is_object()) return;
  check(sent(rest, "save_category_draw"), look + ": the draft is sent (" + rest["sent"].dump() + ")");
  check(!rest.value("control", true), look + ": the focus is on no control, \"" + w.draw +
                                          "\" beside the save included (" + rest.value("focused", "") + ")");
  keys_do_nothing(page, look);
  page.picture(pictures / ("focus-" + name_of(w) + "-draft-saved-keys.png"));
}

// A tournament whose doubles category has eight pairs registered and ten
// players free besides the directory's others: the list of pairs runs the
// page on below the pairs being prepared.
std::string pairs_script() {
  return club_tournament_script(
      "Kup Banata", "[['Parovi', 'doubles', 200000]]",
      "Array.from({ length: 26 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} Nikolić`, "
      "['Vojvodina', 'Spartak'][i % 2]])",
      R"JS(
  await call('register_entries', { tournamentId, categoryId: categories[0],
    playerGroups: Array.from({ length: 8 }, (_, i) => [players[2 * i], players[2 * i + 1]]) });
  return players.length;
)JS");
}

// Two pairs prepared in the registrations of a doubles category, with the
// pointer, then the first removed with the keyboard: Tab to "Remove pair: 1"
// and Enter. The next pair's button, renamed "Remove pair: 1" as its row
// moves up, is a control that was there before the press: the focus rests at
// the removed row's place, on no pair's button, and a second Enter (and
// Space) removes nothing more.
void pairs_removed(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a pair removed";
  const std::string shot = "focus-" + name_of(w) + "-pair";
  open_tournament_section(page, w.open_tournaments, "Kup Banata", w.sections, w.categories);
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Parovi')))",
      look + ": open the doubles");
  // The picker is drawn anew once the entries and the players are read.
  page.step(
      "await d.until(() => d.panel().querySelector('.entry-card') && "
      "d.panel().querySelector('.picker-row input:not(:disabled)'), 'the entries and the picker');"
      "await d.unlocked(); await d.frame(); return null;",
      look + ": the registrations show");
  const std::string pairs = "d.until(() => d.panel().querySelector('.form-panel .pairs'), 'the pairs')";
  const std::string labels =
      "[...d.panel().querySelectorAll('.pairs .pair-row')].map((row) => d.squash(row.textContent))";
  for (const std::string pair : {"1", "2"}) {
    for (const std::string player : {"1", "2"}) {
      page.press(
          "d.until(() => d.panel().querySelector('.picker-row input:not(:checked):not(:disabled)'), 'a free "
          "player')",
          look + ": tick player " + player + " of pair " + pair);
    }
    page.press(pairs + ".then((x) => d.enabled(x, " + js(w.add_pair) + "))", look + ": add pair " + pair);
  }
  const json prepared = page.step(
      "await d.until(() => d.panel().querySelectorAll('.pairs .pair-row').length === 2, "
      "'two pairs'); return " +
          labels + ";",
      look + ": two pairs prepared");
  page.picture(pictures / ("focus-" + name_of(w) + "-pairs-prepared.png"));
  if (!prepared.is_array() || prepared.size() != 2) return;
  const std::string first = "d.control(d.panel().querySelector('.pairs'), " + js(w.remove_pair + ": 1") + ")";
  // From "Add pair", disabled once its pair is made, the next control.
  if (!tab_to(page, first, look + ": \"" + w.remove_pair + ": 1\"")) return;
  // The pairs end the page in the small window: the button is brought up
  // from its foot, so that a Space that scrolled would show.
  page.step(
      "const area = d.panel().querySelector('.workspace-scroll');"
      "const remove = await (" +
          first +
          ");"
          "area.scrollBy({ top: remove.getBoundingClientRect().bottom - (innerHeight - 40), behavior: "
          "'instant' });"
          "await d.frame(); return null;",
      look + ": \"" + w.remove_pair + ": 1\" near the window's foot");
  note_place(page, first, look);
  page.tap(XK_Return, look + ": Enter on \"" + w.remove_pair + ": 1\"");
  page.step(
      "await d.until(() => d.panel().querySelectorAll('.pairs .pair-row').length === 1, 'one pair left'); "
      "return null;",
      look + ": the first pair is removed");
  const json rest = focus_rest(
      page, look,
      "{ onPair: !!active.closest('.pair-row') || d.named(active).startsWith(" + js(w.remove_pair) + ") }");
  page.picture(pictures / (shot + "-removed.png"));
  check_rest(rest, look);
  if (!rest.is_object()) return;
  check(rest["sent"].empty(),
        look + ": removing a prepared pair sends nothing (" + rest["sent"].dump() + ")");
  check(!rest.value("control", true) && !rest.value("onPair", true),
        look + ": the focus is on no control, the other pair's button included (" +
            rest.value("focused", "") + ")");
  keys_do_nothing(page, look);
  page.picture(pictures / (shot + "-removed-keys.png"));
  check_eq(page.step("return " + labels + ";", look + ": the pairs after the keys"),
           json::array({prepared[1]}), look + ": the second pair stays, alone");
  // Nothing left unsaved to hold the next reload.
  page.press(first, look + ": remove the other pair");
  page.step("await d.until(() => !d.panel().querySelector('.pairs .pair-row'), 'no pair'); return null;",
            look + ": no pair left");
}

// The outline of the focused element as the page has it, and every box that
// cuts it: the window's, and that of each element around it that cuts what
// overflows it, on the axes where it does.
const char* const kRing = R"JS(
  const active = document.activeElement;
  await d.frame();
  const style = getComputedStyle(active);
  const width = parseFloat(style.outlineWidth);
  const offset = parseFloat(style.outlineOffset);
  const box = active.getBoundingClientRect();
  const ring = [box.left - offset - width, box.top - offset - width, box.right + offset + width,
    box.bottom + offset + width];
  const cuts = [];
  const within = (what, left, top, right, bottom, across, down) => {
    if ((across && (ring[0] < left - 0.5 || ring[2] > right + 0.5)) ||
        (down && (ring[1] < top - 0.5 || ring[3] > bottom + 0.5)))
      cuts.push(`${what} [${[left, top, right, bottom].map(Math.round)}]`);
  };
  within('the window', 0, 0, innerWidth, innerHeight, true, true);
  for (let around = active.parentElement; around; around = around.parentElement) {
    const own = getComputedStyle(around);
    const across = own.overflowX !== 'visible';
    const down = own.overflowY !== 'visible';
    if (!across && !down) continue;
    const frame = around.getBoundingClientRect();
    const left = frame.left + around.clientLeft;
    const top = frame.top + around.clientTop;
    within(`${around.localName}${[...around.classList].map((c) => `.${c}`).join('')}`, left, top,
      left + around.clientWidth, top + around.clientHeight, across, down);
  }
  return { focused: d.named(active), outline: [style.outlineStyle, width, offset],
    box: [box.left, box.top, box.right, box.bottom], ring: ring.map(Math.round), cuts,
    primary: getComputedStyle(document.documentElement).getPropertyValue('--primary').trim().toLowerCase() };
)JS";

// The focused section tab's ring, whole: the page's outline, 2 px wide and
// 3 px out, lies within every box that cuts it, and the picture of the
// window has the primary colour in its middle along each of its four sides.
void ring_whole(PageDriver& page, const std::string& what, const std::filesystem::path& path) {
  const json ring = page.step(kRing, what + ": the focused tab's outline");
  page.picture(path);
  if (!ring.is_object()) return;
  std::cerr << "      " << what << ": " << ring.dump() << std::endl;
  check_eq(ring["outline"], json::array({"solid", 2.0, 3.0}), what + ": the tab shows its focus ring");
  check(ring["cuts"].empty(), what + ": no box cuts the ring (" + ring["cuts"].dump() + ")");
  GError* error = nullptr;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (shot == nullptr) {
    check(false, what + ": the picture reads back (" + std::string(error->message) + ")");
    g_error_free(error);
    return;
  }
  // The picture begins where the window does on the screen.
  const Frame frame = frame_of(page.window());
  const auto colour = [&](double x, double y) -> std::optional<Rgb> {
    auto [px, py] = screen_point(page.window(), page.view(), x, y);
    px -= std::max(0, frame.x);
    py -= std::max(0, frame.y);
    if (px < 0 || py < 0 || px >= gdk_pixbuf_get_width(shot) || py >= gdk_pixbuf_get_height(shot))
      return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(shot) + py * gdk_pixbuf_get_rowstride(shot) +
                      px * gdk_pixbuf_get_n_channels(shot);
    return Rgb{p[0], p[1], p[2]};
  };
  const Rgb primary = token_colour(ring["primary"]);
  const double left = ring["box"][0].get<double>();
  const double top = ring["box"][1].get<double>();
  const double right = ring["box"][2].get<double>();
  const double bottom = ring["box"][3].get<double>();
  // The middle of the ring's 2 px on each side, at five points along it.
  std::vector<std::string> missing;
  for (int step = 0; step <= 4; ++step) {
    const double x = std::floor(left + (right - left - 1) * step / 4);
    const double y = std::floor(top + (bottom - top - 1) * step / 4);
    const std::vector<std::pair<std::string, std::pair<double, double>>> points = {
        {"top", {x, std::floor(top) - 4}},
        {"bottom", {x, std::ceil(bottom) + 3}},
        {"left", {std::floor(left) - 4, y}},
        {"right", {std::ceil(right) + 3, y}},
    };
    for (const auto& [side, at] : points) {
      const auto seen = colour(at.first, at.second);
      if (!seen || !near_colour(*seen, primary))
        missing.push_back(side + " at " + std::to_string(static_cast<int>(at.first)) + "," +
                          std::to_string(static_cast<int>(at.second)) + ": " + hex(seen));
    }
  }
  g_object_unref(shot);
  std::string told;
  for (const auto& each : missing) told += (told.empty() ? "" : "; ") + each;
  check(missing.empty(), what + ": the picture shows the ring in " + ring["primary"].get<std::string>() +
                             " all round (" + (told.empty() ? "it does" : told) + ")");
}

// Until the section's content (`content`, a selector) shows and the tabs of
// `strip` (an expression over `d`) are all enabled over two frames: the
// section's reads, which disable them, are over, and the focus that a
// disabled tab dropped is back.
void section_shown(PageDriver& page, const std::string& strip, const std::string& content,
                   const std::string& what) {
  page.step(std::string(kSettled) + "const strip = await d.until(() => " + strip + ", 'the tabs');" +
                replaced(R"JS(
    const ready = () => !!d.panel().querySelector(CONTENT) &&
      [...strip.querySelectorAll('button')].every((b) => !b.disabled);
    await d.until(async () => {
      if (!ready()) return false;
      await d.frame();
      return ready();
    }, 'the section read');
  )JS",
                         "CONTENT", js(content)) +
                kSettled + "return null;",
            what + ": the section shows");
}

// A section tab reached with the Tab key, in the tournament's strip and in
// the category's, each from the tab before it, pressed with the pointer: its
// ring shows whole, though the strip scrolls sideways and cuts what its
// content draws outside it.
void section_rings(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a section tab's ring";
  const auto strip = [](const std::string& sections) {
    return "d.panel().querySelector(" + js("nav[aria-label=" + js(sections) + "]") + ")";
  };
  open_tournament_section(page, w.open_tournaments, "Veliki turnir", w.sections, w.categories);
  section_shown(page, strip(w.sections), ".row button.open", look + ": " + w.categories);
  if (tab_to(page, "d.control(" + strip(w.sections) + ", " + js(w.cash) + ")", look + ": " + w.cash))
    ring_whole(page, look + ": " + w.cash, pictures / ("focus-" + name_of(w) + "-ring-tournament.png"));
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Otvoreno')))",
      look + ": open the category");
  page.press("d.until(() => " + strip(w.category_sections) + ", 'the tabs').then((tabs) => d.enabled(tabs, " +
                 js(w.draw) + "))",
             look + ": its draw");
  section_shown(page, strip(w.category_sections), ".draw-view .knockout-column", look + ": " + w.draw);
  if (tab_to(page, "d.control(" + strip(w.category_sections) + ", " + js(w.matches) + ")",
             look + ": " + w.matches))
    ring_whole(page, look + ": " + w.matches, pictures / ("focus-" + name_of(w) + "-ring-category.png"));
}

}  // namespace

void focus_after_press(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check_eq(page.step(categories_script(), "prepare a tournament of 21 categories", seconds_for_records(22)),
           json(21), "the tournament has 21 categories");
  check_eq(page.step(pairs_script(), "prepare a doubles category of eight pairs",
                     seconds_for_records(1 + 1 + 26 + 8)),
           json(26), "the doubles have 26 players");
  page.step(prepare_category_script("knockout", 4), "prepare a knockout of four with its draw",
            prepare_category_seconds(4));
  for (const Look& w : looks()) {
    for (const auto steps : {categories_deleted, draft_saved, pairs_removed, section_rings}) {
      check(resize_to(page.window(), page.view(), w.width, w.height), name_of(w) + ": the window's size");
      check(reload_with(page.view(), w.language, w.theme),
            name_of(w) + ": the page in its language and theme");
      steps(page, w, pictures);
    }
  }
}

}  // namespace spinrok::probe
