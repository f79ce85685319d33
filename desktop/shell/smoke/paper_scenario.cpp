// Reports on paper in the real window: the cash desk of 30 players in two
// categories (Serbian), the draw of a knockout category of 64 and the groups
// of a category of sixteen groups (English), each printed from its screen
// through the print window and the toolkit's print dialog to a PDF, which is
// read back. The page is A4 with margins of 14 mm, every page that goes on
// with a table begins with its header, a heading stands with its table and no
// row is cut between two pages.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "print_dialog.hpp"
#include "tournament_scenario.hpp"

namespace spinrok::probe {

namespace {

// Thirty players, each registered in both categories: sixty charges.
std::string prepare_cash_script() {
  return club_tournament_script("Memorijal Srema",
                                "[['Seniori', 'singles', 150000], ['Veterani', 'singles', 100000]]",
                                R"JS(Array.from({ length: 30 }, (_, i) => [
    `${['Aleksandar', 'Branislava', 'Čedomir', 'Đorđe', 'Emilija', 'Filip'][i % 6]} ` +
      ['Nikolić-Karađorđević', 'Šćekić', 'Despotović', 'Žarković', 'Petrović'][Math.floor(i / 6)],
    ['Mladost', 'Spartak Subotica', 'Partizan', ''][i % 4],
  ]))JS",
                                R"JS(
  for (const categoryId of categories) {
    await call('register_entries', { tournamentId, categoryId, playerGroups: players.map((id) => [id]) });
  }
  return (await call('cash_ledger', { tournamentId })).records.length;
)JS");
}

std::string squash(const std::string& text) {
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Where a page has ink, in millimetres from its top left corner.
struct Ink {
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
};

struct PaperPage {
  // The words in the order they were drawn, blanks squashed: a table's
  // header cell by cell, then each row cell by cell.
  std::string text;
  Ink ink;
};

constexpr int kDpi = 144;

// The ink of one page rendered in grey: every pixel darker than white, which
// takes in the header's pale background and the rows' lines.
Ink ink_of(const std::filesystem::path& pgm) {
  Ink ink;
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return ink;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  const double mm = 25.4 / kDpi;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixels[static_cast<std::size_t>(y) * width + x] >= 250) continue;
      ink.left = std::min(ink.left, x * mm);
      ink.right = std::max(ink.right, (x + 1) * mm);
      ink.top = std::min(ink.top, y * mm);
      ink.bottom = std::max(ink.bottom, (y + 1) * mm);
    }
  }
  return ink;
}

// The PDF's pages as read back: the text of each and where its ink lies. The
// pages are kept as pictures beside the PDF, to be looked at.
std::vector<PaperPage> read_paper(const std::filesystem::path& pdf) {
  const std::string info = command_output("pdfinfo '" + pdf.string() + "' 2>&1", kScriptSeconds);
  check(info.find("(A4)") != std::string::npos, pdf.stem().string() + ": the paper is A4");
  const auto pages_at = info.find("Pages:");
  const int pages = pages_at == std::string::npos ? 0 : std::atoi(info.c_str() + pages_at + 6);
  const std::string stem = (pdf.parent_path() / pdf.stem()).string();
  command_output("pdftoppm -png -r 60 '" + pdf.string() + "' '" + stem + "-page'", seconds_for_pages(pages));
  std::vector<PaperPage> paper;
  for (int k = 1; k <= pages; ++k) {
    const std::string range = " -f " + std::to_string(k) + " -l " + std::to_string(k) + " ";
    PaperPage page;
    page.text = squash(
        command_output("pdftotext -raw" + range + "'" + pdf.string() + "' - 2>&1", seconds_for_pages(1)));
    // The font's ligatures come out as characters of their own.
    for (const auto& [ligature, letters] : {std::pair{"ﬁ", "fi"}, std::pair{"ﬂ", "fl"}}) {
      page.text = replaced(page.text, ligature, letters);
    }
    const std::string grey = stem + "-grey";
    command_output("pdftoppm -gray -singlefile -r " + std::to_string(kDpi) + range + "'" + pdf.string() +
                       "' '" + grey + "'",
                   seconds_for_pages(1));
    page.ink = ink_of(grey + ".pgm");
    std::filesystem::remove(grey + ".pgm");
    paper.push_back(std::move(page));
  }
  return paper;
}

