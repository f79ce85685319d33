// The time from pressing "save" on a match result to the match list showing
// it, in the real window, for a category of 256 entries. Measured by
// bench/bench_match_save.cpp, which sends "save" lines and reads the figures.

#include <cstdio>
#include <string>

#include "page_driver.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

constexpr int kEntries = 256;

// The category is made through the commands (the screens are not what is
// measured here): a tournament, the players registered, an automatic draw.
const char* const kPrepare = R"JS(
  const call = (name, args) => __SPINROK__.invoke(name, args);
  const tournamentId = crypto.randomUUID();
  const categoryId = crypto.randomUUID();
  const groups = FORMAT === 'groups_knockout';
  const rules = {
    third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null,
    group_count: groups ? ENTRIES / 4 : 2, qualifiers_per_group: 2, best_of: BEST_OF, points_to_win: 11, win_by: 2,
    ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
  await call('create_tournament_with_cover', { id: tournamentId, name: 'Veliki turnir', cover: null });
  await call('create_category_with_rules', {
    tournamentId, categoryId, name: 'Otvoreno', discipline: 'singles', format: FORMAT, feeMinor: 0, rules,
  });
  const profile = { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null };
  const players = [];
  for (let i = 0; i < ENTRIES; i++) {
    const playerId = crypto.randomUUID();
    await call('save_player_checked', {
      requestId: crypto.randomUUID(), playerId, name: `Igrač ${i + 1}`, club: `Klub ${i % 16}`, profile, expected: null,
    });
    players.push([playerId]);
  }
  // One registration takes at most 1,000 entries.
  for (let at = 0; at < players.length; at += 500) {
    await call('register_entries', { tournamentId, categoryId, playerGroups: players.slice(at, at + 500) });
  }
  const settings = { group_count: rules.group_count, qualifiers_per_group: rules.qualifiers_per_group };
  const draft = await call('preview_category_draw', { tournamentId, categoryId, mode: 'automatic', settings, seeds: [] });
  await call('save_category_draw', { tournamentId, draw: { ...draft, id: crypto.randomUUID(), revision: 0 }, expectedRevision: 0 });
  return { tournamentId, categoryId };
)JS";

// The card of the match at `INDEX` of the shown page.
const char* const kCard = R"JS(
  d.until(() => [...d.panel().querySelectorAll('.match-card')]).then((cards) => cards[INDEX % cards.length])
)JS";

// The sets of the open result dialog past the third, counted.
const char* const kExtraSets = R"JS(
  const dialog = await d.until(() => { const x = d.panel().querySelector('dialog.result-dialog');
    return x?.open && x.querySelectorAll('.set-row').length >= 3 ? x : null; }, 'the result dialog');
  return dialog.querySelectorAll('.set-row').length - 3;
)JS";

// Types three sets that the first side wins into the open dialog of the
// match at `INDEX` and arms the clock: the press on "save" starts it; it
// stops at the first frame painted once the list is idle again: the dialog
// closed, the card showing the new sets, no "Učitavanje…" and the category's
// tab buttons enabled (the tab no longer busy). The list's change alone is
// noted too. The page is checked once a frame, which costs it nothing between.
const char* const kArm = R"JS(
  const p = d.panel();
  const key = (await CARD).dataset.match;
  const dialog = await d.until(() => { const x = p.querySelector('dialog.result-dialog');
    return x?.open && x.querySelectorAll('.set-row').length === 3 ? x : null; }, 'the result dialog');
  const loser = 3 + (SCORE % 5);
  dialog.querySelectorAll('.set-row').forEach((row) => {
    const [a, b] = row.querySelectorAll('input');
    d.type(a, 11); d.type(b, loser);
  });
  const shown = `Set 1: 11:${loser}`;
  const clock = window.__clock = { pressed: null, listed: null, painted: null };
  const save = await d.enabled(dialog, 'Sačuvaj rezultat');
  save.addEventListener('click', () => {
    clock.pressed = performance.now();
    const frame = () => {
      const now = p.querySelector(`[data-match="${key}"]`);
      const listed = !dialog.open && now &&
        d.squash(now.querySelector('.match-set-summary')?.textContent).startsWith(shown);
      if (listed && clock.listed === null) clock.listed = performance.now();
      const idle = listed && !/Učitavanje/.test(p.querySelector('.match-count')?.textContent ?? 'Učitavanje') &&
        [...p.querySelectorAll('.category-tabs button')].every((tab) => !tab.disabled);
      if (!idle) return requestAnimationFrame(frame);
      const after = new MessageChannel();
      after.port1.onmessage = () => { clock.painted = performance.now(); };
      after.port2.postMessage(0);
    };
    requestAnimationFrame(frame);
  }, { capture: true, once: true });
  return key;
)JS";

