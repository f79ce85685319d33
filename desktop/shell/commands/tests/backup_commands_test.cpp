/*
 * Drives the backup commands against real files. Most tests send a command by name with a JSON
 * body and compare the answer; a few call the functions directly with an App that has other
 * folders. The fixture's root holds the live spinrok.sqlite, with backups and exports in folders
 * beside it. Many tests follow one pattern: create the tournament "Kup", back it up, rename it to
 * "Kup 2", then restore or import, and read the name to learn which state the live database holds.
 */
#include "spinrok/commands/backup_commands.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>
#include <string>

#include "command_fixture.hpp"
#include "file_size_limit.hpp"
#include "folder_names.hpp"
#include "spinrok/commands/report_commands.hpp"
#include "spinrok/common/base64.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
using nlohmann::json;

struct TextCase {
  std::string name;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes;  // none: invalid_backup
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class BackupText : public testing::TestWithParam<TextCase> {};

// All the bytes a reader of the text hands out, or its refusal.
std::expected<std::vector<std::uint8_t>, ErrorCode> decoded_backup_text(std::string_view text) {
  // The text is judged here, before any byte is handed out, and the reader already knows the
  // decoded size, so the buffer can be allocated once at its exact length.
  auto reader = read_backup_text(text);
  if (!reader) return std::unexpected(reader.error());
  std::vector<std::uint8_t> bytes(reader->size());
  reader->read(bytes);
  return bytes;
}

// Canonical means that a run of bytes has exactly one accepted text, so missing padding, line
// breaks and stray bits are refused rather than forgiven.
TEST_P(BackupText, OnlyCanonicalStandardBase64Decodes) {
  const auto& c = GetParam();
  const auto decoded = decoded_backup_text(c.text);
  if (c.bytes) {
    EXPECT_EQ(decoded, *c.bytes);
  } else {
    EXPECT_EQ(decoded, std::unexpected(ErrorCode::invalid_backup));
  }
}

// The symbols + / 8 stand for 62, 63 and 60, in bits 111110 111111 111100, which gives FB FF and
// two unused zero bits. In "AB==" the B is 000001 and its last four bits are unused, so it would
// decode to the same zero byte as "AA=="; those bits must be zero, and the text is refused. "AAB="
// fails likewise on its last two bits.
INSTANTIATE_TEST_SUITE_P(Cases, BackupText,
                         testing::Values(TextCase{"empty", "", std::vector<std::uint8_t>{}},
                                         TextCase{"header_start", "U1FMaXRl",
                                                  std::vector<std::uint8_t>{'S', 'Q', 'L', 'i', 't', 'e'}},
                                         TextCase{"two_pad", "AA==", std::vector<std::uint8_t>{0}},
                                         TextCase{"one_pad", "AAA=", std::vector<std::uint8_t>{0, 0}},
                                         TextCase{"high_symbols",
                                                  "+/8=", std::vector<std::uint8_t>{0xFB, 0xFF}},
                                         TextCase{"padding_left_off", "AA", std::nullopt},
                                         TextCase{"padding_short", "AA=", std::nullopt},
                                         TextCase{"padding_inside", "AA==AAAA", std::nullopt},
                                         TextCase{"too_much_padding", "A===", std::nullopt},
                                         TextCase{"line_break", "AAAA\nAAAA", std::nullopt},
                                         TextCase{"trailing_newline", "AAAA\n", std::nullopt},
                                         TextCase{"space", "AAAA AAAA", std::nullopt},
                                         TextCase{"url_safe_minus", "-_8=", std::nullopt},
                                         TextCase{"nonzero_unused_bits_two_pad", "AB==", std::nullopt},
                                         TextCase{"nonzero_unused_bits_one_pad", "AAB=", std::nullopt},
                                         TextCase{"not_ascii", "\xC3\xA9\xC3\xA9", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

TEST(BackupText, LengthIsBoundedBeforeDecoding) {
  // The limit is 360 MiB of text, a multiple of four, so a text of exactly this length is made of
  // whole groups and decodes to 270 MiB.
  ASSERT_EQ(max_backup_text_bytes, 377'487'360u);
  // 'A' is the symbol of six zero bits, so both texts are valid base64 apart
  // from their length.
  std::string text(max_backup_text_bytes + 4, 'A');
  // Four over the limit is still a whole number of groups, so the length bound alone can refuse
  // it. One over, below, is no whole number of groups.
  EXPECT_EQ(read_backup_text(text), std::unexpected(ErrorCode::invalid_backup));
  text.resize(max_backup_text_bytes + 1);
  EXPECT_EQ(read_backup_text(text), std::unexpected(ErrorCode::invalid_backup));
  text.resize(max_backup_text_bytes);
  const auto decoded = read_backup_text(text);
  ASSERT_TRUE(decoded.has_value());
  // Without padding, each four symbols give three bytes.
  EXPECT_EQ(decoded->size(), max_backup_text_bytes / 4 * 3);
}

const std::string kTournament = "7a000000-0000-4000-8000-000000000001";

class BackupCommands : public CommandTest {
 protected:
  // The name is pasted into the JSON as it stands, so it must hold nothing that needs escaping.
  // The same goes for rename.
  std::string create_tournament(const std::string& name) {
    const Answer answer =
        call("create_tournament_with_cover", R"({"id":")" + kTournament + R"(","name":")" + name + "\"}");
    EXPECT_TRUE(answer.resolved) << answer.json;
    return answer.json;
  }

  // Sends the caller's idea of the current name as expectedName beside the new one, and returns
  // the answer's JSON whether it resolved or not.
  std::string rename(const std::string& from, const std::string& to) {
    return call("update_tournament_details",
                R"({"id":")" + kTournament + R"(","name":")" + to + R"(","expectedName":")" + from + "\"}")
        .json;
  }

  // Reads the first tournament listed, so it needs at least one, and is meaningful while there is
  // just the one from create_tournament.
  std::string tournament_name() { return json::parse(call("list_tournaments").json)[0]["name"]; }

  // Keeps the order in which list_backups gave the files.
  std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const auto& file : json::parse(call("list_backups").json)) names.push_back(file["name"]);
    return names;
  }

