#include "spinrok/commands/report_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "file_size_limit.hpp"
#include "folder_names.hpp"
#include "spinrok/commands/fake_shell_services.hpp"
#include "test_support.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using testing_support::counting_id_text;
using testing_support::counting_ids;
using testing_support::folder_names;
using testing_support::killed_at_file_size_limit;
using testing_support::passes_with_file_size_limit;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::TempPlace;
using testing_support::write_file;

class ReportCommands : public testing::Test {
 protected:
  explicit ReportCommands(TempPlace place = TempPlace::temporary)
      : root(place), shell(root / "data", root / "Downloads" / "Spinrok"), app{shell, counting_ids()} {}

  CallingWindow window(std::string label) { return CallingWindow{std::move(label), shell}; }

  // Opens a print report and answers the label of its window.
  std::string open_report(std::string content) {
    EXPECT_TRUE(open_print_report(app, reports, std::move(content)).has_value());
    return shell.opened_windows().back().label;
  }

  static void poison(PrintReports& reports) {
    EXPECT_THROW((void)reports.with([](PrintReportMap&) -> std::expected<void, ErrorCode> {
      throw std::runtime_error("a holder ended abnormally");
    }),
                 std::runtime_error);
  }

  TempFolder root;
  FakeShellServices shell;
  App app;
  PrintReports reports;
};

// A save cut off as on a full disk is a question about the files on the disk.
class ReportCommandsOnDisk : public ReportCommands {
 protected:
  ReportCommandsOnDisk() : ReportCommands(TempPlace::disk) {}
};

TEST_F(ReportCommands, SaveReportWritesTheContentUnchangedUnderAFreshName) {
  const std::string csv = "\xEF\xBB\xBFIme;Klub\r\nAna;STK\r\n";
  const auto path = save_report(app, "cash", "csv", csv);
  ASSERT_TRUE(path.has_value());
  const fs::path expected = root / "Downloads" / "Spinrok" / ("spinrok-cash-" + counting_id_text(1) + ".csv");
  EXPECT_EQ(*path, expected.string());
  EXPECT_EQ(read_file(expected), csv);

  const auto second = save_report(app, "cash", "csv", csv);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *path);
  EXPECT_EQ(read_file(*second), csv);
}

TEST_F(ReportCommands, SaveReportAcceptsEveryKindAndFormat) {
  for (const char* kind : {"draw", "cash", "groups", "results", "schedule"}) {
    for (const char* format : {"html", "csv"}) {
      const auto path = save_report(app, kind, format, "<p>x</p>");
      ASSERT_TRUE(path.has_value()) << kind << " " << format;
      const std::string name = fs::path(*path).filename().string();
      EXPECT_TRUE(name.starts_with(std::string("spinrok-") + kind + "-")) << name;
      EXPECT_TRUE(name.ends_with(std::string(".") + format)) << name;
    }
  }
}

TEST_F(ReportCommands, SaveReportRefusesOtherKindsAndFormatsBeforeTouchingAnyFolder) {
  const struct {
    const char* kind;
    const char* format;
  } refused[] = {{"Draw", "html"}, {"summary", "html"}, {"", "html"}, {"draw ", "html"},
                 {"draw", "htm"},  {"draw", "HTML"},    {"draw", ""}, {"cash", "pdf"}};
  for (const auto& r : refused) {
    EXPECT_EQ(save_report(app, r.kind, r.format, "x"), std::unexpected(ErrorCode::invalid_result))
        << r.kind << "." << r.format;
  }
  EXPECT_FALSE(fs::exists(root / "Downloads"));
}

TEST_F(ReportCommands, ContentIsBoundedAtTwentyMebibytes) {
  const std::string largest(max_report_content_bytes, 'a');
  const std::string too_large(max_report_content_bytes + 1, 'a');
  ASSERT_EQ(max_report_content_bytes, 20'971'520u);

  EXPECT_EQ(save_report(app, "draw", "html", too_large), std::unexpected(ErrorCode::invalid_result));
  EXPECT_FALSE(fs::exists(root / "Downloads"));
  const auto saved = save_report(app, "draw", "html", largest);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(fs::file_size(*saved), max_report_content_bytes);

  EXPECT_EQ(open_print_report(app, reports, too_large), std::unexpected(ErrorCode::invalid_result));
  EXPECT_TRUE(shell.opened_windows().empty());
  EXPECT_TRUE(open_print_report(app, reports, largest).has_value());
  EXPECT_EQ(shell.opened_windows().size(), 1u);
}

