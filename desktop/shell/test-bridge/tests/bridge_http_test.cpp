// The bridge as the browser tests meet it: the executable, its first line,
// HTTP on 127.0.0.1, server-sent events and how it ends.

#include <chrono>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.hpp"
#include "test_support.hpp"

// Each test starts the bridge as a child process on a fresh temporary folder, reads the port from
// its standard output and then talks to it over plain sockets. RunningBridge owns the process and
// opens a new Connection for each request, while a test that needs an event stream holds a
// Connection of its own. Pages are loaded first, because commands and window operations carry the
// page id found in the served HTML. The port stays 0 when no address was read, so some tests
// assert on it before going on.
extern char** environ;

namespace spinrok::test_bridge {
namespace {

using nlohmann::json;
using testing_support::TempFolder;

// An answer split at the first blank line; status stays 0 when no complete status line came back,
// for example after a failed connection.
struct HttpAnswer {
  int status = 0;
  std::string head;
  std::string body;
};

// One connection to the bridge; `send` writes a request, `read_until` reads
// the answer as it streams in.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // After a failed connect fd_ is -1, so send answers false and recv fails at once. The caller
    // then sees an empty answer rather than an exception from here.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
    timeval timeout{10, 0};  // a hung bridge fails the test instead of hanging it
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }

  bool send(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the whole test program. A partial write counts as failure.
    return fd_ >= 0 &&
           ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Reads until `marker` has arrived or the peer closes; answers all read so far.
  std::string read_until(std::string_view marker = {}) {
    char buffer[4096];
    // An empty marker never counts as found, so the loop then runs until the peer closes or the
    // receive timeout makes recv return -1. Text from earlier calls is kept and searched too, so a
    // marker that has already arrived returns without reading.
    while (marker.empty() || received_.find(marker) == std::string::npos) {
      const auto n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

 private:
  int fd_ = -1;
  std::string received_;
};

// Owns one bridge process from its start until it has been reaped; the folder passed in must
// outlive it.
class RunningBridge {
 public:
  explicit RunningBridge(const TempFolder& folder) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how the parent gets
    // to read the address.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string data = (folder / "data").string();
    const std::string exports = (folder / "exports").string();
    std::vector<std::string> args = {build_paths::kTestBridge, "--data-dir", data, "--export-dir", exports};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must stay alive and unchanged until
    // posix_spawn has returned. The list must end with a null pointer.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, build_paths::kTestBridge, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its own write end; otherwise the read loop below would never see the end
    // of the pipe if the bridge exits without printing a line.
    close(out[1]);
    // The first line is the address.
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') first_line += c;
    close(out[0]);
    std::smatch match;
    static const std::regex address(R"(http://127\.0\.0\.1:([0-9]+)/)");
    if (std::regex_match(first_line, match, address)) port = std::stoi(match[1]);
  }

  ~RunningBridge() {
    // A status already collected means the process has been reaped and its pid may belong to
    // another process, so it must not be signalled again. Otherwise waitpid after the kill keeps a
    // zombie from staying behind.
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Sends one request on its own connection and reads until the bridge closes it. Each line in
  // extra_headers must end with its own CRLF, since the blank line that ends the head follows
  // directly.
  HttpAnswer request(const std::string& method, const std::string& target, const std::string& body = "",
                     const std::string& extra_headers = "") {
    Connection connection(port);
    // "Connection: close" is what ends read_until below; on a connection kept alive it would wait
    // for the receive timeout.
    connection.send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body);
    const auto text = connection.read_until();
    HttpAnswer answer;
    const auto head_end = text.find("\r\n\r\n");
    answer.head = text.substr(0, head_end);
    answer.body = head_end == std::string::npos ? "" : text.substr(head_end + 4);
    // In "HTTP/1.1 200 OK" the version and the space take nine characters, so the three from index
    // 9 are "200". The length check keeps substr and stoi away from an empty or cut-off head.
    if (answer.head.size() > 12) answer.status = std::stoi(answer.head.substr(9, 3));
    return answer;
  }

  // Throws a parse error when the body is empty or not JSON, which fails the running test.
  json get_json(const std::string& target) { return json::parse(request("GET", target).body); }

  // Serves the entry page (or a print page) and answers its page id.
  std::string open_page(const std::string& target = "/") {
    const auto page = request("GET", target);
    std::smatch match;
    static const std::regex script(R"(page\.js\?page=([0-9a-f-]{36}))");
    return std::regex_search(page.body, match, script) ? match[1].str() : std::string();
  }

  // The command and the page id go into the address as they are, without percent-encoding.
  json call(const std::string& page, const std::string& command, const json& args = json::object()) {
    return json::parse(request("POST", "/__spinrok/command/" + command + "?page=" + page, args.dump()).body);
  }

  // The exit status once the bridge has ended, waiting at most ten seconds.
  std::optional<int> wait_for_exit() {
    for (int i = 0; i < 1000 && !status_; ++i) {
      int status = 0;
      // WNOHANG makes waitpid return 0 while the bridge still runs, so the loop can pause 10 ms
      // and try again, up to 1000 times.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is reported as 128 plus its number: an unhandled SIGTERM (15) would
        // give 143, which a test expecting 0 can tell from an orderly end.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return status_;
  }

  void signal(int number) { kill(pid_, number); }

  std::string first_line;
  int port = 0;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

TEST(TestBridgeProcess, FirstLineIsTheAddressAndPagesComeWithTheirPolicy) {
  TempFolder folder;
  RunningBridge bridge(folder);
  ASSERT_NE(bridge.port, 0) << bridge.first_line;
  const auto origin = "http://127.0.0.1:" + std::to_string(bridge.port);

  const auto page = bridge.request("GET", "/index.html?print=");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << page.head;
  // The policy must name the port this process was given, so the expected text is built from the
  // address just read.
  EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'self'; connect-src " + origin + ";"),
            std::string::npos)
      << page.head;
  EXPECT_NE(page.head.find("X-Content-Type-Options: nosniff"), std::string::npos);

  const auto script = bridge.request("GET", "/__spinrok/page.js?page=x");
  EXPECT_NE(script.head.find("Content-Type: text/javascript"), std::string::npos) << script.head;
  EXPECT_NE(script.body.find("window.__SPINROK__"), std::string::npos);

  // The page served above for an empty print value has added no window to the list.
  EXPECT_EQ(bridge.get_json("/__test/windows"), json::parse(R"([{"label":"main","page":"index.html"}])"));
  EXPECT_TRUE(bridge.get_json("/__test/window-ops").empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "data" / "spinrok.sqlite"));
  // Set up as the program sets up its folder: the automatic backup is there.
  EXPECT_FALSE(std::filesystem::is_empty(folder / "data" / "backups"));
}

// The three spellings give an empty token, so the page belongs to the label "report-" with nothing
// after the hyphen. It has no report to read and may not minimize.
TEST(TestBridgeProcess, APrintAddressWithoutAValueIsAPrintWindow) {
  TempFolder folder;
  RunningBridge bridge(folder);
  for (const auto target : {"/index.html?print", "/?print=", "/?lang=en&print"}) {
    const auto page = bridge.open_page(target);
    ASSERT_FALSE(page.empty()) << target;
    EXPECT_EQ(bridge.call(page, "get_print_report", {{"token", ""}}), json({{"err", "not_found"}})) << target;
    const auto minimize = bridge.request("POST", "/__spinrok/window/minimize?page=" + page, "{}");
    EXPECT_EQ(json::parse(minimize.body),
              json({{"err", "Spinrok refused the window operation window:minimize"}}));
  }
  const auto ops = bridge.get_json("/__test/window-ops");
  // One refused minimize for each of the three addresses: refusals are recorded as well.
  ASSERT_EQ(ops.size(), 3u);
  for (const auto& op : ops) EXPECT_EQ(op["label"], "report-");
}

TEST(TestBridgeProcess, AnotherHostNameIsRefused) {
  TempFolder folder;
  RunningBridge bridge(folder);
  Connection connection(bridge.port);
  connection.send("GET / HTTP/1.1\r\nHost: spinrok.example:" + std::to_string(bridge.port) +
                  "\r\nConnection: close\r\n\r\n");
  EXPECT_NE(connection.read_until().find(" 403 "), std::string::npos);
}

TEST(TestBridgeProcess, EventsStreamToOpenPagesAndAClosedTabTakesItsWindow) {
  TempFolder folder;
  RunningBridge bridge(folder);
  const auto main = bridge.open_page();
  ASSERT_EQ(bridge.call(main, "open_print_report", {{"content", "<p>r</p>"}}), json({{"ok", nullptr}}));
  // The main window is first in the list and the new print window second; its label is "report-"
  // followed by the token.
  const auto label = bridge.get_json("/__test/windows")[1]["label"].get<std::string>();
  const auto token = label.substr(std::string("report-").size());
  const auto report = bridge.open_page("/index.html?print=" + token);

  auto stream = std::make_unique<Connection>(bridge.port);
  stream->send("GET /__spinrok/events?page=" + report +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(bridge.port) + "\r\n\r\n");
  // Waiting for this line makes sure the stream is registered before the event is emitted;
  // otherwise the count of delivered pages could be 0.
  EXPECT_NE(stream->read_until(": connected").find("text/event-stream"), std::string::npos);

  // One delivery, because the main page was served but never opened a stream.
  EXPECT_EQ(
      bridge.request("POST", "/__test/emit", R"({"event":"spinrok-exit-request","payload":{"n":1}})").body,
      R"({"delivered":1})");
  const auto received = stream->read_until("spinrok-exit-request");
  EXPECT_NE(received.find(R"(data: {"event":"spinrok-exit-request","payload":{"n":1}})"), std::string::npos)
      << received;
  EXPECT_EQ(bridge.call(report, "get_print_report", {{"token", token}}), json({{"ok", "<p>r</p>"}}));

  stream.reset();  // the tab closes
  json windows;
  // The window goes some time after its stream closes, so the list is polled every 20 ms, up to
  // 500 times, until the main window alone is left.
  for (int i = 0; i < 500; ++i) {
    windows = bridge.get_json("/__test/windows");
    if (windows.size() == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(windows, json::parse(R"([{"label":"main","page":"index.html"}])"));
  EXPECT_EQ(bridge.call(report, "get_print_report", {{"token", token}}), json({{"err", "not_found"}}));
}

TEST(TestBridgeProcess, EndsOnSigterm) {
  TempFolder folder;
  RunningBridge bridge(folder);
  // A port shows that the process has started and printed its address. It also keeps the signal
  // below from going to pid -1, which kill takes as every process the caller may signal.
  ASSERT_NE(bridge.port, 0);
  bridge.signal(SIGTERM);
  EXPECT_EQ(bridge.wait_for_exit(), 0);
}

TEST(TestBridgeProcess, ExitApplicationAnswersAndEndsWithCodeZero) {
  TempFolder folder;
  RunningBridge bridge(folder);
  const auto page = bridge.open_page();
  // The answer must arrive in full before the process ends, or parsing it would fail here.
  EXPECT_EQ(bridge.call(page, "exit_application"), json({{"ok", nullptr}}));
  EXPECT_EQ(bridge.wait_for_exit(), 0);
}

}  // namespace
}  // namespace spinrok::test_bridge
