/*
 * Checks how a URL is turned into a stored file with its content type and policy, how policy texts
 * are edited, and how Brotli streams are inflated. The Serving fixture compresses short texts into
 * a map and passes serve_page_file a lookup over it, so the tests choose which files exist. The
 * CompiledStore tests use the compiled-in files instead, through stored_assets and find_asset, and
 * compare them with the front end's output folder on disk. Streams for inflate_brotli come from
 * the Brotli library's own encoder, either whole or damaged on purpose.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "build_paths.hpp"
#include "spinrok/config/app_config.hpp"
#include "spinrok/config/asset_store.hpp"
#include "spinrok/config/serving.hpp"

namespace spinrok {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  // size goes in as the capacity of out and comes back as the number of bytes written. Without the
  // resize below, unused bytes would follow the stream, and inflate_brotli refuses trailing bytes.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small asset store of its own, so each fallback has a file to find.
class Serving : public ::testing::Test {
 protected:
  void add(const std::string& path, std::string_view text) { files[path] = brotli(text); }

  std::optional<ServedFile> serve(std::string_view url) {
    return serve_page_file(config, url,
                           [this](std::string_view path) -> std::optional<std::span<const std::uint8_t>> {
                             // The map compares std::string keys, so the view is copied into one
                             // for the lookup.
                             const auto found = files.find(std::string(path));
                             if (found == files.end()) return std::nullopt;
                             // The span borrows the vector in the map, so it is valid until that
                             // entry is erased, replaced or resized. The tests change files
                             // between calls, not during one.
                             return std::span<const std::uint8_t>(found->second);
                           });
  }

  // A file the test reads on; a URL that nothing answers fails the test.
  ServedFile served(std::string_view url) {
    auto file = serve(url);
    // EXPECT rather than ASSERT, because ASSERT can leave only a function that returns void. The
    // empty ServedFile lets the caller go on without reading an empty optional; the failure is
    // already recorded.
    EXPECT_TRUE(file.has_value()) << url;
    return file ? std::move(*file) : ServedFile{};
  }

  // Runs anew for each test of the fixture, so a test may erase or damage an entry without
  // affecting the others.
  void SetUp() override {
    add("/index.html", "entry");
    add("/about.html", "about page");
    add("/docs/index.html", "docs index");
    add("/assets/app-1234abcd.js", "console.log(1)");
    add("/assets/style-1234abcd.css", "body{}");
  }

  const AppConfig config = create_context();
  std::map<std::string, std::vector<std::uint8_t>> files;
};

TEST_F(Serving, FallbacksQueryAndTrailingSlash) {
  struct Case {
    std::string_view url;
    std::string_view served_path;
  };
  // "/docs/" loses its slash and is found as "/docs/index.html", while "/docs//" still ends in
  // one, matches nothing and gets the entry page. In "/about.html?x=/docs" the slash belongs to
  // the query, which is cut off and plays no part in the lookup.
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"index.html", "/index.html"},
      {"/index.html?print=3f2a", "/index.html"},
      {"/?print=", "/index.html"},
      {"/index.html#top", "/index.html"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/about.html?x=/docs", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/docs//", "/index.html"},  // only one trailing "/" is dropped
      {"/assets/app-1234abcd.js", "/assets/app-1234abcd.js"},
      {"/assets/app-1234abcd.js?v=2", "/assets/app-1234abcd.js"},
      {"/assets/missing-00000000.js", "/index.html"},
      {"/ABOUT", "/index.html"},  // paths compare exactly
      {"/../index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    // Inside the loop this local hides the fixture's served(), which the lines after the loop
    // call.
    const auto served = serve(c.url);
    ASSERT_TRUE(served) << c.url;
    EXPECT_EQ(served->path, c.served_path) << c.url;
  }
  // The path shows which file was chosen; the body shows that its own bytes were inflated.
  EXPECT_EQ(served("/about").body, "about page");
  EXPECT_EQ(served("/docs").body, "docs index");
}

TEST_F(Serving, NothingAnswersWithoutAnEntryPage) {
  // The entry page is the last fallback. Once it is gone an unknown URL gets no answer, but a page
  // found before that step is still served.
  files.erase("/index.html");
  EXPECT_FALSE(serve("/nowhere"));
  EXPECT_TRUE(serve("/about"));
}

TEST_F(Serving, ContentTypesFromTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  // content_type_for reads the path alone, so these files need not exist. The last dot decides, as
  // "a.js.map" is JSON and not a script, and letter case does not matter.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a-1.js", "text/javascript; charset=utf-8"},
      {"/assets/a-1.css", "text/css; charset=utf-8"},
      {"/assets/font-1.woff2", "font/woff2"},
      {"/assets/icon-light-1.png", "image/png"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/assets/PHOTO.JPG", "image/jpeg"},
      {"/assets/a.js.map", "application/json"},
      {"/assets/archive.bin", "application/octet-stream"},
      {"/assets/noextension", "application/octet-stream"},
      {"/assets.css/file", "application/octet-stream"},  // a folder's dot is no extension
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  EXPECT_EQ(served("/assets/style-1234abcd.css").content_type, "text/css; charset=utf-8");
  // The type follows the file found, not the URL: "/about" has no extension and would otherwise be
  // application/octet-stream.
  EXPECT_EQ(served("/about").content_type, "text/html; charset=utf-8");
}

TEST_F(Serving, HtmlPagesCarryThePolicyWithTheShellScriptHash) {
  // front() needs at least one hash in the list. The comparison below is with the whole policy, so
  // a second hash for these pages would fail it too.
  const auto hash = config.every_page_script_hashes.front();
  const std::string expected =
      "default-src 'self'; connect-src ipc:; "
      "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "script-src 'self' " +
      hash;
  for (const auto url : {"/", "/index.html?print=ab", "/about", "/docs/"}) {
    const auto served = serve(url);
    ASSERT_TRUE(served && served->content_security_policy) << url;
    EXPECT_EQ(*served->content_security_policy, expected) << url;
  }
  EXPECT_FALSE(served("/assets/app-1234abcd.js").content_security_policy);
  EXPECT_FALSE(served("/assets/style-1234abcd.css").content_security_policy);
}

TEST(Policy, SourcesMergeIntoTheirDirective) {
  const std::vector<std::string> one{"'sha256-A'"};
  const std::vector<std::string> two{"'sha256-A'", "'sha256-B'"};
  const std::vector<std::string> none;
  struct Case {
    std::string_view policy;
    // References, so the vectors must be named locals that outlive the table.
    const std::vector<std::string>& scripts;
    const std::vector<std::string>& styles;
    std::string_view expected;
  };
  // A directive that is missing is started with 'self', and one that lacks 'self' gains it before
  // the hashes. An empty list adds no directive, and stray spaces and empty directives disappear
  // even when nothing is added.
  const Case cases[] = {
      {"default-src 'self'", one, none, "default-src 'self'; script-src 'self' 'sha256-A'"},
      {"default-src 'self'", none, none, "default-src 'self'"},
      {"script-src 'self'", two, none, "script-src 'self' 'sha256-A' 'sha256-B'"},
      {"script-src 'none'", one, none, "script-src 'none' 'self' 'sha256-A'"},
      {"script-src https://x", one, none, "script-src https://x 'self' 'sha256-A'"},
      {"style-src 'self' 'unsafe-inline'", none, one, "style-src 'self' 'unsafe-inline' 'sha256-A'"},
      {"default-src 'self'", one, one,
       "default-src 'self'; script-src 'self' 'sha256-A'; style-src 'self' 'sha256-A'"},
      {" default-src  'self' ;; img-src data: ", none, none, "default-src 'self'; img-src data:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(policy_with_sources(c.policy, c.scripts, c.styles), c.expected) << c.policy;
}

TEST(Policy, DirectiveSourcesAreReplaced) {
  const std::string policy = "default-src 'self'; connect-src ipc:; img-src data:";
  // Unlike a merge, this drops the old sources. The directive keeps its place in the middle; one
  // that is absent, as in the next case, goes at the end.
  EXPECT_EQ(policy_with_directive(policy, "connect-src", "http://127.0.0.1:4000"),
            "default-src 'self'; connect-src http://127.0.0.1:4000; img-src data:");
  EXPECT_EQ(policy_with_directive("default-src 'self'", "connect-src", "'self'"),
            "default-src 'self'; connect-src 'self'");
}

TEST(Brotli, InflatesWholeStreamsThroughSmallBuffers) {
  // Larger than many 4,096-byte buffers, and not a multiple of their size.
  std::string text;
  // Each round adds two to five characters, so the text ends between 100,001 and 100,005 long,
  // between 24 and 25 buffers of 4,096. That takes at most about 50,000 rounds, which keeps i *
  // 7919 below 400 million and within int.
  for (int i = 0; text.size() < 100'001; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  EXPECT_EQ(inflate_brotli(brotli(text)), text);
  // An empty text still makes a stream with bytes in it, and must give an empty string, not a
  // refusal. The next case ends exactly on a buffer's edge.
  EXPECT_EQ(inflate_brotli(brotli("")), "");
  EXPECT_EQ(inflate_brotli(brotli(std::string(4096, 'x'))), std::string(4096, 'x'));
}

TEST(Brotli, DamagedStreamsAreRefused) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i);
  const auto stream = brotli(text);

  auto truncated = stream;
  truncated.resize(stream.size() / 2);
  auto trailing = stream;
  // The stream before this byte is whole, so a decoder that stops at its end must still notice
  // what follows.
  trailing.push_back(0);
  auto flipped = stream;
  flipped[0] ^= 0xff;
  std::vector<std::uint8_t> empty;
  std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'b', 'r'};

  for (const auto* damaged : {&truncated, &trailing, &flipped, &empty, &garbage}) {
    // The size printed on failure helps tell which of the streams was accepted.
    EXPECT_FALSE(inflate_brotli(*damaged)) << damaged->size();
  }
}

TEST_F(Serving, DamagedStoredFileIsNotServed) {
  files["/assets/app-1234abcd.js"].resize(3);
  // The path is found but its bytes do not inflate, and the entry page does not stand in for it.
  EXPECT_FALSE(serve("/assets/app-1234abcd.js"));
  EXPECT_TRUE(serve("/"));
}

// The store the build compiled in from the front end.
TEST(CompiledStore, EveryFileInflatesAndIsFoundByItsPath) {
  const auto assets = stored_assets();
  // An empty store would let the loop below pass without checking a file.
  ASSERT_FALSE(assets.empty());
  bool has_script = false;
  for (const auto& asset : assets) {
    EXPECT_TRUE(asset.path.starts_with("/")) << asset.path;
    const auto found = find_asset(asset.path);
    ASSERT_TRUE(found) << asset.path;
    // Compares addresses, not contents, so finding another file with equal bytes would fail.
    EXPECT_EQ(found->data(), asset.bytes.data()) << asset.path;
    EXPECT_TRUE(inflate_brotli(asset.bytes)) << asset.path;
    has_script = has_script || asset.path.ends_with(".js");
  }
  EXPECT_TRUE(has_script);
  // Before the first path, after the last, and beside a stored one.
  for (const auto path :
       {"", "/", "/a", "/\xff", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "/index.htmlx"}) {
    // find_asset has no fallbacks, so even "/" finds nothing here. "/index.htm" and "/index.htmlx"
    // catch a search that accepts a neighbour or a shared prefix.
    EXPECT_FALSE(find_asset(path)) << path;
  }
}

TEST(CompiledStore, ServesExactlyWhatTheFrontEndBuildWrote) {
  const std::filesystem::path dist = build_paths::kUiDist;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = "/";  // (appended, not concatenated: g++ 12 warns falsely on "/" + string)
    // generic_string separates folders with "/" on every platform, as the stored paths do.
    path += std::filesystem::relative(entry.path(), dist).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto stored = find_asset(path);
    ASSERT_TRUE(stored) << path;
    EXPECT_EQ(inflate_brotli(*stored), written) << path;
  }
  // Every file on disk was found under its own path, so equal counts mean that the store holds
  // nothing the folder lacks.
  EXPECT_EQ(files, stored_assets().size());
}

TEST(CompiledStore, EntryPageAnswersTheUnknownAndThePrintPage) {
  const auto config = create_context();
  // With no lookup passed, the files come from the compiled-in store.
  const auto entry = serve_page_file(config, "/index.html");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->body.find("<script type=\"module\""), std::string::npos);
  for (const auto url : {"/", "/index.html?print=0b7c", "/assets/index-00000000.js"}) {
    const auto served = serve_page_file(config, url);
    ASSERT_TRUE(served) << url;
    EXPECT_EQ(served->body, entry->body) << url;
    EXPECT_EQ(served->content_security_policy, entry->content_security_policy) << url;
  }
}

}  // namespace
}  // namespace spinrok
