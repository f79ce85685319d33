// The argument kinds of the command table, read through the dispatcher's own
// routine with bodies that echo what they received.

#include <gtest/gtest.h>

#include <ostream>

#include "answer_printer.hpp"
#include "dispatch.hpp"
#include "spinrok/commands/fake_shell_services.hpp"
#include "spinrok/domain/entries.hpp"
#include "test_support.hpp"

namespace spinrok {
namespace {

using namespace dispatch_detail;
using nlohmann::json;

// The surroundings a handler needs to run: a shell without folders, an app and fresh shared state.
// App is built from shell, and members are initialised in the order they are declared, so shell
// has to stay above it.
struct Harness {
  FakeShellServices shell{std::nullopt, std::nullopt};
  App app{shell, testing_support::counting_ids()};
  SharedState state;

  // Runs one handler body on `payload` under the command name "probe".
  template <class Handler>
  Answer run(const json& payload, Handler handler) {
    // The callback writes into this local by reference, so a handler has to answer before run
    // returns. One that kept the message for later would write to a dead variable.
    Answer answer;
    CommandMessage message{"probe", payload, "main", [&](Answer a) { answer = std::move(a); }};
    Call call(message, state, app);
    handler(call);
    // Without an answer the default Answer would come back and the caller's comparison would fail
    // for an unclear reason, so this is reported on its own.
    EXPECT_TRUE(call.answered());
    return answer;
  }
};

// The whole refusal as the JSON text of a string. The dump adds the outer quotes and escapes inner
// ones: a detail of string "1" arrives as string \"1\".
std::string refusal(std::string_view key, std::string_view detail) {
  return json("invalid args `" + std::string(key) + "` for command `probe`: " + std::string(detail)).dump();
}

// A body that answers the value it received as its JSON text.
template <class T>
std::expected<T, ErrorCode> echo(T value) {
  return value;
}

// In the parameterised suites the name becomes the end of the test's name, so it has to be unique
// within its suite and made of letters, digits and underscores.
struct KindCase {
  std::string name;
  json payload;
  std::optional<std::string> answer;  // the echoed JSON; none: refused with `detail`
  std::string detail = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Sends the payload through arg, the echo body and back to JSON. An accepted case therefore pins
// the value as it was understood, not as it was written: an upper-case id comes back in lower
// case. A refused case pins the full message, including the key.
template <class T>
void check(const KindCase& c, std::string_view key) {
  Harness harness;
  const Answer answer = harness.run(c.payload, [&](Call& call) { dispatch(call, echo<T>, arg<T>(key)); });
  if (c.answer) {
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(answer, (Answer{true, *c.answer}));
  } else {
    EXPECT_EQ(answer, (Answer{false, refusal(key, c.detail)}));
  }
}

class EnumerationArgument : public testing::TestWithParam<KindCase> {};

// The name of a variant may come as plain text or as the only member of an object whose value is
// null, so "singles" and {"singles": null} mean the same. Names are compared exactly: a capital or
// a leading blank makes an unknown variant.
TEST_P(EnumerationArgument, TextOrSingleMemberObjectWithNull) { check<Discipline>(GetParam(), "discipline"); }

// A brace list made up of pairs that begin with a string becomes a JSON object, so {{"singles",
// nullptr}} is {"singles": null}. The two-member and the empty object get the same message, since
// either way there is no single key to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnumerationArgument,
    testing::Values(
        KindCase{"text", {{"discipline", "doubles"}}, "\"doubles\""},
        KindCase{"unit_object", {{"discipline", {{"singles", nullptr}}}}, "\"singles\""},
        KindCase{"capitalised",
                 {{"discipline", "Singles"}},
                 std::nullopt,
                 "unknown variant `Singles`, expected `singles` or `doubles`"},
        KindCase{"leading_blank",
                 {{"discipline", " singles"}},
                 std::nullopt,
                 "unknown variant ` singles`, expected `singles` or `doubles`"},
        KindCase{"object_with_value",
                 {{"discipline", {{"singles", 1}}}},
                 std::nullopt,
                 "invalid type: integer `1`, expected unit"},
        KindCase{"object_with_two_members",
                 {{"discipline", {{"singles", nullptr}, {"doubles", nullptr}}}},
                 std::nullopt,
                 "invalid value: map, expected map with a single key"},
        KindCase{"empty_object",
                 {{"discipline", json::object()}},
                 std::nullopt,
                 "invalid value: map, expected map with a single key"},
        KindCase{
            "number", {{"discipline", 0}}, std::nullopt, "invalid type: integer `0`, expected string or map"},
        KindCase{
            "null", {{"discipline", nullptr}}, std::nullopt, "invalid type: null, expected string or map"}),
    [](const auto& info) { return info.param.name; });

class UuidArgument : public testing::TestWithParam<KindCase> {};

// The lengths in the last case's message match the four accepted forms: 32 digits alone, 36 with
// hyphens, 38 with braces around those, and 45 with the nine characters of urn:uuid: in front.
TEST_P(UuidArgument, FourTextFormsAndNothingElse) { check<Uuid>(GetParam(), "tournamentId"); }

// Every accepted form is answered as this hyphenated lower-case text. The quotes belong to it,
// because answers are compared as JSON text.
const std::string kId = "\"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, UuidArgument,
    testing::Values(
        KindCase{"hyphenated", {{"tournamentId", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"}}, kId},
        KindCase{"simple_upper", {{"tournamentId", "0F1E2D3C4B5A49688776A5B4C3D2E1F0"}}, kId},
        KindCase{"braced", {{"tournamentId", "{0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0}"}}, kId},
        KindCase{"urn", {{"tournamentId", "urn:uuid:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"}}, kId},
        KindCase{"number",
                 {{"tournamentId", 7}},
                 std::nullopt,
                 "invalid type: integer `7`, expected a formatted UUID string"},
        KindCase{"short_text",
                 {{"tournamentId", "x"}},
                 std::nullopt,
                 "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 1"}),
    [](const auto& info) { return info.param.name; });

class IntegerArgument : public testing::TestWithParam<KindCase> {};

// Nothing is converted to fit: the text "1" is not parsed and 1.5 is not truncated. The largest
// value is 2^64 - 1, which a detour through a double would round up to 2^64.
TEST_P(IntegerArgument, OnlyIntegersOfTheRange) { check<std::uint64_t>(GetParam(), "group"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerArgument,
    testing::Values(
        KindCase{"zero", {{"group", 0}}, "0"},
        KindCase{"largest", {{"group", 18446744073709551615ull}}, "18446744073709551615"},
        KindCase{"negative", {{"group", -1}}, std::nullopt, "invalid value: integer `-1`, expected u64"},
        KindCase{"text", {{"group", "1"}}, std::nullopt, "invalid type: string \"1\", expected u64"},
        KindCase{
            "fraction", {{"group", 1.5}}, std::nullopt, "invalid type: floating point `1.5`, expected u64"}),
    [](const auto& info) { return info.param.name; });

// The range follows the type asked for. The -1 refused above as a u64 is fine as a signed 64-bit
// value, and 4294967296, one past the 32-bit maximum, is refused rather than wrapped to 0.
TEST(SignedAndNarrowIntegers, KeepTheirOwnRanges) {
  check<std::int64_t>({"negative_fee", {{"feeMinor", -1}}, "-1"}, "feeMinor");
  check<std::uint32_t>({"u32_max", {{"expectedRevision", 4294967295ull}}, "4294967295"}, "expectedRevision");
  check<std::uint32_t>({"u32_over",
                        {{"expectedRevision", 4294967296ull}},
                        std::nullopt,
                        "invalid value: integer `4294967296`, expected u32"},
                       "expectedRevision");
}

// Elements are read in order and the first bad one decides the answer, worded as it would be for a
// single value.
TEST(ListArgument, RefusedWholeAtItsFirstBadElement) {
  check<std::vector<Uuid>>({"ok", {{"seeds", {"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"}}}, "[" + kId + "]"},
                           "seeds");
  // An empty list is a value of its own, not a missing argument.
  check<std::vector<Uuid>>({"empty", {{"seeds", json::array()}}, "[]"}, "seeds");
  // Both 3 and "y" are wrong here, but only 3 is reported, because reading stops there.
  check<std::vector<Uuid>>({"bad_second",
                            {{"seeds", {"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", 3, "y"}}},
                            std::nullopt,
                            "invalid type: integer `3`, expected a formatted UUID string"},
                           "seeds");
  // A lone id is not taken as a list of one.
  check<std::vector<Uuid>>(
      {"not_a_list",
       {{"seeds", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"}},
       std::nullopt,
       "invalid type: string \"0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0\", expected a sequence"},
      "seeds");
}

// The body turns the optional into one of three words, so that "none" and a given false can be
// told apart in the answer.
TEST(OptionalArgument, AbsentAndNullAreNoneAndAnythingElseMustFit) {
  Harness harness;
  const auto probe = [&](const json& payload) {
    return harness.run(payload, [](Call& call) {
      dispatch(
          call,
          [](std::optional<bool> flag) -> std::expected<std::string, ErrorCode> {
            return flag ? (*flag ? "true" : "false") : "none";
          },
          optional_arg<bool>("invalidateDownstream"));
    });
  };
  EXPECT_EQ(probe(json::object()), (Answer{true, "\"none\""}));
  EXPECT_EQ(probe({{"invalidateDownstream", nullptr}}), (Answer{true, "\"none\""}));
  EXPECT_EQ(probe({{"invalidateDownstream", false}}), (Answer{true, "\"false\""}));
  EXPECT_EQ(probe({{"invalidateDownstream", true}}), (Answer{true, "\"true\""}));
  // A number is no boolean, so 1 does not pass for true.
  EXPECT_EQ(
      probe({{"invalidateDownstream", 1}}),
      (Answer{false, refusal("invalidateDownstream", "invalid type: integer `1`, expected a boolean")}));
}

// The counter shows whether the body ran at all: it must stay at 0 until both arguments have been
// read.
TEST(Parameters, TakenInOrderAndTheFirstFailureStopsTheRest) {
  Harness harness;
  int calls = 0;
  const auto probe = [&](const json& payload) {
    return harness.run(payload, [&](Call& call) {
      dispatch(
          call,
          [&](const Uuid&, const Uuid&) -> std::expected<void, ErrorCode> {
            ++calls;
            return {};
          },
          arg<Uuid>("tournamentId"), arg<Uuid>("categoryId"));
    });
  };
  EXPECT_EQ(probe(json::object()),
            (Answer{false, refusal("tournamentId", "command probe missing required key tournamentId")}));
  // The categoryId is wrong too, yet the missing tournamentId is named, since it comes first in
  // the parameter list and not in the payload.
  EXPECT_EQ(probe({{"categoryId", 1}}),
            (Answer{false, refusal("tournamentId", "command probe missing required key tournamentId")}));
  EXPECT_EQ(calls, 0);
  // A body that returns void answers null.
  EXPECT_EQ(probe({{"tournamentId", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"},
                   {"categoryId", "0f1e2d3c4b5a49688776a5b4c3d2e1f0"}}),
            (Answer{true, "null"}));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace spinrok
