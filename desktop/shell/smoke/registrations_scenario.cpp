// The registrations of a category in the real window, at 760 × 560 and
// 1200 × 800: a registration refused because another tab registered the
// ticked player meanwhile moves nothing under the pointer, tells the refusal
// in sight, and leaves the focus on a control in sight, and its "Try again"
// reads the entries again moving nothing either; and a registration of two
// players ticked far down a long picker moves nothing, and leaves the focus
// in sight on the register button's line, off the boxes of players nobody
// ticked, where Space and Enter do nothing.

#include <cstdlib>
#include <string>
#include <vector>

#include "focus_rest.hpp"
#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// Twenty-six players, the first 13 registered in "Juniori"; answers the ids.
std::string prepare_script() {
  return club_tournament_script(
      "Kup Srema", "[['Juniori', 'singles', 100000]]",
      "Array.from({ length: 26 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} Petrović`, "
      "['Mladost', 'Partizan', ''][i % 3]])",
      R"JS(
  await call('register_entries', { tournamentId, categoryId: categories[0],
    playerGroups: players.slice(0, 13).map((id) => [id]) });
  return { tournamentId, categoryId: categories[0] };
)JS");
}

// Fourteen players more, so that the directory holds 40, and a tournament
// whose "Seniori" has ten of them registered, every fourth from the second
// in the directory's order: a long picker with registered players among
// the free ones. Answers the ids and the directory's size.
std::string long_picker_script() {
  return club_tournament_script("Kup Fruške gore", "[['Seniori', 'singles', 150000]]",
                                "Array.from({ length: 14 }, (_, i) => [`Igrač ${String.fromCharCode(65 + i)} "
                                "Jovanović`, ['Sloga', 'Srem'][i % 2]])",
                                R"JS(
  const directory = await call('list_players', {});
  const registered = directory.filter((_, i) => i % 4 === 1).slice(0, 10);
  await call('register_entries', { tournamentId, categoryId: categories[0],
    playerGroups: registered.map((player) => [player.id]) });
  return { tournamentId, categoryId: categories[0], players: directory.length };
)JS");
}

struct Look {
  // `foot`: how far above the window's lower edge the register button ends
  // when it is pressed. In the narrow window the refusal is told beside it;
  // in the wide one the form's column is narrow, and it is told under it.
  int width, height, foot;
  std::string language, theme, open_tournaments, sections, categories, refused, saved, retry;
};

const std::vector<Look> kLooks = {
    {760, 560, 37, "sr", "dark", "Otvori turnire", "Delovi turnira", "Kategorije",
     "Jedan od izabranih igrača je već prijavljen u ovoj kategoriji.", "Prijava je sačuvana.",
     "Pokušaj ponovo"},
    {1200, 800, 80, "en", "light", "Open tournaments", "Tournament sections", "Categories",
     "One of these players is already registered in this category.", "Registration saved.", "Try again"},
};

// The submit button and what lies around it, as the page has them.
const char* const kBoxes = R"JS(
  window.__boxes = () => {
    const tab = d.panel();
    const form = tab.querySelector('.form-panel form');
    const picked = [form.querySelector('button[type="submit"]'), form.querySelector('.registration-picker'),
      tab.querySelector('.form-panel .section-heading')];
    return picked.map((e) => { const r = e.getBoundingClientRect(); return [Math.round(r.x), Math.round(r.y)]; });
  };
)JS";

// The window at the look's size and in its language and theme, on the
// registrations of `category` of `tournament`; true once they show.
bool open_category(PageDriver& page, const Look& look, const std::string& tournament,
                   const std::string& category, const std::string& what) {
  check(resize_to(page.window(), page.view(), look.width, look.height), "the window is " + what);
  check(reload_with(page.view(), look.language, look.theme),
        "the page in " + look.language + ", " + look.theme);
  open_tournament_section(page, look.open_tournaments, tournament, look.sections, look.categories);
  page.press("d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => d.text(b).includes(" +
                 js(category) + ")))",
             "open " + category);
  return page.step(
             "await d.until(() => d.panel().querySelector('.entry-card') && "
             "d.panel().querySelector('.picker-row input:not(:disabled)'), 'the entries and the picker');"
             "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => "
             "!b.disabled), "
             "'the frame idle'); await d.frame(); return true;",
             what + ": the registrations show") == true;
}

