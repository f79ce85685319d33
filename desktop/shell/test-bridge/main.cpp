// spinrok-test-bridge --data-dir DIR [--export-dir DIR] [--port N]
//
// A test tool, never part of the program: the real commands over the store
// in DIR (set up as the desktop program sets up its data folder), and the compiled front end served to any
// browser on 127.0.0.1 with the script interface over HTTP. The first line on standard output is the address
// to open. Ends on SIGTERM or SIGINT, and with exit code 0 after exit_application.
//
// Test endpoints: GET /__test/windows, /__test/window-ops, /__test/prints,
// /__test/folders; POST /__test/emit {"event", "payload"},
// POST /__test/fault {"command", "answer", "after_commit"} and
// POST /__test/fail-print {"label"} (the window's last print fails).
//
// With SPINROK_TEST_BRIDGE_TRACE set, every request is traced on standard
// error as it arrives, is answered and has been sent, so that a test waiting
// for an answer can tell where it stopped.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glib-unix.h>
#include <libsoup/soup.h>

#include "bridge.hpp"
#include "spinrok/commands/setup.hpp"

namespace {

using namespace spinrok;
using namespace spinrok::test_bridge;

struct Options {
  std::filesystem::path data_folder;
  std::filesystem::path export_folder;
  unsigned port = 0;
};

std::optional<Options> read_options(int argc, char** argv) {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> exports;
  unsigned port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (option == "--data-dir") {
      data = value;
    } else if (option == "--export-dir") {
      exports = value;
    } else if (option == "--port") {
      char* end = nullptr;
      const auto number = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number > 65535) return std::nullopt;
      port = static_cast<unsigned>(number);
    } else {
      return std::nullopt;
    }
  }
  if (!data || data->empty()) return std::nullopt;
  return Options{*data, exports ? *exports : *data / "Spinrok", port};
}

// The HTTP side: libsoup on the main loop, every handler on this one thread,
// as the desktop shell runs every command on its window thread.
class Server {
 public:
  Server(GMainLoop* loop, SoupServer* soup) : loop_(loop), soup_(soup) {}

  void attach(TestBridge& bridge, std::string host) {
    bridge_ = &bridge;
    host_ = std::move(host);
    soup_server_add_handler(soup_, nullptr, &Server::on_request, this, nullptr);
    g_signal_connect(soup_, "request-finished", G_CALLBACK(&Server::on_finished), this);
    g_signal_connect(soup_, "request-aborted", G_CALLBACK(&Server::on_finished), this);
    // A closed tab is noticed when a write to its stream fails.
    g_timeout_add_seconds(1, &Server::on_heartbeat, this);
  }

  void deliver(const std::string& page, const std::string& data) {
    for (const auto& [message, stream_page] : streams_) {
      if (stream_page == page) write(message, "data: " + data + "\n\n");
    }
  }

