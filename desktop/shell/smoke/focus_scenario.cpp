// Where the focus rests in the real window after a press that takes away or
// disables its own control: a category deleted from the middle of a
// tournament's list, a draft of a draw saved, and a prepared pair removed
// with the keyboard. The focus stays at the pressed control's place, in
// sight, never on the body nor on a control of another category, of the
// next step or of another pair (whose keys would act there), and Space and
// Enter at that place do nothing at all; Tab and Shift+Tab go on from where
// the deleted category stood, whatever WebKitGTK names the key. The same
// for a player deleted far down the directory, which draws only the rows
// near the view: Tab and Shift+Tab reach the players beside where the row
// stood, and the view jumps nowhere. The same
// after rules reloaded from beside their refusal, far down the settings,
// where the rules read again move nothing; and a group's order saved far
// down the groups, which are read again without losing the page's scroll,
// leaves the focus on that group's ranking button, drawn anew. And a
// section tab reached with the Tab key shows its focus ring whole, uncut by
// its strip, which scrolls sideways. And a new category's fee refused by
// Enter in its field, far above the save: the field keeps the focus, in
// sight, its message under it.

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
  std::string groups, ranking, save_order, points, win_by;
  std::string save_rules, reload_rules, draw_conflict, stay, discard;
  std::string players, delete_player, edit_player;
  std::string add_category, category_name, category_fee, fee_refused;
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
                       .matches = "Mečevi",
                       .groups = "Grupe",
                       .ranking = "Plasman",
                       .save_order = "Sačuvaj ručno",
                       .points = "Poena za set",
                       .win_by = "Potrebna razlika",
                       .save_rules = "Sačuvaj pravila",
                       .reload_rules = "Učitaj pravila",
                       .draw_conflict =
                           "Podaci su promenjeni u drugom radnom prostoru. "
                           "Učitaj trenutno stanje.",
                       .stay = "Ostani",
                       .discard = "Odbaci i nastavi",
                       .players = "Igrači",
                       .delete_player = "Obriši",
                       .edit_player = "Izmeni profil",
                       .add_category = "Dodaj kategoriju",
                       .category_name = "Naziv kategorije",
                       .category_fee = "Kotizacija kategorije (RSD)",
                       .fee_refused = "Unesi kotizaciju od 0 do 10.000.000 RSD, sa najviše dve decimale."};

const Look kEnglish = {
    .width = 1200,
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
    .matches = "Matches",
    .groups = "Groups",
    .ranking = "Ranking",
    .save_order = "Save manual order",
    .points = "Points to win a set",
    .win_by = "Winning margin",
    .save_rules = "Save rules",
    .reload_rules = "Reload rules",
    .draw_conflict = "Data changed in another workspace. Reload the current state.",
    .stay = "Stay",
    .discard = "Discard and continue",
    .players = "Players",
    .delete_player = "Delete",
    .edit_player = "Edit profile",
    .add_category = "Add category",
    .category_name = "Category name",
    .category_fee = "Category fee (RSD)",
    .fee_refused = "Enter a fee from 0 to 10,000,000 RSD with at most two decimal places."};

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

// Where the focus rests once a row's deletion (the command `command`) has
// gone through: at the row's place, in sight, on no control nor in the row
// (`row`, a selector) of another `record`; and Space and Enter there do
// nothing. False when the page told nothing of where it rests.
bool rests_after_deletion(PageDriver& page, const std::string& look, const std::string& row,
                          const std::string& command, const std::string& record,
                          const std::filesystem::path& pictures, const std::string& shot) {
  const json rest = focus_rest(page, look, "{ inRow: !!active.closest(" + js(row) + ") }");
  page.picture(pictures / (shot + ".png"));
  check_rest(rest, look);
  if (!rest.is_object()) return false;
  check(sent(rest, command), look + ": the deletion is sent (" + rest["sent"].dump() + ")");
  check(!rest.value("control", true) && !rest.value("inRow", true),
        look + ": the focus is on no control, nor in the row of another " + record + " (" +
            rest.value("focused", "") + ")");
  keys_do_nothing(page, look);
  page.picture(pictures / (shot + "-keys.png"));
  return true;
}

// The work area's scroll, once still, as `area`.
const char* const kAreaAtRest = R"JS(
  const area = d.panel().querySelector('.workspace-scroll');
  let seen = area.scrollTop;
  await d.until(async () => {
    await d.frame();
    const still = area.scrollTop === seen;
    seen = area.scrollTop;
    return still;
  }, 'the work area at rest');
)JS";