// Ticks the first free player of the picker, whom another tab then
// registers: the next registration is refused.
void tick_taken_elsewhere(PageDriver& page, const json& ids, const std::string& what) {
  page.press("d.panel().querySelector('.picker-row input:not(:disabled)')",
             what + ": tick the first free player");
  page.step(
      "const input = d.panel().querySelector('.picker-row input:checked:not(:disabled)');"
      "const name = "
      "d.squash(input.closest('label').querySelector('.picker-text').firstElementChild.textContent);"
      "const players = await __SPINROK__.invoke('list_players', {});"
      "const player = players.find((p) => name.startsWith(p.name));"
      "await __SPINROK__.invoke('register_entries', { tournamentId: " +
          js(ids["tournamentId"]) + ", categoryId: " + js(ids["categoryId"]) +
          ", playerGroups: [[player.id]] }); return null;",
      what + ": the player registered elsewhere");
}

// What holds the focus (`active`), its box (`own`), whether it is what lies
// at its own centre and whether it lies in the window's view.
const char* const kFocused = R"JS(
  const active = document.activeElement;
  const own = active.getBoundingClientRect();
  const hit = document.elementFromPoint(own.x + own.width / 2, own.y + own.height / 2);
  const focusOnTop = !!hit && active.contains(hit);
  const focusInView = own.top >= 0 && own.bottom <= innerHeight && own.left >= 0 && own.right <= innerWidth;
)JS";

// The register button brought low in the window, as the organiser reaches
// it, and pressed where it lies; `measures` (a script) defines `measure`,
// whose answer is kept in `window.__before`: where the page stood as the
// press came.
void press_register_at_foot(PageDriver& page, const Look& look, const std::string& measures,
                            const std::string& measure, const std::string& what) {
  page.step(measures +
                "const area = d.panel().querySelector('.workspace-scroll');"
                "const submit = d.panel().querySelector('.form-panel button[type=\"submit\"]');"
                "area.scrollBy({ top: submit.getBoundingClientRect().bottom - (innerHeight - " +
                std::to_string(look.foot) +
                "), behavior: 'instant' });"
                "await d.frame(); window.__before = " +
                measure + "; return null;",
            what + ": the register button near the window's foot");
  const std::string submit = "d.panel().querySelector('.form-panel button[type=\"submit\"]')";
  note_place(page, submit, what);
  page.press(submit, what + ": press register", false);
}

// Whether each of the boxes `after` lies where the same of `before` did, give
// or take the part of a pixel that a scroll cannot take.
bool unmoved(const json& before, const json& after) {
  bool still = after.size() == before.size();
  for (std::size_t i = 0; still && i < after.size(); ++i) {
    for (int axis = 0; axis < 2; ++axis)
      still = still && std::abs(after[i][axis].get<int>() - before[i][axis].get<int>()) <= 1;
  }
  return still;
}

