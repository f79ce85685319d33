// A whole tournament through the command interface with JSON text, once in
// process through invoke_handler and once through spinrok-invoke, so that the
// argument reading, the answers' key order and the tool's line protocol are
// exercised on the road the front end takes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "build_paths.hpp"
#include "command_fixture.hpp"

// Plays one tournament from creation to a saved report as a fixed chain of steps whose commands go
// out through a single Send function. Two tests at the end supply that function: one calls the
// commands directly, the other writes them to a child process and reads its answer lines. Steps
// hand data on through members: the rules, player ids, entry ids and draw id set early are what
// later requests are built from, so the order of the steps matters. Many writes also carry the
// revision or version last read, so a step fetches the current state before it changes it.
extern char** environ;

namespace spinrok {
namespace {

using namespace testing_support;
using nlohmann::json;

// Sends one command with its arguments and answers what came back.
using Send = std::function<Answer(const std::string& command, const json& args)>;

// The caller chooses the ids, which is what lets the same create command be sent twice and be
// recognised as a repeat.
const std::string kTournament = "7a000000-0000-4000-8000-000000000001";
const std::string kCategory = "7a000000-0000-4000-8000-000000000002";

// The tournament, played out step by step; each step checks what it can.
class TournamentFlow {
 public:
  TournamentFlow(Send send, std::filesystem::path export_folder)
      : send_(std::move(send)), export_folder_(std::move(export_folder)) {}

  // The order is part of the test: entries need players, the draw needs entries, tables are
  // assigned while the group matches still wait, and the closed competition is tested only after
  // complete(). Cash, backup and report come last because they must still work on a completed
  // tournament.
  void run() {
    create_tournament();
    create_category();
    save_players();
    register_players();
    make_draw();
    assign_tables();
    play_groups();
    play_knockout();
    correct_a_semifinal();
    complete();
    settle_cash();
    back_up_and_restore();
    save_a_report();
  }

 private:
  // A fresh id for every request.
  std::string new_id() { return counting_ids(600'000 + ++ids_)().to_string(); }

  Answer send(const std::string& command, const json& args) { return send_(command, args); }

  // For commands that must succeed. A refusal is recorded with the command, its arguments and the
  // answer, then a null value is returned, so the test goes on after the failure. Use send()
  // instead where the exact text or a refusal is of interest.
  json ok(const std::string& command, const json& args) {
    const Answer answer = send(command, args);
    EXPECT_TRUE(answer.resolved) << command << " " << args.dump() << " -> " << answer.json;
    return answer.resolved ? json::parse(answer.json) : json();
  }

  // Compares the whole answer with the one built from the code, so a refusal for a different
  // reason fails as well.
  void refused(const std::string& command, const json& args, const std::string& code) {
    EXPECT_EQ(send(command, args), rejected(code)) << command << " " << args.dump();
  }

  void create_tournament() {
    const json args = {{"id", kTournament}, {"name", " Kup Beograda "}};
    const std::string created = R"({"completed":false,"registered_count":0,"cover":null,"id":")" +
                                kTournament + R"(","name":"Kup Beograda","categories":[]})";
    // Compared as text, not as parsed JSON, so the order of the keys counts. The name goes out
    // with a space at each end and must come back without them.
    EXPECT_EQ(send("create_tournament_with_cover", args), resolved(created));
    EXPECT_EQ(send("create_tournament_with_cover", args), resolved(created));  // a lost answer, sent again
    // The same id with another name is no repeat of the first request, so it must be refused and
    // not answered with the stored tournament.
    refused("create_tournament_with_cover", {{"id", kTournament}, {"name", "Drugi kup"}}, "draw_conflict");
  }

  void create_category() {
    // Kept in a member because the same object is compared with the stored rules, sent along with
    // each match result and used again for the category that is refused after completion.
    rules_ = {{"third_place", "bronze_match"},
              {"age_enabled", false},
              {"knockout_filling", "bye"},
              {"age_min", nullptr},
              {"age_max", nullptr},
              {"group_count", 2},
              {"qualifiers_per_group", 2},
              {"best_of", 5},
              {"points_to_win", 11},
              {"win_by", 2},
              {"ranking", {"head_to_head", "set_ratio", "point_ratio"}}};
    const json tournament = ok("create_category_with_rules", {{"tournamentId", kTournament},
                                                              {"categoryId", kCategory},
                                                              {"name", "Seniori"},
                                                              {"discipline", "singles"},
                                                              {"format", "groups_knockout"},
                                                              {"feeMinor", 1500},
                                                              {"rules", rules_}});
    EXPECT_EQ(tournament["categories"][0]["fee_minor"], 1500);
    const json configuration =
        ok("get_category_rules", {{"tournamentId", kTournament}, {"categoryId", kCategory}});
    // match_request() sends this 1 as its rules_revision, so a step that changed the rules in
    // between would have to change that number too.
    EXPECT_EQ(configuration["revision"], 1);
    EXPECT_EQ(configuration["rules"], rules_);
  }

