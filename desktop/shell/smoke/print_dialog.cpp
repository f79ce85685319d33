#include "print_dialog.hpp"

#include <gtk/gtkunixprint.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>

#include "spinrok/commands/print_reports.hpp"

namespace spinrok::probe {

namespace {

GtkPrintUnixDialog* shown_print_dialog() {
  GtkWidget* shown = shown_toplevel(GTK_TYPE_PRINT_UNIX_DIALOG);
  return shown != nullptr ? GTK_PRINT_UNIX_DIALOG(shown) : nullptr;
}

void each_widget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr; child = child->next)
    each_widget(GTK_WIDGET(child->data), visit);
  g_list_free(children);
}

// The dialog's list of printers, and the row of the one that writes files:
// a virtual printer that takes PDF.
struct PrinterRow {
  GtkTreeView* list = nullptr;
  GtkTreePath* path = nullptr;  // owned by the caller
  GtkPrinter* printer = nullptr;
};

PrinterRow file_printer_row(GtkPrintUnixDialog* dialog) {
  PrinterRow found;
  each_widget(GTK_WIDGET(dialog), [&](GtkWidget* widget) {
    if (found.path != nullptr || !GTK_IS_TREE_VIEW(widget)) return;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    if (model == nullptr) return;
    GtkTreeIter row;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more && found.path == nullptr;
         more = gtk_tree_model_iter_next(model, &row)) {
      for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
        if (!g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_OBJECT)) continue;
        GObject* value = nullptr;
        gtk_tree_model_get(model, &row, column, &value, -1);
        if (value == nullptr) continue;
        if (GTK_IS_PRINTER(value) && gtk_printer_is_virtual(GTK_PRINTER(value)) &&
            gtk_printer_accepts_pdf(GTK_PRINTER(value))) {
          found = {GTK_TREE_VIEW(widget), gtk_tree_model_get_path(model, &row), GTK_PRINTER(value)};
        }
        g_object_unref(value);
        if (found.path != nullptr) break;
      }
    }
  });
  return found;
}

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

PrintDialogDriver::PrintDialogDriver(std::filesystem::path pdf, std::filesystem::path picture, DialogEnd end)
    : pdf_(std::filesystem::absolute(pdf)), picture_(std::move(picture)), end_(end) {
  source_ = g_timeout_add(50, &PrintDialogDriver::tick, this);
}

PrintDialogDriver::~PrintDialogDriver() {
  if (source_ != 0) g_source_remove(source_);
}

gboolean PrintDialogDriver::tick(gpointer self) {
  auto* driver = static_cast<PrintDialogDriver*>(self);
  if (driver->advance()) return G_SOURCE_CONTINUE;
  driver->source_ = 0;
  return G_SOURCE_REMOVE;
}

// One step at a time, each on its own tick, so that the dialog reacts to
// each choice (it lists printers and builds their options as they come).
bool PrintDialogDriver::advance() {
  GtkPrintUnixDialog* dialog = shown_print_dialog();
  if (dialog == nullptr) return true;
  PrinterRow row = file_printer_row(dialog);
  // The probe's own code waits behind the dialog: a dialog that cannot be
  // driven is cancelled, so that the run ends with a failure, not a hang. It
  // lists its printers and builds their options as it opens, the toolkit's
  // own small work.
  if (!give_up_) give_up_.emplace(kScriptSeconds);
  if (give_up_->passed()) {
    if (row.path != nullptr) gtk_tree_path_free(row.path);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    finished_ = true;
    return false;
  }
  if (row.path == nullptr) return true;  // the printers are still being listed
  printer_ = gtk_printer_get_name(row.printer);
  bool going_on = true;
  switch (stage_) {
    case 0: {
      // What the user sets on the file printer's page: the file and its format.
      // The dialog builds a printer's options from its settings when the
      // printer is chosen, so nothing is chosen while they are set.
      gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(row.list));
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, file_uri(pdf_).c_str());
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, file_uri(pdf_.parent_path()).c_str());
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, pdf_.stem().c_str());
      gtk_print_unix_dialog_set_settings(dialog, settings);
      g_object_unref(settings);
      stage_ = 1;
      break;
    }
    case 1:
      // The user's click on the printer's row.
      if (gtk_print_unix_dialog_get_selected_printer(dialog) != row.printer) {
        gtk_tree_selection_select_path(gtk_tree_view_get_selection(row.list), row.path);
        gtk_tree_view_set_cursor(row.list, row.path, nullptr, FALSE);
      } else if (++waited_ >= 4) {
        stage_ = 2;  // chosen, and drawn for a few ticks
      }
      break;
    default: {
      window_picture(GTK_WINDOW(dialog), picture_);
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
      const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
      const char* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
      // The format is asked only where the program allows more than PDF.
      chose_file_printer_ =
          uri != nullptr && uri == file_uri(pdf_) && (format == nullptr || std::string(format) == "pdf");
      if (!chose_file_printer_) {
        std::cerr << "      the dialog would print to " << (uri ? uri : "(none)") << " as "
                  << (format ? format : "(none)") << std::endl;
      }
      g_object_unref(settings);
      const int response = end_ == DialogEnd::print ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
      GtkWidget* print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
      if (print != nullptr && gtk_widget_is_sensitive(print)) {
        gtk_button_clicked(GTK_BUTTON(print));
      } else {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        chose_file_printer_ = false;
      }
      finished_ = true;
      going_on = false;
    }
  }
  gtk_tree_path_free(row.path);
  return going_on;
}

std::string print_window_label(Application& app) {
  std::string label;
  (void)app.state<PrintReports>()->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    if (!pages.empty()) label = "report-" + pages.begin()->first;
    return {};
  });
  return label;
}

std::string command_output(const std::string& command, double seconds) {
  std::string out;
  const std::string bounded =
      "timeout " + std::to_string(static_cast<long>(std::ceil(seconds))) + " " + command;
  if (FILE* pipe = popen(bounded.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

double seconds_for_pages(int pages) { return kScriptSeconds + pages * kPrintedPageSeconds; }

bool print_through_dialog(PageDriver& sheet, const std::string& button, const std::filesystem::path& pdf,
                          const std::filesystem::path& picture, int pages, DialogEnd end) {
  std::error_code ignored;
  std::filesystem::remove(pdf, ignored);
  PrintDialogDriver dialog(pdf, picture, end);
  sheet.press("d.enabled(document, " + js(button) + ")", "press the print button", false);
  // The view lays its pages out before the dialog shows; the driver then
  // gives the dialog a bound of its own.
  const bool ended = wait_until([&] { return dialog.finished(); }, seconds_for_pages(pages) + kScriptSeconds);
  check(ended, "the print dialog is driven to its end");
  check(dialog.chose_file_printer(),
        "the print-to-file printer is chosen in the dialog (" + dialog.printer() + ")");
  return ended && dialog.chose_file_printer();
}

bool print_to_pdf(PageDriver& sheet, const std::string& button, const std::filesystem::path& pdf,
                  const std::filesystem::path& picture, int pages) {
  print_through_dialog(sheet, button, pdf, picture, pages);
  const bool written = wait_until(
      [&] {
        return command_output("pdfinfo '" + pdf.string() + "' 2>/dev/null", kScriptSeconds).find("Pages:") !=
               std::string::npos;
      },
      seconds_for_pages(pages));
  check(written, "the PDF is written");
  return written;
}

}  // namespace spinrok::probe
