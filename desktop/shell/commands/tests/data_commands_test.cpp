/*
 * Drives the commands for tournaments, categories, players, entries and cash through `call`, which
 * takes a command name and JSON text, and compares the Answer with an exact result or refusal
 * code. The fixture's constructor stores one tournament and four players before each test body;
 * `add` and `enter` then create categories and entries, whose generated ids are read from the
 * answers and spliced into later requests. Some tests call `poison_database()` to tell work done
 * before the database lock from work done under it. Everything a test wants stored has to be set
 * up before that call, because locked commands answer `storage` from then on.
 */
#include <gtest/gtest.h>

#include "command_fixture.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
using nlohmann::json;

// The fixture's constructor stores this tournament. `kMissing` is a well-formed UUID under which
// no test stores anything, so a `not_found` for it comes from the lookup and not from parsing the
// id.
const std::string kTournament = "7a000000-0000-4000-8000-000000000001";
const std::string kMissing = "7a000000-0000-4000-8000-0000000000ff";

std::string player(std::uint64_t n) { return test_player_id(n).to_string(); }

class DataCommands : public CommandTest {
 protected:
  DataCommands() {
    // EXPECT is used because GoogleTest's fatal ASSERT macros cannot be used in a constructor. If
    // this set-up fails, the failure is reported but the test body still runs. The `cover` key is
    // left out here and counts as null.
    EXPECT_TRUE(
        call("create_tournament_with_cover", R"({"id":")" + kTournament + R"(","name":"Kup"})").resolved);
    save_players(1, 4);
  }

  // Adds a category and answers its id.
  std::string add(const std::string& name, const std::string& discipline = "singles") {
    // Name and discipline are spliced into the JSON as they are, so a quote or backslash in either
    // would break the request.
    const Answer answer = call("add_category", R"({"tournamentId":")" + kTournament + R"(","name":")" + name +
                                                   R"(","discipline":")" + discipline +
                                                   R"(","format":"knockout","feeMinor":0})");
    EXPECT_TRUE(answer.resolved) << answer.json;
    // The command answers the whole tournament, not the category alone. The id is taken from the
    // last element, so this helper relies on new categories being appended at the end.
    return json::parse(answer.json)["categories"].back()["id"];
  }

  // `player_ids` is raw JSON and is inserted without quotes, so callers pass a complete array such
  // as `["..."]`. That lets tests also send `[]` or an array with a number in it.
  Answer enter(const std::string& category, const std::string& player_ids) {
    return call("register_entry", R"({"tournamentId":")" + kTournament + R"(","categoryId":")" + category +
                                      R"(","playerIds":)" + player_ids + "}");
  }
};

TEST_F(DataCommands, TournamentsAnswerTheirRecordsKeysInOrder) {
  // The expected answer is kept as text because the order of keys is part of what is checked.
  // Parsing it into nlohmann's default `json` would sort the keys and hide a change of order.
  const std::string created = R"({"completed":false,"registered_count":0,"cover":null,"id":")" + kTournament +
                              R"(","name":"Kup","categories":[]})";
  // A repeat, with the cover left out or null, answers the stored tournament.
  EXPECT_EQ(
      call("create_tournament_with_cover", R"({"id":")" + kTournament + R"(","name":" Kup ","cover":null})"),
      resolved(created));
  // Exactly one element: the repeated create above did not add a second tournament.
  EXPECT_EQ(call("list_tournaments"), resolved("[" + created + "]"));
  // The repeat with " Kup " was accepted because outer spaces are dropped before names are
  // compared. Letter case still counts, so "KUP" under the same id is a conflict.
  EXPECT_EQ(call("create_tournament_with_cover", R"({"id":")" + kTournament + R"(","name":"KUP"})"),
            rejected("draw_conflict"));
  EXPECT_EQ(
      call("update_tournament_details",
           R"({"id":")" + kTournament + R"(","name":"Kup 2026","expectedName":"Kup","expectedCover":null})"),
      resolved(R"({"completed":false,"registered_count":0,"cover":null,"id":")" + kTournament +
               R"(","name":"Kup 2026","categories":[]})"));
  // `expectedName` must match the name stored now. The update above turned "Kup" into "Kup 2026",
  // so a second edit that still expects "Kup" is stale and is refused.
  EXPECT_EQ(call("update_tournament_details",
                 R"({"id":")" + kTournament + R"(","name":"Kup 3","expectedName":"Kup","cover":null})"),
            rejected("draw_conflict"));
}

