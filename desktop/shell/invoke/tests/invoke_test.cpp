#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <sstream>

#include "build_paths.hpp"
#include "command_fixture.hpp"
#include "crash_image.hpp"
#include "folder_names.hpp"
#include "invoke_session.hpp"
#include "spinrok/common/base64.hpp"

extern char** environ;

namespace spinrok {
namespace {

using namespace testing_support;

// `depth` objects, each holding the next under "a", around a 1.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += '1';
  text.append(depth, '}');
  return text;
}

std::string nested_arrays(std::size_t depth) {
  std::string text(depth, '[');
  text.append(depth, ']');
  return text;
}

class InvokeLines : public CommandTest {
 protected:
  std::optional<std::string> line(std::string_view text) { return session.handle_line(text); }

  HeadlessShell headless{root.path(), root / "exports"};
  InvokeSession session{state, headless, counting_ids(800'000)};
};

TEST_F(InvokeLines, OneAnswerLinePerCommandLine) {
  EXPECT_EQ(line(R"({"command":"list_tournaments","args":{}})"), R"({"ok":[]})");
  EXPECT_EQ(line(R"({"command":"list_tournaments"})"), R"({"ok":[]})");
  EXPECT_EQ(line(R"({"command":"get_player","args":{"id":"x"}})"), R"({"err":"not_found"})");
  EXPECT_EQ(
      line(R"({"command":"get_player","args":[]})"),
      R"({"err":"invalid args `id` for command `get_player`: command get_player missing required key id"})");
  EXPECT_EQ(line(R"({"command":"List_tournaments"})"), R"({"err":"Command List_tournaments not found"})");
  EXPECT_EQ(line("   "), std::nullopt);
}

TEST_F(InvokeLines, LinesThatAreNoCommandMessage) {
  for (const char* text : {"not json", "[1]", R"({"args":{}})", R"({"command":5})",
                           R"({"command":"list_tournaments","window":1})", "{\"command\":\"list_players\"} x",
                           "{", "{}", R"({"command":"list_players",})", R"({"command":"list_players" "x":1})",
                           R"({"command":"list_players","x":tru})", R"({"command":"list_players","x":[}})",
                           R"({"command":"list_players","x:1})", R"({"command":"list_players"}})"}) {
    const auto answer = line(text);
    ASSERT_TRUE(answer.has_value()) << text;
    EXPECT_TRUE(answer->starts_with(R"({"err":"spinrok-invoke: )")) << *answer;
  }
}

// A line nesting its arguments past the bound gets one refusal, and the
// session goes on; the arguments were never built, let alone copied.
TEST_F(InvokeLines, DeepArgumentsAreRefusedOnceAndTheSessionGoesOn) {
  const std::string deep =
      R"({"err":"invalid args for command `list_tournaments`: the arguments nest deeper than 64 levels"})";
  const std::string head = R"({"command":"list_tournaments","args":)";
  for (const std::string& args : {nested_arrays(200'000), nested_objects(60'000)}) {
    EXPECT_EQ(line(head + args + "}"), deep);
    EXPECT_EQ(line(R"({"args":)" + args + R"(,"command":"list_tournaments"})"), deep) << "args first";
    EXPECT_EQ(line(R"({"command":"list_tournaments"})"), R"({"ok":[]})");
  }
  // Arguments that are not JSON, and any other member nested too deep.
  EXPECT_EQ(
      line(head + R"({"a":1]})"),
      R"x({"err":"invalid args for command `list_tournaments`: the arguments are not JSON text (error at byte 7)"})x");
  EXPECT_EQ(line(R"({"command":"list_tournaments","x":)" + nested_arrays(100) + "}"),
            R"({"err":"spinrok-invoke: a line must be one JSON object"})");
}

TEST_F(InvokeLines, TheCallingWindowIsTheToolsToNameAndMustBeOpen) {
  EXPECT_EQ(line(R"({"command":"print_report","window":"report-1"})"),
            R"({"err":"spinrok-invoke: no open window is labelled report-1"})");
  EXPECT_EQ(line(R"({"command":"open_print_report","args":{"content":"<p>x</p>"}})"), R"({"ok":null})");
  ASSERT_TRUE(headless.latest_window());
  const std::string label = *headless.latest_window();
  const std::string token = label.substr(7);
  EXPECT_EQ(line(R"({"command":"get_print_report","args":{"token":")" + token + R"(","window":")" + label +
                 R"("}})"),
            R"({"err":"not_found"})");
  EXPECT_EQ(line(R"({"command":"get_print_report","window":")" + label + R"(","args":{"token":")" + token +
                 R"("}})"),
            R"({"ok":"<p>x</p>"})");
}