// "Try again" after a refusal, pressed where it is told beside the register
// button once the organiser has scrolled the page on a little with the wheel
// (in the wide window the entries beside the form run on below it): the
// entries are read again meanwhile, and the button, the picker and the form's
// heading stay where they were, once the entries have come and once the focus
// rests, which it does where "Try again" was, in sight.
void tried_again(PageDriver& page, const Look& look, const std::string& what,
                 const std::filesystem::path& pictures) {
  const std::string actions = "d.panel().querySelector('.form-panel .register-actions')";
  const std::string retry = "d.enabled(" + actions + ", " + js(look.retry) + ")";
  page.wheel(actions, 3, what + ": the page scrolled on with the wheel");
  page.step("window.__before = window.__boxes(); return null;", what + ": before " + look.retry);
  note_place(page, retry, what + ": " + look.retry);
  page.press(retry, what + ": press " + look.retry, false);
  const json read = page.step("await d.until(() => !d.control(" + actions + ", " + js(look.retry) +
                                  ") && d.panel().querySelector('.registration-summary') && "
                                  "d.panel().querySelector('.picker-row input:not(:disabled)'), 'the entries "
                                  "and the players read again'); return window.__boxes();",
                              what + ": the entries are read again");
  const json rest =
      focus_rest(page, what + ", tried again", "{ before: window.__before, boxes: window.__boxes() }");
  page.picture(pictures /
               ("registrations-tried-again-" + look.language + "-" + std::to_string(look.width) + ".png"));
  if (!read.is_array() || !rest.is_object()) return;
  check(unmoved(rest["before"], read) && unmoved(rest["before"], rest["boxes"]),
        what + ": " + look.retry + " moves neither the button, the picker nor the form's heading (" +
            rest["before"].dump() + " → " + read.dump() + " → " + rest["boxes"].dump() + ")");
  check_rest(rest, what + ", tried again");
}

void refused_in(PageDriver& page, const Look& look, const json& ids, const std::filesystem::path& pictures) {
  const std::string what = look.language + " at " + std::to_string(look.width);
  if (!open_category(page, look, "Kup Srema", "Juniori", what)) return;
  tick_taken_elsewhere(page, ids, what);
  press_register_at_foot(page, look, kBoxes, "window.__boxes()", what);
  const json after = page.step(
      "await d.sees(d.panel().querySelector('.form-panel [role=\"alert\"]'), " + js(look.refused) + ");" +
          kSettled +
          "const alert = d.panel().querySelector('.form-panel [role=\"alert\"]').getBoundingClientRect();"
          "const submit = d.panel().querySelector('.form-panel "
          "button[type=\"submit\"]').getBoundingClientRect();"
          "const pressed = document.elementFromPoint(submit.x + submit.width / 2, submit.y + submit.height / "
          "2);" +
          kFocused +
          "return { before: window.__before, after: window.__boxes(), underPointer: "
          "!!pressed?.closest('button[type=\"submit\"]'),"
          "  alert: [alert.top, alert.bottom], bottom: innerHeight,"
          "  focus: active === document.body ? 'body' : d.named(active), focusOnTop, focusInView };",
      what + ": the registration is refused");
  page.picture(pictures /
               ("registrations-refused-" + look.language + "-" + std::to_string(look.width) + ".png"));
  if (!after.is_object()) return;
  std::cerr << "      " << what << ": " << after.dump() << std::endl;
  // The list over the form may grow (the entry made elsewhere): the view then
  // scrolls by as much, and what is seen stays.
  check(unmoved(after["before"], after["after"]),
        what + ": the button, the picker and the form's heading stay where they were");
  check(after["underPointer"] == true, what + ": the pointer still finds the register button");
  check(after["alert"][1].get<double>() <= after["bottom"].get<double>(),
        what + ": the refusal is told in sight");
  check(after["focus"] != "body" && after["focusOnTop"] == true && after["focusInView"] == true,
        what + ": the focus rests on a control in sight (" + after["focus"].dump() + ")");
  tried_again(page, look, what, pictures);
}

// Both languages of the looks above in the small window, each in the other
// theme: the refusal told beside the button on more than one line.
std::vector<Look> again_looks() {
  std::vector<Look> looks = kLooks;
  for (Look& look : looks) {
    look.width = 760;
    look.height = 560;
    look.theme = look.theme == "dark" ? "light" : "dark";
  }
  return looks;
}

