// The handlers of the command table: each names its body and lists its
// parameters in the table's order. The keys are the front end's camelCase
// argument keys.

#include "spinrok/commands/handlers.hpp"

#include "dispatch.hpp"
#include "spinrok/commands/backup_commands.hpp"
#include "spinrok/commands/cash_commands.hpp"
#include "spinrok/commands/competition_commands.hpp"
#include "spinrok/commands/data_commands.hpp"
#include "spinrok/commands/report_commands.hpp"
#include "spinrok/commands/schedule_commands.hpp"

namespace spinrok {

using namespace dispatch_detail;

// Tournaments and categories

void handle_list_tournaments(Call& call) { dispatch(call, list_tournaments, kDatabase); }

// The caller chooses the new tournament's id. Only the cover goes through optional_arg.
void handle_create_tournament_with_cover(Call& call) {
  dispatch(call, create_tournament_with_cover, kDatabase, arg<Uuid>("id"), arg<std::string>("name"),
           optional_arg<std::string>("cover"));
}

// New and expected values have the same types, so their order here is all that separates them:
// swapping the pairs would compile and hand the body the old name as the new one.
void handle_update_tournament_details(Call& call) {
  dispatch(call, update_tournament_details, kDatabase, arg<Uuid>("id"), arg<std::string>("name"),
           optional_arg<std::string>("cover"), arg<std::string>("expectedName"),
           optional_arg<std::string>("expectedCover"));
}

// The tournament id is read as text here, while the handlers that carry rules read it as a Uuid.
// The type has to follow the body's own parameter.
void handle_add_category(Call& call) {
  dispatch(call, add_category, kDatabase, arg<std::string>("tournamentId"), arg<std::string>("name"),
           arg<Discipline>("discipline"), arg<CompetitionFormat>("format"), arg<std::int64_t>("feeMinor"));
}

// Both ids come from the caller and share one type, so the compiler would not notice if tournament
// and category were exchanged.
void handle_create_category_with_rules(Call& call) {
  dispatch(call, create_category_with_rules, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<std::string>("name"), arg<Discipline>("discipline"), arg<CompetitionFormat>("format"),
           arg<std::int64_t>("feeMinor"), arg<CategoryRules>("rules"));
}

// Takes what handle_create_category_with_rules takes, in the same order, then the revision the
// caller expects and the invalidateDownstream flag. A change to the shared arguments usually
// concerns both handlers.
void handle_update_category_with_rules(Call& call) {
  dispatch(call, update_category_with_rules, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<std::string>("name"), arg<Discipline>("discipline"), arg<CompetitionFormat>("format"),
           arg<std::int64_t>("feeMinor"), arg<CategoryRules>("rules"), arg<std::uint32_t>("expectedRevision"),
           optional_arg<bool>("invalidateDownstream"));
}

void handle_delete_category(Call& call) {
  dispatch(call, delete_category, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

void handle_get_category_editor_state(Call& call) {
  dispatch(call, get_category_editor_state, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

void handle_get_category_rules(Call& call) {
  dispatch(call, get_category_rules, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

// Carries the rules without name, discipline, format or fee, so a caller changing those has to use
// handle_update_category_with_rules. The revision and flag come last in both.
void handle_save_category_rules(Call& call) {
  dispatch(call, save_category_rules, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<CategoryRules>("rules"), arg<std::uint32_t>("expectedRevision"),
           optional_arg<bool>("invalidateDownstream"));
}

// Players

void handle_list_players(Call& call) { dispatch(call, list_players, kDatabase); }

// The key is plain "id" and is read as text, unlike the Uuid "playerId" of
// handle_save_player_checked.
void handle_get_player(Call& call) { dispatch(call, get_player, kDatabase, arg<std::string>("id")); }

// Two Uuids stand side by side: the request's own id first, then the player's. The expected player
// is a whole Player, read through optional_arg, not a revision number.
void handle_save_player_checked(Call& call) {
  dispatch(call, save_player_checked, kDatabase, arg<Uuid>("requestId"), arg<Uuid>("playerId"),
           arg<std::string>("name"), arg<std::string>("club"), arg<PlayerProfile>("profile"),
           optional_arg<Player>("expected"));
}

void handle_delete_player(Call& call) { dispatch(call, delete_player, kDatabase, arg<std::string>("id")); }

// Entries and attendance

void handle_list_entries(Call& call) {
  dispatch(call, list_entries, kDatabase, arg<std::string>("categoryId"));
}

// Registers one flat list of player ids, all read as text; handle_register_entries takes several
// lists of Uuids instead.
void handle_register_entry(Call& call) {
  dispatch(call, register_entry, kDatabase, arg<std::string>("tournamentId"), arg<std::string>("categoryId"),
           arg<std::vector<std::string>>("playerIds"));
}

// The groups arrive as a list of lists: [[a, b], [c, d]] becomes two inner vectors of two ids
// each. A flat list of ids does not have this shape.
void handle_register_entries(Call& call) {
  dispatch(call, register_entries, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<std::vector<std::vector<Uuid>>>("playerGroups"));
}

// The entry is named together with its tournament, both as text, so only their order tells the two
// ids apart.
void handle_set_entry_status(Call& call) {
  dispatch(call, set_entry_status, kDatabase, arg<std::string>("tournamentId"), arg<std::string>("entryId"),
           arg<EntryStatus>("status"));
}

void handle_set_player_attendance(Call& call) {
  dispatch(call, set_player_attendance, kDatabase, arg<std::string>("tournamentId"),
           arg<std::string>("playerId"), arg<bool>("checkedIn"));
}

// Draws

void handle_get_category_draw(Call& call) {
  dispatch(call, get_category_draw, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

// Takes the mode, settings and seeds separately and no expected revision, unlike
// handle_save_category_draw.
void handle_preview_category_draw(Call& call) {
  dispatch(call, preview_category_draw, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<DrawMode>("mode"), arg<DrawSettings>("settings"), arg<std::vector<Uuid>>("seeds"));
}

// The draw travels as one CategoryDraw value and there is no separate category id, so the body can
// learn the category only from the draw or the database.
void handle_save_category_draw(Call& call) {
  dispatch(call, save_category_draw, kDatabase, arg<Uuid>("tournamentId"), arg<CategoryDraw>("draw"),
           arg<std::uint32_t>("expectedRevision"));
}

// Competition, results and completion

void handle_get_competition_state(Call& call) {
  dispatch(call, get_competition_state, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

// Group, round and page are three unsigned numbers of one type in a row. Reordering them would
// still compile and ask for a different page.
void handle_get_match_page(Call& call) {
  dispatch(call, get_match_page, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
           arg<std::uint64_t>("group"), arg<std::uint64_t>("round"), arg<std::uint64_t>("page"),
           arg<bool>("knockout"));
}

// Everything arrives under the single key "request", so a new field belongs in SaveMatchRequest
// and its reader, not in this list. The group order, fillers, completion and schedule changes
// follow the same pattern.
void handle_save_match_result(Call& call) {
  dispatch(call, save_match_result, kDatabase, arg<SaveMatchRequest>("request"));
}

void handle_save_group_order(Call& call) {
  dispatch(call, save_group_order, kDatabase, arg<GroupOrderRequest>("request"));
}

void handle_save_knockout_fillers(Call& call) {
  dispatch(call, save_knockout_fillers, kDatabase, arg<SaveFillersRequest>("request"));
}

void handle_get_category_results(Call& call) {
  dispatch(call, get_category_results, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

void handle_get_category_report(Call& call) {
  dispatch(call, get_category_report, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
}

void handle_get_tournament_progress(Call& call) {
  dispatch(call, get_tournament_progress, kDatabase, arg<Uuid>("tournamentId"));
}

void handle_change_completion(Call& call) {
  dispatch(call, change_completion, kDatabase, arg<CompletionRequest>("request"));
}

// Table scheduling

void handle_get_schedule(Call& call) { dispatch(call, get_schedule, kDatabase, arg<Uuid>("tournamentId")); }

void handle_change_schedule(Call& call) {
  dispatch(call, change_schedule, kDatabase, arg<ScheduleRequest>("request"));
}

// The second id is a draw's, not a category's. Both are Uuids, so a category id sent under this
// key would still have the right type.
void handle_get_match_tables(Call& call) {
  dispatch(call, get_match_tables, kDatabase, arg<Uuid>("tournamentId"), arg<Uuid>("drawId"));
}

// Cash desk

void handle_list_cash(Call& call) { dispatch(call, list_cash, kDatabase, arg<Uuid>("tournamentId")); }

void handle_cash_ledger(Call& call) { dispatch(call, cash_ledger, kDatabase, arg<Uuid>("tournamentId")); }

// The tournament is an argument of its own, beside the record and not inside it.
void handle_record_cash(Call& call) {
  dispatch(call, record_cash, kDatabase, arg<Uuid>("tournamentId"), arg<CashRecord>("record"));
}

// Three Uuids come in a row: request, tournament, player. The expected amounts form a list of
// their own next to the entry ids.
void handle_settle_player_cash(Call& call) {
  dispatch(call, settle_player_cash, kDatabase, arg<Uuid>("requestId"), arg<Uuid>("tournamentId"),
           arg<Uuid>("playerId"), arg<std::vector<Uuid>>("entryIds"), arg<bool>("paid"),
           arg<std::vector<ExpectedCashAmount>>("expected"));
}

// Backups: the application handle comes before the database.

void handle_list_backups(Call& call) { dispatch(call, list_backups, kApp); }

void handle_create_backup(Call& call) { dispatch(call, create_backup, kApp, kDatabase); }

void handle_automatic_backup(Call& call) { dispatch(call, automatic_backup, kApp, kDatabase); }

// No kDatabase here, unlike creating, importing and restoring: the body works from the application
// handle and a backup's name.
void handle_export_backup(Call& call) { dispatch(call, export_backup, kApp, arg<std::string>("name")); }

// The backup's content comes inside the arguments as one string, not as a path to a file.
void handle_import_backup(Call& call) {
  dispatch(call, import_backup, kApp, kDatabase, arg<std::string>("encoded"));
}

void handle_restore_backup(Call& call) {
  dispatch(call, restore_backup, kApp, kDatabase, arg<std::string>("name"));
}

// Reports, print windows, folders and exit

void handle_save_report(Call& call) {
  // Kind and format are passed on as free text; save_report itself holds the lists of accepted
  // values and refuses others with invalid_result. "cash" with "csv" is accepted, "cash" with
  // "pdf" is not.
  dispatch(call, save_report, kApp, arg<std::string>("kind"), arg<std::string>("format"),
           arg<std::string>("content"));
}

// The content is an owned string because the body moves it into the shared map, where it outlives
// this call until its window's callback removes it.
void handle_open_print_report(Call& call) {
  dispatch(call, open_print_report, kApp, kReports, arg<std::string>("content"));
}

// Uses kWindow instead of kApp, because the body compares the calling window's label with the
// token before it gives out the page.
void handle_get_print_report(Call& call) {
  dispatch(call, get_print_report, kWindow, kReports, arg<std::string>("token"));
}

// Takes no argument: the window to print is the one that calls, so a page cannot name another.
void handle_print_report(Call& call) { dispatch(call, print_report, kWindow); }

// The body knows two kinds, "backups" and "exports", and answers any other with not_found.
void handle_open_data_folder(Call& call) {
  dispatch(call, open_data_folder, kApp, arg<std::string>("kind"));
}

// Exit has no body: the shell ends the event loop with code 0 after the
// answer, and ends the process itself if the loop can no longer take that.
void handle_exit_application(Call& call) {
  // The return type is spelled out because a lambda cannot deduce one from a bare pair of braces.
  dispatch(
      call,
      [](const App& app) -> std::expected<void, ErrorCode> {
        app.shell.request_exit(0);
        return {};
      },
      kApp);
}

}  // namespace spinrok