TEST_F(InvokeLines, ExitEndsTheSession) {
  EXPECT_FALSE(session.exit_requested());
  EXPECT_EQ(line(R"({"command":"exit_application"})"), R"({"ok":null})");
  EXPECT_TRUE(session.exit_requested());
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool with `input` on its standard input; with `file_size_limit`,
// its files may not grow past that many bytes, and SIGXFSZ is at its default,
// which ends a process that writes past the limit.
ToolRun run_invoke(const TempFolder& folder, const std::vector<std::string>& arguments,
                   const std::string& input, std::optional<rlim_t> file_size_limit = std::nullopt) {
  write_file(folder / "stdin", input);
  const std::string in = folder / "stdin";
  const std::string out = folder / "stdout";
  const std::string err = folder / "stderr";
  std::vector<std::string> words = {build_paths::kInvoke};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ToolRun run;
  const pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    const int streams[] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                           open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int fd = 0; fd < 3; ++fd) {
      if (streams[fd] < 0 || dup2(streams[fd], fd) < 0) _exit(127);
    }
    for (const int stream : streams) {
      if (stream > 2) close(stream);
    }
    if (file_size_limit) {
      const rlimit limit{*file_size_limit, *file_size_limit};
      if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execve(build_paths::kInvoke, argv.data(), environ);
    _exit(127);
  }
  if (child > 0) waitpid(child, &run.status, 0);
  run.out = read_file(folder / "stdout");
  run.err = read_file(folder / "stderr");
  return run;
}

TEST(SpinrokInvoke, OpensTheDatabaseAndAnswersEachLine) {
  TempFolder folder;
  const std::string data = (folder / "data").string();
  const ToolRun run = run_invoke(
      folder, {"--data-dir", data},
      R"({"command":"create_tournament_with_cover","args":{"id":"7a000000-0000-4000-8000-000000000001","name":"Kup"}})"
      "\n\n"
      R"({"command":"list_tournaments"})"
      "\n"
      R"({"command":"save_report","args":{"kind":"cash","format":"csv","content":"a;b\r\n"}})"
      "\n"
      R"({"command":"exit_application"})"
      "\n"
      R"({"command":"list_tournaments"})"
      "\n");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  const std::string tournament =
      R"({"completed":false,"registered_count":0,"cover":null,"id":"7a000000-0000-4000-8000-000000000001","name":"Kup","categories":[]})";
  std::istringstream lines(run.out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, R"({"ok":)" + tournament + "}");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, R"({"ok":[)" + tournament + "]}");
  ASSERT_TRUE(std::getline(lines, line));
  const std::string saved = nlohmann::json::parse(line)["ok"];
  EXPECT_TRUE(saved.starts_with(data + "/Spinrok/spinrok-cash-")) << saved;
  EXPECT_EQ(read_file(saved), "a;b\r\n");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, R"({"ok":null})");
  EXPECT_FALSE(std::getline(lines, line)) << "no command runs after exit: " << line;
  EXPECT_NE(run.err.find("would exit with code 0"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "spinrok.sqlite"));
}