TEST_F(DataCommands, AddCategoryReadsItsTournamentIdAsText) {
  // Starts with the quote that closes the tournament id and stops just before the fee's value.
  // Each call puts an id in front and a number behind, so `{"tournamentId":"x` + args + `0}` is
  // one complete request.
  const std::string args = R"(","name":"Seniori","discipline":"singles","format":"knockout","feeMinor":)";
  // "x" is a string, so it passes argument decoding and fails only as an identifier, with
  // `not_found`. The number 7 further down is not a string and gets the longer decoding message
  // instead.
  EXPECT_EQ(call("add_category", R"({"tournamentId":"x)" + args + "0}"), rejected("not_found"));
  EXPECT_EQ(call("add_category", R"({"tournamentId":")" + kMissing + args + "0}"), rejected("not_found"));
  EXPECT_EQ(call("add_category", R"({"tournamentId":")" + kTournament + args + "-1}"),
            rejected("invalid_cash"));
  EXPECT_EQ(call("add_category",
                 R"({"tournamentId":7,"name":"S","discipline":"singles","format":"knockout","feeMinor":0})"),
            rejected("invalid args `tournamentId` for command `add_category`: invalid type: integer `7`, "
                     "expected a string"));
  const Answer added = call("add_category", R"({"tournamentId":")" + kTournament + args + "1500}");
  ASSERT_TRUE(added.resolved);
  const std::string id = json::parse(added.json)["categories"][0]["id"];
  // The id is generated, so it is read from the answer first and then built into the expected
  // text. Searching the raw text checks the category's key order as well as its values.
  EXPECT_NE(added.json.find(R"("categories":[{"completed":false,"archived":false,"fee_minor":1500,"id":")" +
                            id + R"(","name":"Seniori","discipline":"singles","format":"knockout"}])"),
            std::string::npos)
      << added.json;
}

TEST_F(DataCommands, DeleteCategoryArchivesOneWithEntriesAndReloads) {
  const std::string used = add("Seniori");
  const std::string empty = add("Juniori");
  // This single entry is the only difference in use between the two categories, and it decides
  // whether deleting archives or removes.
  ASSERT_TRUE(enter(used, "[\"" + player(1) + "\"]").resolved);
  const std::string ids = R"({"tournamentId":")" + kTournament + R"(","categoryId":")";

  const Answer archived = call("delete_category", ids + used + "\"}");
  ASSERT_TRUE(archived.resolved);
  // The category with an entry is still in the answer, now marked as archived.
  EXPECT_TRUE(json::parse(archived.json)["categories"][0]["archived"].get<bool>());
  const Answer removed = call("delete_category", ids + empty + "\"}");
  ASSERT_TRUE(removed.resolved);
  // Two categories existed and the empty one is really gone, so only the archived one is left.
  EXPECT_EQ(json::parse(removed.json)["categories"].size(), 1u);
  EXPECT_EQ(call("delete_category", ids + kMissing + "\"}"), rejected("not_found"));
  // Unlike `tournamentId` in `add_category`, this key is decoded straight into a UUID. Malformed
  // text is therefore refused with a decoding message, while a well-formed id without a record
  // gives `not_found`.
  EXPECT_EQ(call("delete_category", ids + "x\"}"),
            rejected("invalid args `categoryId` for command `delete_category`: UUID parsing failed: invalid "
                     "length: expected 32, 36, 38 or 45 characters, found 1"));
}