// What one report's tables are on paper: their header and each of their
// rows, all cells of a row together, and how many rows there are; and where
// each table has a heading of its own (a group's name and its matches), the
// heading.
struct LongTable {
  std::string header;
  std::regex row;
  std::size_t rows = 0;
  std::optional<std::regex> heading;
};

void check_paper(const std::string& name, const std::vector<PaperPage>& paper, const LongTable& table) {
  check(paper.size() >= 3, name + ": the report takes several pages (" + std::to_string(paper.size()) + ")");
  constexpr double kMargin = 14, kWidth = 210, kHeight = 297, kSlack = 1;
  double left = 1e9, right = -1;
  std::size_t rows = 0;
  for (std::size_t k = 0; k < paper.size(); ++k) {
    const PaperPage& page = paper[k];
    const std::string at = name + ", page " + std::to_string(k + 1) + ": ";
    left = std::min(left, page.ink.left);
    right = std::max(right, page.ink.right);
    if (page.ink.left < kMargin - kSlack || page.ink.right > kWidth - kMargin + kSlack ||
        page.ink.top < kMargin - kSlack || page.ink.bottom > kHeight - kMargin + kSlack) {
      check(false, at + "everything is inside the margins of 14 mm (ink from " +
                       std::to_string(page.ink.left) + ", " + std::to_string(page.ink.top) + " to " +
                       std::to_string(page.ink.right) + ", " + std::to_string(page.ink.bottom) + " mm)");
    }
    // Whole rows, each under a header on its page.
    std::size_t here = 0;
    for (std::sregex_iterator row(page.text.begin(), page.text.end(), table.row), end; row != end; ++row) {
      ++here;
      const auto header = page.text.find(table.header);
      if (header == std::string::npos || static_cast<std::size_t>(row->position()) < header)
        check(false, at + "the row \"" + row->str() + "\" stands under the table's header");
    }
    rows += here;
    // A heading stands on the page of its table's header.
    if (table.heading) {
      for (std::sregex_iterator heading(page.text.begin(), page.text.end(), *table.heading), end;
           heading != end; ++heading) {
        const auto after = static_cast<std::size_t>(heading->position() + heading->length());
        if (page.text.find(table.header, after) == std::string::npos)
          check(false, at + "the heading \"" + heading->str() + "\" is followed by its table");
      }
    }
    // A later page that goes on with the rows begins with their header, at the
    // top margin, or with a heading.
    if (k == 0 || here == 0) continue;
    std::smatch opening;
    const bool headed =
        table.heading && std::regex_search(page.text, opening, *table.heading) && opening.position() == 0;
    check(page.text.starts_with(table.header) || headed,
          at + "begins with the table's header (\"" + page.text.substr(0, table.header.size()) + "\")");
    if (!headed) {
      check(std::abs(page.ink.top - kMargin) <= kSlack,
            at + "the header stands at the top margin (" + std::to_string(page.ink.top) + " mm)");
    }
  }
  check_eq(rows, table.rows, name + ": every row is printed whole, once");
  check(std::abs(left - kMargin) <= kSlack && std::abs(right - (kWidth - kMargin)) <= kSlack,
        name + ": the tables span the page between margins of 14 mm (" + std::to_string(left) + " to " +
            std::to_string(right) + " mm)");
}

