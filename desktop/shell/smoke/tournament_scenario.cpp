/*
 * Takes the program's page through one tournament, from typing its name to a printed PDF, pressing
 * what an organiser would press and reading back what the page then shows. whole_tournament makes
 * one Run and hands it to the steps in a fixed order; each step leaves the page where the next one
 * starts, so they can't be reordered freely. The strength order of kPlayers decides both the
 * results that are typed and the standings that are expected. The groups are the exception: the
 * program makes them, so expected_standings asks it for them before the standings are worked out.
 * A check that doesn't hold doesn't end its step, so one wrong screen may be followed by several
 * more complaints.
 */
#include "tournament_scenario.hpp"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "page_driver.hpp"
#include "print_dialog.hpp"

namespace spinrok::probe {

namespace {

// What the organiser reads on the screens, in each language.
struct Words {
  // Both tables below fill these fields by position, and all of them are strings, so a field added
  // or moved here must be added or moved at the same place in both. A swap would still compile and
  // show up as a press or a wait for the wrong words.
  std::string language_option;  // the choice in the header's language select
  // These two are typed into the forms and later looked for: on the tournament's card, in the
  // breadcrumbs, in the program's own list and in the PDF.
  std::string tournament, category;
  std::string open_tournaments, add_tournament, tournament_name, tournament_saved;
  std::string players, add_player, player_name, club, birth_year, city, save_player, player_saved;
  std::string tournaments, categories, add_category, category_name, category_fee, format, groups_knockout;
  // The register button is compared with this text followed by the count, as "Register selected
  // (8)", and the summary with the count in front, as "8 Active registrations".
  std::string registrations, register_selected, active_registrations;
  std::string settings, create_arrangement, save_draft, draft_saved;
  // Group and round serve twice: as the label of a select and as the front of its choices, so
  // "Group" gives "Group A" and "Round" gives "Round 1". The match count is the last word of a
  // text such as "6/6 matches".
  std::string groups, matches, results, stage, group, round, knockout, match_count, enter_result, save_result;
  std::string match_completed, semifinals, final, no_draw, group_matches_incomplete;
  // The podium's medals are these words behind a place, as "1. Winner"; the table of placements
  // uses the winner, finalist and eliminated words as names of stages.
  std::string ready_hint, ready, winner, finalist, third_place, eliminated, policy;
  std::string complete_category, confirm, final_standings, completed, closed_banner;
  std::string overview, complete_tournament, tournament_completed, reopen_first;
  std::string print, print_button, print_title, report_title;
};

// open_tournaments tells this language by the address of this object, so a Run must refer to it
// and not to a copy.
const Words kSerbian{
    "Srpski",
    "Kup Vojvodine 2026",
    "Seniori",
    "Otvori turnire",
    "Dodaj turnir",
    "Naziv turnira",
    "Turnir je sačuvan.",
    "Igrači",
    "Dodaj igrača",
    "Ime i prezime",
    "Klub (opciono)",
    "Godište",
    "Grad (opciono)",
    "Sačuvaj igrača",
    "Igrač je sačuvan.",
    "Turniri",
    "Kategorije",
    "Dodaj kategoriju",
    "Naziv kategorije",
    "Kotizacija kategorije (RSD)",
    "Format",
    "Grupe (svako sa svakim) → nokaut",
    "Prijave",
    "Prijavi izabrane",
    "Aktivne prijave",
    "Podešavanja",
    "Napravi raspored",
    "Sačuvaj nacrt",
    "Nacrt sačuvan.",
    "Grupe",
    "Mečevi",
    "Rezultati",
    "Faza",
    "Grupa",
    "Kolo",
    "Nokaut",
    "mečeva",
    "Unesi rezultat",
    "Sačuvaj rezultat",
    "Završen",
    "Polufinale",
    "Finale",
    "Nema sačuvanog žreba.",
    "Nisu završeni svi grupni mečevi.",
    "Rezultati su spremni za potvrdu završetka.",
    "Spremno",
    "Pobednik",
    "Finalista",
    "Treće mesto",
    "Ispao u grupi",
    "Poraženi polufinalisti dele treće mesto. Ostali dele raspon prema fazi ispadanja.",
    "Završi kategoriju",
    "Potvrdi",
    "Konačni plasman",
    "Završeno",
    "Takmičenje je završeno. Za izmene ga ponovo otvori u Rezultatima / Pregledu turnira.",
    "Pregled",
    "Završi turnir",
    "Turnir završen",
    "Za ispravke prvo otvori turnir u Pregledu.",
    "Štampa / PDF",
    "Štampaj / Sačuvaj PDF",
    "Spinrok — Print",
    "Konačni plasman",
};

const Words kEnglish{
    "English",
    "Vojvodina Open 2026",
    "Seniors",
    "Open tournaments",
    "Add tournament",
    "Tournament name",
    "Tournament saved.",
    "Players",
    "Add player",
    "Full name",
    "Club (optional)",
    "Birth year",
    "City (optional)",
    "Save player",
    "Player saved.",
    "Tournaments",
    "Categories",
    "Add category",
    "Category name",
    "Category fee (RSD)",
    "Format",
    "Round-robin groups → knockout",
    "Registrations",
    "Register selected",
    "Active registrations",
    "Settings",
    "Create arrangement",
    "Save draft",
    "Draft saved.",
    "Groups",
    "Matches",
    "Results",
    "Stage",
    "Group",
    "Round",
    "Knockout",
    "matches",
    "Enter result",
    "Save result",
    "Completed",
    "Semifinals",
    "Final",
    "No saved draw.",
    "Group matches are incomplete.",
    "Results are ready for completion confirmation.",
    "Ready",
    "Winner",
    "Finalist",
    "Third place",
    "Eliminated in groups",
    "Losing semifinalists share third place. Other entries share ranges by elimination stage.",
    "Complete category",
    "Confirm",
    "Final standings",
    "Completed",
    "Competition completed. Reopen it in Results / Tournament Overview to make changes.",
    "Overview",
    "Complete tournament",
    "Tournament completed",
    "To make corrections, reopen the tournament in Overview first.",
    "Print / PDF",
    "Print / Save PDF",
    "Spinrok — Print",
    "Final standings",
};

struct Player {
  // The name and the club are typed into the player's form. The code is not typed anywhere: it is
  // what the program is expected to show for the club.
  std::string name, club, code;
};

// Listed from the strongest: of any two, the one listed first wins.
const std::vector<Player> kPlayers = {
    {"Ana Jović", "Mladost", "MLA"},      {"Bojan Šarić", "Partizan", "PAR"},
    {"Čedomir Ilić", "Vojvodina", "VOJ"}, {"Đorđe Petrović", "Mladost", "MLA"},
    {"Emilija Žarković", "Spin", "SPI"},  {"Filip Nikolić", "Partizan", "PAR"},
    {"Goran Đukić", "Vojvodina", "VOJ"},  {"Hana Lazić", "Spin", "SPI"},
};

// A player as the directory, the podium and the tables show one: "Ana Jović (MLA)".
std::string label(const Player& p) { return p.name + " (" + p.code + ")"; }

// The names in the order of kPlayers, for use inside page scripts: the place of a name in this
// array is the player's strength, 0 being the strongest.
json names() {
  json all = json::array();
  for (const Player& p : kPlayers) all.push_back(p.name);
  return all;
}

// One language's run: the main window, its words and the numbered pictures.
struct Run {
  // The application and the words are held by reference and must outlive the run. The fields are
  // filled by position in whole_tournament, so their order matters there.
  Application& app;
  const Words& w;
  std::filesystem::path pictures;
  PageDriver main;
  // The number of the last picture taken. print_results raises it too, so that the print window's
  // picture falls into the same sequence.
  int shots = 0;