// Tab, with `back` Shift+Tab, on the real keyboard at the place that holds
// the focus; answers the key's name.
std::string tab_at_place(PageDriver& page, const std::string& look, bool back) {
  const std::string key = back ? "Shift+Tab" : "Tab";
  if (back)
    page.tap(XK_Tab, look + ": " + key + " at the place", {XK_Shift_L});
  else
    page.tap(XK_Tab, look + ": " + key + " at the place");
  return key;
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
                "?.open && !d.all(d.panel(), '.row .open strong').some((s) => d.squash(s.textContent) === " +
                js(name) + "), 'the row gone'); return null;",
            look + ": " + name + " is deleted");
  if (!rests_after_deletion(page, look, ".row", "delete_category", "category", pictures, shot)) return;

  // What the key is named in the page, for the log: WebKitGTK names
  // Shift+Tab "Unidentified".
  const json scroll = page.step(std::string(kAreaAtRest) + R"JS(
    window.__tabKey = null;
    addEventListener('keydown', (e) => {
      if (e.key !== 'Shift' && !window.__tabKey) window.__tabKey = [e.key, e.code, e.shiftKey];
    }, { capture: true });
    return area.scrollTop;
  )JS",
                                look + ": the list's scroll");
  const std::string key = tab_at_place(page, look, back);
  const json went = page.step(std::string(kSettled) + kAreaAtRest + R"JS(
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

// Forty-five players who play in no category, after the directory's others
// in its order: the directory runs on far below the view at either size.
std::string players_script() {
  return club_tournament_script(
      "Kup Zrenjanina", "[]",
      "Array.from({ length: 45 }, (_, i) => [`Zorica Ristić ${String(i + 1).padStart(2, '0')}`, 'STK'])",
      "return players.length;");
}

// A player far down the directory deleted through its question: the seventh
// of the last players drawn once the list is scrolled to its end, brought
// to the middle of the view. The focus rests where its row was, on no
// control of another player. Then Tab (with `back`, Shift+Tab) goes on from
// where the row stood: to "Edit profile" of the player after it (or
// "Delete" of the one before), in sight, the view jumping nowhere: the work
// area keeps its scroll, but for what the row took with it.
void player_deleted(PageDriver& page, const Look& w, const std::filesystem::path& pictures, bool back) {
  const std::string look = name_of(w) + ", a player deleted far down the directory" + (back ? " again" : "");
  const std::string shot = "focus-" + name_of(w) + (back ? "-player-deleted-again" : "-player-deleted");
  const json victim = page.step(replaced(R"JS(
    const list = await d.until(() => d.panel().querySelector('.player-rows article') &&
      d.panel().querySelector('.player-rows'), 'the directory');
    const area = d.panel().querySelector('.workspace-scroll');
    area.scrollTo({ top: area.scrollHeight, behavior: 'instant' });
    const removeOf = (row) => row.querySelector(`[aria-label^=${JSON.stringify(DELETE)}]`);
    const label = (row) => d.named(removeOf(row)).slice(DELETE.length);
    const rows = await d.until(() => {
      const drawn = d.all(list, 'article').filter((row) => label(row).startsWith('Zorica'));
      return drawn.length >= 9 && label(drawn.at(-1)) === label(d.all(list, 'article').at(-1)) ? drawn : null;
    }, 'the last players drawn');
    const at = rows.length - 7;
    const remove = removeOf(rows[at]);
    remove.scrollIntoView({ block: 'center' });
    await d.frame();
    window.__remove = remove;
    const all = d.all(list, 'article');
    return { name: label(rows[at]), before: label(rows[at - 1]), after: label(rows[at + 1]),
      below: all.length - all.indexOf(rows[at]) - 1, scroll: area.scrollTop,
      height: Math.round(rows[at].getBoundingClientRect().height) };
  )JS",
                                         "DELETE", js(w.delete_player + ": ")),
                                look + ": a player far down the directory");
  if (!victim.is_object()) return;
  const std::string name = victim["name"];
  const int height = victim["height"].get<int>();
  std::cerr << "      " << look << ": " << victim.dump() << std::endl;
  note_place(page, "window.__remove", look, height);
  page.press("window.__remove", look + ": ask to delete " + name, false);
  const std::string dialog = "document.querySelector('dialog[aria-labelledby=\"delete-player-title\"]')";
  page.step("await d.until(() => " + dialog + "?.open, 'the question'); return null;",
            look + ": the question");
  page.press("d.enabled(" + dialog + ", " + js(w.delete_player) + ")", look + ": confirm the deletion",
             false);
  page.step("await d.until(() => !" + dialog +
                ".open && !d.all(d.panel(), '.player-rows button').some((b) => " +
                "d.named(b) === " + js(w.delete_player + ": " + name) + "), 'the row gone'); return null;",
            look + ": " + name + " is deleted");
  if (!rests_after_deletion(page, look, "article", "delete_player", "player", pictures, shot)) return;

  const std::string key = tab_at_place(page, look, back);
  const json went = page.step(std::string(kSettled) + kAreaAtRest + R"JS(
    const active = document.activeElement;
    const box = active.getBoundingClientRect();
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    return { focused: active === document.body ? 'body' : d.named(active).slice(0, 80),
      inSight: !!hit && active.contains(hit), scroll: area.scrollTop };
  )JS",
                              look + ": where " + key + " took the focus");
  page.picture(pictures / (shot + "-" + (back ? "shift-tab" : "tab") + ".png"));
  if (!went.is_object()) return;
  std::cerr << "      " << look << ": " << key << " " << went.dump() << std::endl;
  const std::string wanted = back ? w.delete_player + ": " + victim["before"].get<std::string>()
                                  : w.edit_player + ": " + victim["after"].get<std::string>();
  check_eq(went["focused"], json(wanted),
           look + ": " + key + " goes to the " +
               (back ? "last control of the player before" : "first control of the player after") +
               " the deleted one");
  check(went["inSight"] == true, look + ": the control " + key + " reached lies in sight");
  const double moved = std::abs(went["scroll"].get<double>() - victim["scroll"].get<double>());
  check(moved <= height + 1, look + ": the view jumps nowhere (" + victim["scroll"].dump() + " → " +
                                 went["scroll"].dump() + ", the row " + std::to_string(height) + " px high)");
}