  void save_players() {
    for (int n = 1; n <= 8; ++n) {
      const std::string id = counting_ids(10'000 + static_cast<std::uint64_t>(n))().to_string();
      const json player = ok("save_player_checked", {{"requestId", new_id()},
                                                     {"playerId", id},
                                                     {"name", "Igra\u010d " + std::to_string(n)},
                                                     {"club", "STK " + std::to_string(n % 3)},
                                                     {"profile", {{"birth_year", 1990 + n}}}});
      EXPECT_EQ(player["id"], id);
      players_.push_back(id);
    }
    // The profile is an empty object, so the birth year is absent. The count that follows must
    // still be 8, which shows that the refused player was not stored.
    refused("save_player_checked",
            {{"requestId", new_id()},
             {"playerId", new_id()},
             {"name", "Bez godine"},
             {"club", ""},
             {"profile", json::object()}},
            "birth_year_required");
    EXPECT_EQ(ok("list_players", json::object()).size(), 8u);
  }

  void register_players() {
    json groups = json::array();
    // The braces make an array of one player for each group, giving [[id1],[id2],...]: in singles
    // an entry is a single player.
    for (const auto& player : players_) groups.push_back({player});
    const json entries =
        ok("register_entries",
           {{"tournamentId", kTournament}, {"categoryId", kCategory}, {"playerGroups", groups}});
    ASSERT_EQ(entries.size(), 8u);
    // The order of the answer is kept and relied on later: better() ranks entries by their
    // position here, and settle_cash() pairs entries_[0] with players_[0].
    for (const auto& entry : entries) entries_.push_back(entry["id"]);
    // Each registration books the category fee.
    const json cash = ok("list_cash", {{"tournamentId", kTournament}});
    ASSERT_EQ(cash.size(), 8u);
    for (const auto& record : cash) {
      EXPECT_EQ(record["kind"], "charge");
      EXPECT_EQ(record["amount_minor"], 1500);
    }
  }

  void make_draw() {
    const json ids = {{"tournamentId", kTournament}, {"categoryId", kCategory}};
    // Before any draw is saved the answer is null, not a refusal.
    EXPECT_EQ(send("get_category_draw", ids), resolved("null"));
    json preview_args = ids;
    preview_args["mode"] = "automatic";
    preview_args["settings"] = {{"group_count", 2}, {"qualifiers_per_group", 2}};
    preview_args["seeds"] = {entries_[0], entries_[1]};
    const json draw = ok("preview_category_draw", preview_args);
    // Expected revision 0 stands for the state just seen, with no draw saved. Saving moves it to
    // 1, which is why the second save below, still sending 0, is refused.
    const json saved =
        ok("save_category_draw", {{"tournamentId", kTournament}, {"draw", draw}, {"expectedRevision", 0}});
    EXPECT_EQ(saved["revision"], 1);
    draw_id_ = saved["id"];
    // Another draw made from the same view is stale now.
    const json late = ok("preview_category_draw", preview_args);
    refused("save_category_draw", {{"tournamentId", kTournament}, {"draw", late}, {"expectedRevision", 0}},
            "draw_conflict");
    // The refused save must leave the first draw in place, as every later match request names
    // draw_id_.
    EXPECT_EQ(ok("get_category_draw", ids)["id"], draw_id_);
  }

  // Takes the version from the schedule passed in, so the caller must replace its copy after each
  // accepted change. After a refusal the old copy is still good: assign_tables() goes on with it
  // after three refusals.
  json schedule_request(const json& schedule, const json& action) {
    return {{"request",
             {{"request_id", new_id()},
              {"tournament_id", kTournament},
              {"expected_version", schedule["version"]},
              {"action", action}}}};
  }

  static bool share_a_player(const json& a, const json& b) {
    for (const auto& player : a["players"]) {
      if (std::ranges::find(b["players"], player) != b["players"].end()) return true;
    }
    return false;
  }

  void assign_tables() {
    // A draw id that was never saved gives an empty object, not an error.
    EXPECT_EQ(send("get_match_tables", {{"tournamentId", kTournament}, {"drawId", new_id()}}),
              resolved("{}"));
    json schedule = ok("get_schedule", {{"tournamentId", kTournament}});
    EXPECT_EQ(schedule["table_count"], 0);
    // Two groups of four, each entry meeting each other once: 4 * 3 / 2 = 6 matches per group, 12
    // together.
    ASSERT_EQ(schedule["waiting"].size(), 12u);  // every group match is ready
    schedule = ok("change_schedule", schedule_request(schedule, {{"kind", "configure"}, {"table_count", 2}}));
    EXPECT_EQ(schedule["table_count"], 2);

    const json first = schedule["waiting"][0];
    json rival;  // a ready match that shares a player with the first
    json other;  // one that does not
    // Each hit overwrites the one before, so the last match of either kind is kept. Which one it
    // is does not matter, only whether it shares a player with the first.
    for (const auto& match : schedule["waiting"]) {
      if (match["key"] == first["key"]) continue;
      (share_a_player(match, first) ? rival : other) = match;
    }
    ASSERT_FALSE(rival.is_null());
    ASSERT_FALSE(other.is_null());
    const auto assign = [&](const json& match, int table) {
      return json{{"kind", "assign"}, {"draw_id", draw_id_}, {"key", match["key"]}, {"table", table}};
    };
    schedule = ok("change_schedule", schedule_request(schedule, assign(first, 1)));
    // A player of the first match cannot stand at a second table, and the
    // first table is taken.
    refused("change_schedule", schedule_request(schedule, assign(rival, 2)), "player_busy");
    // This match has no player in common with the first, so only the occupied table can be the
    // reason for the refusal.
    refused("change_schedule", schedule_request(schedule, assign(other, 1)), "table_busy");
    // A schedule read earlier is stale.
    refused("change_schedule", schedule_request({{"version", "[]"}}, assign(other, 2)), "schedule_conflict");
    schedule = ok("change_schedule", schedule_request(schedule, assign(other, 2)));
    EXPECT_EQ(schedule["assignments"].size(), 2u);
    const json tables = ok("get_match_tables", {{"tournamentId", kTournament}, {"drawId", draw_id_}});
    // The answer maps match keys to table numbers. The extra parentheses are needed because the
    // macro would otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ(tables, (json{{first["key"].get<std::string>(), 1}, {other["key"].get<std::string>(), 2}}));
  }

  // The better of two entries: the one registered earlier. No two entries
  // tie, so every group is decided by its results alone.
  std::string better(const std::string& a, const std::string& b) const {
    // Compares positions in entries_: of entries_[1] and entries_[4], the first is returned.
    // Within a group of four this gives 3, 2, 1 and 0 wins, so no ranking rule for ties comes into
    // play.
    return std::ranges::find(entries_, a) < std::ranges::find(entries_, b) ? a : b;
  }

  // Three sets are enough to win a best of five. The loser gets 5, 6 and 7 points, so the sets
  // read 11:5, 11:6, 11:7, or 5:11, 6:11, 7:11 when the second side wins. All keep to 11 points
  // and a lead of two, as the rules ask.
  json result(const std::string& first, const std::string& second, const std::string& winner) const {
    const bool first_wins = winner == first;
    json sets = json::array();
    for (int i = 0; i < 3; ++i) {
      sets.push_back(first_wins ? json{{"first", 11}, {"second", 5 + i}}
                                : json{{"first", 5 + i}, {"second", 11}});
    }
    return {{"first", first},      {"second", second}, {"winner", winner},
            {"outcome", "played"}, {"sets", sets},     {"rules", rules_}};
  }

  // Uses the revision found in the match, so the match must have been read since its last change.
  // Each call takes a new request id; to repeat a request, keep the returned value and send it
  // again.
  json match_request(const json& match, const std::string& winner, bool invalidate_downstream) {
    return {{"request_id", new_id()},
            {"tournament_id", kTournament},
            {"category_id", kCategory},
            {"draw_id", draw_id_},
            {"rules_revision", 1},
            {"key", match["key"]},
            {"expected_revision", match["revision"]},
            {"result", result(match["first"], match["second"], winner)},
            {"invalidate_downstream", invalidate_downstream}};
  }

  // Returns the raw answer and checks nothing, since some callers expect a refusal.
  Answer save_result(const json& match, const std::string& winner, bool invalidate_downstream = false) {
    return send("save_match_result", {{"request", match_request(match, winner, invalidate_downstream)}});
  }

  void play_groups() {
    int played = 0;
    for (int group = 0; group < 2; ++group) {
      json page_args = {{"tournamentId", kTournament},
                        {"categoryId", kCategory},
                        {"group", group},
                        {"round", 0},
                        {"page", 0},
                        {"knockout", false}};
      // Any round's page tells how many rounds there are, so round 0 is read once for the count
      // and again when it is played.
      const std::uint64_t rounds = ok("get_match_page", page_args)["round_count"];
      EXPECT_EQ(rounds, 3u);  // four entries in each group
      for (std::uint64_t round = 0; round < rounds; ++round) {
        page_args["round"] = round;
        const json page = ok("get_match_page", page_args);
        for (const auto& match : page["matches"]) {
          if (match["bye"].get<bool>()) continue;
          // Built once and held, because the resend below must carry the same request id. Two
          // calls of save_result() would be two different requests.
          const json request = match_request(match, better(match["first"], match["second"]), false);
          const Answer saved = send("save_match_result", {{"request", request}});
          ASSERT_TRUE(saved.resolved) << saved.json;
          // The same request again is answered from storage.
          EXPECT_EQ(send("save_match_result", {{"request", request}}), saved);
          ++played;
        }
      }
    }
    // Three rounds of two matches in each of two groups. Repeated requests are not counted.
    EXPECT_EQ(played, 12);
    const json state =
        ok("get_competition_state", {{"tournamentId", kTournament}, {"categoryId", kCategory}});
    for (const auto& group : state["groups"]) {
      EXPECT_TRUE(group["complete"].get<bool>());
      EXPECT_TRUE(group["resolved"].get<bool>());
    }
  }

  // Plays every knockout match whose sides are known; answers how many.
  int play_ready_knockout_matches() {
    int played = 0;
    // Each pass reads the bracket, plays the first open match with both sides known and starts
    // over; a pass that finds none ends the loop. From a fresh bracket that is two semifinals,
    // then the final and the bronze match, then one empty pass.
    for (bool more = true; more;) {
      more = false;
      const json state =
          ok("get_competition_state", {{"tournamentId", kTournament}, {"categoryId", kCategory}});
      for (const auto& match : state["matches"]) {
        if (match["bye"].get<bool>() || !match["result"].is_null() || match["first"].is_null() ||
            match["second"].is_null())
          continue;
        EXPECT_TRUE(save_result(match, better(match["first"], match["second"])).resolved) << match.dump();
        ++played;
        more = true;
        break;  // each result changes the bracket: read it again
      }
    }
    return played;
  }

  json knockout_match(const std::string& key) {
    const json state =
        ok("get_competition_state", {{"tournamentId", kTournament}, {"categoryId", kCategory}});
    for (const auto& match : state["matches"]) {
      if (match["key"] == key) return match;
    }
    ADD_FAILURE() << "no match " << key;
    return json();
  }

  void play_knockout() {
    EXPECT_EQ(play_ready_knockout_matches(), 4);  // two semifinals, the final and the bronze match
  }

  void correct_a_semifinal() {
    const json semifinal = knockout_match("ko:0:0");
    // Picks the side that lost, so the correction really changes who goes on to the final and who
    // to the bronze match.
    const std::string upset =
        semifinal["result"]["winner"] == semifinal["first"] ? semifinal["second"] : semifinal["first"];
    // The final and the bronze match were played by the other pairing.
    EXPECT_EQ(save_result(semifinal, upset), rejected("result_impact"));
    // The same copy of the semifinal is sent again, now with leave to discard the results that
    // depend on it. This works because the refusal above did not change the match's revision.
    const Answer corrected = save_result(semifinal, upset, true);
    ASSERT_TRUE(corrected.resolved) << corrected.json;
    EXPECT_EQ(json::parse(corrected.json)["result"]["winner"], upset);
    // The semifinal keeps its corrected result; only the final and the bronze match have lost
    // theirs and are played again, hence 2 and not 3.
    EXPECT_EQ(play_ready_knockout_matches(), 2);
  }

  // Completes the category, or the tournament for a null category, as seen
  // in `view` (its results or its progress).
  json completion_request(const json& category_id, const json& view) {
    return {{"request",
             {{"request_id", new_id()},
              {"tournament_id", kTournament},
              {"category_id", category_id},
              {"expected_revision", view["completion"]["revision"]},
              {"expected_version", view["version"]},
              {"complete", true}}}};
  }

  void complete() {
    const json ids = {{"tournamentId", kTournament}, {"categoryId", kCategory}};
    const json results = ok("get_category_results", ids);
    EXPECT_TRUE(results["ready"].get<bool>());
    // Two semifinals, the final and the bronze match, counted once each although two of them were
    // replayed.
    EXPECT_EQ(results["knockout_completed"], 4);
    EXPECT_FALSE(results["placements"].empty());
    // The category is closed first; after that the progress is read, so that the tournament's
    // request carries the state that includes this change.
    ok("change_completion", completion_request(kCategory, results));
    const json progress = ok("get_tournament_progress", {{"tournamentId", kTournament}});
    EXPECT_TRUE(progress["ready"].get<bool>());
    const json completed = ok("change_completion", completion_request(nullptr, progress));
    EXPECT_FALSE(completed["completion"]["completed_at"].is_null());
    EXPECT_TRUE(ok("list_tournaments", json::object())[0]["completed"].get<bool>());

    // Every write to the competition is refused now.
    const json final_match = knockout_match("ko:1:0");
    // The winner named here is beside the point: once the tournament is complete, the write is
    // refused for that reason.
    EXPECT_EQ(save_result(final_match, final_match["first"]), rejected("competition_closed"));
    refused("create_category_with_rules",
            {{"tournamentId", kTournament},
             {"categoryId", new_id()},
             {"name", "Juniori"},
             {"discipline", "singles"},
             {"format", "knockout"},
             {"feeMinor", 0},
             {"rules", rules_}},
            "competition_closed");
  }

  void settle_cash() {
    // Cash is no competition data: it is still taken after completion.
    const json settle = {{"requestId", new_id()},
                         {"tournamentId", kTournament},
                         {"playerId", players_[0]},
                         {"entryIds", {entries_[0]}},
                         {"paid", true}};
    json wrong = settle;
    // The outer braces make a list and the inner ones its single object. The entry was charged
    // 1500, so expecting 1000 must be refused.
    wrong["expected"] = {{{"entry_id", entries_[0]}, {"amount_minor", 1000}}};
    refused("settle_player_cash", wrong, "cash_conflict");
    // The expected amounts are never left out: an empty list expects none.
    json empty = settle;
    empty["expected"] = json::array();
    refused("settle_player_cash", empty, "invalid_cash");
    json missing = settle;
    const Answer without = send("settle_player_cash", missing);
    EXPECT_FALSE(without.resolved);
    // The answer is searched for a phrase instead of being compared with a code, because a missing
    // argument is reported as a message.
    EXPECT_NE(without.json.find("missing required key expected"), std::string::npos) << without.json;
    json right = settle;
    // A new request id sets this settlement apart from the three refused attempts, which shared
    // one.
    right["requestId"] = new_id();
    right["expected"] = {{{"entry_id", entries_[0]}, {"amount_minor", 1500}}};
    EXPECT_EQ(send("settle_player_cash", right), resolved("null"));
    EXPECT_EQ(send("settle_player_cash", right), resolved("null"));  // repeated: nothing more is paid
    const json ledger = ok("cash_ledger", {{"tournamentId", kTournament}});
    // Eight charges from registration and one record from the settlement. A repeat that was booked
    // again would make ten.
    EXPECT_EQ(ledger["records"].size(), 9u);
    ASSERT_EQ(ledger["allocations"].size(), 1u);
    EXPECT_EQ(ledger["allocations"][0]["amount_minor"], 1500);
  }

  void back_up_and_restore() {
    // spinrok-invoke has made its automatic backup at start; the commands alone have not.
    const std::size_t before = ok("list_backups", json::object()).size();
    // Taken before the rename, so the old name coming back proves that the restore replaced the
    // data.
    const std::string backup = ok("create_backup", json::object())["name"];
    // A completed tournament may still be renamed.
    ok("update_tournament_details",
       {{"id", kTournament}, {"name", "Preimenovan"}, {"expectedName", "Kup Beograda"}});
    EXPECT_EQ(send("restore_backup", {{"name", backup}}), resolved("null"));
    EXPECT_EQ(ok("list_tournaments", json::object())[0]["name"], "Kup Beograda");
    EXPECT_EQ(ok("list_backups", json::object()).size(),
              before + 2);  // the backup and the one before the restore
  }

  void save_a_report() {
    // The leading bytes, the letter outside ASCII and the \r\n line ends must all reach the file
    // unchanged. The last hex escape ends at the M only because M is no hex digit; a heading
    // starting with A to F would be read as part of it.
    const std::string content = "\xEF\xBB\xBFMesto;Igra\u010d\r\n1;Igra\u010d 1\r\n";
    const std::string path =
        ok("save_report", {{"kind", "results"}, {"format", "csv"}, {"content", content}});
    // The folder differs between the two tests, so each passes the one it expects to the
    // constructor.
    EXPECT_EQ(std::filesystem::path(path).parent_path(), export_folder_);
    EXPECT_EQ(read_file(path), content);
  }

  Send send_;
  std::filesystem::path export_folder_;
  std::uint64_t ids_ = 0;
  json rules_;
  std::vector<std::string> players_;
  std::vector<std::string> entries_;
  std::string draw_id_;
};

class InProcessTournament : public CommandTest {};

// The commands take their arguments as JSON text, so they are dumped here, while the child process
// gets them as an object inside its command line.
TEST_F(InProcessTournament, RunsFromCreationToBackup) {
  TournamentFlow flow(
      [this](const std::string& command, const json& args) { return call(command, args.dump()); },
      root / "exports");
  flow.run();
}

// spinrok-invoke as a child process, one command line out, one answer line in.
class InvokeProcess {
 public:
  // Makes one pipe for each direction, puts the child's ends on its standard input and output, and
  // keeps the other two as streams. The pipes are opened close-on-exec so the child does not
  // inherit the parent's ends: holding the write end of its own input, it would never see that
  // input end. The copies made by dup2 on 0 and 1 do stay open in the child.
  explicit InvokeProcess(const std::filesystem::path& data_folder) {
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(from_child, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // Held in strings that are not const because argv needs pointers to writable characters. They
    // must live until posix_spawn has returned.
    std::string program = build_paths::kInvoke;
    std::string option = "--data-dir";
    std::string folder = data_folder.string();
    char* argv[] = {program.data(), option.data(), folder.data(), nullptr};
    // Passing environ gives the child the same environment as the test.
    EXPECT_EQ(posix_spawn(&child_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. If the parent kept the write end of the answer pipe,
    // reading would block forever after the child had exited, instead of reporting the end.
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }

  // The order matters: the input is closed before the wait, since a child still waiting for
  // commands would never exit and waitpid would hang. The wait also collects the child, so no
  // zombie is left.
  ~InvokeProcess() {
    if (in_) std::fclose(in_);  // the end of the input ends the tool
    if (out_) std::fclose(out_);
    int status = 0;
    waitpid(child_, &status, 0);
  }

  Answer send(const std::string& command, const json& args) {
    // dump() without indentation escapes line breaks inside strings, so a command is one line
    // whatever its arguments hold.
    const std::string line = json{{"command", command}, {"args", args}}.dump() + "\n";
    std::fputs(line.c_str(), in_);
    // Without the flush the line could stay in the stream's buffer while getline waits for an
    // answer to it, and both sides would wait forever.
    std::fflush(in_);
    char* text = nullptr;
    std::size_t capacity = 0;
    // getline allocates the buffer, which is why it is freed below. At the end of the output it
    // returns -1; the answer is then empty and falls through to the failure at the end.
    const ssize_t length = getline(&text, &capacity, out_);
    std::string answer = length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    std::free(text);
    // {"ok":VALUE} or {"err":VALUE}, the value's bytes as the command wrote them.
    if (answer.starts_with("{\"ok\":") && answer.ends_with("}\n"))
      return resolved(answer.substr(6, answer.size() - 8));
    // The prefix is one byte longer here, hence 7 and 9.
    if (answer.starts_with("{\"err\":") && answer.ends_with("}\n"))
      return Answer{false, answer.substr(7, answer.size() - 9)};
    ADD_FAILURE() << "not an answer line: " << answer;
    return Answer{};
  }

 private:
  pid_t child_ = 0;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

TEST(SpinrokInvokeTournament, RunsFromCreationToBackup) {
  TempFolder folder;
  // Declared after the folder, so it is destroyed first and the child has exited before the folder
  // object goes. The flow holds it by reference and is declared later still.
  InvokeProcess tool(folder / "data");
  TournamentFlow flow([&](const std::string& command, const json& args) { return tool.send(command, args); },
                      folder / "data" / "Spinrok");
  flow.run();
}

}  // namespace
}  // namespace spinrok