TEST_F(DataCommands, PlayersByIdTextInAnyOfTheFourForms) {
  const Answer found = call("get_player", R"({"id":")" + player(2) + "\"}");
  ASSERT_TRUE(found.resolved);
  EXPECT_EQ(json::parse(found.json)["name"], "Igra\u010d 2");
  std::string upper = player(2);
  // `std::toupper` is undefined for negative values other than EOF, and plain `char` may be
  // signed, hence the cast to `unsigned char` first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string simple = player(2);
  std::erase(simple, '-');
  // Each form is compared with the whole first answer, so upper case, braces, the `urn:uuid:`
  // prefix and missing hyphens must all lead to the same record.
  for (const std::string& form : {upper, "{" + player(2) + "}", "urn:uuid:" + player(2), simple}) {
    EXPECT_EQ(call("get_player", R"({"id":")" + form + "\"}"), found) << form;
  }
  EXPECT_EQ(call("get_player", R"({"id":"x"})"), rejected("not_found"));
  EXPECT_EQ(call("get_player", R"({"id":")" + kMissing + "\"}"), rejected("not_found"));
  EXPECT_EQ(call("delete_player", R"({"id":"x"})"), rejected("not_found"));
  EXPECT_EQ(call("delete_player", R"({"id":")" + player(4) + "\"}"), resolved("null"));
  // Four players were saved and one was deleted; the refused deletion of "x" removed nobody.
  EXPECT_EQ(json::parse(call("list_players").json).size(), 3u);
}

TEST_F(DataCommands, SavePlayerChecked) {
  const std::string id = "7a000000-0000-4000-8000-000000000020";
  // Name and city carry outer spaces on purpose: " Ana " is stored as "Ana", and the city loses
  // its spaces in the same way.
  const std::string request =
      R"({"requestId":"7a000000-0000-4000-8000-000000000021","playerId":")" + id +
      R"(","name":" Ana ","club":"STK","profile":{"birth_year":2001,"city":" Ni\u0161 "}})";
  const std::string stored = R"({"id":")" + id +
                             R"(","name":"Ana","club":"STK","birth_year":2001,"city":"Ni)"
                             "\u0161"
                             R"(","country":"",)"
                             R"("email":"","phone":"","notes":"","photo":null})";
  // Without the `expected` key, and repeated: answered from storage.
  EXPECT_EQ(call("save_player_checked", request), resolved(stored));
  EXPECT_EQ(call("save_player_checked", request), resolved(stored));
  EXPECT_EQ(call("get_player", R"({"id":")" + id + "\"}"), resolved(stored));

  // Left open after `"expected":` so that the same edit can be sent with different ideas of what
  // is stored.
  const std::string change = R"({"requestId":"7a000000-0000-4000-8000-000000000022","playerId":")" + id +
                             R"(","name":"Ana B","club":"STK","profile":{"birth_year":2001},"expected":)";
  // Null claims that no such player is stored yet, but one is, so the edit conflicts. Sending the
  // stored record itself, as the next call does, lets the edit through.
  EXPECT_EQ(call("save_player_checked", change + "null}"), rejected("player_conflict"));
  const Answer changed = call("save_player_checked", change + stored + "}");
  ASSERT_TRUE(changed.resolved) << changed.json;
  EXPECT_EQ(json::parse(changed.json)["name"], "Ana B");
  // The player exists and no `expected` copy is sent, yet the answer is about the birth year: the
  // profile is checked before the stored record is compared.
  EXPECT_EQ(
      call("save_player_checked", R"({"requestId":"7a000000-0000-4000-8000-000000000023","playerId":")" + id +
                                      R"(","name":"Ana","club":"","profile":{}})"),
      rejected("birth_year_required"));
}

