/*
 * Answers reads of the program's identity and works on POSIX path texts handed over as JSON
 * arguments. Both readers compare the operation name in turn and return none when nothing matches,
 * so a caller can tell an unknown name from a refusal. For paths, the arguments are checked first
 * and a failed check becomes the refusal text; only then does a text function run. normalize, join
 * and resolve all rest on normal_segments, which cuts the text with segments_of. No state is kept
 * between calls.
 */
#include "shell_reads.hpp"

#include <algorithm>
#include <vector>

#include "spinrok/commands/folders.hpp"

namespace spinrok {

namespace {

using nlohmann::json;

// Which of the program's windows may exist at once is the program's to say:
// the main window and its print windows.
constexpr bool kSeveralWindows = true;

// Empty segments are dropped, so "/a//b/" gives "a" and "b". The views point into the text behind
// `path`, which must outlive them.
std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto segment = path.substr(0, slash);
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// The segments of `path` with "." gone and ".." taking back the segment
// before it; on a relative path, ".." that has nothing to take back stays.
std::string normal_segments(std::string_view path, bool absolute) {
  std::vector<std::string_view> kept;
  for (const auto segment : segments_of(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      // A ".." already kept cannot be taken back, so "../../a" keeps both. "a/../../b" becomes
      // "../b" when relative; when absolute, the surplus ".." is dropped, since the root has no
      // parent.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(segment);
      }
      continue;
    }
    kept.push_back(segment);
  }
  std::string joined;
  for (const auto segment : kept) {
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  return joined;
}

bool absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Expects text without a leading "/"; an empty text gives the root itself.
std::string from_root(std::string_view relative) {
  std::string path(1, '/');
  path += relative;
  return path;
}

// A trailing "/" survives: "a/./b/" gives "a/b/", and "a/../" gives "./". An empty path and "a/.."
// both give ".".
std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = absolute(path);
  std::string normal = normal_segments(path, rooted);
  if (rooted) {
    normal.insert(normal.begin(), '/');
  } else if (normal.empty()) {
    normal.push_back('.');
  }
  // `normal` is never empty here, so back() may be called. The second test keeps "/" from becoming
  // "//".
  if (path.back() == '/' && normal.back() != '/') normal.push_back('/');
  return normal;
}

// An absolute path in the middle does not start afresh: "a" and "/b" give "a//b", which normalize
// turns into "a/b". A list with nothing but empty texts gives ".".
std::string join(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += path;
  }
  return normalize(joined);
}

// From the last path back to the first absolute one, the folder `current`
// before them all; the answer is absolute and has no trailing "/".
std::string resolve(const std::vector<std::string>& paths, const std::filesystem::path& current) {
  // With `current` "/w", the paths "a" and "../b" build up "/w/a/../b/", which comes out as
  // "/w/b". With "/x", "/b" and "c" the loop stops at "/b", so "/x" is not looked at and the
  // answer is "/b/c".
  std::string resolved;
  bool rooted = false;
  for (auto path = paths.rbegin(); path != paths.rend() && !rooted; ++path) {
    if (path->empty()) continue;
    resolved = *path + "/" + resolved;
    rooted = absolute(*path);
  }
  if (!rooted) resolved = current.string() + "/" + resolved;
  return from_root(normal_segments(resolved, true));
}

// The path without the "/" it ends in ("/" stays itself).
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// "/a/b.txt/" with the extension ".txt" gives "b". The extension goes only when something is left
// before it, so the name ".txt" stays whole.
std::string basename(std::string_view path, std::string_view extension) {
  path = without_trailing_slashes(path);
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!extension.empty() && name.size() > extension.size() && name.ends_with(extension))
    name.remove_suffix(extension.size());
  return std::string(name);
}

