#pragma once
// The pieces of page serving, for the hosts and for tests that serve from a
// table of their own: the fallback walk over any asset lookup, Brotli
// inflation, content types and the policy text with sources merged in.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "spinrok/config/app_config.hpp"

namespace spinrok {

using AssetLookup = std::function<std::optional<std::span<const std::uint8_t>>(std::string_view path)>;

// serve_page_file over `lookup` instead of the compiled asset store.
std::optional<ServedFile> serve_page_file(const AppConfig& config, std::string_view url_path,
                                          const AssetLookup& lookup);

// The whole Brotli stream inflated, or none when it is damaged, truncated or
// followed by stray bytes.
std::optional<std::string> inflate_brotli(std::span<const std::uint8_t> stream);

// The Content-Type of a file, from its extension (letter case ignored).
std::string_view content_type_for(std::string_view path);

// `policy` with script and style sources merged into "script-src" and
// "style-src". A directive that receives sources and lacks 'self' (or does
// not exist yet, and is then appended) gets 'self' before them.
std::string policy_with_sources(std::string_view policy, std::span<const std::string> script_sources,
                                std::span<const std::string> style_sources);

// `policy` with the sources of directive `name` replaced by `sources`
// (appended when the policy has no such directive).
std::string policy_with_directive(std::string_view policy, std::string_view name, std::string_view sources);

}  // namespace spinrok
