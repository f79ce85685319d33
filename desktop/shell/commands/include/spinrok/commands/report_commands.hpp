#pragma once
// Reports, print windows and folders: the commands that move report pages and
// folders between the front end and the desktop. The native side never looks
// inside a report; it bounds its size, stores it and hands it back unchanged.
// None of these touches the database.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "spinrok/commands/print_reports.hpp"
#include "spinrok/commands/shell_services.hpp"
#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"

namespace spinrok {

// The largest report page, in UTF-8 bytes, that is saved or printed.
inline constexpr std::size_t max_report_content_bytes = 20'971'520;

inline constexpr std::string_view print_window_label_prefix = "report-";
inline constexpr std::string_view print_window_title = "Spinrok \u2014 Print";
inline constexpr int print_window_width = 1000;
inline constexpr int print_window_height = 800;
// The event that tells a print window's page that its print failed, after
// print_report has long answered; its payload is the code "storage".
inline constexpr std::string_view print_failed_event = "spinrok-print-failed";

// Writes `content` unchanged to a new file "spinrok-<kind>-<uuid>.<format>" in
// the export folder and answers the file's full path; the file appears under
// that name only once it is whole (a kept file). Kinds "draw", "cash",
// "groups", "results", "schedule"; formats "html", "csv".
// invalid_result for another kind or format or a larger content, before any
// folder is touched; storage when the folder or the file cannot be written.
std::expected<std::string, ErrorCode> save_report(const App& app, std::string_view kind,
                                                  std::string_view format, std::string_view content);

// Keeps `content` under a new print token and opens the print window
// "report-<token>" on "index.html?print=<token>". invalid_result for a larger
// content; storage while 8 reports wait, or when the window cannot be built
// (the report is then dropped again).
std::expected<void, ErrorCode> open_print_report(const App& app, PrintReports& reports, std::string content);

// The page waiting for the calling print window. not_found unless the window
// is "report-<token>" and the token is waiting; the page stays.
std::expected<std::string, ErrorCode> get_print_report(const CallingWindow& window, PrintReports& reports,
                                                       std::string_view token);

// Asks the calling print window's web view to print its page and answers
// without waiting for the dialog. not_found for a window that is not a print
// window; storage when it cannot be asked. A print that fails later is told
// to the calling window alone, as the event print_failed_event with "storage".
std::expected<void, ErrorCode> print_report(const CallingWindow& window);

// Shows "backups" (the data folder's backups folder) or "exports" (the export
// folder) in the file manager, creating it first. not_found for another kind;
// storage when the folder cannot be found or made or the file manager started.
std::expected<void, ErrorCode> open_data_folder(const App& app, std::string_view kind);

// What a print window's destruction does: its page is dropped. A poisoned
// lock leaves the map as it is.
void forget_print_report(PrintReports& reports, const std::string& token);

// The export folder, created with any missing parents; storage when it cannot
// be resolved or made. Shared with the backup export.
std::expected<std::filesystem::path, ErrorCode> ensure_export_folder(const App& app);

// The names of the files that the program writes into the export folder:
// reports, "spinrok-<kind>-<uuid>.<format>", and exported backups,
// "spinrok-backup-<uuid>.sqlite". Every other file there is the person's.
std::string report_file_name(std::string_view kind, std::string_view format, const Uuid& id);
std::string exported_backup_name(const Uuid& id);
bool is_export_file_name(std::string_view name);

}  // namespace spinrok