// Records where the button and the picker lie after every painted frame and
// at every change of the refusal's line (a clearing and the next refusal may
// come between two frames), until the refusal `REFUSED` is told again.
const char* const kRecord = R"JS(
  const form = d.panel().querySelector('.form-panel form');
  const picked = [form.querySelector('button[type="submit"]'), form.querySelector('.registration-picker')];
  const at = () => picked.map((e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  const alert = form.querySelector('[role="alert"]');
  const record = { at, before: at(), frames: [], texts: [], told: false, on: true };
  new MutationObserver(() => {
    if (record.told) return;
    const text = d.text(alert);
    record.texts.push(text);
    record.frames.push(at());
    record.told = text.includes(REFUSED) && record.texts.some((t) => !t.includes(REFUSED));
  }).observe(alert, { childList: true, subtree: true, characterData: true });
  // Measured after the frame is painted, so that a change undone before the
  // paint (a hold that scrolls back) is not taken for a move.
  const after = new MessageChannel();
  after.port1.onmessage = () => {
    if (!record.told) record.frames.push(at());
    if (record.on) requestAnimationFrame(frame);
  };
  const frame = () => after.port2.postMessage(null);
  requestAnimationFrame(frame);
  window.__record = record;
)JS";

// A second refusal, pressed with the page scrolled to its foot while the
// first, told on more than one line, still shows beside the button: the
// button and the picker stay where they are from the press until the
// refusal is told again, frame by frame.
void refused_again(PageDriver& page, const Look& look, const json& ids,
                   const std::filesystem::path& pictures) {
  const std::string what = look.language + " at " + std::to_string(look.width) + ", refused again";
  if (!open_category(page, look, "Kup Srema", "Juniori", what)) return;
  tick_taken_elsewhere(page, ids, what + ", first");
  page.press("d.panel().querySelector('.form-panel button[type=\"submit\"]')", what + ": press register");
  const json first = page.step(
      "const alert = d.panel().querySelector('.form-panel [role=\"alert\"]');"
      "await d.sees(alert, " +
          js(look.refused) +
          ");"
          "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
          "'the frame idle'); await d.frame();"
          "const told = [...alert.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && "
          "n.textContent.trim());"
          "const range = document.createRange(); range.selectNodeContents(told);"
          "return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;",
      what + ": the first refusal is told");
  check(first.is_number() && first.get<int>() > 1,
        what + ": the first refusal takes more than one line (" + first.dump() + ")");
  tick_taken_elsewhere(page, ids, what + ", second");
  page.step(std::string("const area = d.panel().querySelector('.workspace-scroll');"
                        "area.scrollTo({ top: area.scrollHeight, behavior: 'instant' }); await d.frame();") +
                replaced(kRecord, "REFUSED", js(look.refused)) + "return null;",
            what + ": the page at its foot, recorded");
  page.press("d.panel().querySelector('.form-panel button[type=\"submit\"]')", what + ": press register",
             false);
  const json after = page.step(
      "const record = window.__record;"
      "await d.until(() => record.told, 'the refusal told again');"
      "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
      "'the frame idle'); await d.frame(); await d.frame(); record.on = false;"
      "const moved = (boxes) => boxes.some((box, i) => box.some((v, j) => Math.abs(v - record.before[i][j]) "
      "> 1));"
      "const frames = record.frames.filter(moved);"
      "return { frames: record.frames.length, texts: record.texts.length, moved: frames.length, "
      "first: frames[0] ?? null, before: record.before, still: !moved(record.at()) };",
      what + ": the second refusal is told");
  page.picture(pictures / ("registrations-refused-again-" + look.language + "-" + look.theme + ".png"));
  if (!after.is_object()) return;
  std::cerr << "      " << what << ": " << after.dump() << std::endl;
  check(after["texts"].get<int>() > 1 && after["moved"] == 0,
        what + ": the button and the picker stay where they were from the press until the refusal is told (" +
            after.dump() + ")");
  check(after["still"] == true, what + ": and where they were once the entries are read again");
}

// A picker row's label, by which the checks find it again.
const char* const kRowLabel =
    "(row) => d.squash(row.querySelector('.picker-text').firstElementChild.textContent)";

// Where the register button, the work area and the picker stand, and where
// the form begins in the work area's content (what grows above it moves it).
const char* const kStanding = R"JS(
  window.__standing = () => {
    const tab = d.panel();
    const area = tab.querySelector('.workspace-scroll');
    const form = tab.querySelector('.form-panel');
    const box = form.querySelector('button[type="submit"]').getBoundingClientRect();
    return { submit: [box.x, box.y, box.width, box.height], area: area.scrollTop,
      picker: form.querySelector('.registration-picker').scrollTop, page: document.scrollingElement.scrollTop,
      form: form.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop };
  };
)JS";

