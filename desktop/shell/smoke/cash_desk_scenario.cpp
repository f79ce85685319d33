// The cash desk of a club's tournament in the real window: a collection moves
// none of the rows under the pointer, so that a quick second click lands on
// the player it was aimed at, and the focus stays in the collected row; and
// the Tab key, pressed with the focus just above the window's lower edge,
// scrolls only as far as the next row's check box needs, not to the middle.
// A desk of six categories, wider than the window, keeps whose row it is at
// its left and the categories' header under the toolbar, and the Tab key
// brings every box in clear of both and of the actions.

#include <X11/keysym.h>

#include <cmath>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

std::string club_tournament_script(const std::string& name, const std::string& categories,
                                   const std::string& players, const std::string& rest) {
  const char* const made = R"JS(
  const call = (name, args) => __SPINROK__.invoke(name, args);
  const rules = {
    third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null, group_count: 2,
    qualifiers_per_group: 2, best_of: 5, points_to_win: 11, win_by: 2, ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
  const tournamentId = crypto.randomUUID();
  await call('create_tournament_with_cover', { id: tournamentId, name: NAME, cover: null });
  const categories = [];
  for (const [name, discipline, feeMinor] of CATEGORIES) {
    const categoryId = crypto.randomUUID();
    await call('create_category_with_rules', { tournamentId, categoryId, name, discipline, format: 'knockout', feeMinor, rules });
    categories.push(categoryId);
  }
  const players = [];
  for (const [name, club] of PLAYERS) {
    const playerId = crypto.randomUUID();
    await call('save_player_checked', { requestId: crypto.randomUUID(), playerId, name, club, expected: null,
      profile: { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null } });
    players.push(playerId);
  }
)JS";
  return replaced(replaced(replaced(made, "NAME", js(name)), "CATEGORIES", categories), "PLAYERS", players) +
         rest;
}

