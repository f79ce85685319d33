/*
 * Checks the reads that the page can ask of the shell by name: path operations through read_path
 * and the program's identity through read_app. Both answer on two levels: an empty optional means
 * the name is no read at all, and otherwise there is a value or an error text. The path tests go
 * through answer(), which folds these levels into one json value, so that a table row can hold any
 * outcome. Folders come from the fixed places below, so the results don't depend on the machine.
 */
#include "shell_reads.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace spinrok {
namespace {

using nlohmann::json;

// The lookup turns a folder name into a path, or nullopt for an unknown name; the path after it is
// the working folder that resolve starts from. The download folder ends in a slash on purpose of
// the table below, which expects that slash back unchanged. std::less<> lets find take the
// string_view without building a string.
const PathPlaces places{[](std::string_view directory) -> std::optional<std::filesystem::path> {
                          static const std::map<std::string, std::filesystem::path, std::less<>> folders = {
                              {"app_data", "/home/ana/.local/share/org.spinrok.Spinrok"},
                              {"home", "/home/ana"},
                              {"download", "/home/ana/Preuzimanja/"},
                          };
                          const auto found = folders.find(directory);
                          if (found == folders.end()) return std::nullopt;
                          return found->second;
                        },
                        "/home/ana/work"};

// The outer optional must be tested before the inner expected, as error() and the value exist only
// when there is a read. A refusal becomes an object with the key "refused", which keeps it apart
// from a plain text result.
json answer(std::string_view op, const json& args) {
  const auto read = read_path(op, args, places);
  if (!read) return "no read";
  if (!*read) return json{{"refused", read->error()}};
  return **read;
}

TEST(PathReads, OneTextIn) {
  struct Case {
    const char* op;
    std::string path;
    json expected;
  };
  // normalize keeps a ".." that has nothing left to cancel in a relative path, so "a/../../b"
  // becomes "../b", but drops it at the root, so "/../a" becomes "/a". It also keeps a trailing
  // slash, which basename and dirname ignore.
  const Case cases[] = {
      {"basename", "/a/b/report.html", "report.html"},
      {"basename", "/a/b/", "b"},
      {"basename", "report", "report"},
      {"basename", "/", ""},
      {"basename", "", ""},
      {"dirname", "/a/b/report.html", "/a/b"},
      {"dirname", "/a/b//", "/a"},
      {"dirname", "/a", "/"},
      {"dirname", "/", "/"},
      {"dirname", "report", "."},
      {"dirname", "", "."},
      {"dirname", "a//b", "a"},
      {"extname", "report.html", ".html"},
      {"extname", "/a.b/backup.tar.gz", ".gz"},
      {"extname", "/a.b/backup", ""},
      {"extname", ".profile", ""},
      {"extname", "..", ""},
      {"extname", "report.", "."},
      {"is_absolute", "/a", true},
      {"is_absolute", "a/b", false},
      {"is_absolute", "", false},
      {"normalize", "/a//b/./c/../d", "/a/b/d"},
      {"normalize", "a/../../b", "../b"},
      {"normalize", "/../a", "/a"},
      {"normalize", "a/b/", "a/b/"},
      {"normalize", "a/..", "."},
      {"normalize", "./", "./"},
      {"normalize", "/", "/"},
      {"normalize", "", "."},
      {"normalize", "Žabalj/čaj", "Žabalj/čaj"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(c.op, {{"path", c.path}}), c.expected) << c.op << " " << c.path;
  // ext is cut off only where the name ends in it and something remains; a null ext counts as none
  // given.
  EXPECT_EQ(answer("basename", {{"path", "/a/report.html"}, {"ext", ".html"}}), "report");
  EXPECT_EQ(answer("basename", {{"path", "/a/.html"}, {"ext", ".html"}}), ".html") << "never an empty name";
  EXPECT_EQ(answer("basename", {{"path", "/a/report.html"}, {"ext", ".csv"}}), "report.html");
  EXPECT_EQ(answer("basename", {{"path", "/a/report.html"}, {"ext", nullptr}}), "report.html");
}

TEST(PathReads, SeveralTextsIn) {
  struct Case {
    const char* op;
    json paths;
    json expected;
  };
  // join only strings the parts together, so "/b" after "/a" gives "/a/b". resolve starts again at
  // the last absolute part: "/x", "y", "/z", "w/" gives "/z/w", without the trailing slash. The
  // empty lists are written as json::array() because empty braces would make a json null.
  const Case cases[] = {
      {"join", {"a", "b/../c", "d"}, "a/c/d"},
      {"join", {"/a", "/b"}, "/a/b"},
      {"join", {"", ""}, "."},
      {"join", json::array(), "."},
      {"join", {"a", "..", ".."}, ".."},
      {"resolve", {"x", "y"}, "/home/ana/work/x/y"},
      {"resolve", {"/x", "y", "/z", "w/"}, "/z/w"},
      {"resolve", {"../.."}, "/home"},
      {"resolve", {"/../.."}, "/"},
      {"resolve", json::array(), "/home/ana/work"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(c.op, {{"paths", c.paths}}), c.expected) << c.op << " " << c.paths;
}

TEST(PathReads, FoldersByName) {
  struct Case {
    json args;
    json expected;
  };
  // Whether a path stays inside is judged after its dots are worked out: "a/../../bob" starts
  // within the folder but comes to "../bob" and is refused. A null or empty path gives the folder
  // itself.
  const Case cases[] = {
      {{{"directory", "app_data"}}, "/home/ana/.local/share/org.spinrok.Spinrok"},
      {{{"directory", "app_data"}, {"path", "backups/x.sqlite"}},
       "/home/ana/.local/share/org.spinrok.Spinrok/backups/x.sqlite"},
      {{{"directory", "home"}, {"path", "./a//b/"}}, "/home/ana/a/b/"},
      {{{"directory", "download"}, {"path", nullptr}}, "/home/ana/Preuzimanja/"},
      {{{"directory", "download"}, {"path", ""}}, "/home/ana/Preuzimanja/"},
      {{{"directory", "home"}, {"path", "../bob"}},
       {{"refused", "path.resolve_directory: the path must stay inside the folder"}}},
      {{{"directory", "home"}, {"path", "a/../../bob"}},
       {{"refused", "path.resolve_directory: the path must stay inside the folder"}}},
      {{{"directory", "home"}, {"path", "/etc"}},
       {{"refused", "path.resolve_directory: the path must stay inside the folder"}}},
      {{{"directory", "picture"}}, {{"refused", "path.resolve_directory: no folder is known as picture"}}},
      {{{"directory", "APP_DATA"}}, {{"refused", "path.resolve_directory: no folder is known as APP_DATA"}}},
      {{{"directory", 1}}, {{"refused", "path.resolve_directory: directory must be a text"}}},
      {{{"directory", "home"}, {"path", 1}}, {{"refused", "path.resolve_directory: path must be a text"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(answer("resolve_directory", c.args), c.expected) << c.args;
}

TEST(PathReads, ArgumentsThatDoNotFitAndOperationsThatAreNoReads) {
  for (const json& args :
       {json::object(), json{{"path", 1}}, json{{"path", nullptr}}, json::array({"a"}), json("a")}) {
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(answer("dirname", args), (json{{"refused", "path.dirname: path must be a text"}})) << args;
  }
  EXPECT_EQ(answer("basename", {{"path", "a"}, {"ext", 1}}),
            (json{{"refused", "path.basename: ext must be a text"}}));
  // One element that is no text spoils the whole list, as in ["a", 1].
  for (const json& args : {json::object(), json{{"paths", "a"}}, json{{"paths", {"a", 1}}}}) {
    EXPECT_EQ(answer("join", args), (json{{"refused", "path.join: paths must be a list of texts"}})) << args;
  }
  // Both path and paths are given and fit, so only the name can be the reason for "no read"; names
  // match exactly, including case.
  for (const char* op : {"", "sep", "delimiter", "Join", "resolveDirectory", "read_file"}) {
    EXPECT_EQ(answer(op, {{"path", "a"}, {"paths", {"a"}}}), "no read") << op;
  }
}

TEST(AppReads, TheProgramsIdentity) {
  AppConfig config;
  config.product_name = "Spinrok";
  config.version = "0.1.0-beta.1";
  config.identifier = "org.spinrok.Spinrok";
  // package_type is a read whose value is null, which differs from a name that is no read.
  const std::pair<const char*, json> cases[] = {
      {"name", "Spinrok"},         {"version", "0.1.0-beta.1"}, {"identifier", "org.spinrok.Spinrok"},
      {"shell_version", "2.50.1"}, {"package_type", nullptr},   {"supports_multiple_windows", true},
  };
  for (const auto& [op, expected] : cases) {
    const auto read = read_app(op, config, "2.50.1");
    // Both levels are asserted first, since **read on an empty optional or an error would be
    // undefined.
    ASSERT_TRUE(read && *read) << op;
    EXPECT_EQ(**read, expected) << op;
  }
  for (const char* op : {"", "set_theme", "hide", "show", "Name", "listen"}) {
    EXPECT_FALSE(read_app(op, config, "2.50.1")) << op;
  }
}

}  // namespace
}  // namespace spinrok
