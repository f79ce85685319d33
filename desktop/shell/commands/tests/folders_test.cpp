#include "spinrok/commands/folders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "test_support.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::write_file;

EnvironmentLookup environment_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

struct DownloadCase {
  std::string name;
  std::optional<std::string> user_dirs;            // the file's text; none: no file
  std::map<std::string, std::string> environment;  // besides HOME=/home/ana
  std::optional<std::string> folder;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class XdgDownloadFolder : public testing::TestWithParam<DownloadCase> {};

TEST_P(XdgDownloadFolder, FollowsXdgUserDirWithoutAShell) {
  const auto& c = GetParam();
  TempFolder config;
  if (c.user_dirs) write_file(config / "user-dirs.dirs", *c.user_dirs);
  auto variables = c.environment;
  variables.emplace("HOME", "/home/ana");
  variables.emplace("XDG_CONFIG_HOME", config.path().string());
  const auto folder = xdg_download_folder(environment_of(variables));
  if (c.folder) {
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->string(), *c.folder);
  } else {
    EXPECT_FALSE(folder.has_value()) << *folder;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgDownloadFolder,
    testing::Values(
        DownloadCase{"as_written_by_xdg_user_dirs_update",
                     "# This file is written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_DOWNLOAD_DIR=\"$HOME/Preuzimanja\"\n",
                     {},
                     "/home/ana/Preuzimanja"},
        DownloadCase{"absolute_path", "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n", {}, "/srv/downloads"},
        DownloadCase{"braced_home_and_spaces",
                     "  XDG_DOWNLOAD_DIR=\"${HOME}/My Downloads\"\n",
                     {},
                     "/home/ana/My Downloads"},
        DownloadCase{"later_line_wins",
                     "XDG_DOWNLOAD_DIR=\"$HOME/one\"\nXDG_DOWNLOAD_DIR=\"$HOME/two\"\n",
                     {},
                     "/home/ana/two"},
        DownloadCase{"escapes_inside_double_quotes",
                     "XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\" \\$c \\\\d \\e\"\n",
                     {},
                     "/home/ana/a \"b\" $c \\d \\e"},
        DownloadCase{"single_quotes_keep_dollar", "XDG_DOWNLOAD_DIR='/x/$HOME'\n", {}, "/x/$HOME"},
        DownloadCase{"unquoted_with_comment", "XDG_DOWNLOAD_DIR=$HOME/dl # mine\n", {}, "/home/ana/dl"},
        DownloadCase{"export_prefix", "export XDG_DOWNLOAD_DIR=\"/data/dl\"\n", {}, "/data/dl"},
        DownloadCase{
            "earlier_file_variable", "BASE=/mnt/big\nXDG_DOWNLOAD_DIR=\"$BASE/dl\"\n", {}, "/mnt/big/dl"},
        DownloadCase{"other_environment_variable",
                     "XDG_DOWNLOAD_DIR=\"/media/$USER\"\n",
                     {{"USER", "ana"}},
                     "/media/ana"},
        DownloadCase{"command_substitution_is_passed_over",
                     "XDG_DOWNLOAD_DIR=\"$HOME/safe\"\nXDG_DOWNLOAD_DIR=\"$(rm -rf ~)\"\n"
                     "XDG_DOWNLOAD_DIR=`id`\n",
                     {},
                     "/home/ana/safe"},
        DownloadCase{
            "parameter_operator_is_passed_over", "XDG_DOWNLOAD_DIR=\"${X:-/tmp}\"\n", {}, "/home/ana"},
        DownloadCase{"unclosed_quote_is_passed_over", "XDG_DOWNLOAD_DIR=\"/dl\n", {}, "/home/ana"},
        DownloadCase{"similar_names_do_not_count",
                     "XDG_DOWNLOAD_DIRS=\"/a\"\n#XDG_DOWNLOAD_DIR=\"/b\"\n MY_XDG_DOWNLOAD_DIR=\"/c\"\n",
                     {},
                     "/home/ana"},
        DownloadCase{"environment_when_the_file_is_silent",
                     "XDG_MUSIC_DIR=\"$HOME/m\"\n",
                     {{"XDG_DOWNLOAD_DIR", "/env/dl"}},
                     "/env/dl"},
        DownloadCase{"file_wins_over_environment",
                     "XDG_DOWNLOAD_DIR=\"/file/dl\"\n",
                     {{"XDG_DOWNLOAD_DIR", "/env/dl"}},
                     "/file/dl"},
        DownloadCase{"empty_value_means_home", "XDG_DOWNLOAD_DIR=\"\"\n", {}, "/home/ana"},
        DownloadCase{"no_file_means_home", std::nullopt, {}, "/home/ana"},
        DownloadCase{"relative_result_is_refused", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(XdgDownloadFolder, ReadsTheFileUnderHomeConfigWhenXdgConfigHomeIsUnset) {
  TempFolder home;
  fs::create_directories(home / ".config");
  write_file(home / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  const auto folder = xdg_download_folder(environment_of({{"HOME", home.path().string()}}));
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, home.path() / "Downloads");
}

TEST(XdgDownloadFolder, NoneWithoutHomeOrSetting) {
  EXPECT_FALSE(xdg_download_folder(environment_of({})).has_value());
  EXPECT_FALSE(xdg_download_folder(environment_of({{"HOME", ""}})).has_value());
}

TEST(ExportFolder, DownloadsThenDataFolderEachJoinedWithSpinrok) {
  const fs::path downloads = "/home/ana/Downloads";
  const fs::path data = "/home/ana/.local/share/rs.spinrok";
  EXPECT_EQ(export_folder_for(downloads, data), downloads / "Spinrok");
  EXPECT_EQ(export_folder_for(std::nullopt, data), data / "Spinrok");
  EXPECT_EQ(export_folder_for(std::nullopt, std::nullopt), std::nullopt);
}

TEST(CreateFolder, MakesMissingParentsAndRefusesAFileInTheWay) {
  TempFolder root;
  EXPECT_TRUE(create_folder(root / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
  EXPECT_TRUE(create_folder(root / "a/b/c"));  // already there
  write_file(root / "file", "x");
  EXPECT_FALSE(create_folder(root / "file"));
  EXPECT_FALSE(create_folder(root / "file/below"));
}

TEST(PathText, KeepsUtf8AndReplacesOtherBytes) {
  EXPECT_EQ(path_text("/home/\u0160ana/izve\u0161taji"), "/home/\u0160ana/izve\u0161taji");
  EXPECT_EQ(path_text("/tmp/\xFF"
                      "a"),
            "/tmp/\xEF\xBF\xBD"
            "a");
}

}  // namespace
}  // namespace spinrok
