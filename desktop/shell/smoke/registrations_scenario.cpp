// The registrations of a category in the real window, at 760 × 560 and
// 1200 × 800: a registration refused because another tab registered the
// ticked player meanwhile moves nothing under the pointer, tells the refusal
// in sight, and leaves the focus on a control in sight.

#include <cstdlib>
#include <string>
#include <vector>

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

struct Look {
  // `foot`: how far above the window's lower edge the register button ends
  // when it is pressed. In the narrow window the refusal is told beside it;
  // in the wide one the form's column is narrow, and it is told under it.
  int width, height, foot;
  std::string language, theme, open_tournaments, sections, categories, refused;
};

const std::vector<Look> kLooks = {
    {760, 560, 37, "sr", "dark", "Otvori turnire", "Delovi turnira", "Kategorije",
     "Jedan od izabranih igrača je već prijavljen u ovoj kategoriji."},
    {1200, 800, 80, "en", "light", "Open tournaments", "Tournament sections", "Categories",
     "One of these players is already registered in this category."},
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
// registrations of "Juniori"; true once they show.
bool open_juniors(PageDriver& page, const Look& look, const std::string& what) {
  check(resize_to(page.window(), page.view(), look.width, look.height), "the window is " + what);
  check(reload_with(page.view(), look.language, look.theme),
        "the page in " + look.language + ", " + look.theme);
  open_tournament_section(page, look.open_tournaments, "Kup Srema", look.sections, look.categories);
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Juniori')))",
      "open Juniori");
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

void refused_in(PageDriver& page, const Look& look, const json& ids, const std::filesystem::path& pictures) {
  const std::string what = look.language + " at " + std::to_string(look.width);
  if (!open_juniors(page, look, what)) return;
  tick_taken_elsewhere(page, ids, what);
  // The register button low in the window, as the organiser reaches it.
  page.step(std::string(kBoxes) +
                "const area = d.panel().querySelector('.workspace-scroll');"
                "const submit = d.panel().querySelector('.form-panel button[type=\"submit\"]');"
                "area.scrollBy({ top: submit.getBoundingClientRect().bottom - (innerHeight - " +
                std::to_string(look.foot) +
                "), behavior: "
                "'instant' });"
                "await d.frame();"
                "window.__before = window.__boxes(); return null;",
            what + ": the submit button near the window's foot");
  page.press("d.panel().querySelector('.form-panel button[type=\"submit\"]')", what + ": press register",
             false);
  const json after = page.step(
      "await d.sees(d.panel().querySelector('.form-panel [role=\"alert\"]'), " + js(look.refused) +
          ");"
          "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
          "'the frame idle');"
          "await new Promise((done) => setTimeout(done, 500)); await d.frame();"
          "const alert = d.panel().querySelector('.form-panel [role=\"alert\"]').getBoundingClientRect();"
          "const submit = d.panel().querySelector('.form-panel "
          "button[type=\"submit\"]').getBoundingClientRect();"
          "const pressed = document.elementFromPoint(submit.x + submit.width / 2, submit.y + submit.height / "
          "2);"
          "const active = document.activeElement; const own = active.getBoundingClientRect();"
          "const hit = document.elementFromPoint(own.x + own.width / 2, own.y + own.height / 2);"
          "return { before: window.__before, after: window.__boxes(), underPointer: "
          "!!pressed?.closest('button[type=\"submit\"]'),"
          "  alert: [alert.top, alert.bottom], bottom: innerHeight,"
          "  focus: active === document.body ? 'body' : d.named(active), focusOnTop: !!hit && "
          "active.contains(hit),"
          "  focusInView: own.top >= 0 && own.bottom <= innerHeight };",
      what + ": the registration is refused");
  page.picture(pictures /
               ("registrations-refused-" + look.language + "-" + std::to_string(look.width) + ".png"));
  if (!after.is_object()) return;
  std::cerr << "      " << what << ": " << after.dump() << std::endl;
  // The list over the form may grow (the entry made elsewhere): the view then
  // scrolls by as much, and what is seen stays, give or take the part of a
  // pixel that a scroll cannot take.
  bool still = after["after"].size() == after["before"].size();
  for (std::size_t i = 0; still && i < after["after"].size(); ++i) {
    for (int axis = 0; axis < 2; ++axis) {
      still =
          still && std::abs(after["after"][i][axis].get<int>() - after["before"][i][axis].get<int>()) <= 1;
    }
  }
  check(still, what + ": the button, the picker and the form's heading stay where they were");
  check(after["underPointer"] == true, what + ": the pointer still finds the register button");
  check(after["alert"][1].get<double>() <= after["bottom"].get<double>(),
        what + ": the refusal is told in sight");
  check(after["focus"] != "body" && after["focusOnTop"] == true && after["focusInView"] == true,
        what + ": the focus rests on a control in sight (" + after["focus"].dump() + ")");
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
  if (!open_juniors(page, look, what)) return;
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
}

}  // namespace spinrok::probe