TEST_F(ReportCommands, SaveReportNeedsAWritableExportFolder) {
  FakeShellServices nowhere(root / "data", std::nullopt);
  EXPECT_EQ(save_report(App{nowhere, counting_ids()}, "draw", "html", "x"),
            std::unexpected(ErrorCode::storage));

  write_file(root / "blocked", "a file where the folder should be");
  FakeShellServices blocked(root / "data", root / "blocked" / "Spinrok");
  EXPECT_EQ(save_report(App{blocked, counting_ids()}, "draw", "html", "x"),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(ensure_export_folder(App{blocked, counting_ids()}), std::unexpected(ErrorCode::storage));
}

TEST_F(ReportCommandsOnDisk, ASaveCutShortLeavesNoPartialFile) {
  ASSERT_TRUE(ensure_export_folder(app).has_value());
  // The write is cut off after 64 KiB, as a full disk would cut it off.
  EXPECT_TRUE(passes_with_file_size_limit(65'536, [&] {
    const auto saved = save_report(app, "results", "html", std::string(1'048'576, 'a'));
    return saved == std::unexpected(ErrorCode::storage);
  })) << "the save must fail with storage";
  EXPECT_TRUE(fs::is_empty(root / "Downloads" / "Spinrok"));
}

TEST_F(ReportCommandsOnDisk, ASaveKilledPartWayLeavesNothingUnderAReportsNameAndTheNextSaveSweepsIt) {
  const fs::path exports = root / "Downloads" / "Spinrok";
  ASSERT_TRUE(ensure_export_folder(app).has_value());
  EXPECT_TRUE(killed_at_file_size_limit(
      65'536, [&] { (void)save_report(app, "results", "html", std::string(1'048'576, 'a')); }));
  const auto left = folder_names(exports);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].starts_with("spinrok-")) << left[0];

  const auto saved = save_report(app, "draw", "csv", "Ime;Klub\r\n");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(folder_names(exports), std::vector<std::string>{fs::path(*saved).filename().string()});
  EXPECT_EQ(read_file(*saved), "Ime;Klub\r\n");
}

