// The toolkit's print dialog, driven as its user drives it. The program
// runs the dialog in a loop of its own, so the probe's ordinary code waits
// behind it; this driver works from a timer of the main context instead,
// which that loop serves too.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "page_driver.hpp"

namespace spinrok::probe {

// What the user presses at the end of the dialog.
enum class DialogEnd { print, cancel };

class PrintDialogDriver {
 public:
  // Once a print dialog shows: chooses the printer that prints to a file,
  // asks for PDF at `pdf`, keeps a picture of the dialog at `picture` and
  // presses Print (or Cancel).
  PrintDialogDriver(std::filesystem::path pdf, std::filesystem::path picture,
                    DialogEnd end = DialogEnd::print);
  ~PrintDialogDriver();
  PrintDialogDriver(const PrintDialogDriver&) = delete;
  PrintDialogDriver& operator=(const PrintDialogDriver&) = delete;

  bool finished() const { return finished_; }
  // Print was pressed with the file printer chosen and the file asked for.
  bool chose_file_printer() const { return chose_file_printer_; }
  const std::string& printer() const { return printer_; }

 private:
  static gboolean tick(gpointer self);
  bool advance();

  std::filesystem::path pdf_;
  std::filesystem::path picture_;
  DialogEnd end_;
  guint source_ = 0;
  // From when the dialog shows.
  std::optional<Deadline> give_up_;
  int stage_ = 0;
  int waited_ = 0;
  bool finished_ = false;
  bool chose_file_printer_ = false;
  std::string printer_;
};

// The label of the print window that is open, or "" while none is.
std::string print_window_label(Application& app);

// What a shell command writes on its standard output; it is ended after
// `seconds`.
std::string command_output(const std::string& command, double seconds);

// How long the work on a report of about `pages` pages may take: its pages
// laid out for the print, printed to a PDF, or read back from one.
double seconds_for_pages(int pages);

// Presses the print view's button `button` in the print window `sheet` where
// it lies (in the toolbar, in sight however far the report is scrolled) and
// drives the dialog it opens to print to `pdf`, or to be cancelled, keeping a
// picture of the dialog at `picture`; each step is a check. The report has
// about `pages` pages. True once the dialog has ended as asked.
bool print_through_dialog(PageDriver& sheet, const std::string& button, const std::filesystem::path& pdf,
                          const std::filesystem::path& picture, int pages, DialogEnd end = DialogEnd::print);

// The same, printing, and true once the PDF is written.
bool print_to_pdf(PageDriver& sheet, const std::string& button, const std::filesystem::path& pdf,
                  const std::filesystem::path& picture, int pages);

}  // namespace spinrok::probe
