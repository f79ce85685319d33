// How long the organiser waits for the screens that grow with the event, in
// the real window. Measured by bench/bench_screens.cpp, which runs one
// program per size side by side, sends a line per measurement and reads the
// figures.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// The directory, a tournament with one category of 16 entries and a
// tournament of 20 categories with their fees, some of them paid: made
// through the commands (the screens are what is measured, not how the data
// came in). With PHOTOS every player has a photo of the size the crop makes.
const char* const kPrepareLists = R"JS(
  const call = (name, args) => __SPINROK__.invoke(name, args);
  const firsts = ['Ana', 'Bora', 'Vesna', 'Goran', 'Dragana', 'Đorđe', 'Jelena', 'Zoran', 'Ivana', 'Jovan', 'Katarina',
    'Lazar', 'Ljiljana', 'Marko', 'Nada', 'Nikola', 'Olivera', 'Petar', 'Ružica', 'Srđan', 'Tamara', 'Uroš', 'Filip',
    'Čedomir', 'Milica', 'Aleksandra'];
  const lasts = ['Petrović', 'Jovanović', 'Nikolić', 'Marković', 'Đorđević', 'Stojanović', 'Ilić', 'Stanković',
    'Pavlović', 'Milošević', 'Todorović', 'Kostić', 'Živković', 'Šarić', 'Ćirić', 'Vasić', 'Radovanović', 'Lukić',
    'Mitrović', 'Obradović', 'Despotović-Vukašinović'];
  const clubs = ['STK Mladost 023', 'STK Partizan', 'STK Vojvodina', 'STK Crvena zvezda', 'STK Spartak Subotica',
    'STK Radnički Kragujevac', 'STK Novi Sad', ''];
  // Sixteen pictures drawn with some texture, so that each encodes to about
  // what a cropped photo weighs.
  const pictures = [];
  for (let k = 0; k < 16; k++) {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 512;
    const g = canvas.getContext('2d');
    const fill = g.createLinearGradient(0, 0, 512, 512);
    fill.addColorStop(0, `hsl(${k * 23}, 45%, 72%)`);
    fill.addColorStop(1, `hsl(${k * 23 + 140}, 35%, 30%)`);
    g.fillStyle = fill;
    g.fillRect(0, 0, 512, 512);
    for (let s = 0; s < TEXTURE; s++) {
      g.fillStyle = `hsla(${(k * 37 + s * 11) % 360}, 40%, ${30 + ((s * 7) % 50)}%, 0.35)`;
      g.beginPath();
      g.arc((s * 97 + k * 13) % 512, (s * 61 + k * 29) % 512, 4 + ((s * 13) % 36), 0, 7);
      g.fill();
    }
    pictures.push(canvas.toDataURL('image/jpeg', 0.8));
  }
  const players = [];
  for (let i = 0; i < PLAYERS; i++) {
    const id = crypto.randomUUID();
    const name = `${firsts[i % firsts.length]} ${lasts[(i * 7 + Math.floor(i / 26)) % lasts.length]}`;
    await call('save_player_checked', {
      requestId: crypto.randomUUID(), playerId: id, name, club: clubs[i % clubs.length], expected: null,
      profile: { birth_year: 1950 + (i % 60), city: i % 2 ? 'Novi Sad' : 'Beograd', country: 'Srbija', email: '',
        phone: '', notes: '', photo: PHOTOS ? pictures[i % pictures.length] : null },
    });
    players.push(id);
  }
  const rules = {
    third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null, group_count: 2,
    qualifiers_per_group: 2, best_of: 5, points_to_win: 11, win_by: 2, ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
  const category = async (tournamentId, name, discipline, feeMinor) => {
    const categoryId = crypto.randomUUID();
    await call('create_category_with_rules', { tournamentId, categoryId, name, discipline, format: 'knockout', feeMinor, rules });
    return categoryId;
  };
  const registrations = crypto.randomUUID();
  await call('create_tournament_with_cover', { id: registrations, name: 'Prijave', cover: null });
  const seniors = await category(registrations, 'Seniori', 'singles', 100000);
  await call('register_entries', { tournamentId: registrations, categoryId: seniors,
    playerGroups: players.slice(0, 16).map((id) => [id]) });

  // Player j plays one singles category, every third a second one, and every
  // fifth pair of neighbours a doubles category; every third pays it all.
  const cash = crypto.randomUUID();
  await call('create_tournament_with_cover', { id: cash, name: 'Blagajna', cover: null });
  const fees = [];
  const categories = [];
  for (let c = 0; c < 20; c++) {
    const doubles = c >= 16;
    fees.push(doubles ? 120000 : 80000 + 10000 * (c % 4));
    categories.push(await category(cash, doubles ? `Dubl ${c - 15}` : `Singl ${c + 1}`, doubles ? 'doubles' : 'singles', fees[c]));
  }
  const groups = categories.map(() => []);
  const cashPlayers = players.slice(0, CASH);
  cashPlayers.forEach((id, j) => {
    groups[j % 16].push([id]);
    if (j % 3 === 0 && (j + 5) % 16 !== j % 16) groups[(j + 5) % 16].push([id]);
    if (j % 10 === 0 && j + 1 < cashPlayers.length) groups[16 + (Math.floor(j / 10) % 4)].push([id, cashPlayers[j + 1]]);
  });
  const owed = new Map();
  for (const [c, list] of groups.entries()) {
    if (list.length === 0) continue;
    const entries = await call('register_entries', { tournamentId: cash, categoryId: categories[c], playerGroups: list });
    for (const entry of entries) {
      entry.members.forEach((member, m) => {
        const share = entry.members.length === 1 ? fees[c] : fees[c] / 2;
        owed.set(member.id, [...(owed.get(member.id) ?? []), { entry_id: entry.id, amount_minor: share }]);
        void m;
      });
    }
  }
  for (const [j, id] of cashPlayers.entries()) {
    if (j % 3 !== 1) continue;
    const expected = owed.get(id) ?? [];
    await call('settle_player_cash', { requestId: crypto.randomUUID(), tournamentId: cash, playerId: id,
      entryIds: expected.map((e) => e.entry_id), paid: true, expected });
  }
  const rows = new Set(groups.flat(2)).size;
  const photo = Math.round(pictures.reduce((sum, picture) => sum + picture.length, 0) / pictures.length);
  return { registrations, seniors, cash, categories, rows, photo };
)JS";

