/*
 * Saves reports as files, shows print pages in windows of their own and opens the data folders.
 * Printing takes three calls: open_print_report stores the content under a new token and opens a
 * window labelled with it, get_print_report hands the content to that window, and print_report
 * prints the caller. The PrintReports map between them is reached only through its locked with
 * call, and the window's callback removes the entry.
 */
#include "spinrok/commands/report_commands.hpp"

#include <algorithm>
#include <array>

#include "spinrok/commands/folders.hpp"
#include "spinrok/storage/kept_file.hpp"

namespace spinrok {

namespace {

// Kinds become part of file names that is_report_file_name reads back. One with a hyphen would be
// saved but no longer recognised as an export.
constexpr std::array<std::string_view, 5> kReportKinds = {"draw", "cash", "groups", "results", "schedule"};
constexpr std::array<std::string_view, 2> kReportFormats = {"html", "csv"};
constexpr std::string_view kExportPrefix = "spinrok-";
// Begins with kExportPrefix too, but "backup" is no report kind, so these names need their own
// check.
constexpr std::string_view kExportedBackupPrefix = "spinrok-backup-";
constexpr std::string_view kExportedBackupSuffix = ".sqlite";
constexpr std::size_t kIdLength = Uuid::kTextLength;

bool is_one_of(std::string_view text, const auto& choices) {
  return std::ranges::find(choices, text) != choices.end();
}

bool is_report_file_name(std::string_view name) {
  if (!name.starts_with(kExportPrefix)) return false;
  name.remove_prefix(kExportPrefix.size());
  // kind "-" id "." format: no kind holds a hyphen, and no format a dot.
  const auto dash = name.find('-');
  // In "spinrok-cash-<id>.csv" the prefix is gone by now, so dash is 4 and dot must be 5 +
  // kIdLength. That fixes the id's extent before the substr calls rely on it.
  const auto dot = name.rfind('.');
  return dash != std::string_view::npos && dot != std::string_view::npos && dot == dash + 1 + kIdLength &&
         is_one_of(name.substr(0, dash), kReportKinds) && Uuid::is_text(name.substr(dash + 1, kIdLength)) &&
         is_one_of(name.substr(dot + 1), kReportFormats);
}

bool is_exported_backup_name(std::string_view name) {
  // The exact length comes first, so prefix and suffix cannot overlap and exactly kIdLength
  // characters lie between them.
  return name.size() == kExportedBackupPrefix.size() + kIdLength + kExportedBackupSuffix.size() &&
         name.starts_with(kExportedBackupPrefix) && name.ends_with(kExportedBackupSuffix) &&
         Uuid::is_text(name.substr(kExportedBackupPrefix.size(), kIdLength));
}

}  // namespace

std::string report_file_name(std::string_view kind, std::string_view format, const Uuid& id) {
  return std::string(kExportPrefix) + std::string(kind) + "-" + id.to_string() + "." + std::string(format);
}

std::string exported_backup_name(const Uuid& id) {
  return std::string(kExportedBackupPrefix) + id.to_string() + std::string(kExportedBackupSuffix);
}

bool is_export_file_name(std::string_view name) {
  return is_report_file_name(name) || is_exported_backup_name(name);
}

std::expected<std::filesystem::path, ErrorCode> ensure_export_folder(const App& app) {
  const auto folder = app.shell.export_folder();
  if (!folder || !create_folder(*folder)) return std::unexpected(ErrorCode::storage);
  return *folder;
}

std::expected<std::string, ErrorCode> save_report(const App& app, std::string_view kind,
                                                  std::string_view format, std::string_view content) {
  // Checked before kind and format enter a path, as report_file_name checks nothing. Content of
  // exactly the maximum size is accepted.
  if (!is_one_of(kind, kReportKinds) || !is_one_of(format, kReportFormats) ||
      content.size() > max_report_content_bytes) {
    return std::unexpected(ErrorCode::invalid_result);
  }
  const auto folder = ensure_export_folder(app);
  if (!folder) return std::unexpected(folder.error());
  // A fresh id in each name keeps a repeated save from reusing the earlier file's name.
  const std::filesystem::path path = *folder / report_file_name(kind, format, app.new_id());
  if (auto saved = save_kept_file(path, content, is_export_file_name); !saved) {
    return std::unexpected(saved.error());
  }
  return path_text(path);
}

std::expected<void, ErrorCode> open_print_report(const App& app, PrintReports& reports, std::string content) {
  if (content.size() > max_report_content_bytes) return std::unexpected(ErrorCode::invalid_result);
  const std::string token = app.new_id().to_string();
  const auto stored = reports.with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    // Count and insert share one locked call, so two openings cannot both take the last place.
    if (pages.size() >= max_pending_print_reports) return std::unexpected(ErrorCode::storage);
    pages.insert_or_assign(token, std::move(content));
    return {};
  });
  if (!stored) return stored;

  // The window is built with the lock released: its toolkit may run handlers
  // that reach for the same map.
  const WindowSpec spec{
      .label = std::string(print_window_label_prefix) + token,
      .page = "index.html?print=" + token,
      .title = std::string(print_window_title),
      .width = print_window_width,
      .height = print_window_height,
  };
  // The callback holds reports by reference, so the map must outlive the window; the token is
  // copied because it ends with this call. A failed opening frees its place at once.
  if (!app.shell.open_window(spec, [&reports, token] { forget_print_report(reports, token); })) {
    forget_print_report(reports, token);
    return std::unexpected(ErrorCode::storage);
  }
  return {};
}

