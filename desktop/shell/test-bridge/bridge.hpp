#pragma once
// The test bridge's protocol, apart from any HTTP library: the real command
// dispatcher over the real store, the compiled front end under the program's
// policy, the script interface over HTTP, and the test endpoints.
//
// A browser tab plays a window of the program. Every HTML page the bridge
// serves gets a page id that the injected script sends back with each call;
// the page's window label follows from the address it was served under
// ("main" for the entry page, "report-" + TOKEN for "?print=TOKEN"), so, as
// in the desktop shell, the page never names its own window.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/config/app_config.hpp"

namespace spinrok::test_bridge {

struct Request {
  std::string method;                        // "GET", "POST", ...
  std::string path;                          // without the query
  std::map<std::string, std::string> query;  // decoded parameters
  std::string body;
  std::optional<std::string> origin;  // the Origin header, when sent
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::optional<std::string> content_security_policy;
};

// The script interface over HTTP that every page of the bridge loads: the
// bridge's transport followed by the interface the desktop shell injects.
std::string_view http_page_script();

// The parameters of a URL's query as a page's URLSearchParams reads them: "+"
// is a blank, percent escapes are decoded, a name without "=" has the empty
// value ("?print" is a print page), and the first of a repeated name counts.
std::map<std::string, std::string> parse_query(std::string_view query);

// What the bridge needs of the server around it.
struct Hooks {
  // Sends one server-sent event's data to every open event stream of a page.
  std::function<void(const std::string& page, const std::string& data)> deliver;
  // Runs `task` once, a moment later, on the same thread.
  std::function<void(std::function<void()> task)> later;
};

class TestBridge {
 public:
  // `origin` is the bridge's own, "http://127.0.0.1:PORT".
  TestBridge(const AppConfig& config, std::string origin, SharedState state,
             std::filesystem::path data_folder, std::filesystem::path export_folder, Hooks hooks);
  ~TestBridge();
  TestBridge(const TestBridge&) = delete;
  TestBridge& operator=(const TestBridge&) = delete;

  Response handle(const Request& request);

  // A page's event stream opened or closed. Opening fails for a page id the
  // bridge never gave out.
  bool open_stream(const std::string& page);
  void close_stream(const std::string& page);

  // Set once exit_application has been answered.
  std::optional<int> exit_code() const;

 private:
  class Desktop;
  struct Page {
    std::string label;
    int streams = 0;
  };
  struct Window {
    std::string label;
    std::string page;
    std::function<void()> on_destroyed;
    bool maximized = false;
  };
  struct Fault {
    std::string answer;
    bool after_commit = false;
  };

  Response serve_page(const Request& request);
  Response run_command(const std::string& page, const std::string& name, const std::string& body);
  Response run_window_operation(const std::string& page, const std::string& name, const std::string& body);
  Response test_endpoint(const Request& request);
  nlohmann::json window_list() const;
  // Answers how many pages it reached.
  int emit(const std::string& event, const nlohmann::json& payload, const std::string* only_label);
  bool open_window(Window window);
  void destroy_window(const std::string& label);
  void destroy_if_unwatched(const std::string& label);
  bool label_watched(const std::string& label) const;
  Window* find_window(const std::string& label);

  AppConfig config_;  // the program's, with the connection directive narrowed
  std::string origin_;
  SharedState state_;
  Hooks hooks_;
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<App> app_;
  std::map<std::string, Page> pages_;  // by page id
  std::vector<Window> windows_;        // in opening order
  nlohmann::json window_ops_ = nlohmann::json::array();
  std::map<std::string, Fault> faults_;  // by command
  nlohmann::json prints_ = nlohmann::json::array();
  // What the last print of each open window does when it fails.
  std::map<std::string, std::function<void()>> print_failures_;
  nlohmann::json folders_ = nlohmann::json::array();
  std::optional<int> exit_code_;
};

}  // namespace spinrok::test_bridge