// Page helpers of the measurements: `d.painted(ready)` answers the time at
// the first frame painted once `ready()` holds (checked once a frame, so
// that the check costs the page nothing between frames); `d.idle()` waits
// until the visible tab shows no "Učitavanje…" and has been quiet a moment.
const char* const kTiming = R"JS(
  d.painted ??= (ready, what, ms = 120000) => new Promise((resolve, reject) => {
    const end = performance.now() + ms;
    const frame = () => {
      let seen = false;
      try { seen = ready(); } catch { seen = false; }
      if (seen) {
        const after = new MessageChannel();
        after.port1.onmessage = () => resolve(performance.now());
        after.port2.postMessage(0);
      } else if (performance.now() > end) {
        reject(new Error(`${what}: not seen within ${ms} ms`));
      } else {
        requestAnimationFrame(frame);
      }
    };
    requestAnimationFrame(frame);
  });
  d.loading ??= (root) => [...root.querySelectorAll('p')].some((p) => p.textContent.trim() === 'Učitavanje…');
  d.idle ??= async () => {
    await d.until(() => !d.loading(d.panel()), 'the tab has loaded', 120000);
    await new Promise((done) => setTimeout(done, 250));
    await d.frame();
  };
  d.tab ??= (root, name) => root.querySelector(`.category-tabs button[data-tab="${name}"]`);
)JS";

struct Measure {
  // Brings the page to where the measured click starts, as the organiser
  // goes (run once, then after every measurement): the control pressed (an
  // expression over `d`) unless the page is `there` already (an expression,
  // where it may be), and the state awaited after it.
  const char* away;
  const char* there;
  const char* arrived;
  // Clicks and answers {ui, bare}: the click to the first painted frame of
  // the idle screen, and the bare reads of that screen sent together from
  // the same idle page. The click is a script's, at the moment the clock
  // starts: it is not what is checked, and the pointer's way to the page
  // would be timed with it.
  const char* timed;
};

// The player directory, from the tournament list of a work tab: the list
// shown with every player counted and the search field usable.
const Measure kDirectory = {"d.enabled(d.panel(), 'Turniri')", nullptr, "await d.idle();",
                            R"JS(
  const nav = await d.enabled(d.panel(), 'Igrači');
  const began = performance.now();
  nav.click();
  const shown = await d.painted(() => {
    const p = d.panel().querySelector('.player-directory');
    const search = p?.querySelector('input[type="search"]');
    return p && search && !search.disabled && !d.loading(p) && p.querySelector('.player-profile') &&
      d.squash(p.querySelector('.count')?.textContent) === `${IDS.players} / ${IDS.players}`;
  }, 'the directory');
  await d.idle();
  const bare = performance.now();
  await __SPINROK__.invoke('list_players', {});
  return { ui: shown - began, bare: performance.now() - bare };
)JS"};

