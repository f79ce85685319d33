// Its log lines (GLib's: standard error and the desktop's journal) are the
// program's own.
#define G_LOG_DOMAIN "spinrok"

#include "spinrok/shell/application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "page_boundaries.hpp"
#include "page_deaths.hpp"
#include "shell_reads.hpp"
#include "spinrok/commands/file_manager.hpp"
#include "spinrok/commands/folders.hpp"
#include "spinrok/commands/log.hpp"
#include "spinrok/shell/window_operation.hpp"
#include "window_reads.hpp"

namespace spinrok {

namespace {

constexpr const char* kScheme = "spinrok";
constexpr const char* kMessageHandler = "spinrok";
constexpr std::string_view kCloseRequested = "spinrok://close-requested";
constexpr std::string_view kResized = "spinrok://resized";
// Marks the address of a page loaded again because its web process had
// ended; the page reads it when it starts and tells the organiser.
constexpr std::string_view kRestartedFragment = "#restarted";

// A JSON string of any text; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Answer refusal(std::string_view text) { return Answer{false, json_string(text)}; }

// The paper every print starts from, in the dialog and in "Print to File":
// WebKitGTK draws within the print operation's margins whatever the page's
// @page rule says (the toolkit's default leaves 6.35 mm), and the print view
// lays its pages out for A4 within 14 mm.
GtkPageSetup* report_page_setup() {
  constexpr double kMarginMm = 14;
  GtkPageSetup* setup = gtk_page_setup_new();
  g_autoptr(GtkPaperSize) a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, kMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, kMarginMm, GTK_UNIT_MM);
  return setup;
}

bool is_our_page(const char* uri) { return uri != nullptr && is_program_page(uri); }

// A reference held by a member, which outlives the scope that took it, where
// g_autoptr would end with the scope.
template <auto release>
struct Release {
  void operator()(auto* object) const { release(object); }
};
template <class T, auto release = g_object_unref>
using Owned = std::unique_ptr<T, Release<release>>;

// A page's answer channel: the reply object of one message, answered once.
class Responder {
 public:
  Responder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  // The page's transport reads {"ok": value} or {"err": value}.
  void answer(const Answer& answer) {
    if (answered_) return;
    answered_ = true;
    const std::string text = std::string(answer.resolved ? "{\"ok\":" : "{\"err\":") + answer.json + "}";
    g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), text.c_str());
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

 private:
  Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  Owned<JSCContext> context_;
  bool answered_ = false;
};

// What a message's string property holds: nothing usable, too much, or the
// text, in the one copy made of it on this side.
struct Property {
  enum class State { absent, too_long, read } state = State::absent;
  Owned<char, g_free> utf8;  // a text sent whole
  std::string joined;        // a text sent in pieces
  std::string_view text() const { return utf8 ? std::string_view(utf8.get()) : std::string_view(joined); }
};

// A string property of a page's message, copied only when its length (in
// UTF-16 units, which a UTF-8 copy never undercuts) is within `limit`: a
// hostile page's hundreds of megabytes are turned away without being copied.
Property string_property(JSCValue* object, const char* name, std::size_t limit) {
  Property property;
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value != nullptr && jsc_value_is_string(value)) {
    g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
    const double units = length != nullptr ? jsc_value_to_double(length) : 0;
    if (units > static_cast<double>(limit)) {
      property.state = Property::State::too_long;
    } else {
      property.utf8.reset(jsc_value_to_string(value));
      property.state = Property::State::read;
    }
  }
  return property;
}

bool boolean_property(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  return value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
}

std::optional<double> number_property(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value == nullptr || !jsc_value_is_number(value)) return std::nullopt;
  return jsc_value_to_double(value);
}

// The kind of a message and the name of its command or operation: short texts.
std::optional<std::string> short_property(JSCValue* object, const char* name) {
  const auto property = string_property(object, name, 256);
  if (property.state != Property::State::read) return std::nullopt;
  return std::string(property.text());
}

// The arguments of a built-in operation are at most a direction, a point or
// a few paths.
constexpr std::size_t kOperationArgumentBytes = 4096;

// A console line of a page is at most this long (the page's script cuts it
// to as many characters), and a page writes at most so many of them each
// time it loads: one caught in a loop does not fill the disk.
constexpr std::size_t kConsoleTextUnits = 2000;
constexpr std::size_t kConsoleLineBytes = 2000;
constexpr int kConsoleLinesPerLoad = 1000;

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::north:
      return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::south:
      return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::east:
      return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::west:
      return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::north_east:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::north_west:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::south_east:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::south_west:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The pointer of the seat that shows `widget`.
GdkDevice* pointer_of(GtkWidget* widget) {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
}

// Where the pointer is on the screen: a drag the page asks for starts there,
// with the button the page saw pressed.
void pointer_position(GtkWindow* window, int& x, int& y) {
  gdk_device_get_position(pointer_of(GTK_WIDGET(window)), nullptr, &x, &y);
}