// Presses the screen's print button, prints the print window that opens to a
// PDF through the dialog and reads it back. The report has about `pages`
// pages.
std::vector<PaperPage> print_from(Application& app, PageDriver& main, const std::string& print,
                                  const std::string& print_button, const std::filesystem::path& pictures,
                                  const std::string& name, int pages) {
  main.press("d.enabled(d.panel().querySelector('.report-buttons'), " + js(print) + ")", "press " + print);
  std::string label;
  check(wait_until([&] { return !(label = print_window_label(app)).empty(); }, kScriptSeconds),
        name + ": a print window opens");
  if (label.empty() || !wait_for_page(app, label)) return {};
  PageDriver sheet(app, label);
  sheet.step(
      "await d.until(() => document.querySelector('.print-report .report'), 'the report');"
      "await d.enabled(document, " +
          js(print_button) + "); return null;",
      name + ": the print window shows the report");
  sheet.picture(pictures / (name + "-print-window.png"));
  const std::filesystem::path pdf = pictures / (name + ".pdf");
  std::vector<PaperPage> paper;
  if (print_to_pdf(sheet, print_button, pdf, pictures / (name + "-print-dialog.png"), pages))
    paper = read_paper(pdf);
  gtk_window_close(sheet.window());
  check(wait_until([&] { return !app.has_window(label); }, kWindowSeconds),
        name + ": the print window closes");
  return paper;
}

void cash_report(Application& app, PageDriver& main, const std::filesystem::path& pictures,
                 std::size_t records) {
  check(reload_with(main.view(), "sr", "light"), "the page in Serbian");
  main.press("d.until(() => d.control(d.panel(), /Otvori turnire/))", "open the tournaments");
  main.press("d.until(() => d.card(d.panel(), 'Memorijal Srema'))", "open the tournament");
  main.press("d.enabled(d.panel().querySelector('nav[aria-label=\"Delovi turnira\"]'), 'Blagajna')",
             "open the cash desk");
  main.step(
      "await d.until(() => d.panel().querySelectorAll('.cash-desk tr[data-player]').length > 4, 'the rows');"
      "return null;",
      "the cash desk shows its rows");
  const auto paper = print_from(app, main, "Štampa / PDF", "Štampaj / Sačuvaj PDF", pictures, "cash-sr", 6);
  check_paper(
      "cash", paper,
      LongTable{"Datum Kategorija Igrač / par Vrsta Iznos (RSD) Beleška",
                std::regex("\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z (Seniori|Veterani) [^()\\d]+?( \\([A-Z]{3}\\))? "
                           "Zaduženje (1500|1000)\\.00 Category fee / Kotizacija kategorije"),
                records, std::nullopt});
}

// The English screen of a category of "Veliki turnir", from the dashboard.
void open_category(PageDriver& main, const std::string& category, const std::string& tab) {
  check(reload_with(main.view(), "en", "dark"), "the page in English");
  main.press("d.until(() => d.control(d.panel(), /Open tournaments/))", "open the tournaments");
  main.press("d.until(() => d.card(d.panel(), 'Veliki turnir'))", "open the tournament");
  main.press("d.enabled(d.panel().querySelector('.category-tabs'), 'Categories')", "its categories");
  main.press(
      "d.until(() => [...d.panel().querySelectorAll('.row button.open')].find((b) => "
      "d.squash(b.querySelector('strong')?.firstChild?.textContent) === " +
          js(category) + "))",
      "the category " + category);
  main.press(
      "d.until(() => d.panel().querySelector('.category-tabs [data-tab=" + js(tab) + "]:not(:disabled)'))",
      "its tab " + tab);
}