namespace {

// Twenty-six players in three categories: all in a singles one, the first 13
// in a second, the first ten as five pairs in a doubles one.
std::string prepare_script() {
  return club_tournament_script(
      "Kup Srema",
      "[['Seniori', 'singles', 150000], ['Juniori', 'singles', 100000], ['Parovi', 'doubles', 200000]]",
      "Array.from({ length: 26 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} Petrović`, "
      "['Mladost', 'Partizan', ''][i % 3]])",
      R"JS(
  const groups = [players.map((id) => [id]), players.slice(0, 13).map((id) => [id]),
    [0, 2, 4, 6, 8].map((i) => [players[i], players[i + 1]])];
  for (const [at, playerGroups] of groups.entries()) {
    await call('register_entries', { tournamentId, categoryId: categories[at], playerGroups });
  }
  return null;
)JS");
}

struct Words {
  // The row collected from (from 0): each run takes a player the other left unpaid.
  int row;
  std::string language, theme, open_tournaments, cash, sections, collect, saved, paid, select;
};

const std::vector<Words> kRuns = {
    {1, "sr", "light", "Otvori turnire", "Blagajna", "Delovi turnira", "Naplati", "Zapis je sačuvan.",
     "Plaćeno", "Izaberi kategoriju za naplatu ili povraćaj"},
    {4, "en", "dark", "Open tournaments", "Cash desk", "Tournament sections", "Collect", "Record saved.",
     "Paid", "Select category for payment or refund"},
};

// The desk's row `ROW` (from 0) as the page has it.
const char* const kRow = "d.panel().querySelectorAll('.cash-desk tr[data-player]')[ROW]";

void collect_in(PageDriver& page, const Words& w, const std::filesystem::path& pictures) {
  open_tournament_section(page, w.open_tournaments, "Kup Srema", w.sections, w.cash);
  page.step(
      "await d.until(() => d.panel().querySelectorAll('.cash-desk tr[data-player]').length > 4, 'the rows');"
      "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
      "'the frame idle'); await d.frame(); return null;",
      "the cash desk shows its rows");
  if (failures != 0) return;
  const std::string at = std::to_string(w.row);
  const std::string row = replaced(kRow, "ROW", at);
  page.press(row + ".querySelector('input[type=\"checkbox\"]')", "tick the row's first category");
  const std::string collect = "[..." + row +
                              ".querySelectorAll('button')].find((b) => d.named(b).startsWith(" +
                              js(w.collect + ": ") + "))";
  // The button in sight first, so that what follows records the collection alone.
  page.step("await d.aim(" + collect + "); return null;", "bring the collect button into sight");
  page.step(
      "const area = d.panel().querySelector('.workspace-scroll');"
      "window.__scrolls = []; const began = performance.now();"
      "area.addEventListener('scroll', () => window.__scrolls.push([Math.round(performance.now() - began), "
      "area.scrollTop]));"
      "const rows = [0, 1, 2].map((i) => " +
          replaced(kRow, "ROW", at + " + i") +
          ");"
          "window.__boxes = () => [" +
          collect +
          ", ...rows].map((e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, "
          "r.height]; });"
          "window.__before = window.__boxes(); return null;",
      "record the scroll and the boxes under the pointer");
  page.press(collect, "press " + w.collect);
  const json after = page.step(
      "await d.sees(d.panel().querySelector('.cash-desk .toolbar-line [role=\"status\"]'), " + js(w.saved) +
          ");"
          "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
          "'the frame idle');"
          "await d.until(() => d.text(" +
          row + ").includes(" + js(w.paid) +
          "), 'the row paid');"
          // The jump came within 0.3 s of the collection: half a second more to see none comes.
          "await new Promise((done) => setTimeout(done, 500)); await d.frame();"
          "const active = document.activeElement;"
          "return { scrolls: window.__scrolls, moved: JSON.stringify(window.__boxes()) !== "
          "JSON.stringify(window.__before),"
          "  before: window.__before, after: window.__boxes(),"
          "  focus: active === document.body ? 'body' : d.named(active), inRow: " +
          row + ".contains(active) };",
      "the collection is saved");
  if (!after.is_object()) return;
  check_eq(after["scrolls"], json::array(), w.language + ": the table does not scroll after the collection");
  if (after["moved"] == true)
    std::cerr << "      boxes before " << after["before"].dump() << ", after " << after["after"].dump()
              << std::endl;
  check(after["moved"] == false, w.language + ": the collect button and the rows under the pointer stay put");
  check(after["inRow"] == true && after["focus"].get<std::string>().starts_with(w.select + ": "),
        w.language + ": the focus stays on a check box of the collected row (" + after["focus"].dump() + ")");
  page.picture(pictures / ("cash-desk-" + w.language + "-window.png"));
  check(screenshot(page.window(), (pictures / ("cash-desk-" + w.language + "-screen.png")).string()),
        w.language + ": a screenshot of the screen");
}

// The last check box of a row in the middle of the desk, 12 px above the
// view's lower edge, holds the focus; the next row's first lies wholly below.
const char* const kNearTheEdge = R"JS(
  const area = d.panel().querySelector('.workspace-scroll');
  const rows = [...d.panel().querySelectorAll('.cash-desk tr[data-player]')];
  const row = rows[Math.floor(rows.length / 2)];
  const stops = (tr) => [...tr.querySelectorAll('input:not(:disabled), button:not(:disabled)')];
  const last = stops(row).at(-1);
  const edge = Math.min(area.getBoundingClientRect().bottom, innerHeight);
  area.scrollBy({ top: last.getBoundingClientRect().bottom + 12 - edge, behavior: 'instant' });
  last.focus({ preventScroll: true });
  await d.frame();
  const next = stops(row.nextElementSibling)[0];
  return { scroll: area.scrollTop, next: d.named(next), below: next.getBoundingClientRect().top > edge };
)JS";

const char* const kAfterTab = R"JS(
  await d.frame(); await d.frame();
  const area = d.panel().querySelector('.workspace-scroll');
  const focused = document.activeElement.getBoundingClientRect();
  const edge = Math.min(area.getBoundingClientRect().bottom, innerHeight);
  return { scroll: area.scrollTop, focus: d.named(document.activeElement), top: focused.top, bottom: focused.bottom,
           edge, viewTop: area.getBoundingClientRect().top };
)JS";

