/*
 * Checks the record built by create_context, the window icon lookup, the injected page script and
 * the version parser. The script's hash is computed a second time through GLib, so the policy
 * entry is compared with an independent result. The expected values are written out here, so a
 * deliberate change to the identity, window or policy must be made here as well.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include <glib.h>
#include <gtest/gtest.h>

#include "spinrok/config/app_config.hpp"
#include "spinrok/config/serving.hpp"

namespace spinrok {
namespace {

TEST(AppConfig, IdentityAndMainWindow) {
  const auto config = create_context();
  EXPECT_EQ(config.product_name, "Spinrok");
  EXPECT_EQ(config.version, "0.1.0-beta.1");
  // The parsed form must agree with the version text above: the pre-release part is "beta.1" and
  // the build part is empty.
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

// Covers the stored icon first, then two lists for which window_icon_from must give nothing.
TEST(AppConfig, WindowIconIsTheLightProgramIcon) {
  const auto icon = create_context().window_icon_png;
  // An assertion, not an expectation, because the next line reads through the optional.
  ASSERT_TRUE(icon);
  // The eight bytes are the PNG signature, so this also shows that the picture was inflated and
  // not passed on in its stored form.
  EXPECT_EQ(icon->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // Without the picture, or with a damaged stream, the windows go without.
  const std::uint8_t damaged[] = {0xff, 0xff, 0xff};
  // The first path has the right ending but the wrong beginning, the second has neither.
  const StoredAsset others[] = {{"/assets/logo-light-x.png", {}}, {"/index.html", {}}};
  // Here the path matches, so the empty result comes from the failed inflation.
  const StoredAsset broken[] = {{"/assets/icon-light-x.png", damaged}};
  EXPECT_FALSE(window_icon_from(others));
  EXPECT_FALSE(window_icon_from(broken));
}

// What a browser hashes for an inline script's source: the script's bytes,
// through SHA-256, in base64.
std::string policy_source_of(std::string_view script) {
  g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()),
                    static_cast<gssize>(script.size()));
  guint8 digest[32];
  // GLib reads the buffer's size from length and writes back the number of digest bytes, which the
  // base64 call then uses.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_autofree gchar* base64 = g_base64_encode(digest, length);
  return std::string("'sha256-") + base64 + "'";
}

TEST(AppConfig, PolicyAdmitsTheShellScriptByItsHash) {
  const auto config = create_context();
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; connect-src ipc:; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:");
  // The hash written when the program was built is that of the text the
  // windows inject, byte for byte.
  ASSERT_EQ(config.every_page_script_hashes.size(), 1u);
  // Ties the policy to the script: if the injected text and the built-in hash differ by one byte,
  // browsers refuse the script.
  EXPECT_EQ(config.every_page_script_hashes.front(), policy_source_of(shell_page_script()));
  EXPECT_EQ(config.every_page_script_hashes.front(), shell_page_script_source());

  ASSERT_EQ(config.page_policy_sources.size(), 1u);
  EXPECT_EQ(config.page_policy_sources.front().path, "/index.html");
  EXPECT_TRUE(config.page_policy_sources.front().script_hashes.empty());
  EXPECT_TRUE(config.page_policy_sources.front().style_hashes.empty());
}

// Checks the order and the joint of the two script files by text near their edges, so rewording
// those lines in the scripts breaks this test.
TEST(AppConfig, PageScriptIsTheWebKitTransportAndTheSharedInterface) {
  const std::string_view shell = shell_page_script();
  EXPECT_TRUE(shell.starts_with("// The desktop shell's transport"));
  EXPECT_NE(shell.find("window.webkit.messageHandlers.spinrok"), std::string::npos);
  // The transport's last line ends before the interface begins.
  EXPECT_NE(shell.find(";\n// The script interface of a Spinrok page"), std::string::npos);
  EXPECT_NE(shell.find("window.__SPINROK__"), std::string::npos);
  EXPECT_TRUE(shell.ends_with("})(transport);\n"));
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
  // The text is added to the message because one line checks all the cases.
  for (const auto& c : cases) EXPECT_EQ(parse_semantic_version(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace spinrok
