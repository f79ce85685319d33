#pragma once
// One handler per command, named after it. A handler takes its command's
// parameters in the order of the command table (shared state, the shell's
// values and the JSON arguments interleaved as the command lists them),
// refuses the message at the first one that fails, calls the body of the same
// name and answers. invoke_handler does nothing but choose the handler.

#include <optional>
#include <string>
#include <string_view>

#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {

// One message while its handler runs.
class Call {
 public:
  Call(CommandMessage& message, SharedState& state, const App& app)
      : message_(message), state_(state), app_(app) {}

  const std::string& command() const { return message_.name; }
  const Payload& payload() const { return message_.payload; }
  const std::optional<std::string>& window_label() const { return message_.window_label; }
  SharedState& state() const { return state_; }
  const App& app() const { return app_; }

  // Each answers the message; only the first answer of a call is sent.
  void resolve(std::string json_text);
  void reject(std::string_view text);
  bool answered() const { return answered_; }

 private:
  void send(Answer answer);

  CommandMessage& message_;
  SharedState& state_;
  const App& app_;
  bool answered_ = false;
};

// Tournaments and categories
void handle_list_tournaments(Call& call);
void handle_create_tournament_with_cover(Call& call);
void handle_update_tournament_details(Call& call);
void handle_add_category(Call& call);
void handle_create_category_with_rules(Call& call);
void handle_update_category_with_rules(Call& call);
void handle_delete_category(Call& call);
void handle_get_category_editor_state(Call& call);
void handle_get_category_rules(Call& call);
void handle_save_category_rules(Call& call);
// Players
void handle_list_players(Call& call);
void handle_get_player(Call& call);
void handle_save_player_checked(Call& call);
void handle_delete_player(Call& call);
// Entries and attendance
void handle_list_entries(Call& call);
void handle_register_entry(Call& call);
void handle_register_entries(Call& call);
void handle_set_entry_status(Call& call);
void handle_set_player_attendance(Call& call);
// Draws
void handle_get_category_draw(Call& call);
void handle_preview_category_draw(Call& call);
void handle_save_category_draw(Call& call);
// Competition, results and completion
void handle_get_competition_state(Call& call);
void handle_get_match_page(Call& call);
void handle_save_match_result(Call& call);
void handle_save_group_order(Call& call);
void handle_save_knockout_fillers(Call& call);
void handle_get_category_results(Call& call);
void handle_get_category_report(Call& call);
void handle_get_tournament_progress(Call& call);
void handle_change_completion(Call& call);
// Table scheduling
void handle_get_schedule(Call& call);
void handle_change_schedule(Call& call);
void handle_get_match_tables(Call& call);
// Cash desk
void handle_list_cash(Call& call);
void handle_cash_ledger(Call& call);
void handle_record_cash(Call& call);
void handle_settle_player_cash(Call& call);
// Backups
void handle_list_backups(Call& call);
void handle_create_backup(Call& call);
void handle_automatic_backup(Call& call);
void handle_export_backup(Call& call);
void handle_import_backup(Call& call);
void handle_restore_backup(Call& call);
// Reports, print windows, folders and exit
void handle_save_report(Call& call);
void handle_open_print_report(Call& call);
void handle_get_print_report(Call& call);
void handle_print_report(Call& call);
void handle_open_data_folder(Call& call);
void handle_exit_application(Call& call);

}  // namespace spinrok
