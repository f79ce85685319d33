/*
 * Answers the requests of browser pages that stand in for the program's windows: it serves the
 * front end, runs commands and window operations, and lets tests inspect or disturb the result. A
 * served page first gets an id and a window label; its later calls carry the id, and the label
 * found under it decides which window they act on. Commands reach back through the nested desktop
 * class, which changes the same window list, print log and exit code that the test endpoints read
 * or act on. Events go out through the delivery hook to pages with an open stream, and a window
 * whose last stream closes is destroyed. Nothing here locks, so all calls must come from one
 * thread.
 */
#include "bridge.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "spinrok/common/uuid.hpp"
#include "spinrok/config/serving.hpp"

namespace spinrok::test_bridge {

namespace {

constexpr std::string_view refusal_prefix = "spinrok-test-bridge: ";
constexpr std::string_view not_our_page = "spinrok-test-bridge: the page was not served by the bridge";

Response json_response(const nlohmann::json& value, int status = 200) {
  return Response{status, "application/json", value.dump(), {}};
}

Response resolved(const nlohmann::json& value) { return json_response({{"ok", value}}); }

// A rejection is normally a delivered answer, hence status 200 with "err" in the body; callers
// pass 403 when the request itself is refused.
Response rejected(const std::string& value, int status = 200) {
  return json_response({{"err", value}}, status);
}

// Builds the body by joining text, so answer.json must be one complete JSON value: [1] becomes
// {"ok":[1]}.
Response answered(const Answer& answer) {
  // The answer's JSON text goes through unchanged: it is the command's own.
  return Response{200,
                  "application/json",
                  std::string(answer.resolved ? "{\"ok\":" : "{\"err\":") + answer.json + "}",
                  {}};
}

Response bad_request(const std::string& text) { return json_response({{"error", text}}, 400); }

// Scripts run before the page's own module scripts, which are deferred.
std::string with_script(std::string html, const std::string& script_tag) {
  // The order matters: the end of the head is preferred, then the start of the body. "<body" has
  // no closing bracket so that a tag with attributes matches too.
  for (const std::string_view marker : {"</head>", "<body"}) {
    const auto at = html.find(marker);
    if (at != std::string::npos) return html.insert(at, script_tag);
  }
  return script_tag + html;
}

bool is_resize_direction(const nlohmann::json& direction) {
  static constexpr std::array<std::string_view, 8> directions = {
      "north", "south", "east", "west", "north-east", "north-west", "south-east", "south-west"};
  // The type test comes first because get<std::string>() throws on anything else; a missing
  // direction arrives here as null and gives false.
  return direction.is_string() &&
         std::find(directions.begin(), directions.end(), direction.get<std::string>()) != directions.end();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass, so an escape produced by decoding is not decoded again: "%2541"
// becomes "%41". A malformed or cut-off escape such as "%4" or "%zz" is copied as it stands.
std::string decode_query_part(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      // For "%2F" this is 2 * 16 + 15 = 47, the slash.
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

// Splits at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its name or
// value.
std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> parameters;
  while (!query.empty()) {
    const auto end = std::min(query.find('&'), query.size());
    const auto part = query.substr(0, end);
    if (!part.empty()) {
      const auto equals = part.find('=');
      // emplace leaves an existing entry alone, which is what makes the first of a repeated name
      // count.
      parameters.emplace(
          decode_query_part(part.substr(0, equals)),
          equals == std::string_view::npos ? std::string() : decode_query_part(part.substr(equals + 1)));
    }
    // Skips the part and its "&". For the last part end equals the size, and removing end + 1
    // characters would be undefined, hence the limit.
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return parameters;
}

// The desktop as the command layer sees it: windows are browser tabs the
// tests open, printing and folders are recorded, the exit ends the bridge.
class TestBridge::Desktop final : public ShellServices {
 public:
  Desktop(TestBridge& bridge, std::filesystem::path data, std::filesystem::path exports)
      : bridge_(bridge), data_(std::move(data)), exports_(std::move(exports)) {}

  std::optional<std::filesystem::path> data_folder() override { return data_; }
  std::optional<std::filesystem::path> export_folder() override { return exports_; }

  // When the label is already open this returns false, and on_destroyed is dropped without being
  // called.
  bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed) override {
    return bridge_.open_window(Window{spec.label, spec.page, std::move(on_destroyed), false});
  }

  // A print's failure is the test's to cause, through /__test/fail-print.
  bool print_window(std::string_view label, std::function<void()> on_failed) override {
    bridge_.prints_.push_back(label);
    // A later print of the same window replaces the earlier callback, so only the latest print can
    // be made to fail.
    bridge_.print_failures_.insert_or_assign(std::string(label), std::move(on_failed));
    return true;
  }

  bool send_event(std::string_view label, std::string_view event, std::string_view payload_json) override {
    const auto payload = nlohmann::json::parse(payload_json, nullptr, false);
    // The window is checked separately because a page can keep its stream open after its window
    // was destroyed; emit alone would still reach it.
    if (payload.is_discarded() || !bridge_.find_window(std::string(label))) return false;
    const std::string only(label);
    return bridge_.emit(std::string(event), payload, &only) > 0;
  }

  bool open_folder(const std::filesystem::path& folder) override {
    bridge_.folders_.push_back(folder.string());
    return true;
  }

  // Only records the code. The server looks at it after each handled request and leaves its main
  // loop once that answer has been sent.
  void request_exit(int exit_code) override { bridge_.exit_code_ = exit_code; }

 private:
  TestBridge& bridge_;
  std::filesystem::path data_;
  std::filesystem::path exports_;
};

TestBridge::TestBridge(const AppConfig& config, std::string origin, SharedState state,
                       std::filesystem::path data_folder, std::filesystem::path export_folder, Hooks hooks)
    : config_(config), origin_(std::move(origin)), state_(state), hooks_(std::move(hooks)) {
  // Pages may connect to the bridge that served them, and nowhere else.
  config_.content_security_policy =
      policy_with_directive(config.content_security_policy, "connect-src", origin_);
  // The desktop must exist before the App that is built on it. The members are declared in the
  // same order, so the App is also destroyed first.
  desktop_ = std::make_unique<Desktop>(*this, std::move(data_folder), std::move(export_folder));
  app_ = std::make_unique<App>(App{*desktop_, Uuid::random_v4});
  for (const auto& record : config_.windows) {
    if (record.create_at_start) open_window(Window{record.label, record.page, nullptr, false});
  }
}

// Defined here because the unique_ptr to Desktop needs the complete class to delete it, and the
// header only declares it.
TestBridge::~TestBridge() = default;

std::optional<int> TestBridge::exit_code() const { return exit_code_; }

// The origin check covers every POST, the test endpoints included; a request without an Origin
// header passes it. A POST that matches no prefix ends in the 405 answer.
Response TestBridge::handle(const Request& request) {
  const auto& path = request.path;
  if (request.method == "POST") {
    // A page of another origin in the same browser must not drive the program.
    if (request.origin && *request.origin != origin_)
      return rejected(std::string(refusal_prefix) + "cross-origin request", 403);
    // A missing id becomes the empty string, which is no key of pages_, so it is refused like an
    // unknown id.
    const auto page = request.query.contains("page") ? request.query.at("page") : std::string();
    for (const std::string_view prefix : {"/__spinrok/command/", "/__spinrok/window/"}) {
      if (!path.starts_with(prefix)) continue;
      const auto name = path.substr(prefix.size());
      if (!pages_.contains(page)) return rejected(std::string(not_our_page), 403);
      return prefix == "/__spinrok/command/" ? run_command(page, name, request.body)
                                             : run_window_operation(page, name, request.body);
    }
  }
  if (path.starts_with("/__test/")) return test_endpoint(request);
  if (request.method != "GET" && request.method != "HEAD")
    return Response{405, "text/plain; charset=utf-8", "method not allowed\n", {}};
  if (path == "/__spinrok/page.js") {
    return Response{200, std::string(content_type_for(path)), std::string(http_page_script()), {}};
  }
  return serve_page(request);
}

Response TestBridge::serve_page(const Request& request) {
  auto served = serve_page_file(config_, request.path);
  if (!served) return Response{404, "text/plain; charset=utf-8", "not found\n", {}};
  // Only a file that comes with a policy is treated as a page; scripts, images and the like get no
  // id and no injected script.
  if (!served->content_security_policy)
    return Response{200, served->content_type, std::move(served->body), {}};

  const auto print = request.query.find("print");
  // "?print=abc" gives "report-abc", and a bare "?print" gives "report-" with nothing after it.
  const std::string label = print == request.query.end() ? "main" : "report-" + print->second;
  // Loading the entry page again after its window was destroyed is the
  // program starting anew.
  if (label == "main" && !find_window(label)) open_window(Window{"main", "index.html", nullptr, false});
  // Each load gets a fresh id, so a reload is a second page with the same label. Entries stay in
  // pages_ for the bridge's lifetime, and references to their labels stay valid.
  const auto page = Uuid::random_v4().to_string();
  pages_.emplace(page, Page{label, 0});
  auto body =
      with_script(std::move(served->body), "<script src=\"/__spinrok/page.js?page=" + page + "\"></script>");
  return Response{200, served->content_type, std::move(body), served->content_security_policy};
}

Response TestBridge::run_command(const std::string& page, const std::string& name, const std::string& body) {
  std::optional<Answer> answer;
  // The callback writes into a local variable, so a handler has to answer before invoke_handler
  // returns.
  CommandMessage message{name, ArgumentText{body}, pages_.at(page).label,
                         [&](Answer a) { answer = std::move(a); }};
  if (const auto fault = faults_.find(name); fault != faults_.end()) {
    const auto injected = std::move(fault->second);
    // A fault works once: it is removed before the command runs, and the next call of that command
    // behaves normally.
    faults_.erase(fault);
    // After the commit: the command runs and its write stays, only the
    // answer is lost on the way back.
    if (injected.after_commit) invoke_handler(message, state_, *app_);
    return rejected(injected.answer);
  }
  // A handler that ran but gave no answer is reported the same way as an unknown command.
  if (!invoke_handler(message, state_, *app_) || !answer) return rejected(unknown_command_text(name));
  return answered(*answer);
}

Response TestBridge::run_window_operation(const std::string& page, const std::string& name,
                                          const std::string& body) {
  auto args = read_message_arguments(name, body);
  if (!args) return rejected(args.error());
  // The erase and value calls below throw on a non-object, so null or an array is replaced by an
  // empty object.
  if (!args->is_object()) *args = nlohmann::json::object();
  // The viewport is taken out before the operation is recorded, so tests see only the operation's
  // own arguments.
  const auto viewport = args->contains("viewport") ? (*args)["viewport"] : nlohmann::json();
  args->erase("viewport");

  const auto& label = pages_.at(page).label;
  const auto operation = spinrok::window_operation(name);
  const bool permitted = operation_permitted(config_, operation, label);
  // Recorded before the permission is enforced, so refused operations show up too, with
  // "permitted" false.
  window_ops_.push_back({{"label", label}, {"op", name}, {"args", *args}, {"permitted", permitted}});
  if (!permitted) return rejected(refused_operation_text(operation));

  // May be null when the page outlives its window; the uses below allow for that.
  auto* window = find_window(label);
  if (name == "is_maximized") return resolved(window && window->maximized);
  if (name == "is_fullscreen") return resolved(false);
  if (name == "inner_size") {
    // The browser's viewport is the window's inside.
    if (viewport.is_object() && viewport.value("width", nlohmann::json()).is_number() &&
        viewport.value("height", nlohmann::json()).is_number()) {
      return resolved({{"width", viewport["width"]}, {"height", viewport["height"]}});
    }
    // Falls back to the configured size of the first window, whichever window asked; the
    // configuration must hold at least one.
    return resolved({{"width", config_.windows.front().width}, {"height", config_.windows.front().height}});
  }
  if (name == "toggle_maximize") {
    if (window) window->maximized = !window->maximized;
    return resolved(nullptr);
  }
  if (name == "close") {
    // The close request reaches the page first; it destroys its window
    // itself unless it cancels.
    emit("spinrok://close-requested", nullptr, &label);
    return resolved(nullptr);
  }
  if (name == "destroy") {
    // The label refers to the entry in pages_, not to the window's own string, so it survives the
    // removal of the window.
    destroy_window(label);
    return resolved(nullptr);
  }
  if (name == "start_resize_dragging" && !is_resize_direction(args->value("direction", nlohmann::json()))) {
    return rejected(std::string(refusal_prefix) + "unknown resize direction");
  }
  // Accepted without any effect; the entry in window_ops_ is the only trace.
  if (name == "minimize" || name == "start_dragging" || name == "start_resize_dragging")
    return resolved(nullptr);
  return rejected(std::string(refusal_prefix) + "the window operation " + operation +
                  " is not available here");
}

Response TestBridge::test_endpoint(const Request& request) {
  const auto& path = request.path;
  if (request.method == "GET") {
    if (path == "/__test/windows") return json_response(window_list());
    if (path == "/__test/window-ops") return json_response(window_ops_);
    if (path == "/__test/prints") return json_response(prints_);
    if (path == "/__test/folders") return json_response(folders_);
  }
  if (request.method == "POST" && path == "/__test/fail-print") {
    // The last print of the window fails, as the desktop's print dialog tells
    // long after print_report has answered.
    const auto body = read_message_arguments(path, request.body);
    if (!body || !body->is_object()) return bad_request("the body must be one JSON object");
    const auto label = body->find("label");
    if (label == body->end() || !label->is_string()) return bad_request("\"label\" must be a string");
    const auto found = print_failures_.find(label->get<std::string>());
    if (found == print_failures_.end()) return json_response({{"failed", false}});
    const auto on_failed = std::move(found->second);
    // Removed before the call, so a callback that prints again can register a new failure without
    // losing it here.
    print_failures_.erase(found);
    if (on_failed) on_failed();
    return json_response({{"failed", true}});
  }
  if (request.method == "POST" && (path == "/__test/emit" || path == "/__test/fault")) {
    const auto body = read_message_arguments(path, request.body);
    if (!body || !body->is_object()) return bad_request("the body must be one JSON object");
    if (path == "/__test/emit") {
      const auto event = body->find("event");
      if (event == body->end() || !event->is_string()) return bad_request("\"event\" must be a string");
      const auto payload = body->value("payload", nlohmann::json());
      return json_response({{"delivered", emit(event->get<std::string>(), payload, nullptr)}});
    }
    const auto command = body->find("command");
    const auto answer = body->find("answer");
    // Read as JSON rather than as bool, so that a wrong type reaches the 400 answer below instead
    // of throwing; a missing value counts as false.
    const auto after_commit = body->value("after_commit", nlohmann::json(false));
    if (command == body->end() || !command->is_string()) return bad_request("\"command\" must be a string");
    if (answer == body->end() || !answer->is_string()) return bad_request("\"answer\" must be a string");
    if (!after_commit.is_boolean()) return bad_request("\"after_commit\" must be true or false");
    faults_[command->get<std::string>()] = Fault{answer->get<std::string>(), after_commit.get<bool>()};
    return json_response(nullptr);
  }
  return json_response({{"error", "no such test endpoint"}}, 404);
}

nlohmann::json TestBridge::window_list() const {
  auto list = nlohmann::json::array();
  for (const auto& window : windows_) list.push_back({{"label", window.label}, {"page", window.page}});
  return list;
}

// Counts pages, not streams: a page with two open streams adds one. A null only_label addresses
// every page that has a stream.
int TestBridge::emit(const std::string& event, const nlohmann::json& payload, const std::string* only_label) {
  const auto data = nlohmann::json{{"event", event}, {"payload", payload}}.dump();
  int reached = 0;
  for (const auto& [id, page] : pages_) {
    if (page.streams == 0 || (only_label && page.label != *only_label)) continue;
    if (hooks_.deliver) hooks_.deliver(id, data);
    ++reached;
  }
  return reached;
}

// Keeps labels unique, on which the lookups by label rely. Adding a window may move the others, so
// pointers from find_window must not be kept across this call.
bool TestBridge::open_window(Window window) {
  if (find_window(window.label)) return false;
  windows_.push_back(std::move(window));
  return true;
}

void TestBridge::destroy_window(const std::string& label) {
  const auto found =
      std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.label == label; });
  if (found == windows_.end()) return;
  // The callback is moved out and runs last, when the window and its pending print failure are
  // gone, so it may open the same label again. A second destroy finds nothing and does not repeat
  // it.
  auto on_destroyed = std::move(found->on_destroyed);
  windows_.erase(found);
  print_failures_.erase(label);
  if (on_destroyed) on_destroyed();
}

TestBridge::Window* TestBridge::find_window(const std::string& label) {
  const auto found =
      std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.label == label; });
  return found == windows_.end() ? nullptr : &*found;
}