// Whether the primary button is still down. On a busy machine the page's
// request for a drag can arrive after a short press has already ended; a
// drag begun then would have the window follow the pointer, with no button
// held, until the next click.
bool primary_button_held(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr) return false;
  GdkModifierType state{};
  gdk_window_get_device_position(native, pointer_of(GTK_WIDGET(window)), nullptr, nullptr, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

// The window manager takes the pointer for a move or resize drag, so the web
// view never sees the release of the press that started it. It would then
// take every later motion for a drag with the button held (selecting the
// page's text) and the next press for a second button (no pointerdown). It is
// told of the release as soon as the drag has begun.
void release_press_in_page(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* target = gtk_widget_get_window(widget);
  if (target == nullptr) return;
  GdkDevice* pointer = pointer_of(widget);
  g_autoptr(GdkEvent) event = gdk_event_new(GDK_BUTTON_RELEASE);
  event->button.window = GDK_WINDOW(g_object_ref(target));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 1;
  event->button.state = GDK_BUTTON1_MASK;
  gdk_window_get_device_position_double(target, pointer, &event->button.x, &event->button.y, nullptr);
  gdk_device_get_position_double(pointer, nullptr, &event->button.x_root, &event->button.y_root);
  gdk_event_set_device(event, pointer);
  gtk_widget_event(widget, event);
}

// Runs `work` once the loop is idle: after the handler that asked for it has
// returned, and so after the page that asked has its answer.
void when_idle(std::function<void()> work) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
        (*owned)();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)));
}

}  // namespace

void show_start_failure(GtkWindow* parent, const std::string& detail) {
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "%s", std::string(start_failure_title).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Spinrok");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

struct WindowEntry {
  WindowEntry() { g_object_set_data(handlers.get(), kEntryKey, this); }
  WindowEntry(const WindowEntry&) = delete;
  WindowEntry& operator=(const WindowEntry&) = delete;

  Application::Impl* app = nullptr;
  std::string label;
  std::string uri;  // the page it was opened on; a crashed page is reloaded there
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  Owned<WebKitUserContentManager> content;
  std::function<void()> on_destroyed;
  PageDeaths deaths;
  bool page_down = false;  // its web process has ended and the page is not back yet
  // The argument text of a command that its page sends in pieces, while they
  // come in.
  struct PendingText {
    std::string stream;
    std::string name;
    std::string text;
  };
  std::optional<PendingText> pending;
  int told_width = 0;
  int told_height = 0;
  int console_lines = 0;  // since the page began to load

  // The handlers of the signals of the window, its view and its content
  // manager are connected to this object, which each receives as its data:
  // it goes with the entry and takes them with it, so that nothing the
  // toolkit emits while it takes the window apart reaches an entry that is
  // gone.
  static constexpr const char* kEntryKey = "spinrok-window-entry";
  Owned<GObject> handlers{G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))};

  template <class Handler>
  void connect(gpointer instance, const char* signal, Handler handler) {
    g_signal_connect_object(instance, signal, G_CALLBACK(handler), handlers.get(), G_CONNECT_DEFAULT);
  }
  static WindowEntry* of(gpointer handlers) {
    return static_cast<WindowEntry*>(g_object_get_data(G_OBJECT(handlers), kEntryKey));
  }

  // A page whose web process has ended answers nothing until it is loaded
  // again: nobody would let a close request through, so the window closes
  // without asking it.
  bool page_is_dead() const { return page_down; }

  void deliver(std::string_view event, std::string_view payload_json) const {
    const std::string script = "window.__spinrokDeliver&&window.__spinrokDeliver(" + json_string(event) +
                               "," + std::string(payload_json) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  // A print runs on after its dialog has closed, and the toolkit tells a
  // failure (a file that cannot be written, a full disk) only then, through
  // the operation's "failed" signal; "finished" follows it, and follows a
  // print that went well, so it says nothing. A cancelled dialog starts no
  // print. The reason goes to the log and `on_failed` runs once; the
  // handler goes with this entry, so that a window closed while its print
  // runs hears nothing more of it.
  void watch_print(WebKitPrintOperation* operation, std::function<void()> on_failed) {
    g_object_set_data_full(G_OBJECT(operation), kPrintFailedKey,
                           new std::function<void()>(std::move(on_failed)),
                           [](gpointer owned) { delete static_cast<std::function<void()>*>(owned); });
    connect(operation, "failed", on_print_failed);
  }
  static constexpr const char* kPrintFailedKey = "spinrok-print-failed";
  static constexpr std::size_t kPrintFailureBytes = 1000;
  static void on_print_failed(WebKitPrintOperation* operation, GError* error, gpointer data) {
    const auto* entry = WindowEntry::of(data);
    const std::string reason =
        one_log_line(error != nullptr ? error->message : "no reason given", kPrintFailureBytes);
    g_warning("window %s: printing failed: %s", entry->label.c_str(), reason.c_str());
    const std::unique_ptr<std::function<void()>> on_failed(
        static_cast<std::function<void()>*>(g_object_steal_data(G_OBJECT(operation), kPrintFailedKey)));
    if (on_failed && *on_failed) (*on_failed)();
  }

  // The close request goes to the page, whose interface destroys the window
  // unless one of its handlers holds it back. A page that cannot answer, or
  // that is not ours, is not asked.
  bool ask_page_to_close() const {
    if (page_is_dead() || !is_our_page(webkit_web_view_get_uri(view))) return false;
    deliver(kCloseRequested, "null");
    return true;
  }
};

