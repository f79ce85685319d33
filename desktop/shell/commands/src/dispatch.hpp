#pragma once
// The parameter kinds of the command table and the one routine that takes
// them in order, calls a body and answers. Each command of the table is one
// call of `dispatch` that names its body and lists its parameters (shared
// state, the shell's values and the JSON arguments interleaved as the body
// takes them); the message is refused at the first one that fails.
//
// A data command names its use case or storage operation itself, with the
// store as its first parameter: the dispatcher takes the database lock around
// the call, so the table row is the whole command.
//
//   dispatch(call, &Store::list_cash, kStore, arg<Uuid>("tournamentId"));

#include <concepts>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "argument_text.hpp"
#include "contract_json.hpp"
#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {

// What one command takes and answers, in the front end's types: its row of
// the generated contract, read from the command table itself.
struct CommandContract {
  struct Argument {
    std::string key;
    std::string type;
    bool optional = false;
  };
  json::ContractTypes* types = nullptr;
  std::vector<Argument> arguments;
  std::string answer;
};

// One message while its command runs.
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

  // For arguments sent as text: its members once checked, and the values the
  // command's arguments were read into, kept while the call lasts.
  std::optional<ArgumentMembers>& members() { return members_; }
  const nlohmann::json& keep(nlohmann::json value) { return values_.emplace_back(std::move(value)); }
  std::string& keep_text() { return texts_.emplace_back(); }
  // A call that only describes its command into `contract`: nothing is
  // taken, called or answered.
  void describe_into(CommandContract& contract) { contract_ = &contract; }
  CommandContract* describing() const { return contract_; }

 private:
  void send(Answer answer);

  CommandMessage& message_;
  SharedState& state_;
  const App& app_;
  bool answered_ = false;
  std::optional<ArgumentMembers> members_;
  std::deque<nlohmann::json> values_;
  std::deque<std::string> texts_;
  CommandContract* contract_ = nullptr;
};

// Every command of the table, in table order, with its contract. `state` and
// `app` only stand in for a message's: no body is called.
std::vector<std::pair<std::string_view, CommandContract>> describe_commands(json::ContractTypes& types,
                                                                            SharedState& state,
                                                                            const App& app);

}  // namespace spinrok

namespace spinrok::dispatch_detail {

// --- Parameters. Each kind says what it yields and how it is taken; taking
// --- one either stores its value or rejects the message.

struct DatabaseParam {  // for a body that takes the lock itself
  using Value = Database*;
  static constexpr std::string_view key = "database";
};
// The store of the one open database, borrowed under its lock for the call:
// a poisoned lock answers storage before any identifier under the lock is
// parsed and before the operation is called.
struct StoreParam {
  using Value = Database*;
  static constexpr std::string_view key = "database";
};
// With the store, under the same lock: the database's source of new
// identifiers, and the current year by its clock.
struct NewIdParam {
  using Value = std::monostate;
};
struct CurrentYearParam {
  using Value = std::monostate;
};
struct ReportsParam {
  using Value = PrintReports*;
  static constexpr std::string_view key = "reports";
};
struct AppParam {
  using Value = const App*;
};
struct WindowParam {
  using Value = CallingWindow;
};
template <class T>
struct Argument {  // a required JSON argument
  using Value = T;
  std::string_view key;
};
template <class T>
struct OptionalArgument {  // absent and null both give none
  using Value = std::optional<T>;
  std::string_view key;
};
// An optional flag that the operation takes as a plain bool: absent and null
// both give false.
struct FlagArgument {
  using Value = bool;
  std::string_view key;
};

// An identifier that the command receives as text: any JSON string reaches
// the command, which answers not_found for a text that is no UUID, as if no
// record had that identifier.
struct IdText {
  std::string text;
  Uuid id;
};
struct IdTextArgument {
  using Value = IdText;
  std::string_view key;
  bool before_lock = false;  // parsed before the lock, so a poisoned lock does not hide not_found
};
// Identifiers as text, parsed before the lock in their order; the first that
// is no UUID answers not_found.
struct IdTextList {
  std::vector<std::string> texts;
  std::vector<Uuid> ids;
};
struct IdTextListArgument {
  using Value = IdTextList;
  std::string_view key;
};

inline constexpr DatabaseParam kDatabase;
inline constexpr StoreParam kStore;
inline constexpr NewIdParam kNewId;
inline constexpr CurrentYearParam kCurrentYear;
inline constexpr ReportsParam kReports;
inline constexpr AppParam kApp;
inline constexpr WindowParam kWindow;

template <class T>
constexpr Argument<T> arg(std::string_view key) {
  return {key};
}
template <class T>
constexpr OptionalArgument<T> optional_arg(std::string_view key) {
  return {key};
}
constexpr FlagArgument flag_arg(std::string_view key) { return {key}; }
constexpr IdTextArgument id_text_arg(std::string_view key) { return {key}; }
constexpr IdTextArgument id_text_arg_before_lock(std::string_view key) { return {key, true}; }
constexpr IdTextListArgument id_texts_arg_before_lock(std::string_view key) { return {key}; }

// The log's side of a `storage` answer: which command gave it and what SQLite
// or the system said about the failure. Forgetting first keeps a failure that
// another answer already covered out of this one's line.
void forget_storage_failure(Call& call, bool took_database);
void log_storage_answer(Call& call, bool took_database);
// The log's side of an `invalid_backup` answer: which command gave it and
// which check refused the file, upload or name, never what the file holds.
void log_invalid_backup_answer(Call& call);
// A body that threw: logged once, since its lock now refuses every command.
void log_abnormal_end(std::string_view command);

// Answers the message with a refusal of the bridge, not a code of the
// command's own: the page gets `text`, the log one line with `reason`, which
// never holds an argument's value.
void refuse(Call& call, std::string_view reason, std::string_view text);
// The reason for a refusal of an argument's value: its key and what JSON
// type the page sent, nothing of the value itself.
std::string unreadable_argument_reason(std::string_view key, const nlohmann::json& value);

std::string missing_state_text(std::string_view key, std::string_view command);
std::string shared_window_text(std::string_view command);
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);