// The organiser brings the picker's top near the work area's, and scrolls
// the picker from halfway down its list, half a view at a time, until two
// free players lie in sight below its first row; answers their labels (or
// what was in sight, where none such came).
const char* const kScrollToFree = R"JS(
  const p = d.panel();
  const area = p.querySelector('.workspace-scroll');
  const picker = p.querySelector('.registration-picker');
  area.scrollBy({ top: picker.getBoundingClientRect().top - area.getBoundingClientRect().top - 12, behavior: 'instant' });
  // A windowed list lays its rows out over a frame or two after a scroll.
  const tops = () => [...picker.querySelectorAll('.picker-row')].map((r) => r.getBoundingClientRect().top).join();
  const rest = async () => {
    let seen = tops();
    await d.until(async () => { await d.frame(); const now = tops(); const still = now === seen; seen = now; return still; },
      'the picker at rest');
  };
  const inSight = () => {
    const view = picker.getBoundingClientRect();
    const bottom = Math.min(view.bottom, area.getBoundingClientRect().bottom, innerHeight);
    return [...picker.querySelectorAll('.picker-row')].filter((row) => {
      const r = row.getBoundingClientRect();
      return r.top >= view.top + r.height && r.bottom <= bottom && row.querySelector('input:not(:checked):not(:disabled)');
    });
  };
  picker.scrollTo({ top: (picker.scrollHeight - picker.clientHeight) / 2, behavior: 'instant' });
  await rest();
  while (inSight().length < 2 && picker.scrollTop + picker.clientHeight < picker.scrollHeight - 1) {
    picker.scrollBy({ top: picker.clientHeight / 2, behavior: 'instant' });
    await rest();
  }
  const free = inSight();
  return free.length >= 2 ? free.slice(0, 2).map(label)
    : { picker: picker.scrollTop, rows: [...picker.querySelectorAll('.picker-row')].map((r) => [label(r), Math.round(r.getBoundingClientRect().top)]) };
)JS";