struct Application::Impl {
  Application* self = nullptr;
  AppConfig config;
  SetupStep setup;
  CommandHandler commands;
  Owned<WebKitWebContext> context;
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;
  RunEventHandler handler;
  FileManagerLauncher browser;
  const LinkOpener open_link = [this](std::string_view address) { browser.open_address(address); };
  bool running = false;
  bool exiting = false;
  int exit_code = 0;
  // The set-up step has run: commands are served. Until then (and until those
  // that came first have been served) each command waits its turn here.
  bool set_up = false;
  std::deque<std::function<void()>> waiting;

  std::vector<std::string> labels() const {
    std::vector<std::string> all;
    for (const auto& [label, entry] : windows) all.push_back(label);
    return all;
  }

  // The folders path.resolve_directory knows by name: the program's own,
  // and the user's as the desktop sets them.
  PathPlaces path_places() const {
    std::error_code error;
    return PathPlaces{
        [this](std::string_view directory) -> std::optional<std::filesystem::path> {
          const std::string& identifier = config.identifier;
          if (directory == "app_data") return self->data_folder();
          if (directory == "app_config") return std::filesystem::path(g_get_user_config_dir()) / identifier;
          if (directory == "app_cache") return std::filesystem::path(g_get_user_cache_dir()) / identifier;
          if (directory == "home") return std::filesystem::path(g_get_home_dir());
          if (directory == "data") return std::filesystem::path(g_get_user_data_dir());
          if (directory == "config") return std::filesystem::path(g_get_user_config_dir());
          if (directory == "cache") return std::filesystem::path(g_get_user_cache_dir());
          if (directory == "temp") return std::filesystem::path(g_get_tmp_dir());
          // The same download folder as the export folder's.
          if (directory == "download") return xdg_download_folder(process_environment());
          static constexpr std::pair<std::string_view, GUserDirectory> special[] = {
              {"desktop", G_USER_DIRECTORY_DESKTOP},     {"document", G_USER_DIRECTORY_DOCUMENTS},
              {"audio", G_USER_DIRECTORY_MUSIC},         {"picture", G_USER_DIRECTORY_PICTURES},
              {"public", G_USER_DIRECTORY_PUBLIC_SHARE}, {"template", G_USER_DIRECTORY_TEMPLATES},
              {"video", G_USER_DIRECTORY_VIDEOS},
          };
          for (const auto& [name, which] : special) {
            if (name != directory) continue;
            const char* folder = g_get_user_special_dir(which);
            if (folder == nullptr) return std::nullopt;
            return std::filesystem::path(folder);
          }
          return std::nullopt;
        },
        std::filesystem::current_path(error)};
  }

