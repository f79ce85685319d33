// A print that fails in the real window: a long report printed through the
// toolkit's print dialog to a PDF in places that cannot take it (a small file
// system that is full, a folder that cannot be written), in Serbian at the
// print window's own size and in English at 760 × 560 in the dark theme. The
// print view tells the failure beside its button while the report stays
// scrolled where it was, nothing moves and the focus stays on the button; the
// log has the toolkit's reason; a cancelled dialog tells nothing; and the next
// print, to a place that can take it, is written.

#include <filesystem>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "print_dialog.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// Eighty rows on two pages: the report scrolls in the print window.
constexpr int kPages = 2;
const char* const kOpenReport = R"JS(
  const rows = Array.from({ length: 80 }, (_, i) => `<tr><td>${i + 1}</td><td>Igrač ${i + 1} (KLU)</td></tr>`);
  await __SPINROK__.invoke('open_print_report', {
    content: `<article class="report"><h1>Blagajna</h1><table><thead><tr><th>Mesto</th><th>Igrač</th></tr></thead>` +
      `<tbody>${rows.join('')}</tbody></table></article>`,
  });
  return null;
)JS";

// Where the button, the report's last row and the failure are, and where the
// focus is; every failure that shows is kept in `window.__told` as it comes,
// and a blank when it goes.
const char* const kWatch = R"JS(
  window.__told = [];
  let last = '';
  new MutationObserver(() => {
    const now = document.querySelector('[role="alert"]')?.textContent.trim() ?? '';
    if (now !== last) window.__told.push((last = now));
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
  return null;
)JS";

const char* const kMeasure = R"JS(
  const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round); };
  const button = d.control(document, BUTTON);
  const [x, y, w, h] = box(button);
  const alert = document.querySelector('[role="alert"]');
  return {
    button: box(button),
    row: box(document.querySelector('.print-report tr:last-child')),
    scrolled: Math.round(document.querySelector('.print-view').scrollTop),
    enabled: !button.disabled,
    focused: document.activeElement === button,
    atButton: document.elementFromPoint(x + w / 2, y + h / 2) === button,
    alert: alert ? { text: alert.textContent.trim(), box: box(alert), colour: getComputedStyle(alert).color } : null,
    paper: getComputedStyle(document.querySelector('.print-view')).backgroundColor,
  };
)JS";

struct Words {
  std::string language;
  std::string theme;
  std::string print_button;
  std::string storage;  // the text of the code "storage"
  int width = 0;        // 0: the print window's own size
  int height = 0;
};

json measure(PageDriver& sheet, const Words& words, const std::string& what) {
  return sheet.step(replaced(kMeasure, "BUTTON", js(words.print_button)), what);
}

// The view after a failed print: the failure told beside the button, in
// sight, in dark text on white, and everything else as it was before.
void check_told(const json& before, const json& after, const Words& words, int window_height,
                const std::string& at) {
  check(after["alert"].is_object(), at + ": the failure is told");
  if (!after["alert"].is_object()) return;
  check_eq(after["alert"]["text"], words.storage, at + ": as the storage text");
  for (const char* same : {"button", "row", "scrolled"}) {
    check_eq(after[same], before[same], at + ": the " + std::string(same) + " stays where it was");
  }
  check_eq(after["enabled"], true, at + ": the print button is enabled");
  check_eq(after["focused"], true, at + ": the focus stays on the print button");
  check_eq(after["atButton"], true, at + ": nothing covers the print button");
  const json& told = after["alert"]["box"];
  const json& button = after["button"];
  const int top = told[1].get<int>();
  const int bottom = top + told[3].get<int>();
  check(top >= 0 && bottom <= window_height, at + ": the failure is in sight");
  check(top < button[1].get<int>() + button[3].get<int>() && bottom > button[1].get<int>() &&
            told[0].get<int>() + told[2].get<int>() <= button[0].get<int>(),
        at + ": the failure stands beside the print button, on its row (" + told.dump() + " by " +
            button.dump() + ")");
  check_eq(std::vector<json>{after["alert"]["colour"], after["paper"]},
           std::vector<json>{"rgb(23, 23, 23)", "rgb(255, 255, 255)"}, at + ": dark text on white paper");
}