void tab_near_the_edge(PageDriver& page, const Words& w) {
  const json before = page.step(kNearTheEdge, w.language + ": the focus just above the lower edge");
  if (!before.is_object()) return;
  check(before["below"] == true, w.language + ": the next stop lies below the view");
  page.tap(XK_Tab, w.language + ": Tab");
  const json after = page.step(kAfterTab, w.language + ": the Tab key pressed");
  if (!after.is_object()) return;
  check_eq(after["focus"], before["next"], w.language + ": Tab reaches the next row's first check box");
  const double room = after["edge"].get<double>() - after["bottom"].get<double>();
  const double scrolled = after["scroll"].get<double>() - before["scroll"].get<double>();
  std::cerr << "      Tab scrolled " << scrolled << " px; the control ends " << room << " px above the edge"
            << std::endl;
  check(after["top"].get<double>() >= after["viewTop"].get<double>() && room >= 7 && room <= 9,
        w.language +
            ": the control comes in whole at the lower edge, with room for its focus ring, not in the "
            "middle (" +
            std::to_string(room) + " px above the edge after " + std::to_string(scrolled) + " px)");
}

// Six categories over twelve players: a desk wider than the window.
std::string prepare_six_script() {
  return club_tournament_script(
      "Kup šest kategorija",
      "[['Seniori', 'singles', 150000], ['Juniori', 'singles', 100000], ['Kadeti', 'singles', 100000], "
      "['Veterani', 'singles', 100000], ['Parovi', 'doubles', 200000], ['Mešoviti', 'doubles', 200000]]",
      "Array.from({ length: 12 }, (_, i) => [`Šestić ${i + 1}`, 'Mladost'])",
      R"JS(
  for (const [at, categoryId] of categories.entries()) {
    const playerGroups = at >= 4 ? [players.slice(0, 2)] : players.map((id) => [id]);
    await call('register_entries', { tournamentId, categoryId, playerGroups });
  }
  return null;
)JS");
}

struct Wide {
  int width, height;
  std::string language, theme, open_tournaments, cash, sections;
};

const std::vector<Wide> kWide = {
    {1200, 800, "sr", "light", "Otvori turnire", "Blagajna", "Delovi turnira"},
    {760, 560, "en", "dark", "Open tournaments", "Cash desk", "Tournament sections"},
};

// The first row's player cell scrolled with the table to its middle and its
// end: at the table's left, on top, with a whole category's room before the
// actions.
const char* const kPlayerAtLeft = R"JS(
  const desk = d.panel().querySelector('.cash-desk');
  const box = desk.querySelector('.cash-scroll');
  const row = desk.querySelector('tr[data-player]');
  row.scrollIntoView({ block: 'nearest' });
  const seen = [];
  for (const share of [0.5, 1]) {
    box.scrollTo({ left: (box.scrollWidth - box.clientWidth) * share, behavior: 'instant' });
    await d.frame();
    const [player, category, actions] = ['td:first-child', 'td.category', 'td.actions'].map((c) =>
      row.querySelector(c).getBoundingClientRect());
    const hit = document.elementFromPoint(player.left + player.width / 2, player.top + player.height / 2);
    seen.push({ atLeft: Math.round(player.left - box.getBoundingClientRect().left),
      onTop: row.querySelector('td:first-child').contains(hit),
      room: actions.left - player.right >= category.width - 0.5 });
  }
  box.scrollTo({ left: 0, behavior: 'instant' });
  return seen;
)JS";

// The search field holds the focus, the toolbar in sight.
const char* const kSearchFocused = R"JS(
  const desk = d.panel().querySelector('.cash-desk');
  const area = d.panel().querySelector('.workspace-scroll');
  area.scrollTo({ top: 0, behavior: 'instant' });
  desk.querySelector('.list-toolbar').scrollIntoView({ block: 'nearest' });
  desk.querySelector('input[type="search"]').focus({ preventScroll: true });
  await d.frame();
  return { scroll: area.scrollTop, height: area.clientHeight };
)JS";

