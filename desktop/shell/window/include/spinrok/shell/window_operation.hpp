#pragma once
// The built-in operations that a page may ask for, read from the page's
// message. Which window may run which operation is the permission
// table's to say (spinrok/config/app_config.hpp).

#include <optional>
#include <string>
#include <string_view>

namespace spinrok {

// The eight edges and corners a resize drag starts from, as the page names
// them ("north", "north-east", ...).
enum class ResizeEdge { north, south, east, west, north_east, north_west, south_east, south_west };

std::optional<ResizeEdge> parse_resize_edge(std::string_view name);

// The shell's answer to an operation of `group` that the window may not run,
// or that does not exist.
std::string operation_refusal_text(std::string_view group, std::string_view op, std::string_view label);

// The shell's answer to any message from a page that the program did not
// serve itself.
std::string foreign_page_refusal_text();

// The shell's answer to a message that is not one of the two shapes the page
// script sends.
std::string malformed_message_text();

}  // namespace spinrok