TEST(SpinrokInvoke, DeeplyNestedArgumentsGetOneAnswerAndTheStreamGoesOn) {
  TempFolder folder;
  std::string input = R"({"command":"list_tournaments","args":)";
  input += nested_objects(60'000);
  input +=
      "}\n"
      R"({"command":"list_players","args":)";
  input += nested_arrays(200'000);
  input +=
      "}\n"
      R"({"command":"list_tournaments"})"
      "\n";
  const ToolRun run = run_invoke(folder, {"--data-dir", (folder / "data").string()}, input);
  ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(
      run.out,
      "{\"err\":\"invalid args for command `list_tournaments`: the arguments nest deeper than 64 levels\"}\n"
      "{\"err\":\"invalid args for command `list_players`: the arguments nest deeper than 64 levels\"}\n"
      "{\"ok\":[]}\n");
}

// What an interrupted backup, import or restore left goes at the start, and
// nothing else: a person's files in the folder stay, also those that only
// look like the program's, and anything named as its files that is no
// regular file.
TEST(SpinrokInvoke, StartingSweepsTheLeftoversOfAnInterruptedBackupAndNothingElse) {
  TempFolder folder;
  const auto backups = folder / "data" / "backups";
  std::filesystem::create_directories(backups);
  const std::string id = "7a000000-0000-4000-8000-000000000001";
  for (const std::string& name :
       {"pending-spinrok-manual-1-" + id + ".sqlite", "pending-spinrok-manual-1-" + id + ".sqlite-journal",
        "import-" + id + ".sqlite", "import-" + id + ".sqlite-wal", "import-" + id + ".sqlite-shm",
        "stage-" + id + ".sqlite"}) {
    write_file(backups / name, "x");
  }
  std::vector<std::string> kept = {"spinrok-manual-1-x.sqlite", "import-mine.sqlite", "pending-notes.sqlite",
                                   "stage-x.sqlite-wal", "pending-spinrok-manual-1-x.sqlite"};
  for (const auto& name : kept) write_file(backups / name, "kept");
  const std::string fifo = "stage-7a000000-0000-4000-8000-000000000002.sqlite";
  const std::string link = "import-7a000000-0000-4000-8000-000000000003.sqlite";
  ASSERT_EQ(::mkfifo((backups / fifo).c_str(), 0644), 0);
  std::filesystem::create_symlink(backups / "import-mine.sqlite", backups / link);
  kept.insert(kept.end(), {fifo, link});
  std::ranges::sort(kept);

  const ToolRun run = run_invoke(folder, {"--data-dir", (folder / "data").string()},
                                 R"({"command":"list_backups"})"
                                 "\n");
  // The listing was made after the sweep: only whole backups are listed, the
  // kept one and the automatic backup of the set-up step.
  const auto answer = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(answer.is_object() && answer.contains("ok")) << run.out;
  EXPECT_EQ(answer["ok"].size(), 2u) << run.out;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) {
    const std::string name = entry.path().filename();
    if (!name.starts_with("spinrok-auto-")) left.push_back(name);
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, kept);
  EXPECT_EQ(read_file(backups / "import-mine.sqlite"), "kept");
}

TEST(SpinrokInvoke, TheExportFolderCanBeGivenAndUsageIsChecked) {
  TempFolder folder;
  const ToolRun run = run_invoke(
      folder, {"--data-dir", (folder / "data").string(), "--export-dir", (folder / "out").string()},
      R"({"command":"open_data_folder","args":{"kind":"exports"}})"
      "\n");
  EXPECT_EQ(run.out, "{\"ok\":null}\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "out"));
  EXPECT_NE(run.err.find("would open folder " + (folder / "out").string()), std::string::npos) << run.err;

  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {}, {"--data-dir"}, {"--export-dir", "x"}, {"--data-dir", "x", "--other", "y"}}) {
    const ToolRun refused = run_invoke(folder, wrong, "");
    ASSERT_TRUE(WIFEXITED(refused.status));
    EXPECT_EQ(WEXITSTATUS(refused.status), 2);
    EXPECT_TRUE(refused.out.empty());
  }
}

// A write past the file-size limit the tool runs under fails as on a full
// disk: the command answers storage, the reason is logged, and the tool goes
// on to the next line, where the system would have ended it with SIGXFSZ.
TEST(SpinrokInvoke, AWritePastTheFileSizeLimitAnswersStorageAndTheToolGoesOn) {
  TempFolder folder;
  const std::string report(std::size_t{4} << 20, 'a');
  const ToolRun run = run_invoke(
      folder, {"--data-dir", (folder / "data").string()},
      R"({"command":"save_report","args":{"kind":"draw","format":"html","content":")" + report + "\"}}\n" +
          R"({"command":"list_tournaments"})"
          "\n",
      std::size_t{1} << 20);
  ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.out, "{\"err\":\"storage\"}\n{\"ok\":[]}\n");
  EXPECT_NE(run.err.find("save_report answered storage: cannot write a file: File too large"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder_names(folder / "data" / "Spinrok"), std::vector<std::string>{});
}