// Where the focus is after a key: seen whole inside the tab's view and the
// table's box, and on top at its centre (the table's own stop, taller than
// the view, by its header instead); the header's place against the toolbar.
// WebKit brings the focus in view itself a task after the key: a few frames
// go by first.
const char* const kFocusSeen = R"JS(
  for (let i = 0; i < 5; i++) await d.frame();
  const desk = d.panel().querySelector('.cash-desk');
  const area = d.panel().querySelector('.workspace-scroll');
  const view = area.getBoundingClientRect();
  const box = desk.querySelector('.cash-scroll').getBoundingClientRect();
  const active = document.activeElement;
  const region = active.classList.contains('cash-scroll');
  const seen = region ? desk.querySelector('th.category .column-name') : active;
  const own = seen.getBoundingClientRect();
  const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
  const inside = own.top >= Math.max(view.top, 0) && own.bottom <= Math.min(view.bottom, innerHeight) &&
    own.left >= box.left && own.right <= box.right;
  const bar = desk.querySelector('.list-toolbar').getBoundingClientRect();
  const head = desk.querySelector('thead').getBoundingClientRect();
  const table = desk.querySelector('.cash-scroll table').getBoundingClientRect();
  return { focus: d.named(active), region, seen: inside && !!hit && seen.contains(hit), scroll: area.scrollTop,
    headUnder: Math.round(head.top - bar.bottom), rowsUnder: table.top < bar.bottom };
)JS";

void six_categories(PageDriver& page, const Wide& w, const std::filesystem::path& pictures) {
  const std::string what = w.language + " at " + std::to_string(w.width);
  check(resize_to(page.window(), page.view(), w.width, w.height), "the window is " + what);
  check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
  open_tournament_section(page, w.open_tournaments, "Kup šest kategorija", w.sections, w.cash);
  page.step(
      "await d.until(() => d.panel().querySelector('.cash-desk tr[data-player]'), 'the rows');"
      "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
      "'the frame idle'); await d.frame(); return null;",
      what + ": the desk of six categories shows its rows");
  if (failures != 0) {
    page.picture(pictures / ("cash-six-failed-" + w.language + ".png"));
    return;
  }

  const json left = page.step(kPlayerAtLeft, what + ": the table scrolled sideways");
  const json wanted = {{"atLeft", 0}, {"onTop", true}, {"room", true}};
  check_eq(left, json::array({wanted, wanted}),
           what + ": whose row it is stays at the left, with a category's room before the actions");
  page.picture(pictures / ("cash-six-" + w.language + "-" + std::to_string(w.width) + ".png"));

  const json before = page.step(kSearchFocused, what + ": the search field holds the focus");
  if (!before.is_object()) return;
  page.tap(XK_Tab, what + ": Tab");
  const json into = page.step(kFocusSeen, what + ": Tab into the table");
  if (!into.is_object()) return;
  const double jump = std::abs(into["scroll"].get<double>() - before["scroll"].get<double>());
  std::cerr << "      Tab into the table scrolled " << jump << " px" << std::endl;
  check(
      into["region"] == true && into["seen"] == true && jump <= before["height"].get<double>() / 2,
      what + ": Tab into the table shows its header under the toolbar, without a jump (" + into.dump() + ")");

  // Down the rows: each stop seen whole and on top; the header stays under
  // the toolbar once the rows go under it.
  bool all_seen = true;
  json last;
  for (int press = 0; press < 30 && all_seen; ++press) {
    page.tap(XK_Tab, what + ": Tab");
    last = page.step(kFocusSeen, what + ": Tab " + std::to_string(press + 1));
    all_seen = last.is_object() && last["seen"] == true;
    if (!all_seen) std::cerr << "      not seen: " << last.dump() << std::endl;
  }
  check(all_seen,
        what + ": every box Tab reaches is seen whole, clear of the player, the header and the actions");
  if (!last.is_object()) return;
  check(last["rowsUnder"] == true && last["headUnder"] == 0,
        what + ": the header stays under the toolbar as the rows go under it (" + last.dump() + ")");
  page.picture(pictures / ("cash-six-header-" + w.language + "-" + std::to_string(w.width) + ".png"));
}

// A settlement made on a table scrolled sideways, in a small window: the
// focus comes back to the row on the box of the category settled, seen.
struct Settled {
  // The row settled (from 0): each run takes a player the other left alone.
  int row;
  std::string language, theme, open_tournaments, cash, sections, collect, refund, saved, paid, category;
};

