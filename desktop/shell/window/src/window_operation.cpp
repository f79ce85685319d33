/*
 * Maps eight edge names to ResizeEdge values and builds the texts for refused and malformed calls.
 */
#include "spinrok/shell/window_operation.hpp"

#include <array>
#include <utility>

namespace spinrok {

// The whole name must match, case included: "north-east" gives north_east, while "North" and an
// empty name give none.
std::optional<ResizeEdge> parse_resize_edge(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, ResizeEdge>, 8> kEdges = {{
      {"north", ResizeEdge::north},
      {"south", ResizeEdge::south},
      {"east", ResizeEdge::east},
      {"west", ResizeEdge::west},
      {"north-east", ResizeEdge::north_east},
      {"north-west", ResizeEdge::north_west},
      {"south-east", ResizeEdge::south_east},
      {"south-west", ResizeEdge::south_west},
  }};
  for (const auto& [text, edge] : kEdges) {
    if (text == name) return edge;
  }
  return std::nullopt;
}

// The parts go in unchanged: "window", "close" and "main" give "window.close not allowed on window
// main".
std::string operation_refusal_text(std::string_view group, std::string_view op, std::string_view label) {
  return std::string(group) + "." + std::string(op) + " not allowed on window " + std::string(label);
}

std::string foreign_page_refusal_text() { return "Spinrok: this page may not call the program"; }

std::string malformed_message_text() { return "Spinrok: a message must be {kind, name or op, args}"; }

}  // namespace spinrok
