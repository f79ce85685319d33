#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "argument_text.hpp"
#include "command_fixture.hpp"
#include "errno_signals.hpp"
#include "spinrok/commands/backup_commands.hpp"
#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {
namespace {

using nlohmann::json;
using testing_support::rejected;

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

// Argument text read member by member is judged exactly as the whole text's
// reader judges it: the same members, the same refusals.
TEST(ArgumentMembers, AgreeWithTheWholeTextsReader) {
  const std::vector<std::string> texts = {
      R"({"id":"x","n":[1,-2,3.5,true,null,{}]})",
      R"( { "id" : "a" , "id" : "b" } )",
      R"({"enc\u006fded":"AAAA","other":{"deep":[[[]]]}})",
      R"({"id":"\u010d\n\"","x":"\ud83d\ude00"})",
      "[]",
      "\"s\"",
      "0",
      "{}",
      R"({"a":)" + nested_arrays(kMaxArgumentDepth - 1) + "}",
      // Refused, each for the reason and at the byte the whole text's reader gives.
      R"({"a":)" + nested_arrays(kMaxArgumentDepth) + "}",
      R"({"a":1]})",
      R"({"a":"\u00"})",
      R"({"a":"\ud83d"})",
      "{\"a\":\"tab\there\"}",
      "{\"a\":\"\xff\"}",
      "{\"\xc3\":1}",
      R"({"a":tru})",
      R"({"a":1 "b":2})",
      R"({"a":1,})",
      "",
      "{} {}",
  };
  for (const std::string& text : texts) {
    const auto whole = read_message_arguments("get_player", text);
    const auto members = ArgumentMembers::read("get_player", text);
    if (!whole) {
      EXPECT_EQ(members, std::unexpected(whole.error())) << text;
      continue;
    }
    ASSERT_TRUE(members.has_value()) << text << ": " << members.error();
    for (const std::string key : {"id", "encoded", "a", "x", "n", "other"}) {
      const auto value = members->find(key);
      if (!whole->is_object() || !whole->contains(key)) {
        EXPECT_FALSE(value.has_value()) << text << " " << key;
        continue;
      }
      ASSERT_TRUE(value.has_value()) << text << " " << key;
      EXPECT_EQ(read_member_value("get_player", *value), whole->at(key)) << text << " " << key;
    }
  }
}

// An integer argument stays an integer when errno changes while it is read,
// as it does when WebKit stops the thread for its collector (json_integer.hpp):
// an `expectedRevision` of 0 read as 0.0 would refuse the save.
TEST(ArgumentMembers, AnIntegerStaysAnIntegerWhenErrnoChangesWhileItIsRead) {
  std::string zeros = "[0";
  for (int i = 1; i < 1000; ++i) zeros += ",0";
  zeros += "]";
  std::size_t floating = 0;
  testing_support::under_errno_signals([&] {
    for (int round = 0; round < 300; ++round) {
      const auto value = read_member_value("save_category_draw", zeros);
      ASSERT_TRUE(value.has_value()) << value.error();
      for (const auto& number : *value) floating += number.is_number_unsigned() ? 0 : 1;
    }
  });
  EXPECT_EQ(floating, 0u);
}

// A string member without escapes is read where it lies in the text; only an
// escaped one is decoded into a copy.
TEST(ArgumentMembers, AStringWithoutEscapesIsReadWhereItLies) {
  const std::string text = R"({"encoded":"U1FMaXRl","name":"a\/b"})";
  const auto members = ArgumentMembers::read("import_backup", text);
  ASSERT_TRUE(members.has_value());
  std::string decoded;
  const std::string_view encoded = json_string_contents(*members->find("encoded"), decoded);
  EXPECT_EQ(encoded, "U1FMaXRl");
  EXPECT_TRUE(encoded.data() > text.data() && encoded.data() + encoded.size() < text.data() + text.size());
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(json_string_contents(*members->find("name"), decoded), "a/b");
  EXPECT_EQ(decoded, "a/b");
}

