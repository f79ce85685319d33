// The bridge's protocol without HTTP: pages, windows, commands, faults and
// events over a real store in a temporary folder.

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge.hpp"
#include "spinrok/config/app_config.hpp"
#include "test_support.hpp"

namespace spinrok::test_bridge {
namespace {

using nlohmann::json;
using testing_support::TempFolder;

// Requests are handed straight to the bridge object, and what it would send or do later is caught
// in two lists. The deliver hook fills `delivered` with events for open pages; the later hook
// fills `pending` with tasks that run only when a test calls run_pending, so no test waits for
// real time. A test normally serves a page first, because its id decides which window a command or
// operation speaks for. The /__test/ endpoints then show what the bridge recorded.
constexpr std::string_view origin = "http://127.0.0.1:4321";
// A fixed id, so that sending the same creation twice is a repeat and not a second tournament.
const std::string tournament = "7a000000-0000-4000-8000-000000000001";

// Members are built in the order they are declared: the folder before the database file in it, and
// both database_ and reports_ before the bridge that is given pointers to them. They are destroyed
// in reverse, so the bridge goes before what it points to; keep that order when adding members.
class Bridge : public ::testing::Test {
 protected:
  Bridge()
      : database_(OpenDatabase{std::move(*Store::open(folder_ / "spinrok.sqlite")), Uuid::random_v4,
                               std::chrono::system_clock::now}) {
    Hooks hooks;
    // Parsing here makes each delivery a check too: data that is not valid JSON throws.
    hooks.deliver = [this](const std::string& page, const std::string& data) {
      delivered.push_back({page, json::parse(data)});
    };
    // The task is only stored, which lets a test act between the moment something is scheduled and
    // the moment it runs.
    hooks.later = [this](std::function<void()> task) { pending.push_back(std::move(task)); };
    bridge = std::make_unique<TestBridge>(create_context(), std::string(origin),
                                          SharedState{&database_, &reports_}, folder_.path(),
                                          folder_ / "exports", std::move(hooks));
  }

  // Carries no origin, unlike post, which sends the bridge's own unless a test passes another one
  // or none.
  Response get(const std::string& path, std::map<std::string, std::string> query = {}) {
    return bridge->handle(Request{"GET", path, std::move(query), "", std::nullopt});
  }

  Response post(const std::string& path, std::map<std::string, std::string> query, std::string body,
                std::optional<std::string> from = std::string(origin)) {
    return bridge->handle(Request{"POST", path, std::move(query), std::move(body), std::move(from)});
  }

  // Serves a page as a browser tab loads it and answers its page id.
  std::string open_page(std::map<std::string, std::string> query = {}) {
    const auto page = get("/index.html", std::move(query));
    std::smatch match;
    // The script tag must stand directly before </head> and carry a 36-character id. The raw
    // string has its own delimiter because the pattern contains a parenthesis followed by a quote,
    // which would end a plain one.
    static const std::regex script(
        R"re(<script src="/__spinrok/page\.js\?page=([0-9a-f-]{36})"></script></head>)re");
    EXPECT_TRUE(std::regex_search(page.body, match, script)) << page.body;
    // Without a match the expectation above has already failed the test; the empty id returned
    // lets it run on without reading a missing group.
    return match.size() > 1 ? match[1].str() : std::string();
  }

  json call(const std::string& page, const std::string& command, const json& args = json::object()) {
    return json::parse(post("/__spinrok/command/" + command, {{"page", page}}, args.dump()).body);
  }

  json window_op(const std::string& page, const std::string& op, const json& args = json::object()) {
    return json::parse(post("/__spinrok/window/" + op, {{"page", page}}, args.dump()).body);
  }

  json test_get(const std::string& endpoint) { return json::parse(get("/__test/" + endpoint).body); }

  void run_pending() {
    // The list is moved out before it is run, so a task that schedules another adds to the fresh
    // list and not to the one being walked. Such a task waits for the next call.
    auto tasks = std::move(pending);
    pending.clear();
    for (auto& task : tasks) task();
  }

