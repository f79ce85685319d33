#include "spinrok/commands/dispatcher.hpp"

#include <algorithm>
#include <array>

#include "dispatch.hpp"
#include "spinrok/application/cash.hpp"
#include "spinrok/application/draws.hpp"
#include "spinrok/application/players.hpp"
#include "spinrok/application/registrations.hpp"
#include "spinrok/application/tournaments.hpp"
#include "spinrok/commands/backup_commands.hpp"
#include "spinrok/commands/report_commands.hpp"

namespace spinrok {

namespace {

using namespace dispatch_detail;

using Handler = void (*)(Call&);

// Exit has no body elsewhere: the shell ends the event loop with code 0 after
// the answer, and ends the process itself if the loop can no longer take that.
std::expected<void, ErrorCode> exit_application(const App& app) {
  app.shell.request_exit(0);
  return {};
}

// The most argument text a command takes. Most take a few records, photos
// included, far below the ordinary bound; a report or a print report carries
// up to 20 MiB of page, which JSON may write six bytes to each; the import of
// a backup carries its whole file as base64. The envelope leaves room for the
// keys and for a few that are not the command's.
constexpr std::size_t kArgumentEnvelope = 64 * 1024;
constexpr std::size_t kOrdinaryArguments = 16 * 1024 * 1024;
constexpr std::size_t kReportArguments = 6 * max_report_content_bytes + kArgumentEnvelope;
constexpr std::size_t kImportArguments = max_backup_text_bytes + kArgumentEnvelope;

struct Command {
  std::string_view name;
  Handler handle;
  std::size_t argument_limit = kOrdinaryArguments;
};

// The whole command interface, in the order of the command table. Each entry
// is the whole of its command: the body it calls and the parameters it takes,
// JSON arguments under the front end's camelCase keys. A data command calls
// its one use case or storage operation with the store, under the database
// lock that the dispatcher holds for the call.
constexpr std::array<Command, 50> kCommands = {{
    // Tournaments and categories
    {"list_tournaments", [](Call& call) { dispatch(call, &Store::list_tournaments, kStore); }},
    {"create_tournament_with_cover",
     [](Call& call) {
       dispatch(call, application::create_tournament_with_cover, kStore, arg<Uuid>("id"),
                arg<std::string>("name"), optional_arg<std::string>("cover"));
     }},
    {"update_tournament_details",
     [](Call& call) {
       dispatch(call, &Store::update_tournament_details, kStore, arg<Uuid>("id"), arg<std::string>("name"),
                optional_arg<std::string>("cover"), arg<std::string>("expectedName"),
                optional_arg<std::string>("expectedCover"));
     }},
    {"add_category",
     [](Call& call) {
       // The one data command whose identifier text is parsed before the lock.
       dispatch(call, application::add_category, kStore, kNewId, id_text_arg_before_lock("tournamentId"),
                arg<std::string>("name"), arg<Discipline>("discipline"), arg<CompetitionFormat>("format"),
                arg<std::int64_t>("feeMinor"));
     }},
    {"create_category_with_rules",
     [](Call& call) {
       dispatch(call, application::create_category_with_rules, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"), arg<std::string>("name"), arg<Discipline>("discipline"),
                arg<CompetitionFormat>("format"), arg<std::int64_t>("feeMinor"), arg<CategoryRules>("rules"));
     }},
    {"update_category_with_rules",
     [](Call& call) {
       dispatch(call, application::update_category_with_rules, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"), arg<std::string>("name"), arg<Discipline>("discipline"),
                arg<CompetitionFormat>("format"), arg<std::int64_t>("feeMinor"), arg<CategoryRules>("rules"),
                arg<std::uint32_t>("expectedRevision"), flag_arg("invalidateDownstream"));
     }},
    {"delete_category",
     [](Call& call) {
       dispatch(call, application::delete_category, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"get_category_editor_state",
     [](Call& call) {
       dispatch(call, &Store::get_category_editor_state, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"get_category_rules",
     [](Call& call) {
       dispatch(call, application::get_category_rules, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"save_category_rules",
     [](Call& call) {
       dispatch(call, &Store::save_category_rules, kStore, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
                arg<CategoryRules>("rules"), arg<std::uint32_t>("expectedRevision"),
                flag_arg("invalidateDownstream"));
     }},
    // Players
    {"list_players", [](Call& call) { dispatch(call, &Store::list_players, kStore); }},
    {"get_player", [](Call& call) { dispatch(call, &Store::get_player, kStore, id_text_arg("id")); }},
    {"save_player_checked",
     [](Call& call) {
       dispatch(call, application::save_player_checked, kStore, kCurrentYear, arg<Uuid>("requestId"),
                arg<Uuid>("playerId"), arg<std::string>("name"), arg<std::string>("club"),
                arg<PlayerProfile>("profile"), optional_arg<Player>("expected"));
     }},
    {"delete_player", [](Call& call) { dispatch(call, &Store::delete_player, kStore, id_text_arg("id")); }},
    // Entries and attendance
    {"list_entries",
     [](Call& call) { dispatch(call, &Store::list_entries, kStore, id_text_arg("categoryId")); }},
    {"register_entry",
     [](Call& call) {
       // The players' identifiers are parsed before the lock, the other two
       // under it.
       dispatch(call, application::register_entry, kStore, kNewId, id_text_arg("tournamentId"),
                id_text_arg("categoryId"), id_texts_arg_before_lock("playerIds"));
     }},
    {"register_entries",
     [](Call& call) {
       dispatch(call, application::register_entries, kStore, kNewId, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"), arg<std::vector<std::vector<Uuid>>>("playerGroups"));
     }},
    {"set_entry_status",
     [](Call& call) {
       dispatch(call, &Store::set_entry_status, kStore, id_text_arg("tournamentId"), id_text_arg("entryId"),
                arg<EntryStatus>("status"));
     }},
    {"set_player_attendance",
     [](Call& call) {
       dispatch(call, &Store::set_player_attendance, kStore, id_text_arg("tournamentId"),
                id_text_arg("playerId"), arg<bool>("checkedIn"));
     }},
    // Draws
    {"get_category_draw",
     [](Call& call) {
       dispatch(call, application::get_category_draw, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"preview_category_draw",
     [](Call& call) {
       dispatch(call, application::preview_category_draw, kStore, kNewId, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"), arg<DrawMode>("mode"), arg<DrawSettings>("settings"),
                arg<std::vector<Uuid>>("seeds"));
     }},
    {"save_category_draw",
     [](Call& call) {
       dispatch(call, application::save_category_draw, kStore, arg<Uuid>("tournamentId"),
                arg<CategoryDraw>("draw"), arg<std::uint32_t>("expectedRevision"));
     }},
    // Competition, results and completion
    {"get_competition_state",
     [](Call& call) {
       dispatch(call, &Store::get_competition_state, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"get_match_page",
     [](Call& call) {
       dispatch(call, &Store::get_match_page, kStore, arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"),
                arg<std::uint64_t>("group"), arg<std::uint64_t>("round"), arg<std::uint64_t>("page"),
                arg<bool>("knockout"));
     }},
    // The write requests go to storage whole, which keeps them for replay.
    {"save_match_result",
     [](Call& call) { dispatch(call, &Store::save_match_result, kStore, arg<SaveMatchRequest>("request")); }},
    {"save_group_order",
     [](Call& call) { dispatch(call, &Store::save_group_order, kStore, arg<GroupOrderRequest>("request")); }},
    {"save_knockout_fillers",
     [](Call& call) {
       dispatch(call, &Store::save_knockout_fillers, kStore, arg<SaveFillersRequest>("request"));
     }},
    {"get_category_results",
     [](Call& call) {
       dispatch(call, &Store::get_category_results, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"get_category_report",
     [](Call& call) {
       dispatch(call, &Store::get_category_report, kStore, arg<Uuid>("tournamentId"),
                arg<Uuid>("categoryId"));
     }},
    {"get_tournament_progress",
     [](Call& call) { dispatch(call, &Store::get_tournament_progress, kStore, arg<Uuid>("tournamentId")); }},
    {"change_completion",
     [](Call& call) {
       dispatch(call, &Store::change_completion, kStore, arg<CompletionRequest>("request"));
     }},
    // Table scheduling
    {"get_schedule",
     [](Call& call) { dispatch(call, &Store::get_schedule, kStore, arg<Uuid>("tournamentId")); }},
    {"change_schedule",
     [](Call& call) { dispatch(call, &Store::change_schedule, kStore, arg<ScheduleRequest>("request")); }},
    {"get_match_tables",
     [](Call& call) {
       dispatch(call, &Store::get_match_tables, kStore, arg<Uuid>("tournamentId"), arg<Uuid>("drawId"));
     }},
    // Cash desk
    {"list_cash", [](Call& call) { dispatch(call, &Store::list_cash, kStore, arg<Uuid>("tournamentId")); }},
    {"cash_ledger",
     [](Call& call) { dispatch(call, &Store::cash_ledger, kStore, arg<Uuid>("tournamentId")); }},
    {"record_cash",
     [](Call& call) {
       dispatch(call, application::record_cash, kStore, arg<Uuid>("tournamentId"), arg<CashRecord>("record"));
     }},
    // The expected amounts are always passed on: an empty list expects no
    // amounts, it does not leave the expectations out.
    {"settle_player_cash",
     [](Call& call) {
       dispatch(call, &Store::settle_player_cash, kStore, arg<Uuid>("requestId"), arg<Uuid>("tournamentId"),
                arg<Uuid>("playerId"), arg<std::vector<Uuid>>("entryIds"), arg<bool>("paid"),
                arg<std::vector<ExpectedCashAmount>>("expected"));
     }},
    // Backups: the application handle comes before the database.
    {"list_backups", [](Call& call) { dispatch(call, list_backups, kApp); }},
    {"create_backup", [](Call& call) { dispatch(call, create_backup, kApp, kDatabase); }},
    {"automatic_backup", [](Call& call) { dispatch(call, automatic_backup, kApp, kDatabase); }},
    {"export_backup", [](Call& call) { dispatch(call, export_backup, kApp, arg<std::string>("name")); }},
    {"import_backup",
     [](Call& call) { dispatch(call, import_backup, kApp, kDatabase, arg<std::string_view>("encoded")); },
     kImportArguments},
    {"restore_backup",
     [](Call& call) { dispatch(call, restore_backup, kApp, kDatabase, arg<std::string>("name")); }},
    // Reports, print windows, folders and exit
    {"save_report",
     [](Call& call) {
       dispatch(call, save_report, kApp, arg<std::string>("kind"), arg<std::string>("format"),
                arg<std::string>("content"));
     },
     kReportArguments},
    {"open_print_report",
     [](Call& call) { dispatch(call, open_print_report, kApp, kReports, arg<std::string>("content")); },
     kReportArguments},
    {"get_print_report",
     [](Call& call) { dispatch(call, get_print_report, kWindow, kReports, arg<std::string>("token")); }},
    {"print_report", [](Call& call) { dispatch(call, print_report, kWindow); }},
    {"open_data_folder",
     [](Call& call) { dispatch(call, open_data_folder, kApp, arg<std::string>("kind")); }},
    {"exit_application", [](Call& call) { dispatch(call, exit_application, kApp); }},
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
    if (const auto* text = std::get_if<ArgumentText>(&message.payload)) {
      if (text->json.size() > command->argument_limit) {
        // The refusals of the whole argument text name nothing of the text.
        const std::string refusal = oversized_arguments_text(message.name, command->argument_limit);
        refuse(call, refusal, refusal);
        return true;
      }
      auto members = ArgumentMembers::read(message.name, text->json);
      if (!members) {
        refuse(call, members.error(), members.error());
        return true;
      }
      call.members() = std::move(*members);
    }
    command->handle(call);
  } catch (...) {
    // A body that ended abnormally has poisoned whatever lock it held; the
    // message still gets its one answer, and nothing unwinds into the shell.
    log_abnormal_end(message.name);
    call.reject(error_code_name(ErrorCode::storage));
  }
  return true;
}

std::optional<std::size_t> argument_text_limit(std::string_view name) {
  const auto command = std::ranges::find(kCommands, name, &Command::name);
  if (command == kCommands.end()) return std::nullopt;
  return command->argument_limit;
}

std::string oversized_arguments_text(std::string_view command, std::size_t limit) {
  return "invalid args for command `" + std::string(command) + "`: the arguments are longer than the " +
         std::to_string(limit) + " bytes it takes";
}

std::string unknown_command_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::span<const std::string_view> command_names() { return kAllNames; }

std::vector<std::pair<std::string_view, CommandContract>> describe_commands(json::ContractTypes& types,
                                                                            SharedState& state,
                                                                            const App& app) {
  std::vector<std::pair<std::string_view, CommandContract>> contracts;
  for (const auto& command : kCommands) {
    CommandMessage message{std::string(command.name), nlohmann::json::object(), std::nullopt, {}};
    Call call(message, state, app);
    CommandContract contract;
    contract.types = &types;
    call.describe_into(contract);
    command.handle(call);
    contracts.emplace_back(command.name, std::move(contract));
  }
  return contracts;
}

}  // namespace spinrok