// The export folder's sweep takes the transient names of exactly the files
// that the program writes there: every name it makes, and nothing else.
TEST(ExportFolderNames, EveryNameTheProgramWritesThereAndNoOther) {
  const Uuid id = *Uuid::parse("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
  for (const char* kind : {"draw", "cash", "groups", "results", "schedule"}) {
    for (const char* format : {"html", "csv"}) {
      const std::string name = report_file_name(kind, format, id);
      EXPECT_EQ(name, std::string("spinrok-") + kind + "-" + id.to_string() + "." + format);
      EXPECT_TRUE(is_export_file_name(name)) << name;
    }
  }
  EXPECT_EQ(exported_backup_name(id), "spinrok-backup-" + id.to_string() + ".sqlite");
  EXPECT_TRUE(is_export_file_name(exported_backup_name(id)));
  const std::string text = id.to_string();
  std::string upper = text;
  std::ranges::transform(upper, upper.begin(), [](char c) { return std::toupper(c); });
  for (const std::string& name :
       {std::string("spinrok-draw-1.html"), std::string("notes.txt"), "spinrok-Draw-" + text + ".html",
        "spinrok-summary-" + text + ".html", "spinrok-draw-" + upper + ".html",
        "spinrok-draw-" + text + ".htm", "spinrok-draw-" + text + ".html.txt",
        "spinrok-draw-" + text + "html", "spinrok-draw" + text + ".html", "spinrok-draw--" + text + ".html",
        "spinrok-backup-" + text + ".html", "spinrok-backup-" + text + ".sqlite-wal",
        "spinrok-backup-" + upper + ".sqlite", "spinrok-backup-x" + text + ".sqlite",
        "spinrok-" + text + ".sqlite", "spinrok-draw-" + text + ".html-journal",
        ".pending-spinrok-draw-" + text + ".html"}) {
    EXPECT_FALSE(is_export_file_name(name)) << name;
  }
}

// What a killed save or export left is swept by the next one; a person's
// files in the folder stay, also those named like the program's transient
// files that are no regular file.
TEST_F(ReportCommands, TheExportFolderSweepTakesOnlyTheProgramsOwnLeftovers) {
  const fs::path exports = root / "Downloads" / "Spinrok";
  ASSERT_TRUE(ensure_export_folder(app).has_value());
  const std::string id = counting_id_text(900);
  for (const std::string& leftover :
       {".pending-spinrok-draw-" + id + ".html", ".pending-spinrok-backup-" + id + ".sqlite"}) {
    write_file(exports / leftover, "left by a kill");
  }
  std::vector<std::string> kept = {".pending-notes.txt", "pending-notes.txt", ".pending-spinrok-draw-1.html",
                                   ".pending-spinrok-backup-" + id + ".sqlite-wal", "notes.txt"};
  for (const auto& name : kept) write_file(exports / name, "the person's own");
  const std::vector<std::string> not_files = {".pending-spinrok-cash-" + id + ".csv",
                                              ".pending-spinrok-results-" + id + ".html",
                                              ".pending-spinrok-groups-" + id + ".html"};
  ASSERT_EQ(::mkfifo((exports / not_files[0]).c_str(), 0644), 0);
  fs::create_symlink(exports / "notes.txt", exports / not_files[1]);
  fs::create_directory(exports / not_files[2]);

  const auto saved = save_report(app, "draw", "html", "<p>x</p>");
  ASSERT_TRUE(saved.has_value());
  kept.insert(kept.end(), not_files.begin(), not_files.end());
  kept.push_back(fs::path(*saved).filename().string());
  std::ranges::sort(kept);
  EXPECT_EQ(folder_names(exports), kept);
  EXPECT_EQ(read_file(exports / "notes.txt"), "the person's own");
}

TEST_F(ReportCommands, OpenPrintReportOpensItsPrintWindow) {
  ASSERT_TRUE(open_print_report(app, reports, "<h1>Izve\u0161taj</h1>").has_value());
  const std::string token = counting_id_text(1);
  ASSERT_EQ(shell.opened_windows().size(), 1u);
  EXPECT_EQ(shell.opened_windows()[0], (WindowSpec{.label = "report-" + token,
                                                   .page = "index.html?print=" + token,
                                                   .title = "Spinrok \u2014 Print",
                                                   .width = 1000,
                                                   .height = 800}));
  EXPECT_EQ(get_print_report(window("report-" + token), reports, token), "<h1>Izve\u0161taj</h1>");
}

TEST_F(ReportCommands, AtMostEightReportsWaitAndClosingAWindowMakesRoom) {
  std::vector<std::string> labels;
  for (int i = 0; i < 8; ++i) labels.push_back(open_report("page " + std::to_string(i)));

  EXPECT_EQ(open_print_report(app, reports, "ninth"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(shell.opened_windows().size(), 8u);

  ASSERT_TRUE(shell.close_window(labels[3]));
  const std::string token3 = labels[3].substr(7);
  EXPECT_EQ(get_print_report(window(labels[3]), reports, token3), std::unexpected(ErrorCode::not_found));
  EXPECT_TRUE(open_print_report(app, reports, "ninth").has_value());
  EXPECT_EQ(open_print_report(app, reports, "tenth"), std::unexpected(ErrorCode::storage));
}

TEST_F(ReportCommands, AWindowThatCannotBeBuiltLeavesNoReportBehind) {
  shell.refuse_windows = true;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(open_print_report(app, reports, "page"), std::unexpected(ErrorCode::storage));
  }
  shell.refuse_windows = false;
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(open_print_report(app, reports, "page").has_value()) << i;
}

TEST_F(ReportCommands, GetPrintReportAnswersOnlyItsOwnPrintWindow) {
  const std::string first = open_report("first page");
  const std::string second = open_report("second page");
  const std::string first_token = first.substr(7);
  const std::string second_token = second.substr(7);

  EXPECT_EQ(get_print_report(window("main"), reports, first_token), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(get_print_report(window(second), reports, first_token), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(get_print_report(window("report-"), reports, ""), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(get_print_report(window("report-x"), reports, "x"), std::unexpected(ErrorCode::not_found));
  // Asked twice, as a reload of the print window would.
  EXPECT_EQ(get_print_report(window(first), reports, first_token), "first page");
  EXPECT_EQ(get_print_report(window(first), reports, first_token), "first page");
  EXPECT_EQ(get_print_report(window(second), reports, second_token), "second page");
}

TEST_F(ReportCommands, PrintReportOnlyForPrintWindows) {
  EXPECT_EQ(print_report(window("main")), std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(print_report(window("Report-1")), std::unexpected(ErrorCode::not_found));
  EXPECT_TRUE(print_report(window("report-1")).has_value());
  EXPECT_EQ(shell.printed_windows(), std::vector<std::string>{"report-1"});
  shell.refuse_printing = true;
  EXPECT_EQ(print_report(window("report-1")), std::unexpected(ErrorCode::storage));
}

TEST_F(ReportCommands, APrintThatFailsLaterIsToldToItsWindowAloneAsStorage) {
  const std::string first = open_report("first page");
  const std::string second = open_report("second page");
  ASSERT_TRUE(print_report(window(first)).has_value());
  ASSERT_TRUE(print_report(window(second)).has_value());
  // Answered at once: nothing is told until the print itself fails.
  EXPECT_TRUE(shell.sent_events().empty());

  ASSERT_TRUE(shell.fail_print(second));
  using Sent = FakeShellServices::SentEvent;
  EXPECT_EQ(shell.sent_events(), std::vector<Sent>{(Sent{second, "spinrok-print-failed", "\"storage\""})});
}

TEST_F(ReportCommands, APoisonedMapRefusesPrintReportsAndIsLeftAlone) {
  const std::string label = open_report("kept");
  poison(reports);
  EXPECT_EQ(open_print_report(app, reports, "more"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(shell.opened_windows().size(), 1u);
  EXPECT_EQ(get_print_report(window(label), reports, label.substr(7)), std::unexpected(ErrorCode::storage));
  EXPECT_TRUE(shell.close_window(label));  // the handler must not throw or wait
  // The refusal about the window comes before the lock.
  EXPECT_EQ(get_print_report(window("main"), reports, "x"), std::unexpected(ErrorCode::not_found));
}

TEST_F(ReportCommands, OpenDataFolderCreatesAndShowsTheTwoFolders) {
  EXPECT_TRUE(open_data_folder(app, "backups").has_value());
  EXPECT_TRUE(fs::is_directory(root / "data" / "backups"));
  EXPECT_TRUE(open_data_folder(app, "exports").has_value());
  EXPECT_TRUE(fs::is_directory(root / "Downloads" / "Spinrok"));
  EXPECT_EQ(shell.opened_folders(),
            (std::vector<fs::path>{root / "data" / "backups", root / "Downloads" / "Spinrok"}));

  for (const char* kind : {"Backups", "downloads", "", "backups/..", "exports "}) {
    EXPECT_EQ(open_data_folder(app, kind), std::unexpected(ErrorCode::not_found)) << kind;
  }
  EXPECT_EQ(shell.opened_folders().size(), 2u);
}

TEST_F(ReportCommands, OpenDataFolderFailures) {
  FakeShellServices unresolved(std::nullopt, std::nullopt);
  const App lost{unresolved, counting_ids()};
  EXPECT_EQ(open_data_folder(lost, "backups"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(open_data_folder(lost, "exports"), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(open_data_folder(lost, "other"), std::unexpected(ErrorCode::not_found));

  write_file(root / "data", "a file where the data folder should be");
  EXPECT_EQ(open_data_folder(app, "backups"), std::unexpected(ErrorCode::storage));
  shell.refuse_folders = true;
  EXPECT_EQ(open_data_folder(app, "exports"), std::unexpected(ErrorCode::storage));
  EXPECT_TRUE(shell.opened_folders().empty());
}

}  // namespace
}  // namespace spinrok
