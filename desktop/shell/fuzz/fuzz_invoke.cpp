// libFuzzer target: random command names and argument texts sent to
// invoke_handler over a database in a temporary folder.
//
// An input is a selector byte, then a command name (or, for selector bytes
// below 200, the command the byte picks) up to a line break, then the
// argument text. Argument text that is not JSON travels as a raw byte
// payload. Every message whose name is known must be answered exactly once,
// every other message not at all, nothing may escape as an exception, and
// the database must pass SQLite's quick_check throughout.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/commands/fake_shell_services.hpp"

namespace {

using namespace spinrok;

struct Harness {
  std::filesystem::path folder;
  std::optional<Database> database;
  PrintReports reports;
  std::optional<FakeShellServices> shell;
  std::optional<App> app;
  SharedState state;
  std::uint64_t messages = 0;

  Harness() {
    std::string pattern = (std::filesystem::temp_directory_path() / "spinrok-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    auto store = Store::open(folder / "spinrok.sqlite");
    if (!store) std::abort();
    database.emplace(OpenDatabase{std::move(*store), Uuid::random_v4, std::chrono::system_clock::now});
    shell.emplace(folder, folder / "exports");
    app.emplace(App{*shell, Uuid::random_v4});
    state = SharedState{&*database, &reports};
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
      std::fprintf(stderr, "quick_check failed after %llu messages\n", static_cast<unsigned long long>(messages));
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

  std::string name;
  if (selector < 200) {
    name = std::string(command_names()[selector % command_names().size()]);
  } else {
    const auto end = rest.find('\n');
    name = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  Payload payload = BytesPayload{std::vector<std::uint8_t>(rest.begin(), rest.end())};
  auto parsed = nlohmann::json::parse(rest, nullptr, false);
  if (!parsed.is_discarded()) payload = std::move(parsed);

  std::optional<std::string> window = "main";
  if (selector % 3 == 1) window.reset();
  if (selector % 3 == 2 && !h.shell->opened_windows().empty()) window = h.shell->opened_windows().back().label;

  int answers = 0;
  CommandMessage message{name, std::move(payload), window, [&](Answer) { ++answers; }};
  const bool known = invoke_handler(message, h.state, *h.app);
  if (answers != (known ? 1 : 0)) std::abort();

  if (++h.messages % 64 == 0) h.check_database();
  return 0;
}