// Twice a player far down the directory deleted: Tab from the first
// deletion's place takes the focus away from it, so Shift+Tab goes from the
// second's.
void players_deleted(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  page.press("d.until(() => d.control(d.panel(), new RegExp(" + js(w.open_tournaments) + ")))",
             name_of(w) + ": open the tournaments");
  page.open_tab("d.enabled(d.panel(), " + js(w.players) + ")", name_of(w) + ": the player directory");
  player_deleted(page, w, pictures, false);
  player_deleted(page, w, pictures, true);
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

// A section tab reached with the Tab key, in the tournament's strip and in
// the category's, each from the tab before it, pressed with the pointer: its
// ring shows whole, though the strip scrolls sideways and cuts what its
// content draws outside it.
void section_rings(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a section tab's ring";
  const auto strip = strip_of;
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

// A tournament of two groups-and-knockout categories: "Seniori", three
// groups of four played to their end, each match won by the player drawn
// first, which leaves exact ties that only an order saved by hand settles;
// and "Juniori", eight players and no draw yet, whose rules are edited.
// Answers the ids of Juniori.
std::string groups_script() {
  return club_tournament_script(
      "Kup Vojvodine", "[]",
      "Array.from({ length: 20 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} Petrović`, "
      "['Mladost', 'Partizan', 'Vojvodina'][i % 3]])",
      R"JS(
  const category = async (name, entries, group_count) => {
    const categoryId = crypto.randomUUID();
    await call('create_category_with_rules', { tournamentId, categoryId, name, discipline: 'singles',
      format: 'groups_knockout', feeMinor: 0, rules: { ...rules, group_count } });
    await call('register_entries', { tournamentId, categoryId,
      playerGroups: players.slice(0, entries).map((id) => [id]) });
    return { tournamentId, categoryId };
  };
  const seniors = await category('Seniori', 12, 3);
  const settings = { group_count: 3, qualifiers_per_group: 2 };
  const draft = await call('preview_category_draw', { ...seniors, mode: 'automatic', settings, seeds: [] });
  const draw = await call('save_category_draw', { tournamentId,
    draw: { ...draft, id: crypto.randomUUID(), revision: 0 }, expectedRevision: 0 });
  const won = { first: 11, second: 5 };
  for (let group = 0; group < draw.sections.length; group++) {
    const first = await call('get_match_page', { ...seniors, group, round: 0, page: 0, knockout: false });
    for (let round = 0; round < first.round_count; round++) {
      const page = await call('get_match_page', { ...seniors, group, round, page: 0, knockout: false });
      for (const match of page.matches) {
        if (match.result) continue;
        await call('save_match_result', { request: {
          request_id: crypto.randomUUID(), tournament_id: tournamentId, category_id: seniors.categoryId,
          draw_id: draw.id, rules_revision: page.rules_revision, key: match.key, expected_revision: match.revision,
          result: { first: match.first, second: match.second, winner: match.first, outcome: 'played',
            sets: [won, won, won], rules: page.rules },
          invalidate_downstream: false } });
      }
    }
  }
  return await category('Juniori', 8, 2);
)JS");
}

// Turns the mouse wheel over the work area, as a person scrolls to a control,
// until the centre of the element that `element` finds lies nearest to
// `target` (a script's height in the window): one notch shows how far a
// notch goes, then as many more as bring it there. Answers whether it lies
// within half a notch of it.
bool wheel_to(PageDriver& page, const std::string& element, const std::string& target,
              const std::string& what) {
  const std::string area = "d.panel().querySelector('.workspace-scroll')";
  const std::string measure = "const el = await (" + element +
                              ");"
                              "const box = el.getBoundingClientRect();"
                              "return { off: box.top + box.height / 2 - (" +
                              target + "), scroll: " + area + ".scrollTop };";
  const json first = page.step(measure, what + ": where it lies");
  if (!first.is_object()) return false;
  page.wheel(area, first["off"].get<double>() > 0 ? 1 : -1, what + ": a notch of the wheel");
  const json second = page.step(measure, what + ": where a notch took it");
  if (!second.is_object()) return false;
  const double notch = std::abs(second["scroll"].get<double>() - first["scroll"].get<double>());
  check(notch > 0, what + ": a notch of the wheel scrolls the work area");
  if (notch <= 0) return false;
  const int more = static_cast<int>(std::lround(second["off"].get<double>() / notch));
  if (more != 0) page.wheel(area, more, what + ": " + std::to_string(more) + " notches more");
  const json now = page.step(measure, what + ": where the wheel took it");
  if (!now.is_object()) return false;
  std::cerr << "      " << what << ": a notch is " << notch << " px, " << now["off"].get<double>()
            << " px from the target" << std::endl;
  const bool there = std::abs(now["off"].get<double>()) <= notch / 2 + 1;
  check(there, what + ": the wheel brings it within half a notch of the target (" + now.dump() + ")");
  return there;
}

// The settings of Juniori, a groups-and-knockout category, in the small
// window: "Points to win a set" changed, while the rules are saved
// meanwhile elsewhere with another change (as another work tab does), then
// "Save rules", which the wheel has brought to the middle of the view. The
// refusal is told beside the save with its reload, in sight, where the
// toolbar's reload lies out of sight above. That reload asks first: "Stay"
// keeps the edit, sends nothing and gives the focus back to it; consent
// reads the rules, the other change with them, scrolls and moves nothing,
// and the focus rests in sight where the button was, where Space and Enter
// do nothing and Tab goes on into the draw setup below, not to the toolbar.
void rules_reloaded(PageDriver& page, const Look& w, const std::filesystem::path& pictures, const json& ids) {
  const std::string look = name_of(w) + ", rules reloaded from beside their refusal";
  const std::string shot = "focus-" + name_of(w) + "-rules";
  open_category_section(page, w.open_tournaments, "Kup Vojvodine", w.sections, w.categories, "Juniori",
                        w.category_sections, w.settings, ".category-setup form .form-actions");
  // What the steps read, each a script's expression over `d`.
  const std::string setup = "d.panel().querySelector('.category-setup')";
  const auto field = [&](const std::string& caption) {
    return "d.field(" + setup + ", " + js(caption) + ")";
  };
  const std::string toolbar =
      "d.control(" + setup + ".querySelector('.setup-toolbar'), " + js(w.reload_rules) + ")";
  const std::string refusal = setup + ".querySelector('form .form-actions [role=\"alert\"]')";
  const std::string save = setup + ".querySelector('form .form-actions button[type=\"submit\"]')";
  const std::string question = "document.querySelector('dialog[aria-labelledby=\"discard-changes-title\"]')";
  // Read while the form may be drawn again: a field that is not there has no value.
  const std::string values = "[" + field(w.points) + "?.value, " + field(w.win_by) + "?.value]";
  const std::string still =
      std::string(kInSight) + "const save = " + save +
      ";"
      "const box = save.getBoundingClientRect();"
      "return { scroll: area.scrollTop, save: [box.left, box.top, box.right, box.bottom] };";

  // However the steps end, no edit is left to hold the next reload of the
  // page: a step that failed midway leaves the field as it was read.
  const json original = page.step(
      "return (await d.until(() => " + field(w.points) + ", " + js("the field " + w.points) + ")).value;",
      look + ": " + w.points + " as read");
  struct Undo {
    PageDriver& page;
    std::string script;
    ~Undo() { page.step(script, "no edit of the rules left"); }
  } undo{page, original.is_string() ? "const f = " + field(w.points) +
                                          "; if (f && !f.disabled && f.value !== " + js(original) +
                                          ") d.type(f, " + js(original) + "); return null;"
                                    : "return null;"};

  // The edit, typed into the field as a person does.
  page.press("d.until(() => { const f = " + field(w.points) + "; return f && !f.disabled ? f : null; }, " +
                 js("the field " + w.points) + ")",
             look + ": click into " + w.points);
  page.tap(XK_a, look + ": select the points", {XK_Control_L});
  page.tap(XK_1, look + ": type 1");
  page.tap(XK_3, look + ": type 3");
  page.step("await d.until(() => " + field(w.points) + ".value === '13' && " + toolbar +
                ".disabled, 'the edit taken'); return null;",
            look + ": " + w.points + " is 13, the toolbar's reload held over it");
  // Meanwhile the rules are saved elsewhere, on the revision this tab read.
  const json other = page.step(replaced(R"JS(
    const call = (name, args) => __SPINROK__.invoke(name, args);
    const { rules, revision } = await call('get_category_rules', IDS);
    const saved = await call('save_category_rules', { ...IDS, rules: { ...rules, win_by: rules.win_by + 1 },
      expectedRevision: revision, invalidateDownstream: false });
    return [String(rules.points_to_win), String(saved.rules.win_by), String(rules.win_by)];
  )JS",
                                        "IDS", js(ids)),
                               look + ": the rules saved elsewhere with another winning margin");
  if (!other.is_array()) return;
  const json stored = json::array({other[0], other[1]});
  const json edited = json::array({"13", other[2]});

  if (!wheel_to(page, save, "innerHeight / 2", look + ": \"" + w.save_rules + "\" to the middle of the view"))
    return;
  page.press(save, look + ": " + w.save_rules, false);
  const json told =
      page.step(std::string(kSettled) + kInSight + "const refusal = () => " + refusal +
                    "; const toolbar = " + toolbar + "; const reload = " + js(w.reload_rules) + ";" + R"JS(
    const line = await d.until(() => {
      const button = refusal() && d.control(refusal(), reload);
      return button && !button.disabled ? refusal() : null;
    }, 'the refusal told with its reload');
    await d.frame();
    window.__beside = d.control(line, reload);
    return { text: d.squash(line.textContent), beside: inSight(window.__beside), toolbar: inSight(toolbar),
      toolbarEnabled: !toolbar.disabled };
  )JS",
                look + ": the refusal");
  page.picture(pictures / (shot + "-refused.png"));
  if (!told.is_object()) return;
  std::cerr << "      " << look << ": " << told.dump() << std::endl;
  check(told["text"].get<std::string>().starts_with(w.draw_conflict) &&
            told["text"].get<std::string>().ends_with(w.reload_rules),
        look + ": the refusal is told beside the save, its reload after it (" + told["text"].dump() + ")");
  check(told["beside"] == true, look + ": the reload beside the refusal lies in sight");
  check(told["toolbar"] == false && told["toolbarEnabled"] == true,
        look + ": the toolbar's reload, offered too, lies out of sight above");
  const json before = page.step(still, look + ": the view before the reload");

  // Asked, and stayed: the edit stands, nothing is read, and the focus is
  // back on the reload that asked.
  note_place(page, "window.__beside", look);
  page.press("window.__beside", look + ": " + w.reload_rules + " beside the refusal", false);
  const json asked =
      page.step(std::string(kInSight) + "const question = " + question +
                    ";"
                    "await d.until(() => question?.open, 'the question'); await d.frame();"
                    "return { stay: inSight(d.control(question, " +
                    js(w.stay) + ")), go: inSight(d.control(question, " + js(w.discard) + ")) };",
                look + ": the question");
  page.picture(pictures / (shot + "-question.png"));
  check_eq(asked, json({{"stay", true}, {"go", true}}), look + ": the question's buttons lie in sight");
  page.press("d.enabled(" + question + ", " + js(w.stay) + ")", look + ": " + w.stay, false);
  page.step("await d.until(() => !" + question + "?.open, 'the question closed'); return null;",
            look + ": the question closes");
  const json stayed = focus_rest(
      page, look + " (" + w.stay + ")",
      "{ same: active === window.__beside && window.__beside.isConnected, values: " + values + " }");
  check_rest(stayed, look + " (" + w.stay + ")");
  if (stayed.is_object()) {
    check(stayed["same"] == true, look + ": after \"" + w.stay +
                                      "\" the focus is back on the reload beside the refusal (" +
                                      stayed.value("focused", "") + ")");
    check(stayed["sent"].empty(),
          look + ": \"" + w.stay + "\" sends nothing (" + stayed["sent"].dump() + ")");
    check_eq(stayed["values"], edited, look + ": \"" + w.stay + "\" keeps the edit");
  }
  check_eq(page.step(still, look + ": the view after \"" + w.stay + "\""), before,
           look + ": \"" + w.stay + "\" scrolls and moves nothing");

  // Asked again, and consented: the rules saved elsewhere are read.
  note_place(page, "window.__beside", look);
  page.press("window.__beside", look + ": " + w.reload_rules + " beside the refusal again", false);
  page.step("await d.until(() => " + question + "?.open, 'the question'); return null;",
            look + ": the question again");
  page.press("d.enabled(" + question + ", " + js(w.discard) + ")", look + ": " + w.discard, false);
  page.step("await d.until(() => !" + question + "?.open && JSON.stringify(" + values +
                ") === " + js(stored.dump()) + " && " + field(w.points) + "?.disabled === false && !" +
                refusal + "?.textContent.trim(), 'the rules read again'); return null;",
            look + ": the rules saved elsewhere show");
  const json rest = focus_rest(
      page, look,
      "{ inFoot: !!active.closest('.category-setup form .form-actions'), values: " + values + " }");
  page.picture(pictures / (shot + "-reloaded.png"));
  check_rest(rest, look);
  if (!rest.is_object()) return;
  check(sent(rest, "get_category_rules"), look + ": the rules are read (" + rest["sent"].dump() + ")");
  check_eq(rest["values"], stored, look + ": the form shows the rules saved elsewhere");
  check(!rest.value("control", true) && rest.value("inFoot", false),
        look + ": the focus rests in the line beside the save, on no control (" + rest.value("focused", "") +
            ")");
  const json after = page.step(still, look + ": the view after the reload");
  if (before.is_object() && after.is_object()) {
    bool kept = std::abs(after["scroll"].get<double>() - before["scroll"].get<double>()) <= 1;
    for (int i = 0; i < 4; ++i)
      kept = kept && std::abs(after["save"][i].get<double>() - before["save"][i].get<double>()) <= 1;
    check(kept, look + ": the reload scrolls nothing and moves the save nowhere (" + before.dump() + " → " +
                    after.dump() + ")");
  }
  keys_do_nothing(page, look);

  // Tab goes on from where the button stood: to the first control after it
  // in the page, in the draw setup below.
  const json next = page.step(std::string(kSettled) + R"JS(
    const foot = d.panel().querySelector('.category-setup form .form-actions');
    const native = 'button, input, select, textarea, a[href], summary, [tabindex]';
    window.__next = [...document.querySelectorAll(native)].find((el) =>
      (foot.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) && !foot.contains(el) &&
      el.tabIndex >= 0 && !el.matches(':disabled') && d.shown(el) && !el.closest('[inert]') &&
      getComputedStyle(el).visibility !== 'hidden') ?? null;
    return window.__next && { name: d.named(window.__next).slice(0, 60),
      inDrawSetup: !!window.__next.closest('.category-setup .draw-workspace') };
  )JS",
                              look + ": the control after the line beside the save");
  if (!next.is_object()) return check(false, look + ": a control follows the rules form");
  check(next["inDrawSetup"] == true,
        look + ": the control after the rules form is in the draw setup (" + next["name"].dump() + ")");
  if (tab_to(page, "window.__next", look + ": Tab to " + next["name"].get<std::string>())) {
    const json reached =
        page.step(std::string(kInSight) + "return { seen: inSight(document.activeElement), toolbar: " +
                      "document.activeElement === " + toolbar + " };",
                  look + ": where Tab went");
    check_eq(reached, json({{"seen", true}, {"toolbar", false}}),
             look + ": Tab goes to a control in sight below, not to the toolbar's reload above");
  }
  page.picture(pictures / (shot + "-tab.png"));
}