// Two spreadsheet cells pasted into a field put a tab between them. Such a
// profile is stored as typed, is answered and read back with its tabs, and
// takes the next edit made from the copy the editor was given.
TEST_F(DataCommands, ATabInsideAProfileTextIsKeptAndTheNextEditIsTaken) {
  const std::string id = "7a000000-0000-4000-8000-000000000030";
  // The country has a space in front and a tab behind as well as a tab inside. Only the outer ones
  // are trimmed, so " Srbija\tRS\t" is stored as "Srbija\tRS".
  const json profile = {{"birth_year", 2001},          {"city", "Novi\tSad"},
                        {"country", " Srbija\tRS\t"},  {"email", "ana@example.org\tposao"},
                        {"phone", "+381\t21 000 000"}, {"notes", "levoruka\tpeti red"}};
  // Built with `dump()` because a raw tab is not allowed inside a JSON string; the library writes
  // it as an escape. The profile is the same for each save, so the two calls differ only in
  // request id, name and expected copy.
  const auto save = [&](const std::string& request, const std::string& name, const json& expected) {
    return call("save_player_checked", json{{"requestId", request},
                                            {"playerId", id},
                                            {"name", name},
                                            {"club", "STK"},
                                            {"profile", profile},
                                            {"expected", expected}}
                                           .dump());
  };
  const Answer saved = save("7a000000-0000-4000-8000-000000000031", "Ana", nullptr);
  ASSERT_TRUE(saved.resolved) << saved.json;
  const json stored = {{"id", id},
                       {"name", "Ana"},
                       {"club", "STK"},
                       {"birth_year", 2001},
                       {"city", "Novi\tSad"},
                       {"country", "Srbija\tRS"},
                       {"email", "ana@example.org\tposao"},
                       {"phone", "+381\t21 000 000"},
                       {"notes", "levoruka\tpeti red"},
                       {"photo", nullptr}};
  // Compared as parsed values, so key order does not matter here, unlike in the text comparisons
  // of the tests above.
  EXPECT_EQ(json::parse(saved.json), stored);
  EXPECT_EQ(json::parse(call("get_player", json{{"id", id}}.dump()).json), stored);

  // Hands back the record as it was answered, with the trimmed country, as the expected copy. If a
  // tab were changed on the way in or out, this comparison would fail and the rename would end in
  // a conflict.
  const Answer renamed = save("7a000000-0000-4000-8000-000000000032", "Ana B", stored);
  ASSERT_TRUE(renamed.resolved) << renamed.json;
  EXPECT_EQ(json::parse(renamed.json)["name"], "Ana B");
  EXPECT_EQ(json::parse(renamed.json)["city"], "Novi\tSad");
}

TEST_F(DataCommands, EntriesAreListedAndRegistered) {
  const std::string singles = add("Seniori");
  // An existing category without entries answers an empty list, which keeps it apart from an
  // unknown category, answered with `not_found`.
  EXPECT_EQ(call("list_entries", R"({"categoryId":")" + singles + "\"}"), resolved("[]"));
  EXPECT_EQ(call("list_entries", R"({"categoryId":")" + kMissing + "\"}"), rejected("not_found"));
  EXPECT_EQ(call("list_entries", R"({"categoryId":"not an id"})"), rejected("not_found"));

  const Answer entry = enter(singles, "[\"" + player(1) + "\"]");
  ASSERT_TRUE(entry.resolved);
  const json parsed = json::parse(entry.json);
  EXPECT_EQ(entry.json, R"({"id":")" + parsed["id"].get<std::string>() + R"(","category_id":")" + singles +
                            R"(","status":"registered","members":[{"id":")" + player(1) +
                            R"(","name":"Igra)"
                            "\u010d"
                            R"( 1","club":"STK 1","checked_in":false}]})");
  // The list holds the very text that `register_entry` answered, so both commands must write an
  // entry in the same way.
  EXPECT_EQ(call("list_entries", R"({"categoryId":")" + singles + "\"}"), resolved("[" + entry.json + "]"));
  EXPECT_EQ(enter(singles, "[\"" + player(1) + "\"]"), rejected("already_registered"));
  EXPECT_EQ(enter(singles, "[]"), rejected("invalid_members"));

  const std::string ids =
      R"({"tournamentId":")" + kTournament + R"(","categoryId":")" + singles + R"(","playerGroups":)";
  // Each inner array is one entry: two groups of one player give two entries.
  const Answer batch = call("register_entries", ids + "[[\"" + player(2) + "\"],[\"" + player(3) + "\"]]}");
  ASSERT_TRUE(batch.resolved);
  EXPECT_EQ(json::parse(batch.json).size(), 2u);
  // The second group is a bare string instead of an array, so decoding refuses the request. The
  // empty list below has the right type and is refused later, with a plain code.
  EXPECT_EQ(call("register_entries", ids + "[[\"" + player(4) + "\"],\"" + player(4) + "\"]}"),
            rejected("invalid args `playerGroups` for command `register_entries`: invalid type: string \"" +
                     player(4) + "\", expected a sequence"));
  EXPECT_EQ(call("register_entries", ids + "[]}"), rejected("invalid_members"));
}