// Kinds read from nothing but a JSON string. Under their key an array or an
// object is refused for its type alone, as the reader would refuse it, but
// without being built first.
template <class T>
inline constexpr bool reads_only_strings =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> || std::is_same_v<T, Uuid>;

// The argument under `key`: the value, none for an absent key, or the detail
// of a failure (a bytes payload, a value nested too deep), which holds
// nothing of the value.
std::expected<const nlohmann::json*, std::string> find_argument(Call& call, std::string_view key,
                                                                bool only_strings = false);

// A string argument read where it lies in the message's argument text: its
// contents, or none when the message's arguments are no text or the value is
// no string (find_argument then says why).
std::optional<std::string_view> find_string_in_place(Call& call, std::string_view key);

template <class State>
bool take_state(Call& call, State* state, std::string_view key, std::optional<State*>& out) {
  if (state == nullptr) {
    refuse(call, "the state `" + std::string(key) + "` is not registered yet",
           missing_state_text(key, call.command()));
    return false;
  }
  out = state;
  return true;
}

inline bool take(Call& call, DatabaseParam p, std::optional<Database*>& out) {
  return take_state(call, call.state().database, p.key, out);
}

inline bool take(Call& call, StoreParam p, std::optional<Database*>& out) {
  return take_state(call, call.state().database, p.key, out);
}

inline bool take(Call&, NewIdParam, std::optional<std::monostate>& out) {
  out.emplace();
  return true;
}

inline bool take(Call&, CurrentYearParam, std::optional<std::monostate>& out) {
  out.emplace();
  return true;
}

inline bool take(Call& call, ReportsParam p, std::optional<PrintReports*>& out) {
  return take_state(call, call.state().reports, p.key, out);
}

inline bool take(Call& call, AppParam, std::optional<const App*>& out) {
  out = &call.app();
  return true;
}

inline bool take(Call& call, WindowParam, std::optional<CallingWindow>& out) {
  if (!call.window_label()) {
    refuse(call, "its web view is not the only one of its window", shared_window_text(call.command()));
    return false;
  }
  out.emplace(CallingWindow{*call.window_label(), call.app().shell});
  return true;
}

template <class T>
bool read_into(Call& call, std::string_view key, const nlohmann::json& value, T& out) {
  auto read = from_json_value<T>(value);
  if (!read) {
    refuse(call, unreadable_argument_reason(key, value),
           invalid_args_text(key, call.command(), read.error().message));
    return false;
  }
  out = std::move(*read);
  return true;
}

// The value of a required argument, or null once the message is refused for
// its absence or for a bytes payload.
inline const nlohmann::json* find_required(Call& call, std::string_view key, bool only_strings) {
  const auto found = find_argument(call, key, only_strings);
  if (!found) {
    refuse(call, "the argument `" + std::string(key) + "`: " + found.error(),
           invalid_args_text(key, call.command(), found.error()));
    return nullptr;
  }
  if (*found == nullptr) {
    refuse(call, "the argument `" + std::string(key) + "` is missing",
           invalid_args_text(key, call.command(),
                             "command " + call.command() + " missing required key " + std::string(key)));
  }
  return *found;
}

