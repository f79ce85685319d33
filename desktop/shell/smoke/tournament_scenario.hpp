// The day of the event in the real window: a whole tournament run through
// the organiser's screens, and the time from saving a result to the updated
// match list of a large category.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// Creates a tournament, a groups-and-knockout category and eight players,
// registers them, draws, enters every result, completes the category and
// the tournament and prints the results to a PDF through the print dialog,
// in `language` ("sr" or "en"), keeping a picture of every step in `pictures`.
void whole_tournament(Application& app, const std::string& language, const std::filesystem::path& pictures);

// A page script that makes, through the commands, the tournament "Veliki
// turnir" with one category "Otvoreno" of `format` ("knockout" or
// "groups_knockout", in groups of four) and `entries` players registered,
// its matches played in best of `best_of` sets, saves its automatic draw and
// answers {tournamentId, categoryId}.
std::string prepare_category_script(const std::string& format, int entries, int best_of = 5);
// How long that script may take: it makes a player, an entry and about one
// drawn match for each entry.
double prepare_category_seconds(int entries);

// A page script that makes, through the commands, the tournament `name` with
// knockout categories of the default rules (`categories`, a script's array of
// [name, discipline, fee in minor units]) and players (`players`, a script's
// array of [name, club]), then runs `rest`, which sees `call(name, args)`,
// `tournamentId` and the ids in `categories` and `players`.
std::string club_tournament_script(const std::string& name, const std::string& categories,
                                   const std::string& players, const std::string& rest);

// Prepares a category of 256 entries of `format` ("knockout" or
// "groups_knockout") with a saved draw, opens its matches and prints "ready";
// then, for each line "save" on standard input, saves one result through the
// dialog and prints "saved UI DOM COMMAND PAGE SCHEDULE TABLES" in
// milliseconds: from the press on the save button to the first frame painted
// with the list idle again and showing the result (and to the list's change
// itself), and beside them the bare save_match_result command, sent once the
// page is quiet, and the three reads of the list's reload (get_match_page,
// get_schedule, get_match_tables). Ends at any other line or at the end of
// the input.
void save_timing(Application& app, const std::string& format);

// Prepares the data of one shape through the commands and opens a work tab
// per measured screen, then prints "ready"; for each line naming a screen on
// standard input it opens that screen and prints "timed NAME UI BARE" in
// milliseconds: from the click that opens it to the first painted frame of
// the idle screen, and the bare reads of that screen sent together from the
// same idle page. Shapes: "lists-N" (N players with photos, the directory,
// the registrations of a 16-entry category and the cash desk of 20
// categories over six tenths of the players), "plain-N" (the same without
// photos) and "bracket-N" (a knockout category of N entries). Ends at any other line or at the end of the
// input.
void screen_timing(Application& app, const std::string& shape);

// The cash desk of a tournament of 26 players in three categories, at
// 1200 × 800, in Serbian (light) and English (dark): a collection pressed with
// the pointer moves no row under it and keeps the focus in its row. Then a
// desk of six categories at 1200 × 800 (Serbian, light) and 760 × 560
// (English, dark): the player's cell stays at the left as the table scrolls
// sideways, and the Tab key goes into the table without a jump and through
// its rows with every box in sight, under the header that stays. Keeps a
// picture of the window and of the screen for each language in `pictures`.
void cash_desk(Application& app, const std::filesystem::path& pictures);

// The registrations of a category at 760 × 560 (Serbian, dark) and
// 1200 × 800 (English, light): a registration refused because the ticked
// player was registered meanwhile moves nothing under the pointer, is told
// in sight, and leaves the focus on a control in sight; "Try again", pressed
// once the page is scrolled on a little, reads the entries again and moves
// neither the register button nor the picker, and the focus rests where it
// was pressed. Then, from a picker of 40 players with 10 registered, two
// players ticked down the list and registered, at 760 × 560 in both
// languages and at 1200 × 800 in English: the register button, the picker and
// the page stay, the focus rests in sight on the button's line, never on a
// player's box, and Space and Enter there scroll and send nothing. Keeps a
// picture of each in `pictures`.
void registrations(Application& app, const std::filesystem::path& pictures);

// Where the focus rests after a press that takes away or disables its own
// control, at 760 × 560 (Serbian, dark; English, light) and 1200 × 800
// (English, light): a category deleted from the middle of a tournament's 21
// through its question, twice; a new arrangement saved in place of a
// knockout's draft; and the first of two prepared pairs of a doubles category
// removed with Enter. The focus rests at the pressed control's place, in
// sight, on no control of another category, nor on the draw's button beside
// the save or another pair's button, and Space and Enter there send nothing,
// open nothing and scroll nothing; Tab and Shift+Tab go on from where the
// deleted category stood, scrolling nothing. A player deleted far down the
// directory of some hundred, twice: the focus rests where its row was, and
// Tab and Shift+Tab reach the players either side of where it stood, the
// view jumping nowhere. A section tab reached with Tab,
// in the tournament's strip and in a category's, shows its focus ring whole.
// In the small window, in both languages: a rules save refused because the
// rules were saved meanwhile elsewhere, the save brought to the middle of
// the view by the wheel, tells the refusal with a reload beside it, in sight
// where the toolbar's lies out of sight above; "Stay" at its question keeps
// the edit, sends nothing and gives the focus back to it, and consent reads
// the rules, scrolling nothing, the focus resting in sight where the button
// was, where Space and Enter do nothing and Tab goes on into the draw setup
// below. And a group's order saved by hand from its "Ranking", brought near
// the window's foot by the wheel: the groups, read again, keep the page's
// scroll, and the focus is on that group's "Ranking", in sight.
// Keeps a picture of each step in `pictures`.
void focus_after_press(Application& app, const std::filesystem::path& pictures);

// The base controls as WebKitGTK draws them, at 1200 × 800 in Serbian (dark)
// and English (light): a check box of the registrations in the theme's
// colours, unticked and ticked, and the focus ring of the result dialog's
// "Keep editing" when an Escape has given it the focus. Keeps a picture of
// each in `pictures`.
void control_look(Application& app, const std::filesystem::path& pictures);

// Two reports of several pages printed from their screens through the print
// window and the print dialog to PDFs, read back: the cash desk of 30 players
// in two categories (Serbian), the draw of a knockout category of 64 and the
// groups of a category of sixteen groups (English). Each is A4 with margins of
// 14 mm, each page that goes on with a table begins with its header or a
// group's heading, no heading is left without its table and no row is cut
// between pages. The PDFs and pictures of their pages stay in `pictures`.
void paper(Application& app, const std::filesystem::path& pictures);

// A long report printed through the print dialog to a PDF in each of the
// folders `refusing`, which cannot take it (a full file system, a folder that
// cannot be written), in Serbian (light, the print window's own size) and
// English (dark, 760 × 560): the print view tells the failure beside its
// button, moving nothing, the log has the toolkit's reason, a cancelled
// dialog tells nothing and the next print is written. The pictures and the
// PDFs stay in `pictures`.
void print_failure(Application& app, const std::filesystem::path& pictures,
                   const std::vector<std::filesystem::path>& refusing);

}  // namespace spinrok::probe
