// The cash desk of a club's tournament in the real window: a collection moves
// none of the rows under the pointer, so that a quick second click lands on
// the player it was aimed at, and the focus stays in the collected row; and
// the Tab key, pressed with the focus just above the window's lower edge,
// scrolls only as far as the next row's check box needs, not to the middle.

#include <X11/keysym.h>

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
  Keyboard keyboard;
  keyboard.tap(XK_Tab);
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

}  // namespace

void cash_desk(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check(resize_to(page.window(), page.view(), 1200, 800), "the window is 1200 × 800");
  page.step(prepare_script(), "prepare 26 players in three categories", 120);
  for (const Words& w : kRuns) {
    check(reload_with(page.view(), w.language, w.theme), "the page in " + w.language + ", " + w.theme);
    collect_in(page, w, pictures);
    tab_near_the_edge(page, w);
  }
}

}  // namespace spinrok::probe