// The groups of Seniori in the small window, their last group's "Ranking"
// brought near the window's foot with the wheel and pressed, and the order
// saved by hand in its dialog: the groups are read again, and the focus is
// on that group's "Ranking", drawn anew, in sight, never on another group's;
// the page keeps its scroll.
void group_order_saved(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a group's order saved";
  const std::string shot = "focus-" + name_of(w) + "-group-order";
  open_category_section(page, w.open_tournaments, "Kup Vojvodine", w.sections, w.categories, "Seniori",
                        w.category_sections, w.groups, ".draw-view .standings-status button");
  // The groups' ranking buttons, in their order.
  const std::string rankings =
      "[...d.panel().querySelectorAll('.draw-view .standings-status button')].filter((b) => "
      "d.named(b) === " +
      js(w.ranking) + ")";
  const std::string last =
      "d.until(() => { const all = " + rankings +
      "; return all.length === 3 && !all[2].disabled ? all[2] : null; }, 'the last ranking')";
  if (!wheel_to(page, last, "innerHeight - 80",
                look + ": the last group's \"" + w.ranking + "\" near the foot"))
    return;
  const json before = page.step(std::string(kInSight) + "window.__ranking = await (" + last +
                                    ");"
                                    "return { seen: inSight(window.__ranking), scroll: area.scrollTop };",
                                look + ": the last group's \"" + w.ranking + "\"");
  page.picture(pictures / (shot + "-before.png"));
  if (!before.is_object()) return;
  check(before["seen"] == true, look + ": the last group's \"" + w.ranking + "\" lies in sight");
  note_place(page, "window.__ranking", look);
  page.press("window.__ranking", look + ": the last group's \"" + w.ranking + "\"", false);
  const std::string dialog = "document.querySelector('dialog[aria-labelledby=\"ranking-title\"]')";
  page.step("await d.until(() => " + dialog + "?.open, 'the ranking dialog'); return null;",
            look + ": the group's ranking dialog");
  page.picture(pictures / (shot + "-dialog.png"));
  page.press("d.enabled(" + dialog + ", " + js(w.save_order) + ")", look + ": " + w.save_order, false);
  // Saved, and the groups read again: the button pressed gave way to one
  // drawn anew.
  page.step(
      "await d.until(() => !" + dialog + "?.open && !window.__ranking.isConnected && " + rankings +
          ".length === 3 && window.__commands.sent.slice(window.__place.sent).includes('save_group_order'), "
          "'the order saved and the groups read again'); return null;",
      look + ": the order is saved");
  const json rest = focus_rest(page, look, "{ at: " + rankings + R"JS(.indexOf(active),
    scroll: d.panel().querySelector('.workspace-scroll').scrollTop,
    end: (({ scrollHeight, clientHeight }) => scrollHeight - clientHeight)(d.panel().querySelector('.workspace-scroll')) }
  )JS");
  page.picture(pictures / (shot + "-saved.png"));
  if (!rest.is_object()) return;
  std::cerr << "      " << look << ": " << rest.dump() << std::endl;
  check(rest.value("focused", "body") != "body", look + ": the focus is in the page, not on its body");
  check(rest.value("inSight", false), look + ": the focus lies in sight (" + rest.value("focused", "") + ")");
  check(sent(rest, "save_group_order"), look + ": the order is sent (" + rest["sent"].dump() + ")");
  check_eq(rest["at"], json(2),
           look + ": the focus is on the last group's \"" + w.ranking + "\", drawn anew, no other's (" +
               rest.value("focused", "") + ")");
  // The first order saved by hand settles the group's ties, and its rows,
  // shorter without their marks, end the page sooner: the scroll, near the
  // end, keeps all of itself that the page still has.
  const double kept = std::min(before["scroll"].get<double>(), rest["end"].get<double>());
  check(std::abs(rest["scroll"].get<double>() - kept) <= 3,
        look + ": the page keeps its scroll (" + before["scroll"].dump() + " → " + rest["scroll"].dump() +
            ", the page's end at " + rest["end"].dump() + ")");
}