// A text argument that may be large (the base64 text of an imported backup):
// a view of it where it lies, valid while the call lasts, never a copy.
inline bool take(Call& call, Argument<std::string_view> p, std::optional<std::string_view>& out) {
  if (auto in_place = find_string_in_place(call, p.key)) {
    out = *in_place;
    return true;
  }
  const nlohmann::json* found = find_required(call, p.key, true);
  if (found == nullptr) return false;
  if (found->is_string()) {
    out = found->get_ref<const std::string&>();
    return true;
  }
  std::string wrong_type;
  return read_into(call, p.key, *found, wrong_type);
}

template <class T>
bool take(Call& call, Argument<T> p, std::optional<T>& out) {
  const nlohmann::json* found = find_required(call, p.key, reads_only_strings<T>);
  return found != nullptr && read_into(call, p.key, *found, out.emplace());
}

template <class T>
bool take(Call& call, OptionalArgument<T> p, std::optional<std::optional<T>>& out) {
  const auto found = find_argument(call, p.key, reads_only_strings<T>);
  if (!found) {
    refuse(call, "the argument `" + std::string(p.key) + "`: " + found.error(),
           invalid_args_text(p.key, call.command(), found.error()));
    return false;
  }
  auto& value = out.emplace();
  if (*found == nullptr || (*found)->is_null()) return true;
  return read_into(call, p.key, **found, value.emplace());
}

inline bool take(Call& call, FlagArgument p, std::optional<bool>& out) {
  std::optional<std::optional<bool>> flag;
  if (!take(call, OptionalArgument<bool>{p.key}, flag)) return false;
  out = flag->value_or(false);
  return true;
}

inline bool take(Call& call, IdTextArgument p, std::optional<IdText>& out) {
  std::optional<std::string> text;
  if (!take(call, Argument<std::string>{p.key}, text)) return false;
  out.emplace().text = std::move(*text);
  return true;
}

inline bool take(Call& call, IdTextListArgument p, std::optional<IdTextList>& out) {
  std::optional<std::vector<std::string>> texts;
  if (!take(call, Argument<std::vector<std::string>>{p.key}, texts)) return false;
  out.emplace().texts = std::move(*texts);
  return true;
}

// --- Identifiers sent as text, parsed before or under the lock. False at the
// --- first that is no UUID.

inline bool parse(IdText& value) {
  const auto id = parse_text_id(value.text);
  if (id) value.id = *id;
  return id.has_value();
}

template <class Param, class V>
bool parse_before_lock(const Param&, V&) {
  return true;
}
inline bool parse_before_lock(const IdTextArgument& p, IdText& value) {
  return !p.before_lock || parse(value);
}
inline bool parse_before_lock(const IdTextListArgument&, IdTextList& value) {
  value.ids.reserve(value.texts.size());
  for (const std::string& text : value.texts) {
    const auto id = parse_text_id(text);
    if (!id) return false;
    value.ids.push_back(*id);
  }
  return true;
}

template <class Param, class V>
bool parse_under_lock(const Param&, V&) {
  return true;
}
inline bool parse_under_lock(const IdTextArgument& p, IdText& value) { return p.before_lock || parse(value); }

// What the body receives for a taken value: the state itself, the handle
// itself, or the argument moved in.
template <class V>
decltype(auto) pass(V& value) {
  if constexpr (std::is_pointer_v<V>) {
    return *value;
  } else {
    return std::move(value);
  }
}
inline const Uuid& pass(IdText& value) { return value.id; }
inline const std::vector<Uuid>& pass(IdTextList& value) { return value.ids; }

// The same under the database lock, where the store and its sources are.
template <class Param, class V>
decltype(auto) pass_under_lock(const Param&, V& value, OpenDatabase&) {
  return pass(value);
}
inline Store& pass_under_lock(const StoreParam&, Database*&, OpenDatabase& db) { return db.store; }
inline const UuidSource& pass_under_lock(const NewIdParam&, std::monostate&, OpenDatabase& db) {
  return db.new_id;
}
inline int pass_under_lock(const CurrentYearParam&, std::monostate&, OpenDatabase& db) {
  return utc_year(db.now());
}

// --- Answers.

template <class T>
void answer(Call& call, std::expected<T, ErrorCode>&& result) {
  if (!result) {
    call.reject(error_code_name(result.error()));
    return;
  }
  if constexpr (std::is_void_v<T>) {
    call.resolve("null");
  } else {
    std::string json;
    try {
      json = to_json(*result);
    } catch (const std::exception& failure) {
      refuse(call, "its answer cannot be written as JSON", std::string("JSON error: ") + failure.what());
      return;
    }
    call.resolve(std::move(json));
  }
}

template <class Param>
inline constexpr bool needs_store =
    std::is_same_v<Param, NewIdParam> || std::is_same_v<Param, CurrentYearParam> ||
    std::is_same_v<Param, IdTextArgument> || std::is_same_v<Param, IdTextListArgument>;

