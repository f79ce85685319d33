#include "spinrok/commands/dispatcher.hpp"

#include <algorithm>
#include <array>

#include "dispatch.hpp"
#include "spinrok/commands/handlers.hpp"

namespace spinrok {

namespace {

using Handler = void (*)(Call&);

struct Command {
  std::string_view name;
  Handler handle;
};

// The whole command interface, in the order of the command table.
constexpr std::array<Command, 50> kCommands = {{
    {"list_tournaments", &handle_list_tournaments},
    {"create_tournament_with_cover", &handle_create_tournament_with_cover},
    {"update_tournament_details", &handle_update_tournament_details},
    {"add_category", &handle_add_category},
    {"create_category_with_rules", &handle_create_category_with_rules},
    {"update_category_with_rules", &handle_update_category_with_rules},
    {"delete_category", &handle_delete_category},
    {"get_category_editor_state", &handle_get_category_editor_state},
    {"get_category_rules", &handle_get_category_rules},
    {"save_category_rules", &handle_save_category_rules},
    {"list_players", &handle_list_players},
    {"get_player", &handle_get_player},
    {"save_player_checked", &handle_save_player_checked},
    {"delete_player", &handle_delete_player},
    {"list_entries", &handle_list_entries},
    {"register_entry", &handle_register_entry},
    {"register_entries", &handle_register_entries},
    {"set_entry_status", &handle_set_entry_status},
    {"set_player_attendance", &handle_set_player_attendance},
    {"get_category_draw", &handle_get_category_draw},
    {"preview_category_draw", &handle_preview_category_draw},
    {"save_category_draw", &handle_save_category_draw},
    {"get_competition_state", &handle_get_competition_state},
    {"get_match_page", &handle_get_match_page},
    {"save_match_result", &handle_save_match_result},
    {"save_group_order", &handle_save_group_order},
    {"save_knockout_fillers", &handle_save_knockout_fillers},
    {"get_category_results", &handle_get_category_results},
    {"get_category_report", &handle_get_category_report},
    {"get_tournament_progress", &handle_get_tournament_progress},
    {"change_completion", &handle_change_completion},
    {"get_schedule", &handle_get_schedule},
    {"change_schedule", &handle_change_schedule},
    {"get_match_tables", &handle_get_match_tables},
    {"list_cash", &handle_list_cash},
    {"cash_ledger", &handle_cash_ledger},
    {"record_cash", &handle_record_cash},
    {"settle_player_cash", &handle_settle_player_cash},
    {"list_backups", &handle_list_backups},
    {"create_backup", &handle_create_backup},
    {"automatic_backup", &handle_automatic_backup},
    {"export_backup", &handle_export_backup},
    {"import_backup", &handle_import_backup},
    {"restore_backup", &handle_restore_backup},
    {"save_report", &handle_save_report},
    {"open_print_report", &handle_open_print_report},
    {"get_print_report", &handle_get_print_report},
    {"print_report", &handle_print_report},
    {"open_data_folder", &handle_open_data_folder},
    {"exit_application", &handle_exit_application},
}};

// Every name once.
consteval bool names_are_distinct() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
      if (kCommands[i].name == kCommands[j].name) return false;
    }
  }
  return true;
}
static_assert(names_are_distinct());

constexpr auto kAllNames = [] {
  std::array<std::string_view, kCommands.size()> names{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].name;
  return names;
}();

}  // namespace

void Call::send(Answer answer) {
  if (answered_) return;
  answered_ = true;
  if (message_.reply) message_.reply(std::move(answer));
}

void Call::resolve(std::string json_text) { send(Answer{true, std::move(json_text)}); }

void Call::reject(std::string_view text) { send(Answer{false, to_json(std::string(text))}); }

bool invoke_handler(CommandMessage& message, SharedState& state, const App& app) {
  const auto command = std::ranges::find(kCommands, std::string_view(message.name), &Command::name);
  if (command == kCommands.end()) return false;
  Call call(message, state, app);
  try {
    command->handle(call);
  } catch (...) {
    // A body that ended abnormally has poisoned whatever lock it held; the
    // message still gets its one answer, and nothing unwinds into the shell.
    call.reject(error_code_name(ErrorCode::storage));
  }
  return true;
}

std::string unknown_command_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::span<const std::string_view> command_names() { return kAllNames; }


}  // namespace spinrok