// The tool sets its folder up as the desktop program does: the database and a
// first automatic backup; a backup that fails is told and the tool goes on.
TEST(SpinrokInvoke, SetsUpTheDataFolderWithItsAutomaticBackup) {
  TempFolder folder;
  const auto data = folder / "data";
  const ToolRun first = run_invoke(folder, {"--data-dir", data.string()},
                                   R"({"command":"list_backups"})"
                                   "\n");
  ASSERT_TRUE(WIFEXITED(first.status));
  EXPECT_EQ(WEXITSTATUS(first.status), 0);
  const auto listed = nlohmann::json::parse(first.out)["ok"];
  ASSERT_EQ(listed.size(), 1u) << first.out;
  EXPECT_TRUE(listed[0]["name"].get<std::string>().starts_with("spinrok-auto-")) << first.out;
  EXPECT_TRUE(first.err.empty()) << first.err;

  // A file where the backups folder belongs: no backup can be written.
  TempFolder other;
  std::filesystem::create_directories(other / "data");
  write_file(other / "data" / "backups", "in the way");
  const ToolRun blocked = run_invoke(other, {"--data-dir", (other / "data").string()},
                                     R"({"command":"list_tournaments"})"
                                     "\n");
  ASSERT_TRUE(WIFEXITED(blocked.status));
  EXPECT_EQ(WEXITSTATUS(blocked.status), 0);
  EXPECT_EQ(blocked.err, "Automatic backup failed: Storage\n");
  EXPECT_EQ(blocked.out, "{\"ok\":[]}\n");

  // A data folder that cannot be made stops the tool before any command.
  write_file(folder / "file", "x");
  const ToolRun refused = run_invoke(folder, {"--data-dir", (folder / "file" / "data").string()},
                                     R"({"command":"list_tournaments"})"
                                     "\n");
  ASSERT_TRUE(WIFEXITED(refused.status));
  EXPECT_EQ(WEXITSTATUS(refused.status), 1);
  EXPECT_TRUE(refused.out.empty());
  EXPECT_NE(refused.err.find("cannot create the data folder"), std::string::npos) << refused.err;
}

// The answers of one run of the tool, one per command line, parsed.
std::vector<nlohmann::json> answers_of(const ToolRun& run) {
  std::vector<nlohmann::json> answers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) answers.push_back(nlohmann::json::parse(line));
  return answers;
}

std::string command_line(const std::string& command, const nlohmann::json& args) {
  return nlohmann::json{{"command", command}, {"args", args}}.dump() + "\n";
}

// The line that makes tournament `n` under `name`.
std::string tournament(std::uint32_t n, const std::string& name) {
  char id[37];
  std::snprintf(id, sizeof id, "7a000000-0000-4000-8000-%012u", n);
  return command_line("create_tournament_with_cover", {{"id", id}, {"name", name}});
}

// The names of the tournaments that a listing answered, sorted.
std::vector<std::string> names(const nlohmann::json& listed) {
  std::vector<std::string> out;
  for (const auto& t : listed) out.push_back(t["name"]);
  std::ranges::sort(out);
  return out;
}