TEST_F(DataCommands, TextIdentifiersOfRegisterEntryAreParsedInOrder) {
  const std::string singles = add("Seniori");
  EXPECT_EQ(enter(singles, R"(["x","y"])"), rejected("not_found"));
  // With a working database, a bad tournament id and a bad player id both answer `not_found`. Only
  // the poisoned lock further down shows which of them is parsed first.
  EXPECT_EQ(call("register_entry", R"({"tournamentId":"x","categoryId":")" + singles + R"(","playerIds":[")" +
                                       player(1) + "\"]}"),
            rejected("not_found"));
  // The whole array is decoded as strings before any element is parsed as an id, so the number 5
  // is reported although "x" in front of it is no valid id either.
  EXPECT_EQ(enter(singles, R"(["x",5])"), rejected("invalid args `playerIds` for command `register_entry`: "
                                                   "invalid type: integer `5`, expected a string"));
  // The players' ids are parsed before the lock, the tournament's under it.
  poison_database();
  EXPECT_EQ(enter(singles, R"(["x","y"])"), rejected("not_found"));
  EXPECT_EQ(call("register_entry", R"({"tournamentId":"x","categoryId":")" + singles + R"(","playerIds":[")" +
                                       player(1) + "\"]}"),
            rejected("storage"));
}

TEST_F(DataCommands, EntryStatusAndAttendance) {
  const std::string singles = add("Seniori");
  const Answer entry = enter(singles, "[\"" + player(1) + "\"]");
  const std::string entry_id = json::parse(entry.json)["id"];
  const std::string args = R"({"tournamentId":")" + kTournament + R"(","entryId":")";
  EXPECT_EQ(call("set_entry_status", args + entry_id + R"(","status":"withdrawn"})"), resolved("null"));
  EXPECT_EQ(json::parse(call("list_entries", R"({"categoryId":")" + singles + "\"}").json)[0]["status"],
            "withdrawn");
  // A status may also be written as an object with the variant's name as its key and null as its
  // value. This call sets the withdrawn entry back to registered.
  EXPECT_EQ(call("set_entry_status", args + entry_id + R"(","status":{"registered":null}})"),
            resolved("null"));
  EXPECT_EQ(call("set_entry_status", args + kMissing + R"(","status":"withdrawn"})"), rejected("not_found"));
  EXPECT_EQ(call("set_entry_status", args + "x" + R"(","status":"withdrawn"})"), rejected("not_found"));
  // Variant names are case-sensitive.
  EXPECT_EQ(
      call("set_entry_status", args + entry_id + R"(","status":"Withdrawn"})"),
      rejected("invalid args `status` for command `set_entry_status`: unknown variant `Withdrawn`, expected "
               "`registered` or `withdrawn`"));

  const std::string attendance = R"({"tournamentId":")" + kTournament + R"(","playerId":")" + player(1);
  EXPECT_EQ(call("set_player_attendance", attendance + R"(","checkedIn":true})"), resolved("null"));
  // Attendance is set for a tournament and a player, not for an entry, yet it shows up on the
  // member inside the category's entry list.
  EXPECT_TRUE(json::parse(
      call("list_entries", R"({"categoryId":")" + singles + "\"}").json)[0]["members"][0]["checked_in"]);
  EXPECT_EQ(call("set_player_attendance", R"({"tournamentId":"x","playerId":"y","checkedIn":true})"),
            rejected("not_found"));
}