std::expected<std::string, ErrorCode> get_print_report(const CallingWindow& window, PrintReports& reports,
                                                       std::string_view token) {
  if (window.label != std::string(print_window_label_prefix) + std::string(token)) {
    return std::unexpected(ErrorCode::not_found);
  }
  return reports.with([&](PrintReportMap& pages) -> std::expected<std::string, ErrorCode> {
    const auto found = pages.find(std::string(token));
    if (found == pages.end()) return std::unexpected(ErrorCode::not_found);
    // Returns a copy and leaves the entry, so the window can ask again, for example after a
    // reload.
    return found->second;
  });
}

std::expected<void, ErrorCode> print_report(const CallingWindow& window) {
  if (!window.label.starts_with(print_window_label_prefix)) {
    return std::unexpected(ErrorCode::not_found);
  }
  // The answer has gone long before the print ends: a failure reaches the
  // page that asked as an event, and no other page.
  std::string storage = "\"";
  storage += error_code_name(ErrorCode::storage);
  storage += '"';
  // The label is copied because the callback can run after window is gone. The shell is held by
  // reference and must still exist then.
  const auto told = [&shell = window.shell, label = window.label, storage] {
    (void)shell.send_event(label, print_failed_event, storage);
  };
  if (!window.shell.print_window(window.label, told)) return std::unexpected(ErrorCode::storage);
  return {};
}

std::expected<void, ErrorCode> open_data_folder(const App& app, std::string_view kind) {
  std::filesystem::path folder;
  if (kind == "backups") {
    const auto data = app.shell.data_folder();
    if (!data) return std::unexpected(ErrorCode::storage);
    folder = *data / "backups";
  } else if (kind == "exports") {
    const auto exports = app.shell.export_folder();
    if (!exports) return std::unexpected(ErrorCode::storage);
    folder = *exports;
  } else {
    return std::unexpected(ErrorCode::not_found);
  }
  // The folder is created first, so opening also works before anything was saved there.
  if (!create_folder(folder) || !app.shell.open_folder(folder)) {
    return std::unexpected(ErrorCode::storage);
  }
  return {};
}

// Takes the lock itself, so call it only after any other with call has returned. An unknown token
// changes nothing.
void forget_print_report(PrintReports& reports, const std::string& token) {
  (void)reports.with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    pages.erase(token);
    return {};
  });
}

}  // namespace spinrok