void draw_report(Application& app, PageDriver& main, const std::filesystem::path& pictures) {
  open_category(main, "Otvoreno", "draw");
  const auto paper = print_from(app, main, "Print / PDF", "Print / Save PDF", pictures, "draw-en", 6);
  const std::string side = "(Igrač \\d+ \\(KLU\\)|Awaiting participant)";
  // 32 + 16 + 8 + 4 + 2 + 1 matches; the bracket's three sheets come first,
  // each a page of its own.
  check_paper(
      "draw", paper,
      LongTable{"Round Match First participant Second participant Set scores Winner",
                std::regex("(Round of \\d+|Quarterfinals|Semifinals|Final) \\d+ " + side + " " + side), 63,
                std::nullopt});
  const std::vector<std::string> sheets = {"Bracket · 1–32", "Bracket · 33–64", "Bracket"};
  for (std::size_t k = 0; k < sheets.size() && k < paper.size(); ++k) {
    const std::string& text = paper[k].text;
    check(k == 0 ? text.find(sheets[k]) != std::string::npos : text.starts_with(sheets[k]),
          "draw, page " + std::to_string(k + 1) + ": the sheet \"" + sheets[k] + "\" has the page to itself");
  }
}

// Sixteen groups of four, each a heading, a line of its matches and a table.
void groups_report(Application& app, PageDriver& main, const std::filesystem::path& pictures) {
  open_category(main, "Kadeti", "groups");
  const auto paper = print_from(app, main, "Print / PDF", "Print / Save PDF", pictures, "groups-en", 5);
  check_paper(
      "groups", paper,
      LongTable{"Place Player / pair Played Wins Losses Sets for Sets against Points for Points against",
                std::regex("— Igrač \\d+ \\(KLU\\)( 0){7}"), 64,
                std::regex("Group [A-P] 0/6 matches — provisional standings")});
}

// A groups-and-knockout category "Kadeti" of the same 64 players in the
// tournament of `ids`, in sixteen groups of four, with its draw saved.
const char* const kPrepareGroups = R"JS(
  const call = (name, args) => __SPINROK__.invoke(name, args);
  const { tournamentId } = IDS;
  const categoryId = crypto.randomUUID();
  const rules = {
    third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null, group_count: 16,
    qualifiers_per_group: 2, best_of: 5, points_to_win: 11, win_by: 2, ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
  await call('create_category_with_rules', {
    tournamentId, categoryId, name: 'Kadeti', discipline: 'singles', format: 'groups_knockout', feeMinor: 0, rules,
  });
  const entries = await call('list_entries', { categoryId: IDS.categoryId });
  await call('register_entries', { tournamentId, categoryId, playerGroups: entries.map((e) => [e.members[0].id]) });
  const settings = { group_count: 16, qualifiers_per_group: 2 };
  const draft = await call('preview_category_draw', { tournamentId, categoryId, mode: 'automatic', settings, seeds: [] });
  await call('save_category_draw', { tournamentId, draw: { ...draft, id: crypto.randomUUID(), revision: 0 }, expectedRevision: 0 });
  return null;
)JS";

}  // namespace

void paper(Application& app, const std::filesystem::path& pictures) {
  std::filesystem::create_directories(pictures);
  for (const auto& old : std::filesystem::directory_iterator(pictures))
    std::filesystem::remove_all(old.path());
  check(wait_for_page(app, "main"), "the program's page loads");
  PageDriver main(app, "main");
  check(resize_to(main.window(), main.view(), 1200, 800), "the window is 1200 × 800");
  // A tournament, two categories, thirty players and sixty entries.
  const json records = main.step(prepare_cash_script(), "prepare 30 players in two categories",
                                 seconds_for_records(3 + 30 * 3));
  const json ids = main.step(prepare_category_script("knockout", 64), "prepare a knockout category of 64",
                             prepare_category_seconds(64));
  // A category, sixty-four entries, and a draw of 96 group matches and a
  // knockout of 32.
  main.step(replaced(kPrepareGroups, "IDS", ids.dump()), "prepare sixteen groups of four of the same players",
            seconds_for_records(1 + 64 + 96 + 31));
  cash_report(app, main, pictures, records.is_number() ? records.get<std::size_t>() : 0);
  draw_report(app, main, pictures);
  groups_report(app, main, pictures);
}

}  // namespace spinrok::probe