const std::vector<Settled> kSettled = {
    {2, "sr", "light", "Otvori turnire", "Blagajna", "Delovi turnira", "Naplati", "Povraćaj",
     "Zapis je sačuvan.", "Plaćeno", "Veterani · Singl"},
    {3, "en", "dark", "Open tournaments", "Cash desk", "Tournament sections", "Collect", "Refund",
     "Record saved.", "Paid", "Veterani · Singles"},
};

// The row `ROW`, its cell of "Veterani" and the table's box, as the page has
// them; `controls(name)` is the row's button whose name begins so.
const char* const kSettledRow = R"JS(
  const desk = d.panel().querySelector('.cash-desk');
  const table = desk.querySelector('.cash-scroll');
  const row = desk.querySelectorAll('tr[data-player]')[ROW];
  const cell = row.querySelectorAll('td.category')[3];
  const tick = cell.querySelector('input');
  const button = (name) => [...row.querySelectorAll('button')].find((b) => d.named(b).startsWith(name + ': '));
)JS";

// Where the focus is once the settlement is told: in the row, by its name,
// and whether it is what the pointer finds at its centre; the table's
// sideways scroll and the pressed button's box.
const char* const kFocusAfterSettling = R"JS(
  await d.sees(desk.querySelector('.toolbar-line [role="status"]'), SAVED);
  await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), 'the frame idle');
  await d.until(() => d.text(cell).includes(SHOWN) === PAID, 'the category settled');
  await d.frame(); await d.frame();
  const active = document.activeElement;
  const own = active.getBoundingClientRect();
  const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
  const pressed = button(PRESSED).getBoundingClientRect();
  return { inRow: row.contains(active), focus: active === document.body ? 'body' : d.named(active),
    onTop: !!hit && active.contains(hit), box: [Math.round(own.left), Math.round(own.top)],
    left: table.scrollLeft, pressed: [pressed.left, pressed.top] };
)JS";

