#pragma once
// The one door from the front end to the native side. The shell hands every
// command message that is not one of its own window operations to
// invoke_handler, which finds the command by its exact name, takes the shared
// state and the arguments the command declares, calls the command's body and
// answers the message once: the JSON text of the result, or a JSON string
// that is an error code's wire name or one of the bridge's own refusal texts.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "spinrok/commands/database.hpp"
#include "spinrok/commands/print_reports.hpp"
#include "spinrok/commands/shell_services.hpp"

namespace spinrok {

// A raw byte payload, which the bridge can carry instead of JSON arguments;
// every read of a JSON argument from it fails.
struct BytesPayload {
  std::vector<std::uint8_t> bytes;
};

// The arguments of a message as the JSON text the page sent, not read yet.
// The command's name is matched first; the text is then checked whole without
// building anything of it, and each argument is read out of it by its key only
// when the command takes it. A text argument that a command reads in place
// (an imported backup, up to 360 MiB) is never copied. The text must outlive
// the call of invoke_handler.
struct ArgumentText {
  std::string_view json;
};

// The arguments of a message: normally a JSON object keyed by the camelCase
// argument keys. Any other JSON value holds no key.
using Payload = std::variant<nlohmann::json, BytesPayload, ArgumentText>;

// How a message is answered.
struct Answer {
  bool resolved = false;
  // Resolved: the compact JSON text of the result ("null" for none).
  // Rejected: the JSON text of the rejection value, always a JSON string.
  std::string json;

  friend bool operator==(const Answer&, const Answer&) = default;
};

struct CommandMessage {
  std::string name;
  Payload payload;
  // The label of the window whose web view sent the message, as the shell
  // knows that web view; none when the web view is not the only one of its
  // window. Never taken from anything the page sends.
  std::optional<std::string> window_label;
  // The answer channel, used exactly once for a message whose name is known.
  std::function<void(Answer)> reply;
};

// The shared state the shell has registered. Each is looked up anew for every
// message, so a command is refused until the set-up step has registered it.
struct SharedState {
  Database* database = nullptr;
  PrintReports* reports = nullptr;
};

// True when the name is one of the commands and the message has been
// answered; false, without an answer, for any other name (the shell then
// answers with unknown_command_text). Nothing ever escapes as an exception.
// Argument text that is longer than the command takes, that is not JSON or
// that nests deeper than kMaxArgumentDepth is refused with the bridge's
// refusal text before the command takes anything.
bool invoke_handler(CommandMessage& message, SharedState& state, const App& app);

// The most bytes of argument text the command takes; none for a name without
// a handler. The import of a backup takes the most, its base64 text of up to
// 360 MiB. A host that holds the text in another form (a string of the web
// view's engine) checks its length against this before it copies it.
std::optional<std::size_t> argument_text_limit(std::string_view name);

// The refusal of argument text longer than the command takes.
std::string oversized_arguments_text(std::string_view command, std::size_t limit);

// The shell's answer to a name that no handler serves.
std::string unknown_command_text(std::string_view name);

// The deepest nesting of arrays and objects a message's arguments may have.
// The deepest real argument (a draw, a schedule change) nests well under ten
// levels; the bound only has to stop a hostile page before the process's stack
// does.
inline constexpr std::size_t kMaxArgumentDepth = 64;

// Reads the JSON text of a command message's arguments. Every host reads a
// page's arguments through here before it builds the message, so a value
// nested deeper than kMaxArgumentDepth, or text that is not JSON, is refused
// with the bridge's refusal text (to be answered once, as a rejection) instead
// of reaching code that walks the tree recursively. The reading itself keeps
// its own stack and never recurses over the input.
std::expected<nlohmann::json, std::string> read_message_arguments(std::string_view command,
                                                                  std::string_view text);

// One member of the text of a JSON object: the key's text with its quotes,
// and the value's text.
struct JsonMember {
  std::string_view key;
  std::string_view value;
};

// The members of the one JSON object `text` holds, in order, found by their
// extent alone: nothing is built and nothing nests on the stack. None when
// the text is not shaped as one object. Keys and values are not read: whether
// each is JSON is for their reader to check.
std::optional<std::vector<JsonMember>> json_object_members(std::string_view text);

// The names of the whole command interface, in the order of the command table.
std::span<const std::string_view> command_names();

}  // namespace spinrok