void print_in(Application& app, PageDriver& main, const Words& words,
              const std::vector<std::filesystem::path>& refusing, const std::filesystem::path& pictures,
              ErrorCapture& errors, bool cancel_first) {
  const std::string name = words.language + "-" + words.theme;
  check(reload_with(main.view(), words.language, words.theme), name + ": the page's settings");
  main.step(kOpenReport, name + ": open a print report");
  std::string label;
  check(wait_until([&] { return !(label = print_window_label(app)).empty(); }, kScriptSeconds),
        name + ": a print window opens");
  if (label.empty() || !wait_for_page(app, label)) return;
  PageDriver sheet(app, label);
  if (words.width > 0)
    check(resize_to(sheet.window(), sheet.view(), words.width, words.height), name + ": its size");
  sheet.step(
      "await d.until(() => document.querySelector('.print-report tr:last-child'), 'the report');"
      "await d.enabled(document, " +
          js(words.print_button) + ");" +
          "const view = document.querySelector('.print-view');"
          "view.scrollTo(0, view.scrollHeight); await d.frame(); return null;",
      name + ": the report is shown, scrolled to its end");
  sheet.step(kWatch, name + ": watch what the view tells");
  const json before = measure(sheet, words, name + ": measure the view");
  check(before["scrolled"].is_number() && before["scrolled"].get<int>() > 0,
        name + ": the report is scrolled");
  const int window_height = run_script(sheet.view(), "return innerHeight;").value.get<int>();
  std::size_t failed_lines = lines_with(errors.text(), "printing failed").size();

  if (cancel_first) {
    print_through_dialog(sheet, words.print_button, pictures / (name + "-cancelled.pdf"),
                         pictures / (name + "-cancel-dialog.png"), kPages, DialogEnd::cancel);
  }
  for (const auto& place : refusing) {
    const std::string at = name + ", a PDF in " + place.filename().string();
    print_through_dialog(sheet, words.print_button, place / "spinrok.pdf",
                         pictures / (name + "-" + place.filename().string() + "-dialog.png"), kPages);
    // The failure comes once the print has written as far as it could.
    const double failing = seconds_for_pages(kPages);
    sheet.step(
        "await d.until(() => document.querySelector('[role=\"alert\"]')?.textContent.trim(), "
        "'the failure', " +
            std::to_string(static_cast<long>(failing * 1000)) + "); return null;",
        at + ": the print view tells the failure", failing + kScriptSeconds);
    check_told(before, measure(sheet, words, at + ": measure the view"), words, window_height, at);
    sheet.picture(pictures / (name + "-" + place.filename().string() + ".png"));
    // The reason is in the log, once, with the window that printed.
    const auto failed = lines_with(errors.text(), "printing failed");
    check_eq(failed.size(), failed_lines + 1, at + ": one line in the log");
    if (failed.size() == failed_lines + 1) {
      check(failed.back().find("window " + label + ": printing failed: ") != std::string::npos,
            at + ": the log line names the window and the toolkit's reason (" + failed.back() + ")");
    }
    failed_lines = failed.size();
  }

  // The next print, to a place that takes it, is written, and takes the
  // failure away.
  const std::filesystem::path pdf = pictures / (name + ".pdf");
  check(print_to_pdf(sheet, words.print_button, pdf, pictures / (name + "-dialog.png"), kPages),
        name + ": the next print is written");
  const json after = measure(sheet, words, name + ": measure the view after the print");
  check(after["alert"].is_null(), name + ": the failure has gone");
  // Each failure once, each gone at the next press; a cancelled dialog told nothing.
  std::vector<json> told;
  for (std::size_t k = 0; k < refusing.size(); ++k) told.insert(told.end(), {words.storage, ""});
  check_eq(run_script(sheet.view(), "return window.__told;").value, json(told),
           name + ": what the view told, in order");
  gtk_window_close(sheet.window());
  check(wait_until([&] { return !app.has_window(label); }, kWindowSeconds),
        name + ": the print window closes");
}

}  // namespace

void print_failure(Application& app, const std::filesystem::path& pictures,
                   const std::vector<std::filesystem::path>& refusing) {
  std::filesystem::create_directories(pictures);
  for (const auto& old : std::filesystem::directory_iterator(pictures))
    std::filesystem::remove_all(old.path());
  check(!refusing.empty(), "places that refuse a PDF are given");
  ErrorCapture errors;
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver main(app, "main");
  print_in(app, main,
           Words{"sr", "light", "Štampaj / Sačuvaj PDF", "Podaci nisu sačuvani ili učitani. Pokušaj ponovo."},
           refusing, pictures, errors, true);
  print_in(app, main,
           Words{"en", "dark", "Print / Save PDF", "Data could not be saved or loaded. Please try again.",
                 760, 560},
           refusing, pictures, errors, false);
}

}  // namespace spinrok::probe