// A new category of Kup Bačke, its name typed and its fee "12,345" (three
// decimals), and Enter pressed in the fee field, at the top of the form: the
// save and the line beside it lie below the window, and the fee field keeps
// the focus, in sight, its message under it, whole; nothing is sent.
void fee_refused_by_enter(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a fee refused by Enter";
  open_tournament_section(page, w.open_tournaments, "Kup Bačke", w.sections, w.categories);
  page.press("d.enabled(d.panel(), " + js(w.add_category) + ")", look + ": " + w.add_category);
  const std::string fee = "d.field(d.panel(), " + js(w.category_fee) + ")";
  page.step("await d.unlocked(); await d.fill(d.panel(), " + js(w.category_name) +
                ", 'Kadeti B'); await d.fill(d.panel(), " + js(w.category_fee) + ", '12,345'); return null;",
            look + ": the name and the fee typed");
  note_place(page, fee, look);
  page.press(fee, look + ": click into the fee", false);
  page.tap(XK_Return, look + ": Enter in the fee");
  const json told = page.step(std::string(kSettled) + kInSight + "const fee = " + fee + ";" + R"JS(
    const form = fee.closest('form');
    const line = form.querySelector('.form-actions [role="alert"]');
    await d.until(() => d.squash(line.textContent), 'the refusal told');
    await d.frame();
    const note = document.getElementById(fee.getAttribute('aria-describedby'));
    const save = form.querySelector('button[type="submit"]');
    return { focused: document.activeElement === fee, field: inSight(fee), note: d.squash(note?.textContent),
      noteWhole: !!note && note.scrollWidth <= note.clientWidth && inSight(note), saveSeen: inSight(save),
      sent: window.__commands.sent.slice(window.__place.sent) };
  )JS",
                              look + ": the refusal");
  page.picture(pictures / ("focus-" + name_of(w) + "-fee-refused.png"));
  check_eq(told,
           json({{"focused", true},
                 {"field", true},
                 {"note", w.fee_refused},
                 {"noteWhole", true},
                 {"saveSeen", false},
                 {"sent", json::array()}}),
           look + ": the fee field keeps the focus in sight and tells the refusal under it, whole");
}

}  // namespace