// Memory that cannot be read: a dispatcher that so much as looks at argument
// text kept here ends the test with a fault.
class Unreadable {
 public:
  explicit Unreadable(std::size_t size) : size_(size) {
    pages_ = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~Unreadable() {
    if (pages_ != MAP_FAILED) munmap(pages_, size_);
  }
  Unreadable(const Unreadable&) = delete;
  Unreadable& operator=(const Unreadable&) = delete;
  bool mapped() const { return pages_ != MAP_FAILED; }
  std::string_view text(std::size_t size) const { return {static_cast<const char*>(pages_), size}; }

 private:
  void* pages_;
  std::size_t size_;
};

class ArgumentTexts : public testing_support::CommandTest {};

// The name is matched before the arguments are looked at, and arguments
// longer than their command takes are refused by their size alone.
TEST_F(ArgumentTexts, UnknownNamesAndOversizedArgumentsAreRefusedUnread) {
  const std::size_t size = 512 * 1024 * 1024;
  const Unreadable pages(size);
  ASSERT_TRUE(pages.mapped());
  bool answered = false;
  CommandMessage unknown{"no_such_command", ArgumentText{pages.text(size)}, "main",
                         [&](Answer) { answered = true; }};
  EXPECT_FALSE(invoke_handler(unknown, state, app));
  EXPECT_FALSE(answered);

  const auto limit = [](std::string_view name) { return argument_text_limit(name).value_or(0); };
  EXPECT_EQ(argument_text_limit("List_tournaments"), std::nullopt);
  for (const std::string name : {"list_tournaments", "save_player_checked", "save_report", "import_backup"}) {
    const std::size_t over = limit(name) + 1;
    ASSERT_LE(over, size) << name;
    EXPECT_EQ(invoke(name, ArgumentText{pages.text(over)}),
              rejected("invalid args for command `" + name + "`: the arguments are longer than the " +
                       std::to_string(over - 1) + " bytes it takes"))
        << name;
  }
  // The import of a backup takes the most: its whole text and an envelope.
  EXPECT_EQ(limit("list_tournaments"), 16u * 1024 * 1024);
  EXPECT_GE(limit("save_report"), 6 * 20'971'520u);
  EXPECT_GT(limit("import_backup"), max_backup_text_bytes);
  for (const auto name : command_names()) EXPECT_LE(limit(name), limit("import_backup")) << name;
}

// Within the bound the text is checked whole before the command takes
// anything, so a command without arguments refuses text that is not JSON; an
// argument the command reads as a string is refused for being an array
// without the array being built.
TEST_F(ArgumentTexts, TextWithinTheBoundIsCheckedWholeFirst) {
  EXPECT_EQ(
      call("list_tournaments", R"({"x":)" + nested_arrays(200'000) + "}"),
      rejected("invalid args for command `list_tournaments`: the arguments nest deeper than 64 levels"));
  EXPECT_EQ(call("list_tournaments", R"({"x":[1,]})"),
            rejected("invalid args for command `list_tournaments`: the arguments are not JSON text (error at "
                     "byte 9)"));
  EXPECT_EQ(
      call("get_player", R"({"id":[1,2,3]})"),
      rejected("invalid args `id` for command `get_player`: invalid type: sequence, expected a string"));
  EXPECT_EQ(
      call("import_backup", R"({"encoded":{"a":1}})"),
      rejected("invalid args `encoded` for command `import_backup`: invalid type: map, expected a string"));
  EXPECT_EQ(
      call("import_backup", R"({"encoded":"AAAA","encoded":5})"),
      rejected("invalid args `encoded` for command `import_backup`: invalid type: integer `5`, expected "
               "a string"));
  EXPECT_EQ(call("import_backup", R"({"encoded":5,"encoded":"AA=="})"), rejected("invalid_backup"));
}

}  // namespace
}  // namespace spinrok