// The same kind of save through the bare command, on a match that the list
// does not show, and the three reads with which the list reloads after a
// save, for comparison.
const char* const kBare = R"JS(
  const clock = await d.until(() => window.__clock.painted !== null && window.__clock, 'the list shows the result');
  // The bare save runs on a quiet page, not behind the list's own work.
  await new Promise((done) => setTimeout(done, 300));
  await d.frame();
  const call = (name, args) => __SPINROK__.invoke(name, args);
  const ids = { tournamentId: IDS.tournamentId, categoryId: IDS.categoryId };
  const groups = FORMAT === 'groups_knockout';
  const other = await call('get_match_page', { ...ids, group: groups ? 1 : 0, round: 0, page: groups ? 0 : 1, knockout: false });
  const match = other.matches[INDEX % other.matches.length];
  const loser = 3 + (SCORE % 5);
  const request = {
    request_id: crypto.randomUUID(), tournament_id: ids.tournamentId, category_id: ids.categoryId, draw_id: other.draw.id,
    rules_revision: other.rules_revision, key: match.key, expected_revision: match.revision,
    result: { first: match.first, second: match.second, winner: match.first, outcome: 'played',
      sets: [0, 1, 2].map(() => ({ first: 11, second: loser })), rules: other.rules },
    invalidate_downstream: false,
  };
  const began = performance.now();
  await call('save_match_result', { request });
  const saved = performance.now();
  await call('get_match_page', { ...ids, group: 0, round: 0, page: 0, knockout: false });
  const read = performance.now();
  await call('get_schedule', { tournamentId: ids.tournamentId });
  const scheduled = performance.now();
  await call('get_match_tables', { tournamentId: ids.tournamentId, drawId: other.draw.id });
  const tabled = performance.now();
  return { ui: clock.painted - clock.pressed, dom: clock.listed - clock.pressed, command: saved - began, page: read - saved,
    schedule: scheduled - read, tables: tabled - scheduled };
)JS";

}  // namespace

std::string prepare_category_script(const std::string& format, int entries, int best_of) {
  return replaced(replaced(replaced(kPrepare, "FORMAT", js(format)), "ENTRIES", std::to_string(entries)),
                  "BEST_OF", std::to_string(best_of));
}

double prepare_category_seconds(int entries) { return seconds_for_records(2 + 3 * entries); }

void save_timing(Application& app, const std::string& format) {
  check(wait_for_page(app, "main", kSpareTimePatience), "the program's page loads");
  // The way to the matches is set-up, not what is timed: it may take long
  // beside a whole test run without failing the benchmark.
  PageDriver page(app, "main", kSpareTimePatience);
  const std::string shape = js(format);
  const json ids = page.step(prepare_category_script(format, kEntries), "prepare a category of 256 entries",
                             kSpareTimePatience);
  // To its matches as the organiser goes: the list, the card, the category.
  page.to_front();
  page.press("d.until(() => d.control(d.panel(), /Otvori turnire/))", "open the tournaments");
  page.press("d.until(() => d.card(d.panel(), 'Veliki turnir'))", "open the tournament");
  page.press("d.enabled(d.panel().querySelector('.category-tabs'), 'Kategorije')", "its categories");
  page.press("d.until(() => d.panel().querySelector('.row button.open'))", "the category");
  // The category's screen, tabs and all, is drawn once its module has come.
  page.press(
      "d.until(() => d.panel().querySelector('.category-tabs')).then((tabs) => d.enabled(tabs, 'Mečevi'))",
      "its matches");
  const json cards = page.step(
      "const p = d.panel(); await d.until(() => "
      "d.squash(p.querySelector('.match-count')?.textContent).endsWith('mečeva'), 'the list');"
      "return p.querySelectorAll('.match-card').length;",
      "the match list shows");
  std::printf("%s\n", failures == 0 ? "ready" : "failed");
  std::fflush(stdout);
  if (failures != 0) return;
  std::printf("      %s matches shown of a category of %d entries\n", cards.dump().c_str(), kEntries);

  std::string line;
  for (int i = 0; read_input_line(line) && line == "save"; ++i) {
    const std::string index = std::to_string(i);
    // Each visit of a card changes its score, so the new result is always news.
    const std::string score = std::to_string(i + i / 7);
    const auto fill = [&](const std::string& body) {
      return replaced(
          replaced(replaced(replaced(replaced(body, "CARD", kCard), "INDEX", index), "SCORE", score),
                   "FORMAT", shape),
          "IDS", ids.dump());
    };
    page.to_front();
    page.press(fill(std::string(kCard) + ".then((card) => d.enabled(card, /^(Unesi|Ispravi) rezultat$/))"),
               "open a match");
    // A dialog may offer more sets than three: the sets past them are taken
    // away, one press each, from the last.
    const json extra = page.step(fill(kExtraSets), "the result dialog");
    for (int left = extra.is_number() ? extra.get<int>() : 0; left > 0; --left) {
      page.press(
          "[...d.panel().querySelectorAll('dialog.result-dialog .set-row')].at(-1).querySelector('button')",
          "take a set away");
      page.step(
          "await d.until(() => d.panel().querySelectorAll('dialog.result-dialog .set-row').length === " +
              std::to_string(3 + left - 1) + ", 'one set fewer'); return null;",
          "one set fewer");
    }
    page.step(fill(kArm), "type the match's result");
    page.press("d.enabled(d.panel().querySelector('dialog.result-dialog'), 'Sačuvaj rezultat')",
               "press save");
    const json took = page.step(fill(kBare), "the list shows the result");
    if (!took.is_object()) break;
    std::printf("saved %.3f %.3f %.3f %.3f %.3f %.3f\n", took["ui"].get<double>(), took["dom"].get<double>(),
                took["command"].get<double>(), took["page"].get<double>(), took["schedule"].get<double>(),
                took["tables"].get<double>());
    std::fflush(stdout);
  }
}

}  // namespace spinrok::probe