void focus_after_press(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check_eq(page.step(categories_script(), "prepare a tournament of 21 categories", seconds_for_records(22)),
           json(21), "the tournament has 21 categories");
  check_eq(page.step(players_script(), "prepare 45 players who play nowhere", seconds_for_records(1 + 45)),
           json(45), "the directory has 45 players more");
  check_eq(page.step(pairs_script(), "prepare a doubles category of eight pairs",
                     seconds_for_records(1 + 1 + 26 + 8)),
           json(26), "the doubles have 26 players");
  page.step(prepare_category_script("knockout", 4), "prepare a knockout of four with its draw",
            prepare_category_seconds(4));
  // Twenty players, two categories and their entries, a draw and its 18
  // group matches played, each read and saved.
  const json juniors =
      page.step(groups_script(), "prepare a tournament of two groups-and-knockout categories",
                seconds_for_records(20 + 2 + 2 + 2 + 12 + 18));
  check(juniors.is_object(), "the groups-and-knockout categories are made");
  using Steps = LookSteps<Look>;
  const Steps rules = [&](PageDriver& on, const Look& w, const std::filesystem::path& at) {
    rules_reloaded(on, w, at, juniors);
  };
  for (const Look& w : looks()) {
    std::vector<Steps> all = {categories_deleted, players_deleted, draft_saved, pairs_removed, section_rings};
    // The small window, where the save and the groups lie far below the
    // top of the page.
    if (w.width == 760) all.insert(all.end(), {group_order_saved, rules});
    // The wide window, where the fee's column holds its whole message.
    else
      all.push_back(fee_refused_by_enter);
    steps_in_look(page, w, name_of(w), all, pictures);
  }
}

}  // namespace spinrok::probe
