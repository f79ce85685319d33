// The cash desk of a club's tournament in the real window: a collection moves
// none of the rows under the pointer, so that a quick second click lands on
// the player it was aimed at, and the focus stays in the collected row.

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
      "await d.sees(d.panel().querySelector('.cash-desk .cash-line [role=\"status\"]'), " + js(w.saved) +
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
  }
}

}  // namespace spinrok::probe
