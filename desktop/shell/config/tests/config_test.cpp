#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "spinrok/common/base64.hpp"
#include "spinrok/config/app_config.hpp"
#include "spinrok/config/page_scripts.hpp"
#include "spinrok/config/serving.hpp"

namespace spinrok {
namespace {

TEST(AppConfig, IdentityAndMainWindow) {
  const auto config = create_context();
  EXPECT_EQ(config.product_name, "Spinrok");
  EXPECT_EQ(config.version, "0.1.0-beta.1");
  EXPECT_EQ(config.semantic_version, (SemanticVersion{0, 1, 0, "beta.1", ""}));
  EXPECT_EQ(config.identifier, "org.spinrok.Spinrok");
  EXPECT_EQ(config.package.package_name, "spinrok-desktop");
  EXPECT_EQ(config.package.version, config.semantic_version);

  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create_at_start);
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Spinrok");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1200, 800));
  EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(760, 560));
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.decorations);  // taken away by main(), not by the record
  EXPECT_FALSE(main.transparent);
  EXPECT_FALSE(main.background_colour);
}

TEST(AppConfig, WindowIconIsTheLightProgramIcon) {
  const auto icon = create_context().window_icon_png;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // Without the picture, or with a damaged stream, the windows go without.
  const std::uint8_t damaged[] = {0xff, 0xff, 0xff};
  const StoredAsset others[] = {{"/assets/logo-light-x.png", {}}, {"/index.html", {}}};
  const StoredAsset broken[] = {{"/assets/icon-light-x.png", damaged}};
  EXPECT_FALSE(window_icon_from(others));
  EXPECT_FALSE(window_icon_from(broken));
}

TEST(AppConfig, PolicyAdmitsTheShellScriptByItsHash) {
  const auto config = create_context();
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; connect-src ipc:; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:");
  ASSERT_EQ(config.every_page_script_hashes.size(), 1u);
  const auto& hash = config.every_page_script_hashes.front();
  EXPECT_EQ(hash, sha256_source(shell_page_script()));
  ASSERT_EQ(hash.size(), std::string("'sha256-'").size() + 44);
  EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("'"));
  EXPECT_TRUE(base64_decode(std::string_view(hash).substr(8, 44)));

  ASSERT_EQ(config.page_policy_sources.size(), 1u);
  EXPECT_EQ(config.page_policy_sources.front().path, "/index.html");
  EXPECT_TRUE(config.page_policy_sources.front().script_hashes.empty());
  EXPECT_TRUE(config.page_policy_sources.front().style_hashes.empty());
}

TEST(AppConfig, PageScriptIsTheWebKitTransportAndTheSharedInterface) {
  const std::string interface = page_script_with_transport("");
  EXPECT_NE(interface.find("window.__SPINROK__"), std::string::npos);
  EXPECT_TRUE(interface.ends_with("})(transport);\n"));

  const std::string shell(shell_page_script());
  EXPECT_TRUE(shell.ends_with(interface));
  EXPECT_NE(shell.find("window.webkit.messageHandlers.spinrok"), std::string::npos);
  // A transport that does not end its last line still leaves the interface
  // on a line of its own.
  EXPECT_EQ(page_script_with_transport("const transport = t;"), "const transport = t;\n" + interface);
}

TEST(SemanticVersion, Parses) {
  struct Case {
    std::string_view text;
    std::optional<SemanticVersion> expected;
  };
  const Case cases[] = {
      {"0.1.0-beta.1", SemanticVersion{0, 1, 0, "beta.1", ""}},
      {"1.2.3", SemanticVersion{1, 2, 3, "", ""}},
      {"10.20.30-rc.1+build.5", SemanticVersion{10, 20, 30, "rc.1", "build.5"}},
      {"1.0.0+001", SemanticVersion{1, 0, 0, "", "001"}},  // build metadata may lead with zeros
      {"1.0.0-0a.x-y", SemanticVersion{1, 0, 0, "0a.x-y", ""}},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-01", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0-beta..1", std::nullopt},
      {"1.0.0-beta_1", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"a.b.c", std::nullopt},
      {"-1.0.0", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_semantic_version(c.text), c.expected) << c.text;
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string base64;
  };
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      // 56 bytes: the length no longer fits the first padded block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      // Exactly one block of 64 bytes.
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
      {std::string(1000, 'a'), "Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM="},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_encode(sha256(c.input)), c.base64) << c.input.size();
  EXPECT_EQ(sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

}  // namespace
}  // namespace spinrok
