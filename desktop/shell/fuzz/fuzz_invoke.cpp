// libFuzzer target: random lines of spinrok-invoke's protocol, and random
// command names and argument texts sent to invoke_handler, over a database in
// a temporary folder.
//
// An input is a selector byte, then the rest. For selector bytes below 200
// the byte picks a command and the rest is its argument text: it goes out as
// one protocol line, through the same argument reader as every host's
// messages, and, when it is not JSON, also as a raw byte payload straight to
// invoke_handler. For other selector bytes the rest is a whole protocol line,
// as the tool would read it. Every line must be answered exactly once, every
// message whose name is known exactly once and every other message not at
// all, nothing may escape as an exception, and the database must pass
// SQLite's quick_check throughout.

#include <glib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "invoke_session.hpp"
#include "spinrok/commands/dispatcher.hpp"

namespace {

using namespace spinrok;

struct Harness {
  std::filesystem::path folder;
  std::optional<Database> database;
  PrintReports reports;
  std::optional<HeadlessShell> shell;
  std::optional<App> app;
  SharedState state;
  std::optional<InvokeSession> session;
  std::uint64_t messages = 0;

  Harness() {
    // Nearly every input is refused, and every refusal is a line of the log:
    // the fuzzer's own output would drown in them.
    g_log_set_handler(
        "spinrok", G_LOG_LEVEL_MASK, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    std::string pattern = (std::filesystem::temp_directory_path() / "spinrok-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    auto store = Store::open(folder / "spinrok.sqlite");
    if (!store) std::abort();
    database.emplace(OpenDatabase{std::move(*store), Uuid::random_v4, std::chrono::system_clock::now});
    shell.emplace(folder, folder / "exports");
    app.emplace(App{*shell, Uuid::random_v4});
    state = SharedState{&*database, &reports};
    session.emplace(state, *shell, Uuid::random_v4);
  }

  ~Harness() {
    check_database();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // A second connection sees the committed database; a write left half done
  // or a damaged page fails here.
  void check_database() const {
    sqlite3* db = nullptr;
    const auto path = (folder / "spinrok.sqlite").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_ROW &&
              std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!ok) {
      std::fprintf(stderr, "quick_check failed after %llu messages\n",
                   static_cast<unsigned long long>(messages));
      std::abort();
    }
  }
};

Harness& harness() {
  static Harness instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Harness& h = harness();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto selector = static_cast<std::uint8_t>(input[0]);
  std::string_view rest = input.substr(1);

  if (selector >= 200) {
    // A line with a line break in it is two lines to the tool.
    if (rest.find('\n') == std::string_view::npos) {
      const auto answer = h.session->handle_line(rest);
      if (answer && (answer->find('\n') != std::string::npos || !answer->starts_with("{\""))) std::abort();
    }
  } else {
    const std::string name(command_names()[selector % command_names().size()]);
    std::string line = R"({"command":")" + name + R"(","args":)" + std::string(rest) + "}";
    if (selector % 3 == 2 && h.shell->latest_window()) {
      line.insert(1, R"("window":")" + *h.shell->latest_window() + R"(",)");
    }
    if (rest.find('\n') == std::string_view::npos && !h.session->handle_line(line)) std::abort();

    // The tool always names a window; a message from a shared web view, and a
    // byte payload, reach invoke_handler only from a host.
    auto arguments = read_message_arguments(name, rest);
    if (!arguments || selector % 3 == 1) {
      Payload payload = BytesPayload{std::vector<std::uint8_t>(rest.begin(), rest.end())};
      if (arguments) payload = std::move(*arguments);
      std::optional<std::string> window = "main";
      if (selector % 3 == 1) window.reset();
      int answers = 0;
      CommandMessage message{name, std::move(payload), window, [&](Answer) { ++answers; }};
      if (!invoke_handler(message, h.state, *h.app) || answers != 1) std::abort();
    }
  }

  if (++h.messages % 64 == 0) h.check_database();
  return 0;
}