// The body's result under the database lock, the store passed in: the
// identifiers sent as text parsed first, those before the lock and then
// those under it.
template <class Body, class... Params, std::size_t... I>
auto call_under_lock(Body&& body, std::tuple<Params...>& params,
                     std::tuple<std::optional<typename Params::Value>...>& values,
                     std::index_sequence<I...>) {
  using Result =
      std::invoke_result_t<Body, decltype(pass_under_lock(std::get<I>(params), *std::get<I>(values),
                                                          std::declval<OpenDatabase&>()))...>;
  if (!(parse_before_lock(std::get<I>(params), *std::get<I>(values)) && ...)) {
    return Result(std::unexpected(ErrorCode::not_found));
  }
  Database* database = nullptr;
  (
      [&] {
        if constexpr (std::is_same_v<Params, StoreParam>) database = *std::get<I>(values);
      }(),
      ...);
  return database->with([&](OpenDatabase& db) -> Result {
    if (!(parse_under_lock(std::get<I>(params), *std::get<I>(values)) && ...)) {
      return std::unexpected(ErrorCode::not_found);
    }
    return std::invoke(std::forward<Body>(body),
                       pass_under_lock(std::get<I>(params), *std::get<I>(values), db)...);
  });
}

template <class Body, class... Params, std::size_t... I>
void dispatch_in_order(Call& call, Body&& body, std::tuple<Params...>& params, std::index_sequence<I...>) {
  constexpr bool takes_store = (std::is_same_v<Params, StoreParam> || ...);
  static_assert(takes_store || !(needs_store<Params> || ...),
                "identifiers sent as text, new identifiers and the year come with the store");
  std::tuple<std::optional<typename Params::Value>...> values;
  // && takes the parameters left to right and stops at the first refusal.
  if (!(take(call, std::get<I>(params), std::get<I>(values)) && ...)) return;
  constexpr bool took_database = takes_store || (std::is_same_v<Params, DatabaseParam> || ...);
  forget_storage_failure(call, took_database);
  auto result = [&] {
    if constexpr (takes_store) {
      return call_under_lock(std::forward<Body>(body), params, values, std::index_sequence<I...>{});
    } else {
      return std::invoke(std::forward<Body>(body), pass(*std::get<I>(values))...);
    }
  }();
  if (!result && result.error() == ErrorCode::storage) log_storage_answer(call, took_database);
  if (!result && result.error() == ErrorCode::invalid_backup) log_invalid_backup_answer(call);
  answer(call, std::move(result));
}

// --- The contract: each parameter as the front end sends it, the body's
// --- result as it is answered.

template <class Param>
void describe(CommandContract&, Param) {}  // state and the shell's values: not the page's to send

template <class T>
void describe(CommandContract& contract, Argument<T> p) {
  contract.arguments.push_back({std::string(p.key), json::ts_type<T>(*contract.types), false});
}

template <class T>
void describe(CommandContract& contract, OptionalArgument<T> p) {
  contract.arguments.push_back({std::string(p.key), json::ts_type<T>(*contract.types), true});
}

inline void describe(CommandContract& contract, FlagArgument p) {
  describe(contract, OptionalArgument<bool>{p.key});
}

inline void describe(CommandContract& contract, IdTextArgument p) {
  describe(contract, Argument<std::string>{p.key});
}

inline void describe(CommandContract& contract, IdTextListArgument p) {
  describe(contract, Argument<std::vector<std::string>>{p.key});
}

template <class F>
struct BodyResult : BodyResult<decltype(&F::operator())> {};  // a lambda
template <class R, class C, class... A>
struct BodyResult<R (C::*)(A...) const> {
  using Value = typename R::value_type;
};
template <class R, class... A>
struct BodyResult<R(A...)> {
  using Value = typename R::value_type;
};
template <class R, class... A>
struct BodyResult<R (*)(A...)> : BodyResult<R(A...)> {};
template <class R, class C, class... A>
struct BodyResult<R (C::*)(A...)> : BodyResult<R(A...)> {};  // a storage operation

template <class Body>
std::string answer_type(json::ContractTypes& types) {
  using Value = typename BodyResult<std::remove_cvref_t<Body>>::Value;
  if constexpr (std::is_void_v<Value>) {
    return "null";
  } else {
    return json::ts_type<Value>(types);
  }
}

template <class Body, class... Params>
void dispatch(Call& call, Body&& body, Params... params) {
  if (CommandContract* contract = call.describing()) {
    (describe(*contract, params), ...);
    contract->answer = answer_type<Body>(*contract->types);
    return;
  }
  std::tuple<Params...> list{params...};
  dispatch_in_order(call, std::forward<Body>(body), list, std::index_sequence_for<Params...>{});
}

}  // namespace spinrok::dispatch_detail
