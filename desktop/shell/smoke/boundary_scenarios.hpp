// Real-window scenarios of what surrounds the page: files and links dropped
// onto a window, navigation away from the program's pages, and the web
// view's own context menu.
#pragma once

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

// "file-drop": files and a link dragged from another window onto the main
// window leave the page in place; text still drops into a field.
void file_drop(Application& app);

// "navigation": the page cannot be navigated away from the program's own
// pages; a reload stays possible, and a link clicked to the outside world
// goes to the system's opener.
void navigation(Application& app);

// "context-menu": a right click shows no menu of the web view's own, except
// Cut, Copy and Paste in an editable field; the page's own menu stays.
void context_menu(Application& app);

// "page-log": what a page leaves on standard error: each warning and error
// of its console (and each exception it never caught) as one line of bounded
// length, in the main window and a print window alike, and each message or
// window operation of it that is refused as one line with the reason,
// without the values it carried.
void page_log(Application& app);

// "file-chooser": the file chooser a file field of the page opens, used as
// a person uses it: a file selected and Open clicked, a file's row double
// clicked, keys held and Escape pressed. The page gets each chosen file and
// keeps it when the chooser is left; run_probe.sh fails the check on any
// critical warning that a process of the program writes meanwhile.
void file_chooser(Application& app);

}  // namespace spinrok::probe
