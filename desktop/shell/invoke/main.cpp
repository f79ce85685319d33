// spinrok-invoke --data-dir DIR [--export-dir DIR]
//
// Sets up DIR as the desktop program sets up its data folder (what an
// interrupted backup, import or restore left in DIR/backups deleted,
// spinrok.sqlite created or migrated, the automatic backup) and answers one command
// per line of standard input on standard output (see invoke_session.hpp).
// Windows, printing and folders are not shown: what the program would have
// done is written to standard error. Reports and exported backups go to the
// export folder, DIR/Spinrok unless given. Ends at the end of the input, or
// with exit code 0 after exit_application.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "invoke_session.hpp"
#include "spinrok/commands/setup.hpp"

namespace {

struct Options {
  std::filesystem::path data_folder;
  std::filesystem::path export_folder;
};

std::optional<Options> read_options(int argc, char** argv) {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> exports;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    if (option == "--data-dir") {
      data = argv[++i];
    } else if (option == "--export-dir") {
      exports = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (!data || data->empty()) return std::nullopt;
  return Options{*data, exports ? *exports : *data / "Spinrok"};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace spinrok;
  const auto options = read_options(argc, argv);
  if (!options) {
    std::cerr << "usage: spinrok-invoke --data-dir DIR [--export-dir DIR]\n";
    return 2;
  }
  auto data = set_up_shared_data(options->data_folder, std::cerr);
  if (!data) {
    std::cerr << "spinrok-invoke: " << data.error() << "\n";
    return 1;
  }
  HeadlessShell shell(options->data_folder, options->export_folder,
                      [](const std::string& line) { std::cerr << "spinrok-invoke: " << line << "\n"; });
  InvokeSession session(SharedState{data->database.get(), data->reports.get()}, shell, Uuid::random_v4);

  std::string line;
  while (!session.exit_requested() && std::getline(std::cin, line)) {
    if (auto answer = session.handle_line(line)) std::cout << *answer << std::endl;
  }
  return 0;
}