// A backup whose file header the program could not go on with is refused,
// restored from the folder or imported, and the program still saves; one it
// can go on with restores, takes saves in the same run, and its new backups
// and the organiser's earlier one restore after a restart. Before, a header
// that made the file read-only, or gave it a text encoding that the running
// program's connection refuses, was restored with ok and every later save
// answered storage; a WAL header that forbids writing was answered storage
// itself, as if trying again could help.
TEST(SpinrokInvoke, ABackupWhoseHeaderTheProgramCouldNotGoOnWithIsRefused) {
  const struct {
    std::string name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    bool restores;
  } cases[] = {
      {"write version 3", 18, {3}, false},
      {"write version 255", 18, {255}, false},
      {"read version 3", 19, {3}, false},
      {"text encoding 0", 56, {0, 0, 0, 0}, true},
      {"text encoding 4", 56, {0, 0, 0, 4}, false},
      {"a WAL header", 18, {2, 2}, true},
      {"a WAL header with write version 3", 18, {3, 2}, false},
      {"a WAL header with write version 0x82", 18, {0x82, 2}, false},
      {"a WAL header with write version 255", 18, {255, 2}, false},
      {"a page count of 0", 28, {0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    for (const bool listed : {true, false}) {
      SCOPED_TRACE(c.name + (listed ? ", restored from the folder" : ", imported"));
      TempFolder folder;
      const auto data = folder / "data";
      const std::vector<std::string> args = {"--data-dir", data.string()};
      const auto made = answers_of(
          run_invoke(folder, args, tournament(1, "Spring Open") + command_line("create_backup", {})));
      ASSERT_EQ(made.size(), 2u);
      const std::string good = made[1]["ok"]["name"];
      auto bytes = read_file(data / "backups" / good);
      std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
      const std::string edited = "spinrok-manual-2-7a000000-0000-4000-8000-000000000099.sqlite";
      std::string offer;
      if (listed) {
        write_file(data / "backups" / edited, bytes);
        offer = command_line("restore_backup", {{"name", edited}});
      } else {
        offer = command_line(
            "import_backup",
            {{"encoded",
              base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))}});
      }
      (void)run_invoke(folder, args, tournament(2, "Later"));
      const auto live = data / "spinrok.sqlite";
      const auto live_bytes = read_file(live);

      if (!c.restores) {
        const ToolRun refused = run_invoke(folder, args, offer);
        EXPECT_EQ(refused.out, "{\"err\":\"invalid_backup\"}\n");
        EXPECT_NE(refused.err.find("answered invalid_backup: refused by "), std::string::npos) << refused.err;
        EXPECT_TRUE(read_file(live) == live_bytes) << "the live file changed";
        const auto after = answers_of(
            run_invoke(folder, args, tournament(3, "Autumn Cup") + command_line("list_tournaments", {})));
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(names(after[1]["ok"]), (std::vector<std::string>{"Autumn Cup", "Later", "Spring Open"}));
        continue;
      }
      // Restored, saved into, backed up and the earlier backup restored, in
      // one run of the program.
      const auto run =
          answers_of(run_invoke(folder, args,
                                offer + tournament(3, "Autumn Cup") + command_line("create_backup", {}) +
                                    command_line("restore_backup", {{"name", good}}) +
                                    tournament(4, "Winter Cup") + command_line("list_tournaments", {})));
      ASSERT_EQ(run.size(), 6u);
      EXPECT_EQ(run[0], nlohmann::json::parse(R"({"ok":null})"));
      EXPECT_TRUE(run[1].contains("ok")) << run[1];
      ASSERT_TRUE(run[2].contains("ok")) << run[2];
      EXPECT_EQ(run[3], nlohmann::json::parse(R"({"ok":null})"));
      EXPECT_TRUE(run[4].contains("ok")) << run[4];
      EXPECT_EQ(names(run[5]["ok"]), (std::vector<std::string>{"Spring Open", "Winter Cup"}));
      // After a restart, the backup made after the restore restores too.
      const std::string again = run[2]["ok"]["name"];
      const auto restarted = answers_of(run_invoke(
          folder, args,
          command_line("restore_backup", {{"name", again}}) + command_line("list_tournaments", {}) +
              tournament(5, "Summer Cup") + command_line("restore_backup", {{"name", good}}) +
              tournament(6, "Spring Cup") + command_line("list_tournaments", {})));
      ASSERT_EQ(restarted.size(), 6u);
      EXPECT_EQ(restarted[0], nlohmann::json::parse(R"({"ok":null})"));
      EXPECT_EQ(names(restarted[1]["ok"]), (std::vector<std::string>{"Autumn Cup", "Spring Open"}));
      EXPECT_TRUE(restarted[2].contains("ok")) << restarted[2];
      EXPECT_EQ(restarted[3], nlohmann::json::parse(R"({"ok":null})"));
      EXPECT_TRUE(restarted[4].contains("ok")) << restarted[4];
      EXPECT_EQ(names(restarted[5]["ok"]), (std::vector<std::string>{"Spring Cup", "Spring Open"}));
    }
  }
}

