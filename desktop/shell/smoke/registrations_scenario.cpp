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

void refused_in(PageDriver& page, const Look& look, const json& ids, const std::filesystem::path& pictures) {
  const std::string what = look.language + " at " + std::to_string(look.width);
  check(resize_to(page.window(), page.view(), look.width, look.height), "the window is " + what);
  check(reload_with(page.view(), look.language, look.theme),
        "the page in " + look.language + ", " + look.theme);
  open_tournament_section(page, look.open_tournaments, "Kup Srema", look.sections, look.categories);
  page.press(
      "d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => "
      "d.text(b).includes('Juniori')))",
      "open Juniori");
  page.step(
      "await d.until(() => d.panel().querySelector('.entry-card') && "
      "d.panel().querySelector('.picker-row input:not(:disabled)'), 'the entries and the picker');"
      "await d.until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled), "
      "'the frame idle'); await d.frame(); return null;",
      what + ": the registrations show");
  if (failures != 0) return;
  page.press("d.panel().querySelector('.picker-row input:not(:disabled)')", "tick the first free player");
  // Another tab registers the ticked player meanwhile.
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

}  // namespace

void registrations(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  const json ids = page.step(prepare_script(), "prepare 26 players, 13 of them registered", 120);
  if (!ids.is_object()) return;
  for (const Look& look : kLooks) refused_in(page, look, ids, pictures);
}

}  // namespace spinrok::probe
