#pragma once
// The read operations a page may call on its own window: its state, its
// place and size, the screens it is on, the pointer, and the labels of the
// program's windows. Sizes and positions are in logical pixels, as the
// window's inner size is.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace spinrok {

// The answer of the read `op` on `window`, or a refusal text when its
// arguments do not fit; none when `op` is no read. `labels` are the labels of
// every window of the program.
std::optional<std::expected<nlohmann::json, std::string>> read_window(std::string_view op, GtkWindow* window,
                                                                      const nlohmann::json& args,
                                                                      std::span<const std::string> labels);

// The answer of the web view read `op` on `view`: the labels of the web views
// (one in each window, labelled as its window), and the view's place inside
// its window and its size; none when `op` is no read.
std::optional<std::expected<nlohmann::json, std::string>> read_webview(std::string_view op,
                                                                       WebKitWebView* view,
                                                                       std::span<const std::string> labels);

}  // namespace spinrok