// The registrations tab of the 16-entry category, from its tournament's
// category list: entries counted, the first of them and the picker drawn,
// the tabs enabled. (The entries are a windowed list: the cards below the
// window's end are not drawn.)
const Measure kRegistrations = {"d.enabled(d.panel(), 'Nazad')",
                                "d.panel().querySelector('.category-list-page, .row button.open')",
                                R"JS(
  await d.until(() => d.panel().querySelector('.row button.open'), 'the category list');
  await d.idle();
)JS",
                                R"JS(
  const open = await d.until(() => d.panel().querySelector('.row button.open'), 'the category');
  const began = performance.now();
  open.click();
  const shown = await d.painted(() => {
    const p = d.panel();
    const tab = d.tab(p, 'registrations');
    return tab && !tab.disabled && d.squash(p.querySelector('.registration-summary strong')?.textContent) === '16' &&
      p.querySelector('.entry-card') && p.querySelector('.picker-row') && !d.loading(p);
  }, 'the registrations');
  await d.idle();
  const ids = { tournamentId: IDS.registrations, categoryId: IDS.seniors };
  const bare = performance.now();
  await Promise.all([__SPINROK__.invoke('list_entries', { categoryId: ids.categoryId }),
    __SPINROK__.invoke('list_players', {})]);
  return { ui: shown - began, bare: performance.now() - bare };
)JS"};

// The cash desk of the tournament of 20 categories, from its settings tab.
const Measure kCash = {"d.enabled(d.panel().querySelector('.category-tabs'), 'Podešavanja')", nullptr,
                       "await d.idle();",
                       R"JS(
  const tab = await d.enabled(d.panel().querySelector('.category-tabs'), 'Blagajna');
  const began = performance.now();
  tab.click();
  const shown = await d.painted(() => {
    const p = d.panel().querySelector('.cash-desk');
    return p && p.querySelector('.cash-totals') && p.querySelector('tr[data-player]') && !d.loading(p) &&
      ![...p.querySelectorAll('.notice')].some((n) => n.textContent.trim() === 'Učitavanje…') &&
      d.squash(p.querySelector('.count')?.textContent) === `${IDS.rows} / ${IDS.rows}`;
  }, 'the cash desk');
  await d.idle();
  const bare = performance.now();
  await Promise.all([__SPINROK__.invoke('cash_ledger', { tournamentId: IDS.cash }),
    ...IDS.categories.map((categoryId) => __SPINROK__.invoke('list_entries', { categoryId }))]);
  return { ui: shown - began, bare: performance.now() - bare };
)JS"};

// The bracket of the knockout category, from the category's settings tab.
const Measure kBracket = {
    "d.until(() => d.panel().querySelector('.category-tabs button[data-tab=\"settings\"]'), 'the settings "
    "tab')",
    nullptr, "await d.idle();",
    R"JS(
  const tab = await d.until(() => { const t = d.tab(d.panel(), 'draw'); return t && !t.disabled && t; }, 'the draw tab');
  const began = performance.now();
  tab.click();
  const shown = await d.painted(() => {
    const p = d.panel();
    const draw = d.tab(p, 'draw');
    return draw && !draw.disabled && p.querySelector('.bracket-canvas .bracket-match') && !d.loading(p);
  }, 'the bracket');
  await d.idle();
  const ids = { tournamentId: IDS.tournamentId, categoryId: IDS.categoryId };
  const bare = performance.now();
  await Promise.all([__SPINROK__.invoke('get_category_draw', ids), __SPINROK__.invoke('get_category_rules', ids),
    __SPINROK__.invoke('list_entries', { categoryId: ids.categoryId }), __SPINROK__.invoke('get_competition_state', ids)]);
  return { ui: shown - began, bare: performance.now() - bare };
)JS"};

}  // namespace

