/*
 * Checks that `parse_text_id` reads one UUID from its hyphenated, plain, braced and `urn:uuid:`
 * forms, and answers `not_found` for other text.
 */
#include "spinrok/commands/database.hpp"

#include <gtest/gtest.h>

namespace spinrok {
namespace {

TEST(TextId, TheFourUuidFormsNameTheSameRecordAndAnythingElseIsNotFound) {
  const Uuid id = *Uuid::parse("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
  for (const char* text : {"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0",
                           "0f1e2d3c4b5a49688776a5b4c3d2e1f0", "{0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0}",
                           "urn:uuid:0f1e2d3c-4b5a-4968-8776-A5B4C3D2E1F0"}) {
    EXPECT_EQ(parse_text_id(text), id) << text;
  }
  // Near misses: outer spaces, a hyphen one place late, an upper-case prefix, braces without
  // hyphens, and a final `g`, which is no hex digit.
  for (const char* text :
       {"", "x", " 0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0 ",
        "0f1e2d3c4-b5a-4968-8776-a5b4c3d2e1f0", "URN:UUID:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0",
        "{0f1e2d3c4b5a49688776a5b4c3d2e1f0}", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1fg"}) {
    EXPECT_EQ(parse_text_id(text), std::unexpected(ErrorCode::not_found)) << text;
  }
}

}  // namespace
}  // namespace spinrok
