/*
 * Pins the texts that parse_resize_edge accepts. The match is exact: another case, an underscore
 * or a trailing blank gives nullopt, not a nearby edge.
 */
#include <gtest/gtest.h>

#include "spinrok/shell/window_operation.hpp"

namespace spinrok {
namespace {

TEST(ResizeEdge, TheEightDirectionsOfThePageAndNothingElse) {
  const std::pair<const char*, ResizeEdge> known[] = {
      {"north", ResizeEdge::north},
      {"south", ResizeEdge::south},
      {"east", ResizeEdge::east},
      {"west", ResizeEdge::west},
      {"north-east", ResizeEdge::north_east},
      {"north-west", ResizeEdge::north_west},
      {"south-east", ResizeEdge::south_east},
      {"south-west", ResizeEdge::south_west},
  };
  for (const auto& [name, edge] : known) EXPECT_EQ(parse_resize_edge(name), edge) << name;
  // "north_east" is how the enumerator is spelled, yet only the hyphenated form is accepted.
  for (const char* name : {"", "North", "northeast", "north_east", "up", "north-east "}) {
    EXPECT_EQ(parse_resize_edge(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace spinrok
