#pragma once
// What a page of the program may not do to the window that shows it: be
// replaced by a file or link dropped onto the window, navigate away from the
// program's own pages, or offer the web view's own menu, whose Back and
// Reload would throw away every work tab.

#include <functional>
#include <span>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace spinrok {

// True for an address of the pages the shell serves itself.
bool is_program_page(std::string_view uri);

enum class NavigationVerdict {
  follow,        // one of the program's own pages: a reload, a print window
  open_outside,  // a web page the user clicked a link to: the system's browser
  refuse,        // anything else, the page stays
};

// What becomes of a page's wish to show `uri`; `clicked_link` when the user
// clicked a link to it (a script's click does not count).
NavigationVerdict judge_navigation(std::string_view uri, bool clicked_link);

// True when a drag that offers data of these types could make the web view
// load what it carries (files, links) in place of the page.
bool drop_may_navigate(std::span<const std::string> targets);

// Hands the address of a clicked link to the outside world to the system.
using LinkOpener = std::function<void(std::string_view address)>;

// Keeps the page of `view` inside the program for as long as the view lives:
// drops that would load something are refused, navigation is held to the
// program's own pages (each refusal is one line on standard error), no page
// opens a window of its own, and the web view's menu is left out except in
// editable fields, which keep Cut, Copy and Paste. `opener` must outlive the
// view.
void keep_page_in_program(WebKitWebView* view, const LinkOpener* opener);

}  // namespace spinrok