  static std::string web_view_library_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
  }

  WindowEntry* find(std::string_view label) const {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }

  // --- Serving pages -------------------------------------------------------

  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<ServedFile> file;
    if (is_our_page(uri)) file = serve_page_file(impl->config, path != nullptr ? path : "/");
    if (!file) {
      g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      return;
    }
    auto* body = new std::string(std::move(file->body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
    // The type must be in the headers themselves: with nosniff in force, a
    // script served without it does not run.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
    if (file->content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy", file->content_security_policy->c_str());
    }
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
  }

  // --- Messages from a page -------------------------------------------------

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* entry = WindowEntry::of(data);
    auto responder = std::make_shared<Responder>(reply, jsc_value_get_context(message));
    try {
      entry->app->handle_message(*entry, message, responder);
    } catch (...) {
      g_warning("window %s: a message ended abnormally and was answered storage", entry->label.c_str());
      responder->answer(refusal(error_code_name(ErrorCode::storage)));
    }
    return TRUE;
  }

  // Refuses what a page asked, with one line in the log that says which
  // window asked what and why; the page gets `text`.
  static void refuse(const WindowEntry& entry, Responder& responder, std::string_view what,
                     std::string_view reason, std::string_view text) {
    log_refusal(entry.label, what, reason);
    responder.answer(refusal(text));
  }

  void handle_message(WindowEntry& entry, JSCValue* message, const std::shared_ptr<Responder>& responder) {
    // The label is the one of the web view the message arrived on; nothing
    // the page sends names it. A page we did not serve gets nothing.
    if (!is_our_page(webkit_web_view_get_uri(entry.view))) {
      return refuse(entry, *responder, "a message", "its page is not one of the program's",
                    foreign_page_refusal_text());
    }
    if (!jsc_value_is_object(message))
      return refuse(entry, *responder, "a message", "it is not an object", malformed_message_text());
    // The name comes first: an unknown command, or an operation the window
    // may not run, is refused before its arguments are looked at, and
    // arguments longer than the command takes before they are copied.
    const auto kind = short_property(message, "kind");
    if (kind == "command") {
      const auto name = short_property(message, "name");
      if (!name) return refuse(entry, *responder, "a command", "it has no name", malformed_message_text());
      const std::string what = "the command " + *name;
      const auto limit = argument_text_limit(*name);
      if (!limit)
        return refuse(entry, *responder, what, "no command has this name", unknown_command_text(*name));
      if (const auto stream = short_property(message, "stream")) {
        return take_piece(entry, message, *name, *limit, *stream, responder);
      }
      auto args = string_property(message, "args", *limit);
      if (args.state == Property::State::absent) {
        return refuse(entry, *responder, what, "its arguments are no text", malformed_message_text());
      }
      if (args.state == Property::State::too_long) {
        const std::string text = oversized_arguments_text(*name, *limit);
        return refuse(entry, *responder, what, text, text);
      }
      return serve_command(entry, *name, std::move(args), responder);
    }
    // A built-in operation: its kind is its group ("window", "app", "path", ...).
    if (kind && is_operation_group(config, *kind)) {
      const std::string& group = *kind;
      const auto op = short_property(message, "op");
      if (!op) {
        return refuse(entry, *responder, "an operation of the " + group + " group", "it has no name",
                      malformed_message_text());
      }
      const std::string what = "the " + group + " operation " + *op;
      if (!operation_permitted(config, table_operation(group, *op), entry.label)) {
        return refuse(entry, *responder, what, "the window may not run it",
                      operation_refusal_text(group, *op, entry.label));
      }
      const auto args = string_property(message, "args", kOperationArgumentBytes);
      if (args.state != Property::State::read) {
        return refuse(entry, *responder, what, "its arguments are missing or too long",
                      malformed_message_text());
      }
      return run_operation(entry, group, *op, args.text(), *responder);
    }
    if (kind == "console") return write_console_line(entry, message, *responder);
    refuse(entry, *responder, "a message", "its kind is none of command, console and the operation groups",
           malformed_message_text());
  }

  // A warning or error the page wrote to its console, or an exception it
  // never caught, as one line of the log.
  static void write_console_line(WindowEntry& entry, JSCValue* message, Responder& responder) {
    const auto level = short_property(message, "level");
    if (level != "warn" && level != "error") {
      return refuse(entry, responder, "a console line", "its level is neither warn nor error",
                    malformed_message_text());
    }
    responder.answer(Answer{true, "null"});
    const char* label = entry.label.c_str();
    if (entry.console_lines > kConsoleLinesPerLoad) return;
    if (++entry.console_lines > kConsoleLinesPerLoad) {
      g_warning("window %s: the page wrote %d console lines; the rest are left out until it loads again",
                label, kConsoleLinesPerLoad);
      return;
    }
    const auto text = string_property(message, "text", kConsoleTextUnits);
    const std::string line = text.state == Property::State::read
                                 ? one_log_line(text.text(), kConsoleLineBytes)
                             : text.state == Property::State::too_long
                                 ? "(a text longer than " + std::to_string(kConsoleTextUnits) + " characters)"
                                 : std::string("(no text)");
    if (*level == "error")
      g_warning("window %s: console.error: %s", label, line.c_str());
    else
      g_message("window %s: console.warn: %s", label, line.c_str());
  }

  // A long argument text comes in pieces, each a message of its own: WebKit
  // carries a message's strings at several times their length, in the page's
  // process and in this one, so hundreds of megabytes (an imported backup)
  // travel a few at a time. The pieces of one stream are joined in order; a
  // piece of another stream drops what came before it. Each piece is answered
  // null, the last with the command's answer.
  void take_piece(WindowEntry& entry, JSCValue* message, const std::string& name, std::size_t limit,
                  const std::string& stream, const std::shared_ptr<Responder>& responder) {
    auto& pending = entry.pending;
    if (!pending || pending->stream != stream || pending->name != name) {
      pending.emplace(WindowEntry::PendingText{stream, name, {}});
      // Told the whole length, the text never grows by copying itself.
      if (const auto length = number_property(message, "length"); length && *length > 0) {
        pending->text.reserve(static_cast<std::size_t>(std::min(*length, static_cast<double>(limit))));
      }
    }
    const auto piece = string_property(message, "args", limit - pending->text.size());
    if (piece.state != Property::State::read) {
      pending.reset();
      const std::string what = "the command " + name;
      if (piece.state == Property::State::absent) {
        return refuse(entry, *responder, what, "a piece of its arguments is no text",
                      malformed_message_text());
      }
      const std::string text = oversized_arguments_text(name, limit);
      return refuse(entry, *responder, what, text, text);
    }
    pending->text += piece.text();
    if (!boolean_property(message, "last")) return responder->answer(Answer{true, "null"});
    Property text;
    text.joined = std::move(pending->text);
    text.state = Property::State::read;
    pending.reset();
    serve_command(entry, name, std::move(text), responder);
  }

  // A command that comes before the set-up step has run waits for it, as do
  // those after it until the earlier ones have been served, so that commands
  // are served in the order they came.
  void serve_command(WindowEntry& entry, const std::string& name, Property args,
                     const std::shared_ptr<Responder>& responder) {
    if (set_up && waiting.empty()) return run_command(entry, name, args.text(), responder);
    auto kept = std::make_shared<Property>(std::move(args));
    waiting.push_back([this, label = entry.label, name, kept, responder] {
      // A command whose window has gone meanwhile has nobody to answer.
      if (WindowEntry* still = find(label)) run_command(*still, name, kept->text(), responder);
    });
  }

  void serve_waiting() {
    while (!waiting.empty() && !exiting) {
      const auto next = std::move(waiting.front());
      waiting.pop_front();
      next();
    }
  }

  // The arguments go to the dispatcher as the text the page sent: it reads
  // each argument out of it when the command takes it.
  void run_command(WindowEntry& entry, const std::string& name, std::string_view args,
                   const std::shared_ptr<Responder>& responder) {
    CommandMessage command{name, ArgumentText{args}, entry.label,
                           [responder](Answer answer) { responder->answer(answer); }};
    if (!commands || !commands(command)) {
      refuse(entry, *responder, "the command " + name, "no command has this name",
             unknown_command_text(name));
    }
  }

  void run_operation(WindowEntry& entry, const std::string& group, const std::string& op,
                     std::string_view args_text, Responder& responder) {
    const std::string what = "the " + group + " operation " + op;
    // Every refusal here names the operation and how its arguments fall
    // short, never what they hold.
    const auto refused = [&](std::string_view reason) { refuse(entry, responder, what, reason, reason); };
    const auto args = read_message_arguments(op, args_text);
    if (!args) return refused(args.error());
    GtkWindow* window = entry.window;
    ReadAnswer read;
    if (group == "window") {
      read = read_window(op, window, *args, labels());
    } else if (group == "webview") {
      read = read_webview(op, entry.view, labels());
    } else if (group == "app") {
      read = read_app(op, config, web_view_library_version());
    } else if (group == "path") {
      read = read_path(op, *args, path_places());
    }
    if (read) {
      if (!*read) return refused(read->error());
      return responder.answer(
          Answer{true, (*read)->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    }
    // Granted by the table, but not run here: the image, menu, tray and
    // resource operations, whose reads have nothing to read while their
    // makers are not run; the event operations, which the page script serves
    // itself; and the switch of the developer tools.
    const auto unknown = [&] {
      refuse(entry, responder, what, "the shell has no such operation",
             operation_refusal_text(group, op, entry.label));
    };
    if (group != "window") return unknown();
    if (op == "minimize") {
      gtk_window_iconify(window);
    } else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
      // The second is the shell's own, for a double click on a drag region:
      // it leaves a window alone that may not be maximized.
      if (op == "toggle_maximize" || gtk_window_get_resizable(window)) {
        if (gtk_window_is_maximized(window))
          gtk_window_unmaximize(window);
        else
          gtk_window_maximize(window);
      }
    } else if (op == "close") {
      if (!entry.ask_page_to_close()) destroy_later(entry.label);
    } else if (op == "destroy") {
      // After the answer: the page that asked goes with its window.
      destroy_later(entry.label);
    } else if (op == "start_dragging") {
      if (!primary_button_held(window)) return responder.answer(Answer{true, "null"});
      int x = 0;
      int y = 0;
      pointer_position(window, x, y);
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      release_press_in_page(entry.view);
    } else if (op == "start_resize_dragging") {
      std::optional<ResizeEdge> edge;
      if (args->is_object()) {
        const auto direction = args->find("direction");
        if (direction != args->end() && direction->is_string()) {
          edge = parse_resize_edge(direction->get_ref<const std::string&>());
        }
      }
      if (!edge) return refused("window.start_resize_dragging: unknown direction");
      if (!primary_button_held(window)) return responder.answer(Answer{true, "null"});
      int x = 0;
      int y = 0;
      pointer_position(window, x, y);
      gtk_window_begin_resize_drag(window, gdk_edge(*edge), 1, x, y, GDK_CURRENT_TIME);
      release_press_in_page(entry.view);
    } else {
      return unknown();
    }
    responder.answer(Answer{true, "null"});
  }

  // --- Windows ---------------------------------------------------------------

  struct WindowSettings {
    std::string label;
    std::string page;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    bool decorated = true;
  };

  WindowEntry* create_window(const WindowSettings& settings, std::function<void()> on_destroyed) {
    if (find(settings.label) != nullptr) return nullptr;
    auto entry = std::make_unique<WindowEntry>();
    entry->app = this;
    entry->label = settings.label;
    entry->uri = std::string(page_origin) + "/" + settings.page;
    entry->on_destroyed = std::move(on_destroyed);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    entry->content.reset(content);
    const std::string script(shell_page_script());
    const std::string our_pages = std::string(page_origin) + "/*";
    const gchar* allowed[] = {our_pages.c_str(), nullptr};
    g_autoptr(WebKitUserScript) user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                                nullptr)) {
      return nullptr;
    }
    entry->connect(content, "script-message-with-reply-received::spinrok", on_message);

    entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                               "user-content-manager", content, nullptr));
    // The pages are forms and tables: drawn without GPU compositing they look
    // the same and the web process needs about 60 MB less.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(entry->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    keep_page_in_program(entry->view, &open_link);
    entry->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(entry->window, settings.title.c_str());
    gtk_window_set_default_size(entry->window, settings.width, settings.height);
    gtk_window_set_resizable(entry->window, settings.resizable);
    gtk_window_set_decorated(entry->window, settings.decorated);
    if (settings.min_width > 0 || settings.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = settings.min_width;
      hints.min_height = settings.min_height;
      gtk_window_set_geometry_hints(entry->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_container_add(GTK_CONTAINER(entry->window), GTK_WIDGET(entry->view));

    entry->connect(entry->window, "delete-event", on_delete);
    entry->connect(entry->window, "destroy", on_destroy);
    entry->connect(entry->view, "size-allocate", on_size_allocate);
    entry->connect(entry->view, "web-process-terminated", on_page_died);
    entry->connect(entry->view, "load-changed", on_load_changed);

    WindowEntry* created = entry.get();
    windows.emplace(settings.label, std::move(entry));
    webkit_web_view_load_uri(created->view, created->uri.c_str());
    gtk_widget_show_all(GTK_WIDGET(created->window));
    return created;
  }

  // A page that loads anew never finishes what its former self began sending;
  // one that has finished loading is up again after its web process ended.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* entry = WindowEntry::of(data);
    if (event == WEBKIT_LOAD_STARTED) {
      entry->pending.reset();
      entry->console_lines = 0;
    }
    if (event == WEBKIT_LOAD_FINISHED) entry->page_down = false;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = WindowEntry::of(data);
    if (entry->app->exiting) return FALSE;
    return entry->ask_page_to_close() ? TRUE : FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* entry = WindowEntry::of(data);
    entry->app->window_destroyed(entry->label);
  }

  void window_destroyed(const std::string& label) {
    const auto found = windows.find(label);
    if (found == windows.end()) return;
    const std::unique_ptr<WindowEntry> entry = std::move(found->second);
    windows.erase(found);
    if (entry->on_destroyed) entry->on_destroyed();
    // The last window gone: the shell asks to end, without a code.
    if (windows.empty() && running && !exiting) when_idle([this] { raise_exit_request(std::nullopt); });
  }

  void destroy_later(const std::string& label) {
    when_idle([this, label] {
      if (WindowEntry* entry = find(label)) gtk_widget_destroy(GTK_WIDGET(entry->window));
    });
  }

  static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* entry = WindowEntry::of(data);
    if (allocation->width == entry->told_width && allocation->height == entry->told_height) return;
    entry->told_width = allocation->width;
    entry->told_height = allocation->height;
    entry->deliver(kResized,
                   nlohmann::json{{"width", allocation->width}, {"height", allocation->height}}.dump());
  }

  // A page whose web process ended unexpectedly is loaded again, every time,
  // and shows why it started over: everything confirmed is in the database,
  // only the page's unsaved input is lost. A page that keeps dying is given
  // up instead: a window of the configuration (the main window) ends the
  // program with exit code 1, a window opened at run time (a print window)
  // closes.
  static gboolean on_page_died(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* entry = WindowEntry::of(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
    entry->page_down = true;
    const char* how = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    if (!entry->deaths.give_up_after(PageDeaths::Clock::now())) {
      std::cerr << "Spinrok: the page of window " << entry->label << " " << how << "; loading it again"
                << std::endl;
      webkit_web_view_load_uri(view, (entry->uri + std::string(kRestartedFragment)).c_str());
      return FALSE;
    }
    Impl* app = entry->app;
    const bool configured = app->is_configured_window(entry->label);
    std::cerr << "Spinrok: the page of window " << entry->label << " " << how << " "
              << PageDeaths::deaths_to_give_up << " times within a minute; "
              << (configured ? "Spinrok ends" : "the window closes") << std::endl;
    if (configured)
      app->self->request_exit(1);
    else
      app->destroy_later(entry->label);
    return FALSE;
  }

  bool is_configured_window(std::string_view label) const {
    return std::any_of(config.windows.begin(), config.windows.end(),
                       [&](const WindowRecord& record) { return record.label == label; });
  }

  // --- The loop --------------------------------------------------------------

  // The configured windows are made first and their pages start loading; the
  // set-up step runs once the first of them is on screen, so that the page is
  // served and drawn while the database opens and the day's backup is made.
  void start() {
    GtkWindow* first = nullptr;
    for (const WindowRecord& record : config.windows) {
      if (!record.create_at_start) continue;
      const WindowSettings settings{record.label,      record.page,      record.title,
                                    record.width,      record.height,    record.min_width,
                                    record.min_height, record.resizable, record.decorations};
      WindowEntry* created = create_window(settings, nullptr);
      if (created == nullptr) {
        return fail_to_start("Failed to setup app: cannot create the window " + record.label,
                             "The window " + record.label + " cannot be created.");
      }
      if (first == nullptr) first = created->window;
    }
    RunEvent created(RunEventKind::windows_created);
    handler(*self, created);
    if (exiting) return;
    if (first == nullptr || gtk_widget_get_mapped(GTK_WIDGET(first))) return set_up_when_idle();
    g_signal_connect(first, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer impl) -> gboolean {
                       static_cast<Impl*>(impl)->set_up_when_idle();
                       return FALSE;
                     }),
                     this);
  }

  void set_up_when_idle() {
    if (set_up_scheduled) return;
    set_up_scheduled = true;
    when_idle([this] { run_setup(); });
  }
  bool set_up_scheduled = false;

  void run_setup() {
    if (exiting) return;
    if (setup) {
      if (const auto done = setup(*self); !done) {
        return fail_to_start("Failed to setup app: error encountered during setup hook: " + done.error(),
                             done.error());
      }
    }
    // The windows may have gone while the set-up step waited on its copy.
    if (exiting) return;
    set_up = true;
    when_idle([this] { serve_waiting(); });
    RunEvent ready(RunEventKind::ready);
    handler(*self, ready);
  }

  // A start that cannot go on is told on standard error and, while there is a
  // display, in a dialog over the program's window; the program then ends.
  void fail_to_start(const std::string& line, const std::string& detail) {
    std::cerr << line << std::endl;
    GtkWindow* parent = nullptr;
    for (const auto& [label, entry] : windows) {
      if (parent == nullptr) parent = entry->window;
    }
    show_start_failure(parent, detail);
    finish(1, false);
  }

  void raise_exit_request(std::optional<int> code) {
    if (exiting) return;
    RunEvent request(RunEventKind::exit_requested, code);
    handler(*self, request);
    if (!request.exit_cancelled()) finish(code.value_or(0), true);
  }

  void finish(int code, bool tell_handler) {
    if (exiting) return;
    exiting = true;
    exit_code = code;
    if (tell_handler) {
      RunEvent exit(RunEventKind::exit);
      handler(*self, exit);
    }
    std::vector<GtkWindow*> open;
    for (const auto& [label, entry] : windows) open.push_back(entry->window);
    for (GtkWindow* window : open) gtk_widget_destroy(GTK_WIDGET(window));
    gtk_main_quit();
  }
};