// A listed backup that SQLite reads together with a hot journal is refused,
// and it, its journal and the live file stay as they were; what a
// transaction that ended leaves beside a backup does not stop it restoring.
// Before, the file was restored alone, with rows that never committed.
TEST(SpinrokInvoke, AListedBackupIsNeverRestoredWithoutItsHotJournal) {
  // The files beside a backup of the tool's own, made by SQLite.
  TempFolder work;
  const auto made = answers_of(run_invoke(work, {"--data-dir", (work / "data").string()},
                                          tournament(1, "Spring Open") + command_line("create_backup", {})));
  ASSERT_EQ(made.size(), 2u);
  const std::string backup = read_file(work / "data" / "backups" / made[1]["ok"]["name"].get<std::string>());
  const auto copy = [&](const std::string& name) {
    write_file(work / name, backup);
    return work / name;
  };
  const auto hot = crash_image(copy("hot.sqlite"),
                               "INSERT INTO tournaments (id, name) VALUES "
                               "('7a000000-0000-4000-8000-000000000040', 'Never Saved Open')");
  const auto torn =
      torn_crash_image(copy("torn.sqlite"),
                       "UPDATE tournaments SET name = 'Torn Open'; INSERT INTO players (id, name, "
                       "club) VALUES ('7a000000-0000-4000-8000-000000000041', 'Torn', '')",
                       "tournaments");
  const auto truncated = committed_image(
      copy("truncated.sqlite"),
      "INSERT INTO tournaments (id, name) VALUES ('7a000000-0000-4000-8000-000000000042', 'Truncated Open')",
      "TRUNCATE");
  const auto persisted = committed_image(
      copy("persisted.sqlite"),
      "INSERT INTO tournaments (id, name) VALUES ('7a000000-0000-4000-8000-000000000043', 'Persisted Open')",
      "PERSIST");
  const std::string tournaments = "SELECT group_concat(name, ', ' ORDER BY name) FROM tournaments";
  EXPECT_EQ(shown(work.path(), hot.file, std::nullopt, tournaments), "Never Saved Open, Spring Open");
  EXPECT_EQ(shown(work.path(), hot.file, hot.journal, tournaments), "Spring Open");
  EXPECT_EQ(shown(work.path(), torn.file, std::nullopt, tournaments), "Torn Open");
  EXPECT_EQ(shown(work.path(), torn.file, torn.journal, tournaments), "Spring Open");

  const std::string hot_check = "the check for a hot journal beside the backup";
  const struct {
    std::string name;
    std::string file;
    std::optional<std::string> journal;  // none: a folder under its name
    std::optional<std::string> refused_by;
    std::vector<std::string> restored;  // the tournaments a restored file holds
  } cases[] = {
      {"a hot journal that takes back a row", hot.file, hot.journal, hot_check, {}},
      {"a hot journal beside a torn file", torn.file, torn.journal, hot_check, {}},
      {"a folder under the journal's name", backup, std::nullopt, hot_check, {}},
      {"a hot journal beside an empty file", "", hot.journal, "the schema version check", {}},
      {"an empty journal",
       truncated.file,
       truncated.journal,
       std::nullopt,
       {"Spring Open", "Truncated Open"}},
      {"a journal whose header is zeroed",
       persisted.file,
       persisted.journal,
       std::nullopt,
       {"Persisted Open", "Spring Open"}},
  };
  const std::string listed = "spinrok-manual-2-7a000000-0000-4000-8000-000000000099.sqlite";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto data = folder / "data";
    const std::vector<std::string> args = {"--data-dir", data.string()};
    (void)run_invoke(folder, args, tournament(1, "Spring Open") + tournament(2, "Later"));
    const auto listed_path = data / "backups" / listed;
    const auto journal_path = data / "backups" / (listed + "-journal");
    write_file(listed_path, c.file);
    if (c.journal) {
      write_file(journal_path, *c.journal);
    } else {
      std::filesystem::create_directory(journal_path);
    }
    const auto live = data / "spinrok.sqlite";
    const auto live_bytes = read_file(live);

    const ToolRun run = run_invoke(folder, args, command_line("restore_backup", {{"name", listed}}));
    EXPECT_TRUE(read_file(listed_path) == c.file) << "the backup changed";
    if (c.journal) {
      EXPECT_TRUE(read_file(journal_path) == *c.journal) << "the journal changed";
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(journal_path));
    }
    const auto after = answers_of(run_invoke(folder, args, command_line("list_tournaments", {})));
    ASSERT_EQ(after.size(), 1u);
    if (c.refused_by) {
      EXPECT_EQ(run.out, "{\"err\":\"invalid_backup\"}\n");
      EXPECT_NE(run.err.find("restore_backup answered invalid_backup: refused by " + *c.refused_by),
                std::string::npos)
          << run.err;
      EXPECT_TRUE(read_file(live) == live_bytes) << "the live file changed";
      EXPECT_EQ(names(after[0]["ok"]), (std::vector<std::string>{"Later", "Spring Open"}));
    } else {
      EXPECT_EQ(run.out, "{\"ok\":null}\n") << run.err;
      EXPECT_EQ(names(after[0]["ok"]), c.restored);
    }
  }
}

}  // namespace
}  // namespace spinrok