 private:
  static void write(SoupServerMessage* message, const std::string& text) {
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, text.data(),
                             text.size());
    soup_server_message_unpause(message);
  }

  static gboolean on_heartbeat(gpointer self) {
    for (const auto& stream : static_cast<Server*>(self)->streams_) write(stream.first, ": alive\n\n");
    return G_SOURCE_CONTINUE;
  }

  // One line: when, which step, the method, the path and the query.
  void trace(const char* step, SoupServerMessage* message) const {
    if (!trace_) return;
    auto* uri = soup_server_message_get_uri(message);
    const char* query = g_uri_get_query(uri);
    std::cerr << "spinrok-test-bridge: trace " << g_get_monotonic_time() / 1000 << " ms " << step << ' '
              << soup_server_message_get_method(message) << ' ' << g_uri_get_path(uri) << (query ? "?" : "")
              << (query ? query : "") << '\n';
  }

  static void on_finished(SoupServer*, SoupServerMessage* message, gpointer data) {
    auto& self = *static_cast<Server*>(data);
    self.trace("sent", message);
    if (const auto stream = self.streams_.find(message); stream != self.streams_.end()) {
      const auto page = stream->second;
      self.streams_.erase(stream);
      self.bridge_->close_stream(page);
    }
    if (message == self.last_message_) g_main_loop_quit(self.loop_);
  }

  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer data) {
    auto& self = *static_cast<Server*>(data);
    self.trace("asked", message);
    auto* request_headers = soup_server_message_get_request_headers(message);
    // Only this address names the bridge: a page that reaches it under
    // another host name (DNS rebinding) is refused.
    const char* host = soup_message_headers_get_one(request_headers, "Host");
    if (!host || self.host_ != host) {
      respond(message, Response{403, "text/plain; charset=utf-8", "unknown host\n", {}});
      return;
    }

    Request request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    // The raw query, not libsoup's form decoding, which drops "?print"
    // without a value.
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(message)))
      request.query = parse_query(query);
    if (const char* origin = soup_message_headers_get_one(request_headers, "Origin")) request.origin = origin;
    g_autoptr(GBytes) body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    if (bytes) request.body.assign(bytes, size);

    if (request.path == "/__spinrok/events" && request.method == "GET") {
      self.open_stream(message, request);
      return;
    }
    respond(message, self.bridge_->handle(request));
    self.trace("answered", message);
    if (self.bridge_->exit_code() && !self.last_message_) self.last_message_ = message;
  }

  void open_stream(SoupServerMessage* message, const Request& request) {
    const auto page = request.query.contains("page") ? request.query.at("page") : std::string();
    if (!bridge_->open_stream(page)) {
      respond(message, Response{403, "text/plain; charset=utf-8", "not a page of the bridge\n", {}});
      return;
    }
    streams_.emplace(message, page);
    soup_server_message_set_status(message, 200, nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    write(message, ": connected\n\n");
  }

  static void respond(SoupServerMessage* message, const Response& response) {
    soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    if (response.content_security_policy) {
      soup_message_headers_replace(headers, "Content-Security-Policy",
                                   response.content_security_policy->c_str());
    }
    soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
  }

  GMainLoop* loop_;
  SoupServer* soup_;
  TestBridge* bridge_ = nullptr;
  std::string host_;
  std::map<SoupServerMessage*, std::string> streams_;  // open event streams and their page
  SoupServerMessage* last_message_ = nullptr;          // the answer to exit_application
  bool trace_ = std::getenv("SPINROK_TEST_BRIDGE_TRACE") != nullptr;
};

gboolean on_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

struct Later {
  std::function<void()> task;
};

gboolean run_later(gpointer data) {
  const std::unique_ptr<Later> later(static_cast<Later*>(data));
  later->task();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = read_options(argc, argv);
  if (!options) {
    std::cerr << "usage: spinrok-test-bridge --data-dir DIR [--export-dir DIR] [--port N]\n";
    return 2;
  }
  // The data folder is set up as the desktop program sets up its own: the
  // database created or migrated, the automatic backup made.
  auto data = set_up_shared_data(options->data_folder, std::cerr);
  if (!data) {
    std::cerr << "spinrok-test-bridge: " << data.error() << "\n";
    return 1;
  }

  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  g_autoptr(SoupServer) soup = soup_server_new("server-header", "spinrok-test-bridge", nullptr);
  g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  g_autoptr(GSocketAddress) address =
      g_inet_socket_address_new(loopback, static_cast<guint16>(options->port));
  g_autoptr(GError) error = nullptr;
  if (!soup_server_listen(soup, address, static_cast<SoupServerListenOptions>(0), &error)) {
    std::cerr << "spinrok-test-bridge: cannot listen on 127.0.0.1:" << options->port << ": " << error->message
              << "\n";
    return 1;
  }
  g_autoslist(GUri) uris = soup_server_get_uris(soup);
  const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  const std::string host = "127.0.0.1:" + std::to_string(port);

  Server server(loop, soup);
  Hooks hooks;
  hooks.deliver = [&server](const std::string& page, const std::string& data) { server.deliver(page, data); };
  hooks.later = [](std::function<void()> task) {
    g_timeout_add(1000, &run_later, new Later{std::move(task)});
  };
  TestBridge bridge(create_context(), "http://" + host,
                    SharedState{data->database.get(), data->reports.get()}, options->data_folder,
                    options->export_folder, std::move(hooks));
  server.attach(bridge, host);

  g_unix_signal_add(SIGTERM, &on_signal, loop);
  g_unix_signal_add(SIGINT, &on_signal, loop);
  std::cout << "http://" << host << "/" << std::endl;
  g_main_loop_run(loop);

  soup_server_disconnect(soup);
  return bridge.exit_code().value_or(0);
}