// Two free players ticked with the pointer where the organiser has scrolled
// the long picker, not at its top, and registered with a press on the
// register button low in the window: the button, the work area and the
// picker stay where they were, and the focus rests on a control in sight
// that the organiser was working with, never on the box of a player nobody
// ticked.
void registered_in(PageDriver& page, const Look& look, const std::filesystem::path& pictures) {
  const std::string what = look.language + " at " + std::to_string(look.width) + ", a long picker";
  if (!open_category(page, look, "Kup Fruške gore", "Seniori", what)) return;
  const json names = page.step(std::string("const label = ") + kRowLabel + ";" + kScrollToFree,
                               what + ": the picker scrolled down to two free players");
  if (!names.is_array() || names.size() != 2) {
    check(false, what + ": two free players in sight in the picker (" + names.dump() + ")");
    return;
  }
  for (const auto& name : names) {
    page.press(std::string("d.until(() => [...d.panel().querySelectorAll('.picker-row')].find((row) => (") +
                   kRowLabel + ")(row) === " + js(name) + ")?.querySelector('input'))",
               what + ": tick " + name.get<std::string>(), false);
  }
  const json ticked =
      page.step(std::string("const label = ") + kRowLabel +
                    ";"
                    // A registered player's box shows ticked, and disabled.
                    "const rows = [...d.panel().querySelectorAll('.picker-row')].filter((row) => "
                    "row.querySelector('input:checked:not(:disabled)'));"
                    "return rows.map(label);",
                what + ": the ticks");
  check_eq(ticked, names, what + ": the two players are ticked");
  press_register_at_foot(page, look, kStanding, "window.__standing()", what);
  const json after = page.step(
      "await d.sees(d.panel().querySelector('.form-panel .register-actions'), " + js(look.saved) + ");" +
          kSettled + kFocused +
          "const row = active.closest('.picker-row');"
          "const registered = [...d.panel().querySelectorAll('.picker-row')].filter((r) => " +
          js(names) + ".includes((" + kRowLabel +
          ")(r)) && r.querySelector('input').disabled).length;"
          "return { before: window.__before, after: window.__standing(), registered,"
          "  focus: active === document.body ? 'body' : row ? `the box of ${(" +
          kRowLabel +
          ")(row)}` : `${active.tagName.toLowerCase()} ${d.named(active).slice(0, 60)}`,"
          "  onPickerBox: !!active.matches('.picker-row input'), onTop: focusOnTop, inView: focusInView,"
          "  box: [own.x, own.y, own.width, own.height] };",
      what + ": the registration is saved");
  page.picture(pictures / ("registrations-saved-" + look.language + "-" + look.theme + "-" +
                           std::to_string(look.width) + ".png"));
  if (!after.is_object()) return;
  std::cerr << "      " << what << ": " << after.dump() << std::endl;
  check_eq(after["registered"], json(2), what + ": the two ticked players are registered");
  const json& before = after["before"];
  const json& now = after["after"];
  bool still = true;
  for (std::size_t i = 0; i < 4; ++i)
    still = still && std::abs(now["submit"][i].get<double>() - before["submit"][i].get<double>()) <= 1;
  check(still, what + ": the register button stays where it was pressed (" + before["submit"].dump() + " → " +
                   now["submit"].dump() + ")");
  // In the narrow window the new entries are listed over the form: the work
  // area scrolls by as much as they add, and by nothing more.
  const double grown = now["form"].get<double>() - before["form"].get<double>();
  const double scrolled = now["area"].get<double>() - before["area"].get<double>();
  check(std::abs(scrolled - grown) <= 1,
        what + ": the work area scrolls only by what was added over the form (" + std::to_string(scrolled) +
            " for " + std::to_string(grown) + ")");
  for (const char* scroller : {"picker", "page"}) {
    check(std::abs(now[scroller].get<double>() - before[scroller].get<double>()) <= 1,
          what + ": the " + scroller + " does not scroll (" + before[scroller].dump() + " → " +
              now[scroller].dump() + ")");
  }
  check(after["focus"] != "body" && after["onPickerBox"] == false,
        what + ": the focus is on neither the page nor a player's box (" + after["focus"].dump() + ")");
  check(after["onTop"] == true,
        what + ": the focused control is the one under its own centre (" + after["focus"].dump() + ")");
  check(after["inView"] == true,
        what + ": the focused control lies in the window's view (" + after["box"].dump() + ")");
  // The button, disabled with nothing ticked, leaves the focus to its line,
  // which takes no key: a Space there scrolled the page.
  const json rest = focus_rest(page, what, "{ line: active.matches('.register-actions') }");
  check_rest(rest, what);
  check(rest.value("line", false), what + ": the focus rests on the register button's line");
  keys_do_nothing(page, what);
  page.picture(pictures / ("registrations-saved-keys-" + look.language + "-" + look.theme + "-" +
                           std::to_string(look.width) + ".png"));
}

}  // namespace

void registrations(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  // A tournament, a category, 26 players and 13 entries.
  const json ids = page.step(prepare_script(), "prepare 26 players, 13 of them registered",
                             seconds_for_records(1 + 1 + 26 + 13));
  if (!ids.is_object()) return;
  for (const Look& look : kLooks) refused_in(page, look, ids, pictures);
  for (const Look& look : again_looks()) refused_again(page, look, ids, pictures);
  // A registration from a long picker in the small window in each language,
  // and in the wide one.
  const json long_picker =
      page.step(long_picker_script(), "prepare 14 players more, 10 registered in Seniori",
                seconds_for_records(1 + 1 + 14 + 1 + 10));
  if (!long_picker.is_object()) return;
  check_eq(long_picker["players"], json(40), "the directory holds 40 players");
  for (Look look : kLooks) {
    look.width = 760;
    look.height = 560;
    look.foot = 37;
    registered_in(page, look, pictures);
  }
  registered_in(page, kLooks[1], pictures);
}

}  // namespace spinrok::probe