  // The name of a new manual backup.
  std::string backup() {
    const Answer made = call("create_backup");
    EXPECT_TRUE(made.resolved) << made.json;
    return json::parse(made.json)["name"];
  }

  // Runs `sql` on the live file as another SQLite tool would, and answers
  // the first column of its last row.
  std::string outside_tool(const std::string& sql) {
    // A second connection to the same file, so its changes bypass the commands entirely. It is
    // closed before returning, so that it holds no lock on the file when the next command runs.
    sqlite3* tool = nullptr;
    EXPECT_EQ(sqlite3_open((root / "spinrok.sqlite").c_str(), &tool), SQLITE_OK);
    std::string result;
    // Called once for each row and overwrites the result, which leaves the last row's value; a
    // statement without rows leaves the empty string. It captures nothing because SQLite takes a
    // plain function pointer, so the result travels through the void pointer. A SQL NULL arrives
    // as a null pointer, which a std::string cannot be assigned from. Returning anything but 0
    // would abort the statement.
    const auto keep = [](void* into, int, char** values, char**) {
      *static_cast<std::string*>(into) = values[0] != nullptr ? values[0] : "NULL";
      return 0;
    };
    EXPECT_EQ(sqlite3_exec(tool, sql.c_str(), keep, &result, nullptr), SQLITE_OK) << sqlite3_errmsg(tool);
    sqlite3_close(tool);
    return result;
  }

  // Gives the first match in listing order. ADD_FAILURE marks the test as failed but does not stop
  // it, hence the empty name at the end.
  std::string listed_name(const std::string& prefix) {
    for (const auto& name : listed_names()) {
      if (name.starts_with(prefix)) return name;
    }
    ADD_FAILURE() << "no backup begins " << prefix;
    return "";
  }

  // The fixture's clock in whole seconds since the epoch, the form used in backup names and in the
  // modified member.
  std::int64_t seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  }
};