  // The counter goes up before it is written, so the first picture is "01-dashboard.png". Two
  // digits keep the files in the order of the steps when sorted by name, up to 99 pictures.
  void picture(const std::string& step) {
    std::ostringstream name;
    name << std::setw(2) << std::setfill('0') << ++shots << "-" << step << ".png";
    main.picture(pictures / name.str());
  }
  // Presses a control of the visible work tab by what it says.
  void press(const std::string& name, const std::string& within = "d.panel()") {
    // The name goes in as a quoted script string, while `within` goes in as it is, being an
    // expression that finds the part of the page to look in. Naming that part matters for words
    // that may stand in more than one place, such as a tab and a heading.
    main.press("d.enabled(" + within + ", " + js(name) + ")", "press \"" + name + "\"");
  }
  // Answers what the script body returns. Callers that read fields out of it first test its kind,
  // since a step that failed has no such fields to give.
  json step(const std::string& body, const std::string& what) { return main.step(body, what); }
};

void open_tournaments(Run& run) {
  run.step("await d.until(() => d.panel().querySelector('h1'), 'the dashboard'); return null;",
           "the frame is drawn");
  // The words are compared by address, not by content. The label "Jezik" stays Serbian although
  // the English words are in use, because at this moment the page is still in Serbian.
  if (&run.w != &kSerbian) {
    // The program starts in Serbian; the organiser switches the language in
    // the header, and it is kept.
    run.main.choose("document", "Jezik", run.w.language_option,
                    "choose the language " + run.w.language_option);
  }
  run.picture("dashboard");
  // The words stand between slashes, as a regular expression without anchors, so the control may
  // say more than them. They must therefore hold no slash and no sign with a meaning in such an
  // expression.
  run.main.press("d.until(() => d.control(d.panel(), /" + run.w.open_tournaments + "/))",
                 "open the tournaments");
  run.step("await d.sees(d.panel(), " + js(run.w.add_tournament) + "); return null;",
           "the tournament list shows");
}

void add_tournament(Run& run) {
  run.press(run.w.add_tournament);
  run.step("await d.fill(d.panel(), " + js(run.w.tournament_name) + ", " + js(run.w.tournament) +
               "); return null;",
           "type the tournament's name");
  run.picture("tournament-editor");
  // The form's save button is found by its type, as its text is not among the words.
  run.main.press("d.until(() => d.panel().querySelector('form button[type=\"submit\"]'))",
                 "save the tournament");
  // The message is awaited before the heading is read, so that the heading belongs to the saved
  // tournament and not to the editor.
  const json heading = run.step("const p = d.panel(); await d.sees(p, " + js(run.w.tournament_saved) +
                                    ");"
                                    "return [d.squash(p.querySelector('h1')?.textContent), "
                                    "document.querySelectorAll('[role=\"tab\"]').length];",
                                "the tournament is saved");
  // The tabs are counted over the whole document and not in the panel: a second element with the
  // role of a tab anywhere on the page would make this 2.
  check_eq(heading, json::array({run.w.tournament, 1}), "its page opens in a work tab of its own");
  run.picture("tournament");
}

void add_players(Run& run) {
  run.main.press("d.enabled(d.panel().querySelector('.sidebar-nav'), " + js(run.w.players) + ")",
                 "open the players");
  // Each turn opens a fresh form, fills it and waits for the message that the player is saved
  // before the next one begins.
  for (std::size_t i = 0; i < kPlayers.size(); ++i) {
    const Player& p = kPlayers[i];
    run.press(run.w.add_player);
    // The birth years run from 1990 for the first player to 1997 for the eighth. The city is left
    // out here; the first player alone gets one, below.
    run.step(
        "const p = d.panel();"
        "await d.fill(p, " +
            js(run.w.player_name) + ", " + js(p.name) +
            ");"
            "await d.fill(p, " +
            js(run.w.club) + ", " + js(p.club) +
            ");"
            "await d.fill(p, " +
            js(run.w.birth_year) + ", " + std::to_string(1990 + i) +
            ");"
            "return null;",
        "type the player " + p.name);
    if (i == 0) {
      // Two cells of a spreadsheet pasted into the city, with the tab that
      // separates them: kept as it is, told as nothing, and saved.
      const json marked =
          run.step("const p = d.panel(); await d.fill(p, " + js(run.w.city) +
                       ", 'Novi\\tSad');"
                       "return [d.field(p, " +
                       js(run.w.city) + ").value, p.querySelectorAll('[aria-invalid=\"true\"]').length];",
                   "paste two cells into the city");
      // The script was given a backslash and a t inside its quotes, which the page reads as a tab;
      // here the compiler makes the same tab, so the two strings match byte for byte.
      check_eq(marked, json::array({"Novi\tSad", 0}), "the city keeps its tab, and no field is marked");
      run.picture("player-editor");
    }
    run.press(run.w.save_player);
    run.step("await d.sees(d.panel(), " + js(run.w.player_saved) + "); return null;", "the player is saved");
  }
  // The wait is for exactly eight profiles, so the directory must have been empty before this
  // step: one player already there would make it nine and the wait would run out.
  const json directory = run.step(
      "const p = d.panel(); await d.until(() => p.querySelectorAll('.player-profile').length === 8, 'eight "
      "players');"
      "return [d.squash(p.querySelector('.count').textContent), [...p.querySelectorAll('.player-profile "
      "h3')].map((h) => d.squash(h.textContent)).sort()];",
      "the directory lists the players");
  // In the order of the list the program answers; compared as a set.
  std::vector<std::string> labels;
  for (const Player& p : kPlayers) labels.push_back(label(p));
  // The page sorts by UTF-16 units and this sorts by UTF-8 bytes. The two orders agree for all
  // characters up to U+FFFF, these names among them: "Čedomir" comes after "Hana" in both.
  std::sort(labels.begin(), labels.end());
  check_eq(directory, json::array({"8 / 8", labels}), "the directory lists 8 / 8, each with the club's code");
  run.picture("players");
}

// Makes the category and ends on its page, whose row of tabs the following steps press. The way
// there leads through the sidebar, since the players' directory was shown last.
void add_category(Run& run) {
  run.main.press("d.enabled(d.panel().querySelector('.sidebar-nav'), " + js(run.w.tournaments) + ")",
                 "back to the tournaments");
  run.main.press("d.until(() => d.card(d.panel(), " + js(run.w.tournament) + "))",
                 "open the tournament's card");
  run.press(run.w.categories, "d.panel().querySelector('.category-tabs')");
  run.press(run.w.add_category);
  // The fee is typed as text, as a person types it. The format is not a text field and is chosen
  // from its list in a step of its own.
  run.step(
      "const p = d.panel();"
      "await d.fill(p, " +
          js(run.w.category_name) + ", " + js(run.w.category) +
          ");"
          "await d.fill(p, " +
          js(run.w.category_fee) +
          ", '500');"
          "return null;",
      "fill in the category");
  run.main.choose("d.panel()", run.w.format, run.w.groups_knockout, "choose the format");
  run.picture("category-editor");
  run.main.press("d.until(() => d.panel().querySelector('form button[type=\"submit\"]'))",
                 "save the category");
  const json heading = run.step(
      "const p = d.panel(); await d.until(() => p.querySelector('.category-view'), 'the category page');"
      "return d.squash(p.querySelector('.category-view h1').textContent);",
      "the category page opens");
  check_eq(heading, json(run.w.category), "the category page is the new category's");
}

void register_players(Run& run) {
  run.press(run.w.registrations, "d.panel().querySelector('.category-tabs')");
  // All eight players must still be open to ticking: a box that is disabled is not counted, so a
  // player already registered would keep this waiting.
  run.step(
      "await d.until(() => d.panel().querySelectorAll('.picker-row input:not(:disabled)').length === 8, "
      "'eight players to pick'); return null;",
      "eight players to pick");
  for (const Player& p : kPlayers) {
    // A row is found by the name it contains, which works because no name in kPlayers is part of
    // another. While the row or its box is missing the expression gives undefined, and the wait
    // goes on.
    run.main.press(
        "d.until(() => [...d.panel().querySelectorAll('.picker-row')].find((row) => "
        "d.text(row).includes(" +
            js(p.name) + "))?.querySelector('input[type=\"checkbox\"]'))",
        "tick " + p.name);
  }
  // A frame is let pass after the last tick, so that the button has been drawn with its new count.
  const json picked = run.step(
      "const p = d.panel(); await d.frame();"
      // What the button shows: it keeps the room of its saving label unseen.
      "return d.text(p.querySelector('form button[type=\"submit\"]'));",
      "the eight players ticked");
  check_eq(picked, json(run.w.register_selected + " (8)"), "the register button counts the ticked players");
  run.picture("registration-picked");
  run.main.press("d.until(() => d.panel().querySelector('form button[type=\"submit\"]'))", "register them");
  // The number in the summary tells that all eight are in; one card is enough to show that the
  // list itself is drawn.
  const json summary = run.step(
      // The entries are a windowed list: the cards below the window wait for the scroll.
      "const p = d.panel(); await d.until(() => p.querySelector('.entry-card') && "
      "d.squash(p.querySelector('.registration-summary strong')?.textContent) === '8', 'eight entries');"
      "return d.text(p.querySelector('.registration-summary div'));",
      "the entries are listed");
  check_eq(summary, json("8 " + run.w.active_registrations), "eight active registrations");
  run.picture("registered");
}

// Takes the arrangement with the settings the page offers. Two groups of four must come out of it,
// because play_groups goes through groups A and B with three rounds each.
void draw(Run& run) {
  run.press(run.w.settings, "d.panel().querySelector('.category-tabs')");
  run.press(run.w.create_arrangement);
  run.step("await d.until(() => d.panel().querySelector('.layout-editor'), 'the draft'); return null;",
           "the draft shows");
  // The draft has to be saved before the groups are looked at: the tabs that follow show the saved
  // draw.
  run.press(run.w.save_draft);
  run.step("await d.sees(d.panel(), " + js(run.w.draft_saved) + "); return null;", "the draw is saved");
  run.picture("draw-saved");
  run.press(run.w.groups, "d.panel().querySelector('.category-tabs')");
  // A group's entries are counted in either form the card may take, a list of positions or the
  // rows of a table.
  const json groups = run.step(
      "const p = d.panel(); await d.until(() => p.querySelectorAll('.group-card').length === 2, 'two "
      "groups');"
      "return [...p.querySelectorAll('.group-card')].map((g) => g.querySelectorAll('.entry-position, tbody "
      "tr').length);",
      "the groups show");
  check_eq(groups, json::array({4, 4}), "two groups of four");
  run.picture("groups");
  // The same tab that said there was no draw now names the group matches as what is lacking, which
  // shows that it follows the saved draw.
  run.press(run.w.results, "d.panel().querySelector('.category-tabs')");
  run.step("await d.sees(d.panel(), " + js(run.w.group_matches_incomplete) + "); return null;",
           "with the draw saved the results wait for the group matches");
}

// Enters the results of every card on the shown page that waits for one;
// of two players the one listed first in kPlayers wins, three sets to love.
int play_shown_page(Run& run, bool picture_dialog) {
  // The keys of the waiting matches are read once, before any is played, because a saved result
  // takes the entry button's wait off its card. The count's text is awaited first, so that an
  // unfinished page isn't taken for one with no matches.
  const json keys = run.step(
      "const p = d.panel();"
      "await d.until(() => d.squash(p.querySelector('.match-count')?.textContent).endsWith(" +
          js(run.w.match_count) +
          "), 'the match list');"
          "return [...p.querySelectorAll('.match-card')].filter((card) => d.control(card, " +
          js(run.w.enter_result) + ")).map((card) => card.dataset.match);",
      "read the matches waiting for results");
  if (!keys.is_array()) return 0;
  int played = 0;
  for (const auto& key : keys) {
    // This is an expression and not an element, so each step looks the card up anew even if the
    // list was drawn again in between. The key is quoted twice, once for the script and once for
    // the selector, which comes out as [data-match="..."].
    const std::string card =
        "d.panel().querySelector('[data-match=' + JSON.stringify(" + js(key) + ") + ']')";
    run.main.press("d.enabled(" + card + ", " + js(run.w.enter_result) + ")", "open the result dialog");
    // The typed sets follow the strength of the two names, whichever side they stand on. With
    // "Čedomir Ilić (VOJ)" first, rank 2, and "Bojan Šarić (PAR)" second, rank 1, the second wins:
    // 7:11, 9:11 and 10:12 are typed and the total must end in "0 : 3". The bracket in the
    // comparison makes the whole name match, whatever the code after it.
    const json entered = run.step(
        "const names = " + js(names()) +
            ";"
            "const dialog = await d.until(() => { const x = d.panel().querySelector('dialog.result-dialog');"
            "  return x?.open && x.querySelectorAll('.set-row').length === 3 ? x : null; }, 'the result "
            "dialog');"
            "const [first, second] = [...dialog.querySelectorAll('.result-opponents strong')].map((s) => "
            "d.squash(s.textContent));"
            "const rank = (who) => names.findIndex((name) => who.startsWith(name + ' ('));"
            "const firstWins = rank(first) < rank(second);"
            "const sets = firstWins ? [[11, 7], [11, 9], [12, 10]] : [[7, 11], [9, 11], [10, 12]];"
            "dialog.querySelectorAll('.set-row').forEach((row, i) => {"
            "  const [a, b] = row.querySelectorAll('input'); d.type(a, sets[i][0]); d.type(b, sets[i][1]); "
            "});"
            "await d.frame();"
            "return { winner: firstWins ? first : second, firstWins, total: "
            "d.squash(dialog.querySelector('.result-total').textContent),"
            "  complete: dialog.querySelectorAll('.set-row.completed').length };",
        "type three sets");
    // A match whose dialog could not be filled in is not counted, so the caller's check of the
    // number played tells of it as well.
    if (!entered.is_object()) continue;
    const bool first_wins = entered["firstWins"].get<bool>();
    check_eq(entered["complete"], json(3), "each typed set counts as complete");
    check(entered["total"].get<std::string>().ends_with(first_wins ? "3 : 0" : "0 : 3"),
          "the running total reads 3 : 0");
    // One picture of the dialog is enough: it is taken at the page's first match, and only where
    // the caller asks for it.
    if (picture_dialog && played == 0) run.picture("result-dialog");
    run.main.press(
        "d.enabled(d.panel().querySelector('dialog.result-dialog'), " + js(run.w.save_result) + ")",
        "save the result");
    // The saved result is read from the list and not from the dialog: first the dialog must be
    // gone, then the card must say that the match is completed, since its winner and sets mean
    // nothing before that.
    const json shown = run.step(
        "const p = d.panel();"
        "await d.until(() => !p.querySelector('dialog.result-dialog')?.open, 'the dialog closes');"
        "const card = await d.until(() => { const c = " +
            card +
            ";"
            "  return c && d.squash(c.querySelector('.match-label').textContent).includes(" +
            js(run.w.match_completed) +
            ") ? c : null; }, 'the card shows the result');"
            "return { winner: d.squash(card.querySelector('.match-players .winner span')?.textContent),"
            "  sets: [...card.querySelectorAll('.match-players strong')].map((s) => s.textContent) };",
        "the list shows the saved result");
    if (shown.is_object()) {
      // The winner's name was remembered from the dialog, so this also shows that both places
      // write the player in the same way.
      check_eq(shown["winner"], entered["winner"], "the card marks the winner");
      check_eq(shown["sets"], first_wins ? json::array({"3", "0"}) : json::array({"0", "3"}),
               "the card counts the sets");
    }
    ++played;
  }
  return played;
}

// Four players who each meet the others play six matches, two in each of three rounds; two groups
// make the twelve that are checked below.
void play_groups(Run& run) {
  run.press(run.w.matches, "d.panel().querySelector('.category-tabs')");
  int played = 0;
  for (const char* letter : {"A", "B"}) {
    run.main.choose("d.panel()", run.w.group, run.w.group + " " + letter,
                    std::string("choose group ") + letter);
    for (int round = 1; round <= 3; ++round) {
      run.main.choose("d.panel()", run.w.round, run.w.round + " " + std::to_string(round),
                      "choose round " + std::to_string(round));
      // While nothing has been played the dialog's picture is asked for, so it is taken once, at
      // the first match of group A's first round.
      played += play_shown_page(run, played == 0);
    }
  }
  check_eq(played, 12, "twelve group matches are played");
  run.picture("group-matches");
  run.press(run.w.groups, "d.panel().querySelector('.category-tabs')");
  // Four qualifying rows over both groups, two from each, are the sign that the standings have
  // taken in the last result. The counts are read after that.
  const json done = run.step(
      "const p = d.panel(); await d.until(() => p.querySelectorAll('.group-card tr.qualifying').length === "
      "4, 'the qualifiers');"
      "return [...p.querySelectorAll('.group-card .standings-status span:first-child')].map((s) => "
      "d.squash(s.textContent));",
      "the standings are complete");
  const std::string six = "6/6 " + run.w.match_count;
  check_eq(done, json::array({six, six}), "each group has played its six matches");
  run.picture("group-standings");
}

void play_knockout(Run& run) {
  run.press(run.w.matches, "d.panel().querySelector('.category-tabs')");
  run.main.choose("d.panel()", run.w.stage, run.w.knockout, "choose the knockout stage");
  // The round is not chosen here: the page must open on the semifinals by itself. The label is
  // quoted inside the selector because it stands in an attribute.
  run.step(
      "await d.until(() => d.squash(d.panel().querySelector('[role=\"combobox\"][aria-label=' + "
      "JSON.stringify(" +
          js(run.w.round) + ") + ']')?.textContent) === " + js(run.w.semifinals) +
          ", 'the semifinals');"
          "return null;",
      "the knockout opens on the semifinals");
  check_eq(play_shown_page(run, false), 2, "two semifinals are played");
  run.picture("semifinals");
  // The final comes after both semifinals are saved, as its two players are their winners. With it
  // the knockout has three matches, and check_results looks for "3/3".
  run.main.choose("d.panel()", run.w.round, run.w.final, "choose the final");
  check_eq(play_shown_page(run, false), 1, "the final is played");
  run.picture("final");
}

// Who must stand where: the winner is the strongest player; the other three
// qualifiers (the two strongest of each group) share second and third; the
// rest leave in the groups.
struct Expected {
  // The names here are written as label writes them, so that they can be compared with the page's
  // text directly.
  std::string winner;
  std::vector<std::string> qualifiers;  // without the winner
  std::vector<std::string> eliminated;
};

// Works out the standings from the draw the program saved and the strength order, without reading
// any result. Were the groups 0, 3, 4, 7 and 1, 2, 5, 6, the winner would be 0, the other
// qualifiers 3, 1 and 2, and 4, 7, 5 and 6 would be eliminated.
Expected expected_standings(Run& run) {
  // Each group comes back as places in kPlayers, the strongest first. The comparison by
  // subtraction is needed because a plain sort would compare the numbers as text. An entry's first
  // member stands for it, as each entry here is one player.
  const json groups = run.step(
      "const names = " + js(names()) +
          ";"
          "const tournament = (await __SPINROK__.invoke('list_tournaments', {})).find((t) => t.name === " +
          js(run.w.tournament) +
          ");"
          "const category = tournament.categories.find((c) => c.name === " +
          js(run.w.category) +
          ");"
          "const draw = await __SPINROK__.invoke('get_category_draw', { tournamentId: tournament.id, "
          "categoryId: category.id });"
          "const name = new Map(draw.participants.map((e) => [e.id, e.members[0].name]));"
          "return draw.sections.map((section) => section.map((id) => names.indexOf(name.get(id))).sort((a, "
          "b) => a - b));",
      "read the draw's groups");
  Expected expected;
  // With no groups read the answer stays empty, and the comparisons with the page's names then
  // fail.
  if (!groups.is_array()) return expected;
  for (const auto& group : groups) {
    for (std::size_t place = 0; place < group.size(); ++place) {
      // A participant who is not in kPlayers arrives as -1, which becomes a huge index, and the
      // checked access throws instead of reading past the list.
      const std::string who = label(kPlayers.at(group[place].get<std::size_t>()));
      // The strongest player of all is also first in the group, so taking this one out leaves
      // three qualifiers and four eliminated.
      if (group[place] == 0) {
        expected.winner = who;
      } else {
        (place < 2 ? expected.qualifiers : expected.eliminated).push_back(who);
      }
    }
  }
  std::sort(expected.qualifiers.begin(), expected.qualifiers.end());
  std::sort(expected.eliminated.begin(), expected.eliminated.end());
  return expected;
}

void check_results(Run& run) {
  run.press(run.w.results, "d.panel().querySelector('.category-tabs')");
  // The whole screen is read in one step, so that its parts belong to the same moment. Each podium
  // place becomes a list with the medal's text first and the players after it in sorted order.
  const json seen =
      run.step("const p = d.panel(); await d.sees(p, " + js(run.w.ready_hint) +
                   ");"
                   "await d.until(() => p.querySelectorAll('.podium-place').length === 3, 'the podium');"
                   "return { status: d.squash(p.querySelector('.result-status').textContent),"
                   "  podium: [...p.querySelectorAll('.podium-place')].map((s) => "
                   "[d.squash(s.querySelector('.medal').textContent),"
                   "    ...[...s.querySelectorAll('p')].map((x) => d.squash(x.textContent)).sort()]),"
                   "  rows: [...p.querySelectorAll('.results-scroll tbody tr')].map((r) => "
                   "[...r.cells].map((c) => d.squash(c.textContent))),"
                   "  policy: d.squash(p.querySelector('.placement-policy').textContent) };",
               "the results are ready");
  if (!seen.is_object()) return;
  const Expected expected = expected_standings(run);
  const std::string status = seen["status"];
  // All matches must be counted as played: twelve in the groups and three in the knockout. The
  // status text itself is added to the check's words, to be read if it fails.
  check(status.starts_with(run.w.ready) && status.find("12/12") != std::string::npos &&
            status.find("3/3") != std::string::npos,
        "the status reads ready, 12/12 group and 3/3 knockout matches (" + status + ")");
  const json podium = seen["podium"];
  check_eq(podium.size(), std::size_t{3}, "three podium places");
  // The places are read by index below, which holds only if there are three of them.
  if (podium.size() == 3) {
    check_eq(podium[0], json::array({"1. " + run.w.winner, expected.winner}), "the strongest player wins");
    // Which of the three other qualifiers reaches the final depends on how the bracket pairs them,
    // so second and third place are put together and compared as one sorted list. An absent
    // finalist becomes an empty name, which then fails to match.
    std::vector<std::string> others = {podium[1].size() > 1 ? podium[1][1].get<std::string>() : ""};
    // The count starts at 1 because item 0 is the medal's text.
    for (std::size_t i = 1; i < podium[2].size(); ++i) others.push_back(podium[2][i]);
    std::sort(others.begin(), others.end());
    check_eq(podium[1][0], json("2. " + run.w.finalist), "the finalist's place");
    check_eq(podium[2][0], json("3. " + run.w.third_place), "third place");
    // Three items: the medal and the two players who lost their semifinals.
    check_eq(podium[2].size(), std::size_t{3}, "the losing semifinalists share third place");
    check_eq(others, expected.qualifiers, "second and third are the other qualifiers");
  }
  std::vector<std::string> places;
  std::vector<std::string> eliminated;
  for (const auto& row : seen["rows"]) {
    // In a row the first cell is the place, the second the player and the third the stage, so this
    // gives texts such as "1. Winner".
    places.push_back(row[0].get<std::string>() + " " + row[2].get<std::string>());
    if (row[2] == run.w.eliminated) eliminated.push_back(row[1]);
  }
  std::sort(eliminated.begin(), eliminated.end());
  // Here the third places carry the stage in which those players went out, the semifinals, while
  // the podium calls them third place. The four who left in the groups follow the four qualifiers
  // and share the range from 5 to 8.
  check_eq(places,
           std::vector<std::string>{"1. " + run.w.winner, "2. " + run.w.finalist, "3. " + run.w.semifinals,
                                    "3. " + run.w.semifinals, "5–8. " + run.w.eliminated,
                                    "5–8. " + run.w.eliminated, "5–8. " + run.w.eliminated,
                                    "5–8. " + run.w.eliminated},
           "the placement table: places and stages");
  check_eq(eliminated, expected.eliminated, "the group losers share 5–8.");
  check_eq(seen["policy"], json(run.w.policy), "the placement policy line");
  run.picture("results");
}

// Confirms the completion dialog that the control `name` opened.
void complete(Run& run, const std::string& name) {
  // Serves both the category and the tournament, whose completion is confirmed in the same kind of
  // dialog.
  run.press(name);
  // The page may hold more than one such dialog, so the open one is picked. Until one is open
  // nothing is found and the wait goes on.
  run.main.press(
      "d.until(() => [...d.panel().querySelectorAll('dialog.completion-dialog')].find((x) => x.open))"
      ".then((dialog) => d.enabled(dialog, " +
          js(run.w.confirm) + "))",
      "confirm: " + name);
}

void complete_category(Run& run) {
  complete(run, run.w.complete_category);
  // The heading changes from the provisional results to the final standings, and the banner is
  // awaited separately, since the two need not be drawn together.
  const json after = run.step(
      "const p = d.panel();"
      "await d.until(() => d.squash(p.querySelector('.results-view h2')?.textContent) === " +
          js(run.w.final_standings) +
          ", 'the final standings');"
          "await d.until(() => p.querySelector('.closed-banner'), 'the closed banner');"
          "return [d.squash(p.querySelector('.result-status .pill').textContent), "
          "d.squash(p.querySelector('.closed-banner').textContent)];",
      "the category is completed");
  check_eq(after, json::array({run.w.completed, run.w.closed_banner}),
           "completed, and the category says it is closed");
  run.picture("category-completed");
}

// Goes up from the category to its tournament. The category has been completed by now, and its
// card must say so and name the winner before the tournament itself is completed.
void complete_tournament(Run& run, const std::string& winner) {
  run.main.press("d.enabled(d.panel().querySelector('nav.breadcrumbs'), " + js(run.w.tournament) + ")",
                 "open the tournament from the breadcrumbs");
  const json card = run.step(
      "const p = d.panel(); const card = await d.until(() => p.querySelector('.category-card'), 'the "
      "category card');"
      "return d.squash(card.textContent);",
      "the overview shows the category");
  check(card.is_string() && card.get<std::string>().find(run.w.completed) != std::string::npos &&
            card.get<std::string>().find(winner) != std::string::npos,
        "the overview's card shows the category completed with its winner");
  complete(run, run.w.complete_tournament);
  run.step("await d.until(() => d.squash(d.panel().querySelector('.status-line .pill')?.textContent) === " +
               js(run.w.tournament_completed) + ", 'the tournament completed'); return null;",
           "the tournament is completed");
  run.picture("tournament-completed");
}

void print_results(Run& run, const std::string& winner) {
  // The card is awaited until it can be pressed; a disabled one is passed over.
  run.main.press("d.until(() => d.panel().querySelector('.category-card:not(:disabled)'))",
                 "open the category's results");
  run.step("await d.sees(d.panel(), " + js(run.w.reopen_first) + "); return null;",
           "the results tell to reopen the tournament first");
  run.press(run.w.print);
  std::string label;
  // The label is kept from inside the wait: it stays empty until there is a print window, and
  // everything below finds the window by it.
  check(wait_until([&] { return !(label = print_window_label(run.app)).empty(); }, kScriptSeconds),
        "a print window opens");
  // Without a window there is nothing left to drive, so the rest of the step is given up.
  if (label.empty()) return;
  check(wait_for_page(run.app, label), "the print window loads");
  // The print window has a page of its own, so it gets its own driver; the run's driver stays with
  // the main window.
  PageDriver sheet(run.app, label);
  check_eq(std::string(gtk_window_get_title(sheet.window())), run.w.print_title, "the print window's title");
  const json report = sheet.step(
      // The print view is a module of its own: its report is not there at once.
      "await d.until(() => d.squash(document.querySelector('.print-report')?.innerText).includes(" +
          js(winner) +
          "), 'the report');"
          "await d.enabled(document, " +
          js(run.w.print_button) +
          ");"
          "return d.text(document.querySelector('.print-report'));",
      "the print window shows the results report");
  check(report.is_string() && report.get<std::string>().find(run.w.report_title) != std::string::npos,
        "the report is the final standings");
  std::ostringstream name;
  // Run::picture takes the main window, so this name is put together here in the same form and
  // from the same counter.
  name << std::setw(2) << std::setfill('0') << ++run.shots << "-print-window.png";
  sheet.picture(run.pictures / name.str());

  const std::filesystem::path pdf = run.pictures / "results.pdf";
  // The final standings of eight players fill a page.
  print_to_pdf(sheet, run.w.print_button, pdf, run.pictures / "print-dialog.png", 1);
  // The path stands in single quotes for the shell and must hold none itself. Error output is
  // joined to the text, so a failure leaves no page count and is told by the check below.
  const std::string info = command_output("pdfinfo '" + pdf.string() + "' 2>&1", kScriptSeconds);
  const auto pages_at = info.find("Pages:");
  // The 6 skips the word "Pages:" itself; the number's reading passes over the blanks after it and
  // stops at the line's end. With no such word the count is 0 and the check fails.
  const int pages = pages_at == std::string::npos ? 0 : std::atoi(info.c_str() + pages_at + 6);
  check(pages >= 1, "the PDF has pages (" + std::to_string(pages) + ")");
  // The dash sends the text to standard output instead of a file beside the PDF.
  const std::string text =
      command_output("pdftotext -layout '" + pdf.string() + "' - 2>&1", seconds_for_pages(1));
  // These are read back from the PDF as text, so they also show that letters such as Č and Đ can
  // be got out of the print.
  for (const std::string& wanted : {run.w.tournament, run.w.category, run.w.report_title, winner}) {
    check(text.find(wanted) != std::string::npos, "the PDF reads \"" + wanted + "\"");
  }
  for (const Player& p : kPlayers) check(text.find(p.name) != std::string::npos, "the PDF lists " + p.name);
  // The window is asked to close and then awaited, so that the last picture is taken with the
  // print window gone.
  gtk_window_close(sheet.window());
  check(wait_until([&] { return !run.app.has_window(label); }, kWindowSeconds), "the print window closes");
}

}  // namespace

// Any language other than "en" gives the Serbian run.
void whole_tournament(Application& app, const std::string& language, const std::filesystem::path& pictures) {
  const Words& w = language == "en" ? kEnglish : kSerbian;
  std::filesystem::create_directories(pictures);
  // Everything in the folder is removed, folders included, so it must be one kept for these
  // pictures. Otherwise a PDF or picture left from another run could pass for one of this run.
  for (const auto& old : std::filesystem::directory_iterator(pictures))
    std::filesystem::remove_all(old.path());
  check(wait_for_page(app, "main"), "the program's page loads");
  // The words are handed on as a reference to one of the two constants, which open_tournaments
  // relies on.
  Run run{app, w, pictures, PageDriver(app, "main")};
  open_tournaments(run);
  add_tournament(run);
  add_players(run);
  add_category(run);
  register_players(run);
  // This has to come before draw: once a draw is saved the tab has another message.
  run.press(run.w.results, "d.panel().querySelector('.category-tabs')");
  run.step("await d.sees(d.panel(), " + js(w.no_draw) + "); return null;",
           "before the draw the results tab says there is none");
  draw(run);
  play_groups(run);
  play_knockout(run);
  check_results(run);
  complete_category(run);
  // The first listed player wins every match entered, so the champion is known without reading the
  // results.
  const std::string winner = label(kPlayers.front());
  complete_tournament(run, winner);
  print_results(run, winner);
  run.picture("end");
}

}  // namespace spinrok::probe