namespace {

// Every window that sets no icon of its own (the main window and the print
// windows) shows the program icon. The window manager and the taskbar pick
// the picture that fits from a list of sizes; a 1024-pixel picture alone is
// too large for the X property that carries them, and no icon shows at all.
// A picture that cannot be decoded leaves the windows without one; the
// program runs on.
void set_default_window_icon(const AppConfig& config) {
  static constexpr int sizes[] = {16, 24, 32, 48, 64, 256};
  if (!config.window_icon_png) return;
  const auto& png = *config.window_icon_png;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* picture = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (picture == nullptr) return;
  g_autolist(GdkPixbuf) icons = nullptr;
  for (const int size : sizes) {
    if (GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_BILINEAR)) {
      icons = g_list_append(icons, scaled);
    }
  }
  gtk_window_set_default_icon_list(icons);
}

}  // namespace

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->self = this; }

Application::~Application() = default;

std::expected<std::unique_ptr<Application>, std::string> Application::build(AppConfig config, SetupStep setup,
                                                                            CommandHandler commands) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  auto impl = std::make_unique<Impl>();
  impl->config = std::move(config);
  impl->setup = std::move(setup);
  impl->commands = std::move(commands);
  std::unique_ptr<Application> app(new Application(std::move(impl)));

  set_default_window_icon(app->impl_->config);

  // Website data (local storage above all) lives with the program's data, so
  // the display settings survive a restart; every window shares it.
  const auto folder = app->data_folder();
  if (!folder) return std::unexpected(std::string("the user data folder is unknown"));
  const std::string data = (*folder / "webview" / "data").string();
  const std::string cache = (*folder / "webview" / "cache").string();
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  app->impl_->context.reset(context);
  // Every page comes out of the program itself; nothing is worth caching.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, &Impl::serve, app->impl_.get(), nullptr);
  // Secure, so that the page has crypto.randomUUID; CORS-enabled, because
  // the page's module scripts are loaded in CORS mode.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return app;
}