TEST_F(BackupCommands, ListingStartsEmptyAndShowsManualBackupsNewestFirst) {
  EXPECT_EQ(call("list_backups"), resolved("[]"));
  const Answer made = call("create_backup");
  ASSERT_TRUE(made.resolved);
  const json file = json::parse(made.json);
  const std::string name = file["name"];
  EXPECT_TRUE(name.starts_with("spinrok-manual-" + std::to_string(seconds()) + "-")) << name;
  EXPECT_EQ(file["modified"], seconds());
  // Compared as text because parsing would hide the order of the members and the form of the
  // numbers.
  EXPECT_EQ(made.json, R"({"name":")" + name + R"(","size":)" +
                           std::to_string(file["size"].get<std::uint64_t>()) + R"(,"modified":)" +
                           std::to_string(seconds()) + "}");
  const std::string second = backup();
  EXPECT_EQ(listed_names().size(), 2u);
  // Nothing in this test moves the clock between the two backups, so the part of the name after
  // the seconds has to keep them apart.
  EXPECT_NE(second, name);
}

TEST_F(BackupCommands, AnAutomaticBackupAtMostOnceADay) {
  // The command answers null whether it made a backup or found one recent enough, so only the
  // number of files shows the difference.
  EXPECT_EQ(call("automatic_backup"), resolved("null"));
  EXPECT_EQ(call("automatic_backup"), resolved("null"));
  EXPECT_EQ(listed_names().size(), 1u);
  // Files are aged by their own write times, a moment after the clock read.
  now += std::chrono::hours(25);
  EXPECT_EQ(call("automatic_backup"), resolved("null"));
  EXPECT_EQ(listed_names().size(), 2u);
}

TEST_F(BackupCommands, ExportCopiesAListedBackupUnderAFreshName) {
  create_tournament("Kup");
  const std::string name = backup();
  const Answer first = call("export_backup", R"({"name":")" + name + "\"}");
  const Answer second = call("export_backup", R"({"name":")" + name + "\"}");
  ASSERT_TRUE(first.resolved && second.resolved);
  const std::string path = json::parse(first.json);
  // Even the same backup exported twice gets two paths, so an earlier export is not overwritten.
  EXPECT_NE(first, second);
  EXPECT_EQ(std::filesystem::path(path).parent_path(), root / "exports");
  EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("spinrok-backup-"));
  EXPECT_EQ(read_file(path), read_file(root / "backups" / name));
}

// An export cut off as on a full disk, or killed part-way, leaves nothing that
// a person could take for a backup; the next export sweeps what a kill left.
TEST_F(BackupCommands, AnExportCutShortLeavesNoPartialBackupUnderAnExportsName) {
  create_tournament("Kup");
  const std::string name = backup();
  const auto size = std::filesystem::file_size(root / "backups" / name);
  TempFolder disk(TempPlace::disk);
  FakeShellServices shell_on_disk(root.path(), disk / "exports");
  const App on_disk{shell_on_disk, counting_ids()};
  // The folder is made up front, so that the limited runs below begin with it in place.
  ASSERT_TRUE(ensure_export_folder(on_disk).has_value());

  // Half the backup's size makes the copy fail part-way. Here the command survives the failed
  // write, answers storage and removes what it had written.
  EXPECT_TRUE(passes_with_file_size_limit(size / 2, [&] {
    return export_backup(on_disk, name) == std::unexpected(ErrorCode::storage);
  })) << "the export must fail with storage";
  EXPECT_EQ(folder_names(disk / "exports"), std::vector<std::string>{});

  // This time the process dies at the limit and cannot clean up, so one file stays behind. Its
  // name lacks the spinrok- prefix that finished exports carry.
  EXPECT_TRUE(killed_at_file_size_limit(size / 2, [&] { (void)export_backup(on_disk, name); }));
  const auto left = folder_names(disk / "exports");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].starts_with("spinrok-")) << left[0];

  const auto exported = export_backup(on_disk, name);
  ASSERT_TRUE(exported.has_value());
  // The folder holds the new export and nothing else, which shows that the leftover was swept.
  EXPECT_EQ(folder_names(disk / "exports"),
            std::vector<std::string>{std::filesystem::path(*exported).filename().string()});
  EXPECT_EQ(read_file(*exported), read_file(root / "backups" / name));
}

