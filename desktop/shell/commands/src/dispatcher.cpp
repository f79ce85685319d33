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
  Handler handle;  // kPending until the command is served
};

// A command whose body waits for a storage operation that does not exist yet.
// Its name is answered as unknown until then, never with a made-up success.
constexpr Handler kPending = nullptr;

// The whole command interface, in the order of the command table.
constexpr std::array<Command, 50> kCommands = {{
    {"list_tournaments", &handle_list_tournaments},
    {"create_tournament_with_cover", &handle_create_tournament_with_cover},
    {"update_tournament_details", &handle_update_tournament_details},
    {"add_category", &handle_add_category},
    {"create_category_with_rules", kPending},
    {"update_category_with_rules", kPending},
    {"delete_category", &handle_delete_category},
    {"get_category_editor_state", kPending},
    {"get_category_rules", kPending},
    {"save_category_rules", kPending},
    {"list_players", &handle_list_players},
    {"get_player", &handle_get_player},
    {"save_player_checked", &handle_save_player_checked},
    {"delete_player", &handle_delete_player},
    {"list_entries", &handle_list_entries},
    {"register_entry", &handle_register_entry},
    {"register_entries", &handle_register_entries},
    {"set_entry_status", &handle_set_entry_status},
    {"set_player_attendance", &handle_set_player_attendance},
    {"get_category_draw", kPending},
    {"preview_category_draw", kPending},
    {"save_category_draw", kPending},
    {"get_competition_state", kPending},
    {"get_match_page", kPending},
    {"save_match_result", kPending},
    {"save_group_order", kPending},
    {"save_knockout_fillers", kPending},
    {"get_category_results", kPending},
    {"get_category_report", kPending},
    {"get_tournament_progress", kPending},
    {"change_completion", kPending},
    {"get_schedule", kPending},
    {"change_schedule", kPending},
    {"get_match_tables", kPending},
    {"list_cash", kPending},
    {"cash_ledger", kPending},
    {"record_cash", kPending},
    {"settle_player_cash", kPending},
    {"list_backups", kPending},
    {"create_backup", kPending},
    {"automatic_backup", kPending},
    {"export_backup", kPending},
    {"import_backup", kPending},
    {"restore_backup", kPending},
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
constexpr std::size_t kPendingCount =
    std::ranges::count(kCommands, kPending, &Command::handle);

constexpr auto kPendingNames = [] {
  std::array<std::string_view, kPendingCount> names{};
  std::size_t at = 0;
  for (const auto& command : kCommands) {
    if (command.handle == kPending) names[at++] = command.name;
  }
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
  if (command == kCommands.end() || command->handle == kPending) return false;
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

std::span<const std::string_view> pending_command_names() { return kPendingNames; }

}  // namespace spinrok
