/*
 * Turns a request URL into a stored file with its content type and, for HTML, a content-security
 * policy. The path of the URL is tried under several names against a lookup, the first stored
 * match is inflated from Brotli, and the matched name, not the requested one, decides type and
 * policy. Policies are edited by parsing the text into directives, changing the list and writing
 * it back. Nothing is kept between calls.
 */
#include "spinrok/config/serving.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/decode.h>

namespace spinrok {

namespace {

constexpr std::string_view entry_page = "/index.html";

// The path part of a request URL: no query, no fragment, a leading "/", and
// at most one trailing "/" dropped (so "/" stands for the entry page).
std::string request_path(std::string_view url_path) {
  // Without "?" or "#" the search gives npos and substr keeps the whole text.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  std::string path(url_path);
  // The slash is added before one is dropped, so both "" and "/" end as "". The candidate built
  // from "" plus "/index.html" then finds the entry page.
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  if (path.ends_with('/')) path.pop_back();
  return path;
}

// Only the text is folded to lower case, and only for ASCII letters, so the suffix must be passed
// in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(
      suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); });
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits at semicolons, then at spaces and tabs: the first word of a piece is the directive's
// name, the rest its sources. Blank pieces, such as the one after a closing semicolon, are
// dropped. Order and repeated names are kept.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // For "a b; c", six characters long, the pieces end at 3 and 6. The next start is then 7, past
  // the size, which ends the loop.
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    const auto text = policy.substr(start, end - start);
    Directive directive;
    std::size_t at = 0;
    while (at < text.size()) {
      const auto word_start = text.find_first_not_of(" \t", at);
      if (word_start == std::string_view::npos) break;
      const auto word_end = std::min(text.find_first_of(" \t", word_start), text.size());
      std::string word(text.substr(word_start, word_end - word_start));
      if (directive.name.empty()) {
        directive.name = std::move(word);
      } else {
        directive.sources.push_back(std::move(word));
      }
      at = word_end;
    }
    if (!directive.name.empty()) directives.push_back(std::move(directive));
    start = end + 1;
  }
  return directives;
}

std::string format_policy(const std::vector<Directive>& directives) {
  std::string text;
  for (const auto& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) text += " " + source;
  }
  return text;
}

// Finds the first directive of that name or appends an empty one. The reference points into the
// vector, so it must not be used after another directive is added.
Directive& directive_named(std::vector<Directive>& directives, std::string_view name) {
  const auto found =
      std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
  if (found != directives.end()) return *found;
  return directives.emplace_back(Directive{std::string(name), {}});
}

// An empty list must leave the policy alone: browsers ignore 'unsafe-inline' once a directive
// holds a hash, and a new directive would replace the default-src fallback.
void merge(std::vector<Directive>& directives, std::string_view name, std::span<const std::string> sources) {
  if (sources.empty()) return;
  auto& directive = directive_named(directives, name);
  // Once script-src exists, default-src no longer covers scripts. Without 'self' here, a page
  // could run the hashed scripts but not load its own script files.
  if (std::find(directive.sources.begin(), directive.sources.end(), "'self'") == directive.sources.end()) {
    directive.sources.push_back("'self'");
  }
  directive.sources.insert(directive.sources.end(), sources.begin(), sources.end());
}

// The hashes for every page come first, then those of entries whose path equals the given one
// exactly. A page without an entry still gets the shared script hashes.
std::string policy_for(const AppConfig& config, std::string_view path) {
  std::vector<std::string> scripts = config.every_page_script_hashes;
  std::vector<std::string> styles;
  for (const auto& page : config.page_policy_sources) {
    if (page.path != path) continue;
    scripts.insert(scripts.end(), page.script_hashes.begin(), page.script_hashes.end());
    styles.insert(styles.end(), page.style_hashes.begin(), page.style_hashes.end());
  }
  return policy_with_sources(config.content_security_policy, scripts, styles);
}

}  // namespace

// Inflates a complete stream in pieces of at most 4096 bytes. Gives nothing when the decoder
// cannot be created or the stream is empty, cut short, damaged or followed by extra bytes.
std::optional<std::string> inflate_brotli(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string inflated;
  std::array<std::uint8_t, 4096> buffer{};
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  while (true) {
    // Each round reuses the whole buffer, while next_in and available_in carry on from where the
    // decoder stopped.
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                      &next_out, nullptr);
    // Appended before the result is looked at, because the last piece arrives together with the
    // success result.
    inflated.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the stored file is not what
        // the build wrote.
        if (available_in != 0) return std::nullopt;
        return inflated;
      // The whole stream was handed over at the start, so a request for more input can't be met.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  };
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  const auto name = path.substr(path.find_last_of('/') + 1);
  for (const auto& type : types) {
    if (ends_with_ignoring_case(name, type.extension)) return type.content_type;
  }
  return "application/octet-stream";
}

std::string policy_with_sources(std::string_view policy, std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources) {
  auto directives = parse_policy(policy);
  merge(directives, "script-src", script_sources);
  merge(directives, "style-src", style_sources);
  return format_policy(directives);
}

// Replaces the sources of one directive, where policy_with_sources adds to them. The name must be
// a non-empty word.
std::string policy_with_directive(std::string_view policy, std::string_view name, std::string_view sources) {
  auto directives = parse_policy(policy);
  auto& directive = directive_named(directives, name);
  // Putting the name in front lets parse_policy split the sources. Only the first directive is
  // taken, so anything after a semicolon in the sources is dropped.
  directive.sources = parse_policy(std::string(name) + " " + std::string(sources)).front().sources;
  return format_policy(directives);
}

std::optional<ServedFile> serve_page_file(const AppConfig& config, std::string_view url_path,
                                          const AssetLookup& lookup) {
  const auto path = request_path(url_path);
  // For "/help" the order is "/help", "/help.html", "/help/index.html", "/index.html". An unknown
  // path therefore gets the entry page, and the result is empty only if that is not stored either
  // or a match fails to inflate.
  for (const auto& candidate : {path, path + ".html", path + "/index.html", std::string(entry_page)}) {
    const auto stored = lookup(candidate);
    if (!stored) continue;
    auto body = inflate_brotli(*stored);
    // A damaged file ends the search; falling through would serve another page in its place.
    if (!body) return std::nullopt;
    ServedFile file{candidate, std::string(content_type_for(candidate)), std::move(*body), std::nullopt};
    if (ends_with_ignoring_case(candidate, ".html"))
      file.content_security_policy = policy_for(config, candidate);
    return file;
  }
  return std::nullopt;
}

std::optional<ServedFile> serve_page_file(const AppConfig& config, std::string_view url_path) {
  return serve_page_file(config, url_path, [](std::string_view path) { return find_asset(path); });
}

}  // namespace spinrok