TEST_F(BackupCommands, ExportAndRestoreRefuseNamesThatAreNoListedBackup) {
  backup();
  // In turn: a well-formed name with no file, a path climbing to the live database, the live
  // database's own name, a wrong prefix, a wrong ending, a path with a folder in it, and no name
  // at all.
  for (const std::string name : {"spinrok-manual-1-none.sqlite", "../spinrok.sqlite", "spinrok.sqlite",
                                 "other-1.sqlite", "spinrok-x.db", "backups/spinrok-x.sqlite", ""}) {
    EXPECT_EQ(call("export_backup", json{{"name", name}}.dump()), rejected("invalid_backup")) << name;
    EXPECT_EQ(call("restore_backup", json{{"name", name}}.dump()), rejected("invalid_backup")) << name;
  }
  // The names are refused before the exports folder is created.
  EXPECT_FALSE(std::filesystem::exists(root / "exports"));
}

TEST_F(BackupCommands, RestoreBringsTheBackupBackAfterABeforeRestoreBackup) {
  create_tournament("Kup");
  const std::string name = backup();
  rename("Kup", "Kup 2");
  EXPECT_EQ(call("restore_backup", R"({"name":")" + name + "\"}"), resolved("null"));
  EXPECT_EQ(tournament_name(), "Kup");
  const auto names = listed_names();
  // The manual backup and the one made of the state that the restore replaced.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(std::ranges::count_if(
                names, [](const std::string& n) { return n.starts_with("spinrok-before-restore-"); }),
            1);
}

// A tool that ran ANALYZE on the live file left SQLite's statistics in it and
// in every backup made of it: each kind restores all the same, and the
// statistics stay out of the live file.
TEST_F(BackupCommands, EveryKindOfBackupOfAFileAToolAnalysedRestores) {
  create_tournament("Kup");
  outside_tool("ANALYZE");
  const std::string statistics = "SELECT count(*) FROM sqlite_schema WHERE name GLOB 'sqlite_stat*'";
  // Confirms that ANALYZE left its table; otherwise the zero counts further down would prove
  // nothing.
  ASSERT_EQ(outside_tool(statistics), "1");
  const std::string manual = backup();
  ASSERT_EQ(call("automatic_backup"), resolved("null"));
  const std::string automatic = listed_name("spinrok-auto-");
  const Answer exported = call("export_backup", R"({"name":")" + manual + "\"}");
  ASSERT_TRUE(exported.resolved) << exported.json;
  // Read now, while it holds "Kup" with statistics, and imported at the end of the test.
  const std::string file = read_file(json::parse(exported.json).get<std::string>());

  rename("Kup", "Kup 2");
  EXPECT_EQ(call("restore_backup", R"({"name":")" + manual + "\"}"), resolved("null"));
  EXPECT_EQ(tournament_name(), "Kup");
  EXPECT_EQ(outside_tool(statistics), "0");
  // The backup made before that restore holds the statistics of the file it replaced.
  const std::string before_restore = listed_name("spinrok-before-restore-");
  // The order matters for the name checked after the loop: the automatic backup holds "Kup", while
  // the before-restore one holds "Kup 2" and comes last. Its name was looked up before the loop
  // because each restore in it adds another file with that prefix.
  for (const std::string& name : {automatic, before_restore}) {
    SCOPED_TRACE(name);
    // The restore before this one cleared the statistics from the live file, so they are put back
    // for the next zero count to mean something.
    outside_tool("ANALYZE");
    EXPECT_EQ(call("restore_backup", R"({"name":")" + name + "\"}"), resolved("null"));
    EXPECT_EQ(outside_tool(statistics), "0");
  }
  EXPECT_EQ(tournament_name(), "Kup 2");
  const std::string encoded =
      base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  EXPECT_EQ(invoke("import_backup", json{{"encoded", encoded}}), resolved("null"));
  EXPECT_EQ(tournament_name(), "Kup");
  EXPECT_EQ(outside_tool(statistics), "0");
}