void settle_scrolled(PageDriver& page, const Settled& w, const std::filesystem::path& pictures) {
  const std::string what = w.language + " at 760";
  check(resize_to(page.window(), page.view(), 760, 560), "the window is " + what);
  check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
  open_tournament_section(page, w.open_tournaments, "Kup šest kategorija", w.sections, w.cash);
  const json shown = page.step(
      "await d.until(() => d.panel().querySelector('.cash-desk tr[data-player]'), 'the rows');"
      "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
      "'the frame idle'); await d.frame(); return true;",
      what + ": the desk of six categories shows its rows");
  if (shown != true) return;
  const std::string row = replaced(kSettledRow, "ROW", std::to_string(w.row));
  // An element of the row's, for a press.
  const auto of_row = [&](const std::string& element) {
    return "(async () => {" + row + "return " + element + "; })()";
  };
  // The row in the middle of the view and its fourth category in the middle
  // of the table, clear of the player's column and the actions.
  const json placed = page.step(row + R"JS(
    const area = d.panel().querySelector('.workspace-scroll');
    area.scrollBy({ top: row.getBoundingClientRect().top - (area.getBoundingClientRect().top + area.clientHeight / 2),
      behavior: 'instant' });
    const [player, actions] = ['td.player', 'td.actions'].map((c) => row.querySelector(c).getBoundingClientRect());
    const own = cell.getBoundingClientRect();
    table.scrollBy({ left: own.left + own.width / 2 - (player.right + actions.left) / 2, behavior: 'instant' });
    await d.frame();
    const first = row.querySelector('input').getBoundingClientRect();
    const hit = document.elementFromPoint(first.left + first.width / 2, first.top + first.height / 2);
    return { left: table.scrollLeft, firstSeen: row.querySelector('input').contains(hit) };
  )JS",
                                what + ": the table scrolled to the row's fourth category");
  if (!placed.is_object()) return;
  check(placed["left"].get<double>() > 0 && placed["firstSeen"] == false,
        what + ": the row's first box lies out of sight (" + placed.dump() + ")");
  page.press(of_row("tick"), what + ": tick Veterani", false);
  page.press(of_row("button(" + js(w.collect) + ")"), what + ": press " + w.collect, false);
  const auto told = [&](const std::string& pressed, bool paid) {
    return replaced(
        replaced(replaced(replaced(kFocusAfterSettling, "SAVED", js(w.saved)), "SHOWN", js(w.paid)), "PAID",
                 paid ? "true" : "false"),
        "PRESSED", js(pressed));
  };
  const json collected = page.step(row + told(w.collect, true), what + ": the collection is saved");
  page.picture(pictures / ("cash-settled-" + w.language + "-760-collected.png"));
  if (!collected.is_object()) return;
  const auto on_the_box = [&](const json& after, const std::string& how) {
    check(after["inRow"] == true && after["focus"].get<std::string>().ends_with(" · " + w.category) &&
              after["onTop"] == true,
          what + ": " + how + ", the focus is on the settled category's box, seen (" + after.dump() + ")");
  };
  on_the_box(collected, "after " + w.collect);
  check(collected["left"] == placed["left"],
        what + ": the table did not scroll sideways, the box was in sight (" + collected.dump() + ")");

  // A refund of it with the table scrolled to its end, where the box and the
  // row's first are out of sight: the box is brought in as the Tab key
  // brings it.
  page.press(of_row("tick"), what + ": tick Veterani again", false);
  const json away = page.step(row + R"JS(
    table.scrollTo({ left: table.scrollWidth, behavior: 'instant' });
    await d.frame();
    const own = tick.getBoundingClientRect();
    const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
    return !tick.contains(hit);
  )JS",
                              what + ": the table scrolled to its end");
  check(away == true, what + ": the ticked box lies out of sight");
  page.press(of_row("button(" + js(w.refund) + ")"), what + ": press " + w.refund, false);
  // Confirmed from the keyboard, so that the box shows its focus ring.
  const json confirm = page.step(
      "const button = await d.until(() => [...document.querySelectorAll('dialog[open] .dialog-actions "
      "button')].find((b) => d.named(b) === " +
          js(w.refund) +
          " && !b.disabled), 'the refund asked');"
          "button.focus(); await d.frame(); return document.activeElement === button;",
      what + ": the refund asked");
  check(confirm == true, what + ": the dialog's " + w.refund + " holds the focus");
  Keyboard keyboard;
  keyboard.tap(XK_Return);
  const json refunded = page.step(row + told(w.refund, false), what + ": the refund is saved");
  page.picture(pictures / ("cash-settled-" + w.language + "-760-refunded.png"));
  if (refunded.is_object()) on_the_box(refunded, "after " + w.refund);
}

// The foot of what stays over the rows as they scroll: the toolbar and,
// under it, the copy of the categories' header.
const char* const kCover = R"JS(
  const cover = () => Math.max(...['.list-toolbar', '.cash-head'].map((part) =>
    d.panel().querySelector(`.cash-desk ${part}`).getBoundingClientRect().bottom));
)JS";

// Where the focus stands after a Shift+Tab, against the toolbar and the
// header that stay over the rows: the control's name, how far below them it
// begins, whether it is the control seen at its centre, and how far the view
// has scrolled.
const std::string kAfterShiftTab = std::string(kCover) + R"JS(
  await d.frame(); await d.frame();
  const area = d.panel().querySelector('.workspace-scroll');
  const active = document.activeElement;
  const box = active.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return { scroll: area.scrollTop, focus: active === document.body ? 'body' : d.named(active),
           below: box.top - cover(), seen: !!hit && active.contains(hit) };
)JS";

// Shift+Tab came to the control named `expected`, which now lies whole
// just below the toolbar and the header, clear of them with room for its
// focus ring: the view scrolled only as far as the control needed.
void check_at_the_top(const json& after, const json& expected, const std::string& what) {
  if (!after.is_object()) return;
  check_eq(after["focus"], expected, what + ": Shift+Tab reaches the control before");
  const double below = after["below"].get<double>();
  std::cerr << "      the control begins " << below << " px below the header" << std::endl;
  check(below >= 5 && below <= 9 && after["seen"] == true,
        what + ": the control comes in whole just below the header, not under it nor further down (" +
            std::to_string(below) + " px below it)");
}

