// Where the focus rests in the real window after a press that takes away or
// disables its own control: a category deleted from the middle of a
// tournament's list, and a draft of a draw saved. The focus stays at the
// pressed control's place, in sight, never on the body nor on a control of
// another category or of the next step (whose keys would act there), and
// Space and Enter at that place do nothing at all.

#include <algorithm>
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
};

const std::vector<Look> kLooks = {
    {760, 560, "sr", "dark", "Otvori turnire", "Delovi turnira", "Kategorije", "Obriši kategoriju",
     "Podešavanja", "Napravi raspored", "Zameni trenutni nacrt", "Sačuvaj nacrt", "Nacrt sačuvan.", "Žreb"},
    {1200, 800, "en", "light", "Open tournaments", "Tournament sections", "Categories", "Delete category",
     "Settings", "Create arrangement", "Replace current draft", "Save draft", "Draft saved.", "Draw"},
};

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

// The category in the middle of the list deleted through its question: the
// focus rests where its row was, on no control of another category.
void category_deleted(PageDriver& page, const Look& w, const std::filesystem::path& pictures) {
  const std::string look = name_of(w) + ", a category deleted";
  open_tournament_section(page, w.open_tournaments, "Kup Bačke", w.sections, w.categories);
  // Its delete button brought to the middle of the view, where it is pressed.
  const json victim = page.step(replaced(R"JS(
    const rows = await d.until(() => { const r = d.all(d.panel(), '.row'); return r.length >= 3 ? r : null; },
      'the categories');
    const row = rows[Math.floor(rows.length / 2)];
    const remove = row.querySelector(`[aria-label^=${JSON.stringify(DELETE)}]`);
    remove.scrollIntoView({ block: 'center' });
    await d.frame();
    window.__remove = remove;
    return { name: d.squash(row.querySelector('.open strong').textContent),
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
  page.picture(pictures / ("focus-" + name_of(w) + "-delete-asked.png"));
  page.press("d.enabled(" + dialog + ", " + js(w.delete_category) + ")", look + ": confirm the deletion",
             false);
  page.step("await d.until(() => !" + dialog +
                ".open && !d.all(d.panel(), '.row .open strong').some((s) => d.squash(s.textContent) === " +
                js(name) + "), 'the row gone'); return null;",
            look + ": " + name + " is deleted");
  const json rest = focus_rest(page, look, "{ inRow: !!active.closest('.row') }");
  page.picture(pictures / ("focus-" + name_of(w) + "-deleted.png"));
  check_rest(rest, look);
  if (!rest.is_object()) return;
  check(sent(rest, "delete_category"), look + ": the deletion is sent (" + rest["sent"].dump() + ")");
  check(!rest.value("control", true) && !rest.value("inRow", true),
        look + ": the focus is on no control, nor in the row of another category (" +
            rest.value("focused", "") + ")");
  keys_do_nothing(page, look);
  page.picture(pictures / ("focus-" + name_of(w) + "-deleted-keys.png"));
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

}  // namespace

void focus_after_press(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver page(app, "main");
  check_eq(page.step(categories_script(), "prepare a tournament of 21 categories", seconds_for_records(22)),
           json(21), "the tournament has 21 categories");
  page.step(prepare_category_script("knockout", 4), "prepare a knockout of four with its draw",
            prepare_category_seconds(4));
  for (const Look& w : kLooks) {
    for (const auto steps : {category_deleted, draft_saved}) {
      check(resize_to(page.window(), page.view(), w.width, w.height), name_of(w) + ": the window's size");
      check(reload_with(page.view(), w.language, w.theme),
            name_of(w) + ": the page in its language and theme");
      steps(page, w, pictures);
    }
  }
}

}  // namespace spinrok::probe