// Every text a command stores refuses a control character with its field's
// code (a note's line breaks and tabs excepted), and a name that shows nothing
// counts as empty; nothing is stored.
TEST_F(DataCommands, StoredTextsRefuseControlCharactersAndInvisibleNames) {
  const std::string category = add("Seniori");
  const Answer entered = enter(category, "[\"" + player(1) + "\"]");
  ASSERT_TRUE(entered.resolved) << entered.json;
  const std::string entry = json::parse(entered.json)["id"];
  // The explicit length is needed: built from the bare literal, the string would end at the zero
  // byte and hold only "a".
  const std::string nul("a\0b", 3);
  // The current rules and revision are sent along with category updates, so that the name is the
  // only thing left to refuse.
  const json rules = json::parse(
      call("get_category_rules", json{{"tournamentId", kTournament}, {"categoryId", category}}.dump()).json);
  // This and the following helpers pair a command with arguments that are valid apart from the
  // text under test. The id here differs from `kTournament`, so a refusal cannot stem from a clash
  // with the stored tournament.
  const auto tournament = [&](const std::string& name) {
    return std::pair{"create_tournament_with_cover",
                     json{{"id", "7a000000-0000-4000-8000-000000000002"}, {"name", name}}};
  };
  const auto details = [&](const std::string& name) {
    return std::pair{"update_tournament_details",
                     json{{"id", kTournament}, {"name", name}, {"expectedName", "Kup"}}};
  };
  // One set of keys serves three commands. An update has to name the existing category, while the
  // other commands get an id that is not in use.
  const auto new_category = [&](const std::string& command, const std::string& name) {
    return std::pair{command, json{{"tournamentId", kTournament},
                                   {"categoryId", command == "update_category_with_rules"
                                                      ? category
                                                      : "7a000000-0000-4000-8000-000000000060"},
                                   {"name", name},
                                   {"discipline", "singles"},
                                   {"format", "knockout"},
                                   {"feeMinor", 0},
                                   {"rules", rules["rules"]},
                                   {"expectedRevision", rules["revision"]}}};
  };
  const auto save_player = [&](const std::string& name, const std::string& club, const json& profile) {
    json full = {{"birth_year", 2001}};
    // A profile passed as `{}` arrives as JSON null, and `update` throws when given anything but
    // an object. The birth year is always filled in, since a missing one would be refused with its
    // own code.
    if (profile.is_object()) full.update(profile);
    return std::pair{"save_player_checked", json{{"requestId", "7a000000-0000-4000-8000-000000000041"},
                                                 {"playerId", "7a000000-0000-4000-8000-000000000040"},
                                                 {"name", name},
                                                 {"club", club},
                                                 {"profile", full}}};
  };
  const auto cash = [&](const std::string& note) {
    return std::pair{"record_cash", json{{"tournamentId", kTournament},
                                         {"record",
                                          {{"id", "7a000000-0000-4000-8000-000000000050"},
                                           {"entry_id", entry},
                                           {"kind", "payment"},
                                           {"amount_minor", 100},
                                           {"note", note},
                                           {"created_at", ""}}}}};
  };
  // The code follows the field: tournament, category, player and club names give `name_required`,
  // profile texts `invalid_profile` and cash notes `invalid_cash`. Names made only of zero-width
  // characters, with or without spaces around them, count as empty.
  const struct {
    std::pair<std::string, json> call;
    std::string code;
  } refused[] = {
      {tournament(nul), "name_required"},
      {tournament("\u200B\u200B"), "name_required"},
      {tournament("\uFEFF"), "name_required"},
      {details("Kup\x07"), "name_required"},
      {details("\u2060\u200D"), "name_required"},
      {new_category("add_category", "Senior\x1Bi"), "name_required"},
      {new_category("add_category", "\u200B"), "name_required"},
      {new_category("create_category_with_rules", "Ju\tniori"), "name_required"},
      {new_category("update_category_with_rules", "Seniori\x7F"), "name_required"},
      {new_category("update_category_with_rules", " \uFEFF "), "name_required"},
      {save_player(nul, "", {}), "name_required"},
      {save_player("\u200B", "", {}), "name_required"},
      {save_player("Ana", "STK\nVojvodina", {}), "name_required"},
      {save_player("Ana", "", {{"city", "Novi" + nul}}), "invalid_profile"},
      {save_player("Ana", "", {{"country", "\u0085Srbija\x01"}}), "invalid_profile"},
      {save_player("Ana", "", {{"email", "ana\r@example.org"}}), "invalid_profile"},
      {save_player("Ana", "", {{"phone", "+381\v21"}}), "invalid_profile"},
      {save_player("Ana", "", {{"notes", "levoruka\x1B"}}), "invalid_profile"},
      {cash("gotovina" + nul), "invalid_cash"},
      {cash("\x1B[31mgotovina"), "invalid_cash"},
  };
  const auto send = [&](const std::pair<std::string, json>& command) {
    return call(command.first, command.second.dump());
  };
  // A snapshot of tournaments with their categories, players and cash records. It is taken before
  // the refused calls and compared once after all of them, so a write by any refused call would
  // show.
  const auto stored = [&] {
    return call("list_tournaments").json + call("list_players").json +
           call("list_cash", json{{"tournamentId", kTournament}}.dump()).json;
  };
  const std::string before = stored();
  for (const auto& r : refused) {
    SCOPED_TRACE(r.call.first + " " + r.call.second.dump());
    EXPECT_EQ(send(r.call), rejected(r.code));
  }
  EXPECT_EQ(stored(), before);

  // Notes are typed on several lines.
  const Answer saved = send(save_player("Ana", "STK", {{"notes", "levoruka\r\n\tpeti red"}}));
  // This save reuses the request id and player id of the refused ones and still succeeds, so a
  // refusal does not use up either. The line break and tab inside the notes are kept unchanged.
  ASSERT_TRUE(saved.resolved) << saved.json;
  EXPECT_EQ(json::parse(saved.json)["notes"], "levoruka\r\n\tpeti red");
  EXPECT_EQ(send(cash("prvi red\ndrugi red")), resolved("null"));
}