// The first check box of a row in the middle of the desk holds the focus,
// just below the toolbar and the header that stay over the rows; the last
// control of the row above lies under them.
const std::string kNearTheTop = std::string(kCover) + R"JS(
  const area = d.panel().querySelector('.workspace-scroll');
  const rows = [...d.panel().querySelectorAll('.cash-desk tr[data-player]')];
  const row = rows[Math.floor(rows.length / 2)];
  const stops = (tr) => [...tr.querySelectorAll('input:not(:disabled), button:not(:disabled)')];
  const first = stops(row)[0];
  area.scrollBy({ top: first.getBoundingClientRect().top - cover() - 12, behavior: 'instant' });
  first.focus({ preventScroll: true });
  await d.frame();
  const before = stops(row.previousElementSibling).at(-1);
  return { scroll: area.scrollTop, before: d.named(before),
           under: before.getBoundingClientRect().top < cover() };
)JS";

void shift_tab_near_the_top(PageDriver& page, const Words& w, const std::filesystem::path& pictures) {
  const json before = page.step(kNearTheTop, w.language + ": the focus just below the toolbar");
  if (!before.is_object()) return;
  check(before["under"] == true, w.language + ": the control before lies under the toolbar");
  page.tap(XK_Tab, w.language + ": Shift+Tab", {XK_Shift_L});
  const json after = page.step(kAfterShiftTab, w.language + ": Shift+Tab pressed");
  check_at_the_top(after, before["before"], w.language + ": near the top");
  if (after.is_object())
    std::cerr << "      Shift+Tab scrolled " << after["scroll"].get<double>() - before["scroll"].get<double>()
              << " px" << std::endl;
  page.picture(pictures / ("cash-desk-" + w.language + "-shift-tab-top.png"));
}

// A check box of a row near the top of the desk holds the focus while the
// view is scrolled to the desk's end, so far that the rows above it are no
// longer drawn (the row with the focus stays drawn).
const char* const kScrolledAway = R"JS(
  const area = d.panel().querySelector('.workspace-scroll');
  const stops = (tr) => [...tr.querySelectorAll('input:not(:disabled), button:not(:disabled)')];
  const row = d.panel().querySelectorAll('.cash-desk tr[data-player]')[3];
  const above = row.previousElementSibling;
  const before = { player: above.dataset.player, name: d.named(stops(above).at(-1)) };
  stops(row)[0].focus();
  area.scrollTo({ top: area.scrollHeight, behavior: 'instant' });
  await d.until(() => !d.panel().querySelector(`.cash-desk tr[data-player="${before.player}"]`),
    'the rows above the focused one no longer drawn');
  await d.frame();
  return { before: before.name, focused: row.contains(document.activeElement) };
)JS";

void shift_tab_scrolled_away(PageDriver& page, const Words& w, const std::filesystem::path& pictures) {
  const json before = page.step(kScrolledAway, w.language + ": the desk scrolled away from the focused row");
  if (!before.is_object()) return;
  check(before["focused"] == true, w.language + ": the row keeps the focus");
  page.tap(XK_Tab, w.language + ": Shift+Tab", {XK_Shift_L});
  check_at_the_top(page.step(kAfterShiftTab, w.language + ": Shift+Tab pressed"), before["before"],
                   w.language + ": from a row scrolled away");
  page.picture(pictures / ("cash-desk-" + w.language + "-shift-tab-drawn.png"));
}

}  // namespace

void cash_desk(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check(resize_to(page.window(), page.view(), 1200, 800), "the window is 1200 × 800");
  // A tournament, three categories, 26 players and 44 entries.
  page.step(prepare_script(), "prepare 26 players in three categories", seconds_for_records(1 + 3 + 26 + 44));
  for (const Words& w : kRuns) {
    check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
    collect_in(page, w, pictures);
    tab_near_the_edge(page, w);
    shift_tab_near_the_top(page, w, pictures);
    shift_tab_scrolled_away(page, w, pictures);
  }
  // A tournament, six categories, twelve players and fifty entries.
  page.step(prepare_six_script(), "prepare twelve players in six categories",
            seconds_for_records(1 + 6 + 12 + 50));
  for (const Wide& w : kWide) six_categories(page, w, pictures);
  for (const Settled& w : kSettled) settle_scrolled(page, w, pictures);
}

}  // namespace spinrok::probe