// A path without "/" lies in ".", and "/a" lies in "/". In "a//b" the cut leaves "a/", so the
// slashes are trimmed once more to give "a".
std::string dirname(std::string_view path) {
  path = without_trailing_slashes(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(slash == 0 ? std::string_view("/") : without_trailing_slashes(path.substr(0, slash)));
}

// From the last "." of the name on; a name that begins with its only "."
// has none.
std::string extname(std::string_view path) {
  const std::string name = basename(path, "");
  // Without this test the last "." of ".." would count as an extension. Otherwise "a.tar.gz" gives
  // ".gz" and "a." gives ".".
  if (name == "..") return "";
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

// Arguments that are no object, a missing name and a value that is no string all end in the same
// refusal.
std::expected<std::string, std::string> text_argument(const json& args, const char* name,
                                                      std::string_view op) {
  if (args.is_object()) {
    const auto found = args.find(name);
    if (found != args.end() && found->is_string()) return found->get<std::string>();
  }
  return std::unexpected("path." + std::string(op) + ": " + name + " must be a text");
}

std::expected<std::vector<std::string>, std::string> texts_argument(const json& args, std::string_view op) {
  const auto refusal = "path." + std::string(op) + ": paths must be a list of texts";
  // The order matters: a const json must not be indexed with a key it lacks, so contains comes
  // before the index.
  if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array())
    return std::unexpected(refusal);
  std::vector<std::string> texts;
  for (const json& item : args["paths"]) {
    // One item that is no text refuses the whole list; an empty list passes.
    if (!item.is_string()) return std::unexpected(refusal);
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// A folder of the desktop's with a relative path inside it.
std::expected<json, std::string> resolve_directory(const json& args, const PathPlaces& places) {
  const auto directory = text_argument(args, "directory", "resolve_directory");
  if (!directory) return std::unexpected(directory.error());
  std::string inside;
  // A null path counts as one not given, and the answer is then the folder itself.
  if (args.is_object() && args.contains("path") && !args["path"].is_null()) {
    const auto path = text_argument(args, "path", "resolve_directory");
    if (!path) return std::unexpected(path.error());
    inside = *path;
  }
  const auto segments = segments_of(inside);
  // Whole segments are compared, so "a..b" passes, while "a/../b" is refused although it would end
  // up inside.
  if (absolute(inside) || std::find(segments.begin(), segments.end(), "..") != segments.end()) {
    return std::unexpected(std::string("path.resolve_directory: the path must stay inside the folder"));
  }
  // Calling an empty std::function throws, so a missing lookup is treated like an unknown name.
  const auto folder = places.folder ? places.folder(*directory) : std::nullopt;
  if (!folder) return std::unexpected("path.resolve_directory: no folder is known as " + *directory);
  // Without the empty case, the added "/" would survive normalize and the folder would end in a
  // slash.
  return normalize(inside.empty() ? path_text(*folder) : path_text(*folder) + "/" + inside);
}

}  // namespace

ReadAnswer read_app(std::string_view op, const AppConfig& config, std::string_view shell_version) {
  if (op == "name") return json(config.product_name);
  if (op == "version") return json(config.version);
  if (op == "identifier") return json(config.identifier);
  if (op == "shell_version") return json(shell_version);
  // A JSON null is an answer; none would say that the operation is unknown.
  if (op == "package_type") return json(nullptr);
  if (op == "supports_multiple_windows") return json(kSeveralWindows);
  return std::nullopt;
}

ReadAnswer read_path(std::string_view op, const json& args, const PathPlaces& places) {
  // Checks the single "path" argument before `read` runs, so the text functions need not deal with
  // bad input.
  const auto one = [&](const std::function<json(const std::string&)>& read) -> ReadAnswer {
    const auto path = text_argument(args, "path", op);
    if (!path) return std::unexpected(path.error());
    return read(*path);
  };
  const auto several = [&](const std::function<json(const std::vector<std::string>&)>& read) -> ReadAnswer {
    const auto paths = texts_argument(args, op);
    if (!paths) return std::unexpected(paths.error());
    return read(*paths);
  };
  if (op == "basename") {
    std::string extension;
    // The extension is checked before the path, so when both are wrong the refusal names "ext".
    if (args.is_object() && args.contains("ext") && !args["ext"].is_null()) {
      const auto ext = text_argument(args, "ext", op);
      if (!ext) return std::unexpected(ext.error());
      extension = *ext;
    }
    return one([&](const std::string& path) { return json(basename(path, extension)); });
  }
  if (op == "dirname") return one([](const std::string& path) { return json(dirname(path)); });
  if (op == "extname") return one([](const std::string& path) { return json(extname(path)); });
  if (op == "is_absolute") return one([](const std::string& path) { return json(absolute(path)); });
  if (op == "normalize") return one([](const std::string& path) { return json(normalize(path)); });
  if (op == "join") return several([](const std::vector<std::string>& paths) { return json(join(paths)); });
  if (op == "resolve") {
    return several(
        [&](const std::vector<std::string>& paths) { return json(resolve(paths, places.current)); });
  }
  if (op == "resolve_directory") return resolve_directory(args, places);
  return std::nullopt;
}

}  // namespace spinrok