TEST_F(DataCommands, APoisonedLockAnswersStorageForEveryDataCommand) {
  // The constructor has already stored its records by now. An id of "x" gives `not_found` on a
  // working database; where it gives `storage` below, the lock was taken before the id was parsed.
  poison_database();
  EXPECT_EQ(call("list_players"), rejected("storage"));
  EXPECT_EQ(call("get_player", R"({"id":"x"})"), rejected("storage"));
  EXPECT_EQ(call("list_tournaments"), rejected("storage"));
  EXPECT_EQ(call("list_entries", R"({"categoryId":"x"})"), rejected("storage"));
  // Identifiers sent as text are parsed under the lock: the lock answers first.
  EXPECT_EQ(call("delete_player", R"({"id":"x"})"), rejected("storage"));
  EXPECT_EQ(call("set_entry_status", R"({"tournamentId":"x","entryId":"y","status":"withdrawn"})"),
            rejected("storage"));
  EXPECT_EQ(call("set_player_attendance", R"({"tournamentId":"x","playerId":"y","checkedIn":true})"),
            rejected("storage"));
  // Its text identifier is parsed before the lock.
  EXPECT_EQ(
      call("add_category",
           R"({"tournamentId":"x","name":"S","discipline":"singles","format":"knockout","feeMinor":0})"),
      rejected("not_found"));
  EXPECT_EQ(
      call("add_category", R"({"tournamentId":")" + kTournament +
                               R"(","name":"S","discipline":"singles","format":"knockout","feeMinor":0})"),
      rejected("storage"));
  // The bridge's refusals come first: the lock is never reached.
  EXPECT_FALSE(call("get_player").resolved);
  EXPECT_NE(call("get_player"), rejected("storage"));
}

}  // namespace
}  // namespace spinrok
