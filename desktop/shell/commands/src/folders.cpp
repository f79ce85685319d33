#include "spinrok/commands/folders.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "spinrok/common/unicode.hpp"
#include "spinrok/storage/file_failure.hpp"

namespace spinrok {

namespace {

namespace fs = std::filesystem;

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// What sourcing user-dirs.dirs would do, for the small part of the shell's
// language that such a file uses: assignments of one word made of plain,
// single-quoted and double-quoted pieces with backslash escapes and $NAME or
// ${NAME} expansions. Variables assigned earlier in the file shadow the
// environment, as they would in the shell.
class UserDirsReader {
 public:
  explicit UserDirsReader(const EnvironmentLookup& environment) : environment_(environment) {}

  void read(std::string_view text) {
    while (!text.empty()) {
      const auto end = text.find('\n');
      assign_line(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }

  std::optional<std::string> assigned(const std::string& name) const {
    const auto found = assigned_.find(name);
    if (found == assigned_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::string lookup(const std::string& name) const {
    if (auto value = assigned(name)) return *value;
    return environment_(name).value_or("");
  }

  static std::string_view skip_blanks(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
  }

  void assign_line(std::string_view line) {
    line = skip_blanks(line);
    if (line.starts_with("export ") || line.starts_with("export\t")) line = skip_blanks(line.substr(7));
    std::size_t n = 0;
    if (line.empty() || !is_name_start(line[0])) return;  // blank, comment or no assignment
    while (n < line.size() && is_name_char(line[n])) ++n;
    if (n == line.size() || line[n] != '=') return;
    auto value = word(line.substr(n + 1));
    if (value) assigned_[std::string(line.substr(0, n))] = std::move(*value);
  }

  // Expands the $NAME or ${NAME} at the start of `rest`; none for anything
  // the shell would have to run or compute. A lone '$' stands for itself.
  std::optional<std::string> expansion(std::string_view& rest) const {
    rest.remove_prefix(1);  // '$'
    if (!rest.empty() && rest.front() == '{') {
      std::size_t n = 1;
      while (n < rest.size() && is_name_char(rest[n])) ++n;
      if (n == 1 || !is_name_start(rest[1]) || n == rest.size() || rest[n] != '}') return std::nullopt;
      const std::string name(rest.substr(1, n - 1));
      rest.remove_prefix(n + 1);
      return lookup(name);
    }
    if (!rest.empty() && rest.front() == '(') return std::nullopt;
    if (rest.empty() || !is_name_start(rest.front())) return std::string("$");
    std::size_t n = 0;
    while (n < rest.size() && is_name_char(rest[n])) ++n;
    const std::string name(rest.substr(0, n));
    rest.remove_prefix(n);
    return lookup(name);
  }

  // The value of one shell word; none when the word cannot be read without
  // running something or is not closed.
  std::optional<std::string> word(std::string_view rest) const {
    std::string out;
    while (!rest.empty()) {
      const char c = rest.front();
      if (c == ' ' || c == '\t' || c == ';' || c == '\r') break;
      if (c == '`' || c == '(' || c == ')' || c == '&' || c == '|' || c == '<' || c == '>') {
        return std::nullopt;
      }
      if (c == '\\') {
        if (rest.size() < 2) return std::nullopt;
        out.push_back(rest[1]);
        rest.remove_prefix(2);
      } else if (c == '\'') {
        const auto close = rest.find('\'', 1);
        if (close == std::string_view::npos) return std::nullopt;
        out.append(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
      } else if (c == '"') {
        rest.remove_prefix(1);
        if (!double_quoted(rest, out)) return std::nullopt;
      } else if (c == '$') {
        auto value = expansion(rest);
        if (!value) return std::nullopt;
        out.append(*value);
      } else {
        out.push_back(c);
        rest.remove_prefix(1);
      }
    }
    return out;
  }

  // Reads up to and past the closing quote. Inside, a backslash escapes only
  // $ ` " and itself, as in the shell.
  bool double_quoted(std::string_view& rest, std::string& out) const {
    while (!rest.empty()) {
      const char c = rest.front();
      if (c == '"') {
        rest.remove_prefix(1);
        return true;
      }
      if (c == '`') return false;
      if (c == '\\' && rest.size() >= 2 &&
          (rest[1] == '$' || rest[1] == '`' || rest[1] == '"' || rest[1] == '\\')) {
        out.push_back(rest[1]);
        rest.remove_prefix(2);
      } else if (c == '$') {
        auto value = expansion(rest);
        if (!value) return false;
        out.append(*value);
      } else {
        out.push_back(c);
        rest.remove_prefix(1);
      }
    }
    return false;  // no closing quote on this line
  }

  const EnvironmentLookup& environment_;
  std::map<std::string, std::string> assigned_;
};

std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<fs::path> xdg_download_folder(const EnvironmentLookup& environment) {
  const auto home = non_empty(environment("HOME"));
  std::optional<fs::path> config;
  if (auto configured = non_empty(environment("XDG_CONFIG_HOME"))) {
    config = fs::path(*configured);
  } else if (home) {
    config = fs::path(*home) / ".config";
  }

  UserDirsReader reader(environment);
  if (config) {
    std::ifstream file(*config / "user-dirs.dirs", std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      reader.read(text.str());
    }
  }

  // ${XDG_DOWNLOAD_DIR:-$HOME}: an empty value counts as unset.
  auto folder = non_empty(reader.assigned("XDG_DOWNLOAD_DIR"));
  if (!folder) folder = non_empty(environment("XDG_DOWNLOAD_DIR"));
  if (!folder) folder = home;
  // A relative result would depend on the working folder of the moment.
  if (!folder || !fs::path(*folder).is_absolute()) return std::nullopt;
  return fs::path(*folder);
}

std::optional<fs::path> export_folder_for(const std::optional<fs::path>& downloads,
                                          const std::optional<fs::path>& data_folder) {
  if (downloads) return *downloads / "Spinrok";
  if (data_folder) return *data_folder / "Spinrok";
  return std::nullopt;
}

bool create_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // create_directories is content when the name exists as something else.
  if (!error && !fs::is_directory(folder, error) && !error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (!error) return true;
  note_file_failure("create a folder", error);
  return false;
}

std::string path_text(const fs::path& path) { return to_valid_utf8(path.native()); }

}  // namespace spinrok
