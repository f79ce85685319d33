#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {
namespace {

using nlohmann::json;

// `depth` objects, each holding the next under "a", around a 1.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  return text + "1" + std::string(depth, '}');
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(MessageArguments, ReadsEveryJsonValueAsTheParserWould) {
  for (const std::string& text :
       std::vector<std::string>{R"({"id":"x","n":[1,-2,3.5,true,null,{}]})", "[]", "\"s\"", "0", "null",
                                R"( {"a":{"b":[{"c":"\u010d"}]}} )", nested_objects(kMaxArgumentDepth),
                                nested_arrays(kMaxArgumentDepth)}) {
    const auto read = read_message_arguments("list_players", text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error();
    EXPECT_EQ(*read, json::parse(text)) << text;
  }
  // A repeated key keeps its last value, as nlohmann's own parser does.
  EXPECT_EQ(read_message_arguments("get_player", R"({"id":"a","id":"b"})"), json({{"id", "b"}}));
}

TEST(MessageArguments, NestingPastTheBoundIsRefusedWithoutRecursing) {
  const std::string deep = "invalid args for command `get_player`: the arguments nest deeper than 64 levels";
  for (const std::string& text :
       std::vector<std::string>{nested_objects(kMaxArgumentDepth + 1), nested_arrays(kMaxArgumentDepth + 1),
                                nested_objects(60'000), nested_arrays(200'000),
                                // Unfinished: refused at the bound, before the end is reached.
                                std::string(1'000'000, '[')}) {
    EXPECT_EQ(read_message_arguments("get_player", text), std::unexpected(deep)) << text.size();
  }
}

TEST(MessageArguments, TextThatIsNotJsonIsRefused) {
  for (const std::string text : {"", "{", R"({"a":1]})", "[1,]", "{} {}", "nul", "\"\xff\"", R"({"a":1)"}) {
    const auto read = read_message_arguments("get_player", text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_TRUE(
        read.error().starts_with("invalid args for command `get_player`: the arguments are not JSON text"))
        << read.error();
  }
}

}  // namespace
}  // namespace spinrok