bool TestBridge::label_watched(const std::string& label) const {
  return std::any_of(pages_.begin(), pages_.end(),
                     [&](const auto& p) { return p.second.label == label && p.second.streams > 0; });
}

bool TestBridge::open_stream(const std::string& page) {
  const auto found = pages_.find(page);
  if (found == pages_.end()) return false;
  ++found->second.streams;
  return true;
}

void TestBridge::close_stream(const std::string& page) {
  const auto found = pages_.find(page);
  // The zero test keeps the count from going negative when a close has no matching open.
  if (found == pages_.end() || found->second.streams == 0) return;
  --found->second.streams;
  const auto label = found->second.label;
  if (found->second.streams > 0 || label_watched(label) || !find_window(label)) return;
  // A reload closes the stream and opens a new one: the window goes only when
  // no page of it comes back.
  if (hooks_.later) {
    // The label is captured by value because the task runs after this function has returned; the
    // bridge must still exist then.
    hooks_.later([this, label] { destroy_if_unwatched(label); });
  } else {
    destroy_if_unwatched(label);
  }
}

// Looks again because a reload may have connected meanwhile: with the server's delay of 1000 ms, a
// stream closed at 0 and a new one for the label opened at 300 leave the window in place.
void TestBridge::destroy_if_unwatched(const std::string& label) {
  if (!label_watched(label)) destroy_window(label);
}

}  // namespace spinrok::test_bridge