  // Opens a print report from `page` and answers the new window's token.
  std::string open_report(const std::string& page, const std::string& content) {
    EXPECT_EQ(call(page, "open_print_report", {{"content", content}}), json({{"ok", nullptr}}));
    const auto windows = test_get("windows");
    // The window just opened is the last in the list. Cutting off "report-" leaves the token:
    // "report-abc" gives "abc".
    return windows.back()["label"].get<std::string>().substr(std::string("report-").size());
  }

  TempFolder folder_;
  Database database_;
  PrintReports reports_;
  std::unique_ptr<TestBridge> bridge;
  std::vector<std::pair<std::string, json>> delivered;
  std::vector<std::function<void()>> pending;
};

TEST(Query, ReadAsThePageReadsIt) {
  using Parameters = std::map<std::string, std::string>;
  struct Case {
    std::string_view query;
    Parameters expected;
  };
  // In "print=a%2Fb%20c+d" the %2F becomes a slash, and both %20 and the plus become spaces: "a/b
  // c d". The first of two equal names wins, empty pieces between ampersands are dropped, and
  // broken escapes such as %zz or %4 stay as written. Names are decoded as well: %69 is "i", so
  // "pr%69nt" is "print".
  const Case cases[] = {
      {"print", {{"print", ""}}},
      {"print=", {{"print", ""}}},
      {"print=3f2a-b", {{"print", "3f2a-b"}}},
      {"lang=sr&print=a%2Fb%20c+d", {{"lang", "sr"}, {"print", "a/b c d"}}},
      {"print=first&print=second", {{"print", "first"}}},
      {"&&print=x&", {{"print", "x"}}},
      {"print=%zz%4", {{"print", "%zz%4"}}},
      {"pr%69nt=1", {{"print", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.query), c.expected) << c.query;
}

TEST_F(Bridge, ServesTheFrontEndUnderThePolicyNarrowedToItsOrigin) {
  const auto page = get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  ASSERT_TRUE(page.content_security_policy);
  // The script hash is taken from a context made the same way as the bridge's own, so the expected
  // policy follows a change to that script.
  const auto config = create_context();
  EXPECT_EQ(*page.content_security_policy,
            "default-src 'self'; connect-src http://127.0.0.1:4321; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; script-src 'self' " +
                config.every_page_script_hashes.front());
  EXPECT_NE(page.body.find("<script src=\"/__spinrok/page.js?page="), std::string::npos);

  // The script is the same whatever the page id; "x" was never given to a page.
  const auto script = get("/__spinrok/page.js", {{"page", "x"}});
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(script.body, http_page_script());
  // The bridge's own transport, then the interface the desktop shell injects.
  EXPECT_TRUE(script.body.starts_with("// The test bridge's transport"));
  const std::string_view shell = shell_page_script();
  const auto interface = shell.find("// The script interface of a Spinrok page");
  // Without the marker comment the substr below would throw, so the test stops here with a clear
  // failure.
  ASSERT_NE(interface, std::string_view::npos);
  // The end of the served script must equal the shell's script from the marker on, character for
  // character, so the two cannot drift apart.
  EXPECT_TRUE(script.body.ends_with(shell.substr(interface)));
  EXPECT_FALSE(script.content_security_policy);
}

TEST_F(Bridge, CommandsRunOnTheStoreAndAnswerOkOrErr) {
  const auto page = open_page();
  EXPECT_EQ(call(page, "list_tournaments"), json({{"ok", json::array()}}));
  const auto created = call(page, "create_tournament_with_cover", {{"id", tournament}, {"name", "Kup"}});
  EXPECT_EQ(created["ok"]["name"], "Kup");
  EXPECT_EQ(call(page, "list_tournaments")["ok"].size(), 1u);
  // A malformed id gets the same answer as an unknown one, while an unknown command gets an error
  // text whose wording is left open.
  EXPECT_EQ(call(page, "get_player", {{"id", "not an id"}}), json({{"err", "not_found"}}));
  EXPECT_TRUE(call(page, "no_such_command")["err"].is_string());
}

TEST_F(Bridge, MessagesFromElsewhereAreRefused) {
  const auto page = open_page();
  struct Case {
    std::string path;
    std::map<std::string, std::string> query;
    std::optional<std::string> from;
  };
  // In turn: an id no page was given, no id at all, a foreign origin, the text "null" that
  // browsers send for an opaque origin, and a window operation from an unknown page. The third and
  // fourth carry a valid page id, so the origin alone must be enough to refuse them.
  const Case cases[] = {
      {"/__spinrok/command/list_tournaments",
       {{"page", "00000000-0000-4000-8000-000000000000"}},
       std::string(origin)},
      {"/__spinrok/command/list_tournaments", {}, std::string(origin)},
      {"/__spinrok/command/list_tournaments", {{"page", page}}, std::string("http://example.com")},
      {"/__spinrok/command/list_tournaments", {{"page", page}}, std::string("null")},
      {"/__spinrok/window/minimize", {{"page", "unknown"}}, std::string(origin)},
  };
  for (const auto& c : cases) {
    const auto response = post(c.path, c.query, "{}", c.from);
    EXPECT_EQ(response.status, 403) << c.path;
    EXPECT_TRUE(json::parse(response.body)["err"].is_string());
  }
  // The refused minimize is not in the record: the page is checked before an operation is
  // recorded, unlike a refusal by label, which is recorded.
  EXPECT_TRUE(test_get("window-ops").empty());
  // Tools without a browser send no Origin at all.
  EXPECT_EQ(post("/__spinrok/command/list_tournaments", {{"page", page}}, "{}", std::nullopt).status, 200);
}

// Both paths that take arguments must refuse 100,000 nested arrays with an ordinary error answer
// that names the limit of 64. Text that is merely cut off gets an error answer too.
TEST_F(Bridge, DeeplyNestedArgumentsGetOneRefusal) {
  const auto page = open_page();
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  for (const auto path : {"/__spinrok/command/list_tournaments", "/__spinrok/window/minimize"}) {
    const auto answer = json::parse(post(path, {{"page", page}}, deep).body);
    ASSERT_TRUE(answer.contains("err")) << path;
    EXPECT_NE(answer["err"].get<std::string>().find("deeper than 64"), std::string::npos) << answer;
  }
  const std::string not_json = "{\"id\":";
  EXPECT_TRUE(json::parse(post("/__spinrok/command/list_tournaments", {{"page", page}}, not_json).body)
                  .contains("err"));
  // Brackets inside a string do not count.
  const std::string quoted = "{\"name\":\"" + std::string(1000, '[') + "\"}";
  EXPECT_EQ(json::parse(post("/__spinrok/command/list_tournaments", {{"page", page}}, quoted).body),
            json({{"ok", json::array()}}));
}

TEST_F(Bridge, WindowOperationsAreCheckedByLabelAndRecordedInOrder) {
  const auto main = open_page();
  const auto report = open_page({{"print", "abc"}});
  struct Case {
    const std::string* page;
    std::string op;
    json args;
    bool permitted;
  };
  // A print window may be dragged and may read its state, but it may not minimize, maximize,
  // resize or close. set_title is refused even to the main window.
  const Case cases[] = {
      {&main, "minimize", json::object(), true},
      {&report, "minimize", json::object(), false},
      {&main, "start_resize_dragging", {{"direction", "south-east"}}, true},
      {&report, "start_resize_dragging", {{"direction", "north"}}, false},
      {&main, "toggle_maximize", json::object(), true},
      {&report, "toggle_maximize", json::object(), false},
      {&report, "start_dragging", json::object(), true},
      {&report, "is_maximized", json::object(), true},
      {&main, "set_title", {{"title", "x"}}, false},
      {&report, "close", json::object(), false},
  };
  json expected = json::array();
  for (const auto& c : cases) {
    const auto answer = window_op(*c.page, c.op, c.args);
    EXPECT_EQ(answer.contains("ok"), c.permitted) << c.op << " " << answer.dump();
    if (!c.permitted) {
      EXPECT_EQ(answer["err"], "Spinrok refused the window operation window:" + c.op);
    }
    // Every case goes into the expected record, refused or not, with its arguments unchanged.
    // Comparing the addresses of the id strings tells which window the case speaks for.
    expected.push_back({{"label", c.page == &main ? "main" : "report-abc"},
                        {"op", c.op},
                        {"args", c.args},
                        {"permitted", c.permitted}});
  }
  EXPECT_EQ(test_get("window-ops"), expected);
}

TEST_F(Bridge, WindowReadsFollowTheWindow) {
  const auto main = open_page();
  EXPECT_EQ(window_op(main, "is_maximized"), json({{"ok", false}}));
  // There is no real window, so the answer must come from state the bridge keeps: false before the
  // toggle and true after it, with full screen unaffected.
  window_op(main, "toggle_maximize");
  EXPECT_EQ(window_op(main, "is_maximized"), json({{"ok", true}}));
  EXPECT_EQ(window_op(main, "is_fullscreen"), json({{"ok", false}}));
  EXPECT_EQ(window_op(main, "inner_size", {{"viewport", {{"width", 760}, {"height", 560}}}}),
            json({{"ok", {{"width", 760}, {"height", 560}}}}));
  // "up" is not a direction the operation knows, although the main window is permitted to resize.
  EXPECT_TRUE(window_op(main, "start_resize_dragging", {{"direction", "up"}}).contains("err"));
  // The transport's viewport is not part of what the page asked.
  EXPECT_EQ(test_get("window-ops")[4]["args"], json::object());
}

TEST_F(Bridge, CloseRequestReachesOnlyThePagesOfThatWindow) {
  const auto main = open_page();
  const auto other_main = open_page();
  const auto report = open_page({{"print", "t"}});
  // Only pages with an open stream can be sent events, so all three are connected; otherwise the
  // report page would be left out for the wrong reason.
  for (const auto& page : {main, other_main, report}) ASSERT_TRUE(bridge->open_stream(page));
  window_op(main, "close");
  // Two pages share the main window and both are asked. The order is left open, so the loop checks
  // each delivery by itself.
  ASSERT_EQ(delivered.size(), 2u);
  for (const auto& [page, event] : delivered) {
    EXPECT_NE(page, report);
    EXPECT_EQ(event, json({{"event", "spinrok://close-requested"}, {"payload", nullptr}}));
  }
  // The window is still there, because close only asks its pages. The page served for the token
  // "t" adds no entry, since no report was opened under it.
  EXPECT_EQ(test_get("windows"), json::parse(R"([{"label":"main","page":"index.html"}])"));
}

TEST_F(Bridge, PrintWindowsLiveUntilDestroyedAndTakeTheirReportWithThem) {
  const auto main = open_page();
  EXPECT_EQ(test_get("windows"), json::parse(R"([{"label":"main","page":"index.html"}])"));
  const auto token = open_report(main, "<p>draw</p>");
  EXPECT_EQ(test_get("windows")[1],
            json({{"label", "report-" + token}, {"page", "index.html?print=" + token}}));

  const auto report = open_page({{"print", token}});
  EXPECT_EQ(call(report, "get_print_report", {{"token", token}}), json({{"ok", "<p>draw</p>"}}));
  // The right token is not enough: the call must also come from a page of the report's own window.
  EXPECT_EQ(call(main, "get_print_report", {{"token", token}}), json({{"err", "not_found"}}));
  EXPECT_EQ(call(report, "print_report"), json({{"ok", nullptr}}));
  EXPECT_EQ(call(main, "print_report"), json({{"err", "not_found"}}));
  // Only the print from the report page is recorded; the main window's refused call leaves no
  // trace.
  EXPECT_EQ(test_get("prints"), json::array({"report-" + token}));

  EXPECT_EQ(window_op(report, "destroy"), json({{"ok", nullptr}}));
  EXPECT_EQ(test_get("windows").size(), 1u);
  // The page id is still known after its window is destroyed, so the call is answered with
  // not_found and not refused with 403.
  EXPECT_EQ(call(report, "get_print_report", {{"token", token}}), json({{"err", "not_found"}}));
}

TEST_F(Bridge, APrintWindowGoesWithItsLastPageButSurvivesAReload) {
  const auto main = open_page();
  const auto token = open_report(main, "r");
  const auto first = open_page({{"print", token}});
  ASSERT_TRUE(bridge->open_stream(first));

  // A reload: the old stream closes, the new page connects within the grace.
  bridge->close_stream(first);
  const auto second = open_page({{"print", token}});
  ASSERT_TRUE(bridge->open_stream(second));
  // The check left by the first page now runs and finds the second one connected, so the window
  // and its report stay.
  run_pending();
  EXPECT_EQ(test_get("windows").size(), 2u);
  EXPECT_EQ(call(second, "get_print_report", {{"token", token}}), json({{"ok", "r"}}));

  // The tab closes for good.
  bridge->close_stream(second);
  // The window is still listed until the scheduled check runs, and with no page connected by then
  // it goes together with its report.
  EXPECT_EQ(test_get("windows").size(), 2u);
  run_pending();
  EXPECT_EQ(test_get("windows").size(), 1u);
  EXPECT_EQ(call(second, "get_print_report", {{"token", token}}), json({{"err", "not_found"}}));
  EXPECT_FALSE(bridge->open_stream("never-served"));
}

TEST_F(Bridge, AFailedPrintIsToldToThePagesOfItsWindowAlone) {
  const auto main = open_page();
  const auto token = open_report(main, "<p>draw</p>");
  const auto other_token = open_report(main, "<p>cash</p>");
  const auto report = open_page({{"print", token}});
  // A second page with the same token belongs to the same window, so both are to hear of a failed
  // print.
  const auto reloaded = open_page({{"print", token}});
  const auto other = open_page({{"print", other_token}});
  for (const auto& page : {main, report, reloaded, other}) ASSERT_TRUE(bridge->open_stream(page));
  const auto fail = [&](const std::string& label) {
    return post("/__test/fail-print", {}, json({{"label", label}}).dump());
  };

  // No print asked for yet: nothing to fail.
  EXPECT_EQ(json::parse(fail("report-" + token).body), json({{"failed", false}}));
  ASSERT_EQ(call(report, "print_report"), json({{"ok", nullptr}}));
  // Asking for a print sends nothing by itself, so whatever is delivered later comes from the
  // failure.
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(json::parse(fail("report-" + token).body), json({{"failed", true}}));
  const json told = {{"event", "spinrok-print-failed"}, {"payload", "storage"}};
  // Pages are kept by their random ids: the order they are reached in is none of the test's.
  std::ranges::sort(delivered);
  auto expected = std::vector<std::pair<std::string, json>>{{report, told}, {reloaded, told}};
  std::ranges::sort(expected);
  EXPECT_EQ(delivered, expected);
  // Once for each print.
  EXPECT_EQ(json::parse(fail("report-" + token).body), json({{"failed", false}}));

  // A print whose window has gone fails unheard.
  ASSERT_EQ(call(other, "print_report"), json({{"ok", nullptr}}));
  ASSERT_EQ(window_op(other, "destroy"), json({{"ok", nullptr}}));
  EXPECT_EQ(json::parse(fail("report-" + other_token).body), json({{"failed", false}}));
  EXPECT_EQ(delivered.size(), 2u);

  // The body must be a JSON object whose label is a string; anything else is a bad request.
  for (const auto* body : {"[]", R"({"label":1})", "not json"}) {
    EXPECT_EQ(post("/__test/fail-print", {}, body).status, 400) << body;
  }
}

// An emitted event goes to pages of different windows alike, unlike a close request, and the count
// in the answer covers connected pages only: two of the three served.
TEST_F(Bridge, EventsReachEveryOpenPage) {
  const auto a = open_page();
  const auto b = open_page({{"print", "x"}});
  open_page();  // never connected: not open
  bridge->open_stream(a);
  bridge->open_stream(b);
  const auto answer =
      json::parse(post("/__test/emit", {}, R"({"event":"spinrok-exit-request","payload":null})").body);
  EXPECT_EQ(answer, json({{"delivered", 2}}));
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].second, json({{"event", "spinrok-exit-request"}, {"payload", nullptr}}));

  // An array, a missing event, an event that is not a string and text that is not JSON are each
  // refused.
  for (const auto* body : {"[]", R"({"payload":1})", R"({"event":3})", "not json"}) {
    EXPECT_EQ(post("/__test/emit", {}, body).status, 400) << body;
  }
}

// A fault is set for one command by name and is used up by the next call of that command. Its
// answer text comes back as the error, either in place of running the command or after its write
// has been kept.
TEST_F(Bridge, FaultsAnswerTheNextCallOnce) {
  const auto page = open_page();
  const json create = {{"id", tournament}, {"name", "Kup"}};

  // Before the command runs: nothing is written.
  post("/__test/fault", {}, R"({"command":"create_tournament_with_cover","answer":"storage"})");
  // Without after_commit the fault comes before the command, so the list below is still empty.
  EXPECT_EQ(call(page, "create_tournament_with_cover", create), json({{"err", "storage"}}));
  EXPECT_EQ(call(page, "list_tournaments")["ok"].size(), 0u);

  // After the commit: the write stays, the answer is lost; the resend is
  // answered from storage as a repeat.
  post("/__test/fault", {},
       R"({"command":"create_tournament_with_cover","answer":"storage","after_commit":true})");
  EXPECT_EQ(call(page, "create_tournament_with_cover", create), json({{"err", "storage"}}));
  EXPECT_EQ(call(page, "list_tournaments")["ok"].size(), 1u);
  // The same id is sent again, as a client would after losing the answer. It gets the stored
  // tournament and no error, which also shows that the fault was used up.
  EXPECT_EQ(call(page, "create_tournament_with_cover", create)["ok"]["name"], "Kup");

  // A fault waits for its own command only.
  post("/__test/fault", {}, R"({"command":"list_players","answer":"busy_code","after_commit":false})");
  // The call in between neither gets the fault nor uses it up; the first list_players gets it and
  // the second runs normally.
  EXPECT_TRUE(call(page, "list_tournaments").contains("ok"));
  EXPECT_EQ(call(page, "list_players"), json({{"err", "busy_code"}}));
  EXPECT_TRUE(call(page, "list_players").contains("ok"));

  // The command and the answer are both required, and after_commit must be a boolean when it is
  // given.
  for (const auto* body : {R"({"answer":"storage"})", R"({"command":"x"})",
                           R"({"command":"x","answer":"storage","after_commit":"yes"})"}) {
    EXPECT_EQ(post("/__test/fault", {}, body).status, 400) << body;
  }
}

TEST_F(Bridge, FoldersAreRecordedAndExitIsAskedFor) {
  const auto page = open_page();
  EXPECT_EQ(call(page, "open_data_folder", {{"kind", "backups"}}), json({{"ok", nullptr}}));
  // The kind is matched with its exact case, and the refused call adds nothing to the list of
  // folders checked below.
  EXPECT_EQ(call(page, "open_data_folder", {{"kind", "Backups"}}), json({{"err", "not_found"}}));
  EXPECT_EQ(test_get("folders"), json::array({(folder_ / "backups").string()}));
  // The exit code is empty until a page asks for the end, so an empty value and a code of 0 mean
  // different things.
  EXPECT_FALSE(bridge->exit_code());
  EXPECT_EQ(call(page, "exit_application"), json({{"ok", nullptr}}));
  EXPECT_EQ(bridge->exit_code(), 0);
}

TEST_F(Bridge, TheEntryPageOpensTheMainWindowAgainAfterItWasDestroyed) {
  const auto page = open_page();
  // Destroying the main window leaves the list empty without ending the bridge, which still serves
  // the entry page and lists the window again.
  window_op(page, "destroy");
  EXPECT_TRUE(test_get("windows").empty());
  open_page();
  EXPECT_EQ(test_get("windows"), json::parse(R"([{"label":"main","page":"index.html"}])"));
}

}  // namespace
}  // namespace spinrok::test_bridge