int Application::run(RunEventHandler handler) {
  impl_->handler = std::move(handler);
  impl_->running = true;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        static_cast<Impl*>(data)->start();
        return G_SOURCE_REMOVE;
      },
      impl_.get(), nullptr);
  gtk_main();
  impl_->running = false;
  return impl_->exit_code;
}

const AppConfig& Application::config() const { return impl_->config; }

std::optional<std::filesystem::path> Application::data_folder() const {
  const char* base = g_get_user_data_dir();
  if (base == nullptr || *base == '\0' || impl_->config.identifier.empty()) return std::nullopt;
  return std::filesystem::path(base) / impl_->config.identifier;
}

void Application::serve_meanwhile(std::chrono::milliseconds duration) {
  bool over = false;
  g_timeout_add(
      static_cast<guint>(duration.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

bool Application::has_window(std::string_view label) const { return impl_->find(label) != nullptr; }

bool Application::emit(std::string_view event, std::string_view payload_json) {
  bool reached = false;
  for (const auto& [label, entry] : impl_->windows) {
    if (entry->page_is_dead()) continue;
    entry->deliver(event, payload_json);
    reached = true;
  }
  return reached;
}

void Application::request_exit(int exit_code) {
  if (impl_->exiting) return;  // the loop is ending already
  if (!impl_->running) {
    // No loop can take the request: end here, as asked.
    std::exit(exit_code);
  }
  when_idle([impl = impl_.get(), exit_code] { impl->raise_exit_request(exit_code); });
}

void Application::request_exit_without_code() {
  if (impl_->running) impl_->raise_exit_request(std::nullopt);
}

bool Application::open_window(const WindowSpec& spec, std::function<void()> on_destroyed) {
  const Impl::WindowSettings settings{spec.label, spec.page, spec.title, spec.width, spec.height};
  return impl_->create_window(settings, std::move(on_destroyed)) != nullptr;
}

bool Application::print_window(std::string_view label, std::function<void()> on_failed) {
  if (impl_->find(label) == nullptr) return false;
  when_idle([impl = impl_.get(), label = std::string(label), on_failed = std::move(on_failed)]() mutable {
    if (WindowEntry* entry = impl->find(label)) {
      g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(entry->view);
      g_autoptr(GtkPageSetup) setup = report_page_setup();
      webkit_print_operation_set_page_setup(operation, setup);
      entry->watch_print(operation, std::move(on_failed));
      webkit_print_operation_run_dialog(operation, entry->window);
    }
  });
  return true;
}

bool Application::send_event(std::string_view label, std::string_view event, std::string_view payload_json) {
  const WindowEntry* entry = impl_->find(label);
  if (entry == nullptr || entry->page_is_dead()) return false;
  entry->deliver(event, payload_json);
  return true;
}

bool Application::present_window(std::string_view label) {
  const WindowEntry* entry = impl_->find(label);
  if (entry == nullptr) return false;
  // A request that comes over the bus has no event of this program's own to
  // date it; the window manager (or, without one, the X server) passes over a
  // focus request older than its last change of focus.
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(entry->window));
  if (native != nullptr && GDK_IS_X11_WINDOW(native)) time = gdk_x11_get_server_time(native);
#endif
  gtk_window_present_with_time(entry->window, time);
  return true;
}

GtkWindow* Application::native_window(std::string_view label) const {
  const WindowEntry* entry = impl_->find(label);
  return entry == nullptr ? nullptr : entry->window;
}

WebKitWebView* Application::web_view(std::string_view label) const {
  const WindowEntry* entry = impl_->find(label);
  return entry == nullptr ? nullptr : entry->view;
}

void Application::manage_erased(std::type_index type, std::shared_ptr<void> state) {
  impl_->states.insert_or_assign(type, std::move(state));
}

void* Application::find_state(std::type_index type) const {
  const auto found = impl_->states.find(type);
  return found == impl_->states.end() ? nullptr : found->second.get();
}

}  // namespace spinrok