void screen_timing(Application& app, const std::string& shape) {
  check(wait_for_page(app, "main", kSpareTimePatience), "the program's page loads");
  PageDriver page(app, "main", kSpareTimePatience);
  const auto dash = shape.find('-');
  const std::string kind = shape.substr(0, dash);
  const int size = dash == std::string::npos ? 0 : std::stoi(shape.substr(dash + 1));
  const bool lists = kind == "lists" || kind == "plain";
  check(size > 0 && (lists || kind == "bracket"), "a shape lists-N, plain-N or bracket-N");
  if (failures != 0) return;

  json ids;
  if (lists) {
    std::string body = replaced(kPrepareLists, "PLAYERS", std::to_string(size));
    body = replaced(replaced(body, "CASH", std::to_string(size * 6 / 10)), "TEXTURE", "900");
    body = replaced(body, "PHOTOS", kind == "lists" ? "true" : "false");
    ids = page.step(body, "prepare " + std::to_string(size) + " players", 1800);
    if (ids.is_object()) ids["players"] = size;
    std::printf("      photos of %s characters each\n", ids.value("photo", json()).dump().c_str());
  } else {
    ids = page.step(prepare_category_script("knockout", size),
                    "prepare a category of " + std::to_string(size) + " entries", 1800);
  }
  const auto fill = [&](const char* body) { return kTiming + replaced(body, "IDS", ids.dump()); };
  const auto go = [&](const std::string& body, const std::string& what) { page.step(kTiming + body, what); };
  // A press, and the shown tab idle after it.
  const auto press = [&](const std::string& locate, const std::string& what) {
    page.press(locate, what);
    go("await d.idle();", what + ": the tab idle");
  };
  const auto open_tab = [&](const std::string& locate, const std::string& what) {
    page.open_tab(locate, what);
    go("await d.idle();", what + ": the tab idle");
  };
  // Brings the page to where a measured click starts.
  const auto away = [&](const Measure& measure, const std::string& what) {
    if (measure.there == nullptr ||
        page.step(std::string("return !!(") + measure.there + ");", what + ": where the page is") != true)
      page.press(measure.away, what);
    go(measure.arrived, what + ": arrived");
  };

  // One work tab per measured screen, each brought to where its click starts.
  page.to_front();
  page.press("d.until(() => d.control(d.panel(), /Otvori turnire/))", "open the tournaments");
  const auto open_tournament = [&](const std::string& name) {
    open_tab("d.until(() => d.card(d.panel(), " + js(name) + "), 'its card')", "open the tournament " + name);
  };
  // The home tab's tournament list (the home button may bring back its dashboard).
  const auto home = [&] {
    press("d.enabled(document, 'Home')", "the home tab");
    if (page.step("return !!d.control(d.panel(), /Otvori turnire/);", "the home tab's dashboard") == true) {
      press("d.enabled(d.panel(), /Otvori turnire/)", "the home tab's tournament list");
    }
    go("await d.until(() => d.card(d.panel(), 'Prijave'), 'the tournament list');",
       "the home tab's tournament list");
  };
  std::map<std::string, Measure> measures;
  if (lists) {
    open_tab("d.enabled(d.panel(), 'Igrači')", "a work tab of the directory");
    measures["directory"] = kDirectory;
    home();
    open_tournament("Prijave");
    press("d.enabled(d.panel().querySelector('.category-tabs'), 'Kategorije')", "its categories");
    measures["registrations"] = kRegistrations;
    home();
    open_tournament("Blagajna");
    measures["cash"] = kCash;
  } else {
    open_tournament("Veliki turnir");
    press("d.enabled(d.panel().querySelector('.category-tabs'), 'Kategorije')", "its categories");
    press("d.until(() => d.panel().querySelector('.row button.open'))", "the category");
    measures["bracket"] = kBracket;
  }
  // Which work tab holds which screen: the tabs opened in the order above.
  const json tabs = page.step(
      "return [...document.querySelectorAll('[data-duplicate-tab]')].map((e) => e.dataset.duplicateTab)"
      ".filter((id) => id !== 'home');",
      "the work tabs");
  std::map<std::string, std::string> tab_of;
  {
    std::size_t at = 0;
    for (const auto& name : lists ? std::vector<std::string>{"directory", "registrations", "cash"}
                                  : std::vector<std::string>{"bracket"}) {
      if (tabs.is_array() && at < tabs.size()) tab_of[name] = tabs[at++].get<std::string>();
    }
  }
  // The tab of a measured screen, pressed in the strip unless it shows.
  const auto show = [&](const std::string& name) {
    page.to_front();
    const std::string entry = "document.getElementById('work-tab-' + " + js(tab_of[name]) + ")";
    if (page.step("return " + entry + ".getAttribute('aria-selected') === 'true';", "the tab of " + name) !=
        true)
      page.press(entry, "show the tab of " + name);
    go("await d.until(() => " + entry +
           ".getAttribute('aria-selected') === 'true', 'the tab'); await d.idle();",
       "show the tab of " + name);
  };
  for (const auto& [name, measure] : measures) {
    show(name);
    away(measure, "ready for " + name);
  }
  std::printf("%s\n", failures == 0 ? "ready" : "failed");
  std::fflush(stdout);
  if (failures != 0) return;

  std::string line;
  while (read_input_line(line)) {
    const auto found = measures.find(line);
    if (found == measures.end()) break;
    show(line);
    const json took = page.step(fill(found->second.timed), "measure " + line, 300);
    if (!took.is_object()) break;
    away(found->second, "back from " + line);
    std::printf("timed %s %.3f %.3f\n", line.c_str(), took["ui"].get<double>(), took["bare"].get<double>());
    std::fflush(stdout);
  }
}

}  // namespace spinrok::probe