// A live file that a tool switched to WAL mode: the backup and its exported
// copy are files in rollback-journal mode, whole without the side files that
// WAL mode keeps beside a file.
TEST_F(BackupCommands, AnExportedBackupOfALiveFileInWalModeIsInRollbackMode) {
  create_tournament("Kup");
  ASSERT_EQ(outside_tool("PRAGMA journal_mode = WAL"), "wal");
  // Made after the switch, so the backup has to cope with a change written in WAL mode.
  rename("Kup", "Kup 2");
  const std::string name = backup();
  const Answer exported = call("export_backup", R"({"name":")" + name + "\"}");
  ASSERT_TRUE(exported.resolved) << exported.json;
  for (const std::filesystem::path& path :
       {root / "backups" / name, std::filesystem::path(json::parse(exported.json).get<std::string>())}) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = read_file(path);
    // An SQLite file begins with a header of 100 bytes, so this also guards the two reads below.
    ASSERT_GE(bytes.size(), 100u);
    EXPECT_EQ(bytes[18], 1);  // the file format's write and read versions: 2 in WAL mode
    EXPECT_EQ(bytes[19], 1);
  }
  // One entry in each folder means that no -wal or -shm file was left beside the database.
  EXPECT_EQ(folder_names(root / "exports").size(), 1u);
  EXPECT_EQ(folder_names(root / "backups"), std::vector<std::string>{name});
}

TEST_F(BackupCommands, ImportTakesABase64DatabaseAndRefusesEverythingElse) {
  create_tournament("Kup");
  const std::string name = backup();
  rename("Kup", "Kup 2");
  const std::string file = read_file(root / "backups" / name);
  const std::string encoded =
      base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));

  const std::vector<std::uint8_t> fifteen(15, 0);
  // The empty text is valid base64 for no bytes, and the fifteen zero bytes are properly encoded,
  // so these two fail as databases. The other two fail as text: one is a symbol short of whole
  // groups of four, the other ends in a line break.
  for (const std::string& refused :
       {std::string(), encoded.substr(0, encoded.size() - 1), encoded + "\n", base64_encode(fifteen)}) {
    EXPECT_EQ(invoke("import_backup", json{{"encoded", refused}}), rejected("invalid_backup"));
  }
  // None of the refused texts changed the live data.
  EXPECT_EQ(tournament_name(), "Kup 2");
  EXPECT_EQ(invoke("import_backup", json{{"encoded", encoded}}), resolved("null"));
  EXPECT_EQ(tournament_name(), "Kup");
}

TEST_F(BackupCommands, TheImportTextIsJudgedBeforeTheLock) {
  poison_database();
  // "AA" lacks its padding and is refused although the database cannot be used. "AAAA" is good
  // base64 for three bytes that are no database, yet it answers storage, because the lock is tried
  // before the bytes are examined as a file.
  EXPECT_EQ(invoke("import_backup", json{{"encoded", "AA"}}), rejected("invalid_backup"));
  EXPECT_EQ(invoke("import_backup", json{{"encoded", "AAAA"}}), rejected("storage"));
  EXPECT_EQ(call("create_backup"), rejected("storage"));
  EXPECT_EQ(call("automatic_backup"), rejected("storage"));
  // Restore needs the database first, so a name without a file still answers storage here, while
  // export, which takes no lock, refuses the same name as invalid_backup.
  EXPECT_EQ(call("restore_backup", R"({"name":"spinrok-manual-1-x.sqlite"})"), rejected("storage"));
  // Listing and export read files only.
  EXPECT_EQ(call("list_backups"), resolved("[]"));
  EXPECT_EQ(call("export_backup", R"({"name":"spinrok-manual-1-x.sqlite"})"), rejected("invalid_backup"));
}

TEST_F(BackupCommands, WithoutADataFolderEveryBackupCommandAnswersStorage) {
  // The exports folder is given and only the data folder is missing. The arguments below are well
  // formed, so the missing folder is what decides each answer.
  FakeShellServices lost(std::nullopt, root / "exports");
  const App lost_app{lost, counting_ids()};
  EXPECT_EQ(list_backups(lost_app), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(create_backup(lost_app, database), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(automatic_backup(lost_app, database), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(export_backup(lost_app, "spinrok-manual-1-x.sqlite"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(import_backup(lost_app, database, "AAAA"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(restore_backup(lost_app, database, "spinrok-manual-1-x.sqlite"),
            std::unexpected(ErrorCode::storage));
}

}  // namespace
}  // namespace spinrok
