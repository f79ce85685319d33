/*
 * Drives one window of the running program: each step sends a script to its page, where helpers
 * kept on `window.__drive` find elements and wait for them, and the presses are made with the X
 * pointer at the point `aim` answers. `aim` leaves a record on `window.__press` that its listeners
 * fill in, and `pressed` polls that record to tell a click that landed from a press that was
 * refused. Keys and wheel steps are counted in the page in the same spirit, so that a later step
 * runs after they have arrived. Failures go to `check` under the caller's own wording.
 */
#include "page_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "page_pointer.hpp"

namespace spinrok::probe {

namespace {

// What a person does in the page, as small helpers. Buttons are found by
// what they say (their accessible name, or the text drawn: a label that only
// keeps its room is not read), fields by their caption, and every wait has a
// bound that names what was awaited.
const char* const kHelpers = R"JS((() => {
  const squash = (s) => (s ?? '').replace(/\s+/g, ' ').trim();
  const shown = (el) => !!el && el.isConnected && el.getClientRects().length > 0;
  const named = (el) => squash(el.getAttribute('aria-label') ?? el.innerText);
  const fits = (value, want) => (want instanceof RegExp ? want.test(value) : value === want);
  // A part that is not in the page (yet, or any more) holds nothing: a wait
  // over it goes on until it comes, and never stops on reading it.
  const all = (root, css) => (root ? [...root.querySelectorAll(css)].filter(shown) : []);
  // The visible work tab, where the organiser is looking.
  const panel = () => document.querySelector('[role="tabpanel"]:not([hidden])') ?? document.body;
  const controls = 'button, [role="link"], [role="option"], [role="combobox"], [role="tab"]';
  const control = (root, want, css = controls) => all(root, css).find((el) => fits(named(el), want)) ?? null;
  // A tournament card, found by the name in its heading (its own name is all of its text).
  const card = (root, name) =>
    all(root, '[role="link"]').find((el) => squash(el.querySelector('h2')?.firstChild?.textContent) === name) ?? null;
  // How long a wait lasts unless told: its driver's (see PageDriver).
  let patience = 10000;
  const setPatience = (ms) => (patience = ms);
  async function until(read, what, ms = patience) {
    const end = performance.now() + ms;
    for (;;) {
      const seen = await read();
      if (seen) return seen;
      if (performance.now() > end) throw new Error(`${what}: not seen within ${ms} ms`);
      await new Promise((done) => setTimeout(done, 15));
    }
  }
  const enabled = (root, want, css) => until(() => {
    const el = control(root, want, css);
    return el && !el.disabled ? el : null;
  }, `an enabled control "${want}"`);
  // The frame is locked while a tab loads or a restore runs: its title-bar
  // buttons are disabled then, and it turns away what would open a tab.
  const locked = () => document.querySelector('.titlebar button.new')?.disabled ?? false;
  const unlocked = () => until(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled),
    'the frame idle');
  const workTabs = () => document.querySelectorAll('[role="tab"]').length;
  // A select control's list, by the control's caption.
  const options = (caption) => until(() => all(document, '[role="listbox"]').find((l) => l.getAttribute('aria-label') === caption),
    `the list "${caption}"`);
  // A field by its caption: the label's own text, or the field's accessible name.
  function field(root, caption) {
    for (const label of all(root, 'label')) {
      const own = label.querySelector('span') ?? label.firstChild;
      if (squash(own?.textContent) === caption) return label.querySelector('input, textarea');
    }
    return all(root, 'input, textarea').find((input) => input.getAttribute('aria-label') === caption) ?? null;
  }
  // Typing: the value as the field's own setter takes it, then the events a
  // keyboard would have sent.
  function type(input, value) {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), 'value').set;
    setter.call(input, String(value));
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
  async function fill(root, caption, value) {
    const input = await until(() => {
      const found = field(root, caption);
      return found && !found.disabled ? found : null;
    }, `the field "${caption}"`);
    type(input, value);
  }
  const text = (root) => squash(root?.innerText);
  const sees = (root, want, what) => until(() => (want instanceof RegExp ? want.test(text(root)) : text(root).includes(want)),
    what ?? `the text "${want}"`);
  const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  // Brings an element into view (unless told to take it where it lies) and
  // answers its centre for the X pointer. What comes of the next press is
  // recorded, so that the probe can tell whether its click landed and, where
  // none came, why: the page has the press and the release (a disabled
  // control has them too), each with where it went and whether the aimed
  // control was disabled or the frame locked at that moment, and in the same
  // task as the release the click, or none where the control refused it.
  // The frame opens a work tab in the task of the click that asks for it:
  // the work tabs are counted before the press and once that task is over.
  async function aim(el, scroll = true) {
    if (scroll) el.scrollIntoView({ block: 'center', inline: 'nearest' });
    await frame();
    const box = el.getBoundingClientRect();
    window.__aimed?.abort();
    const aimed = (window.__aimed = new AbortController());
    const press = (window.__press = { down: null, up: null, landed: null, clicked: '', tabs: workTabs() });
    const pressable = 'button, input, select, textarea, a, [role="link"], [role="tab"], [role="menuitem"], [role="option"]';
    const aimedControl = el instanceof HTMLLabelElement ? el.control : (el.closest(pressable) ?? el);
    const described = (target) => target instanceof Element
      ? `${target.getAttribute('role') ?? target.tagName.toLowerCase()} "${squash(target.getAttribute('aria-label') ?? target.textContent).slice(0, 80)}"`
      : 'nothing';
    const seen = (event) => ({
      on: described(event.target),
      aimed: event.target instanceof Node && el.contains(event.target),
      disabled: aimedControl !== null && (aimedControl.matches(':disabled') || aimedControl.closest('[aria-disabled="true"]') !== null),
      locked: locked(),
    });
    const once = { capture: true, once: true, signal: aimed.signal };
    addEventListener('pointerdown', (event) => { press.down = seen(event); }, once);
    addEventListener('pointerup', (event) => { press.up = seen(event); }, once);
    addEventListener('click', (event) => {
      press.landed = el.contains(event.target);
      press.clicked = described(event.target);
      press.clickLocked = locked();
      setTimeout(() => { press.tabsAfter = workTabs(); });
    }, once);
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  return { squash, shown, named, all, panel, control, card, until, setPatience, enabled, unlocked, options, field, type, fill, text, sees, frame, aim };
})())JS";

}  // namespace

// Dumping escapes quotes and backslashes, so any caption can be set into a script as a literal:
// the text a"b becomes "a\"b", its outer quotes included.
std::string js(const json& value) { return value.dump(); }

// The format skips leading white space, as a custom property may carry some. "#1a2b3c" gives 26,
// 43, 60. A channel that cannot be read keeps its 0, so a text of another form comes out black
// rather than failing here.
Rgb token_colour(const json& value) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(value.get<std::string>().c_str(), " #%2x%2x%2x", &r, &g, &b);
  return {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

// Each channel may differ by up to 6 either way: where 100 is wanted, 94 to 106 pass and 107 does
// not. One channel out of range is enough to refuse the colour.
bool near_colour(const Rgb& seen, const Rgb& wanted) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(seen[i] - wanted[i]) > 6) return false;
  return true;
}

std::string hex(const std::optional<Rgb>& colour) {
  if (!colour) return "nothing";
  // Room for "#", six digits and the closing zero, which holds while each channel is between 0 and
  // 255.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", (*colour)[0], (*colour)[1], (*colour)[2]);
  return out;
}

// The application is held by reference and has to outlive the driver. The window is kept as a
// label only and looked up at each use, so a driver may be made before its window is there.
PageDriver::PageDriver(Application& app, std::string label, double patience_seconds)
    : app_(app), label_(std::move(label)), patience_seconds_(patience_seconds) {}

WebKitWebView* PageDriver::view() const { return app_.web_view(label_); }
GtkWindow* PageDriver::window() const { return app_.native_window(label_); }

// Runs one script in the page and turns its outcome into one check. The helpers, the patience and
// `body` are joined into a single function body, so `body` can use `d` and `await`, and has to
// `return` what it wants to hand back.
json PageDriver::step(const std::string& body, const std::string& what, std::optional<double> seconds) {
  WebKitWebView* page = view();
  if (page == nullptr) {
    check(false, what + " (no window " + label_ + ")");
    return nullptr;
  }
  // The helpers are built once per page and then reused, which also keeps what a step stores on
  // `d` (such as `d.choosing`) for the next one; a reload clears them and the next step builds
  // them again. The patience is set every time, since drivers with different patience may share a
  // page: 2.5 seconds is passed as 2500.
  const std::string full = std::string("const d = window.__drive ?? (window.__drive = ") + kHelpers + ");\n" +
                           "d.setPatience(" + std::to_string(static_cast<long>(patience_seconds_ * 1000)) +
                           ");\n" + body;
  // The outer bound leaves room for two full waits inside the step. With a patience of 10 seconds
  // it is `kScriptSeconds` + 20, so a wait in the page normally runs out first and its error names
  // what was missing.
  const auto result = run_script(page, full, seconds.value_or(kScriptSeconds + 2 * patience_seconds_));
  if (!result.ok) std::cerr << "      " << what << ": " << result.value.dump() << std::endl;
  check(result.ok, what);
  // A failed step answers null, as does a script that returns null. A caller that needs a value
  // tests its type before using it.
  return result.ok ? result.value : json();
}

void PageDriver::press(const std::string& locate, const std::string& what, bool scroll) {
  pressed(locate, what, scroll, false);
}

// `locate` is evaluated inside the `then`, so the element is looked up after the frame has gone
// idle, not before. As the whole expression is run again for each repeated press, a retry waits
// for the idle frame too.
void PageDriver::open_tab(const std::string& locate, const std::string& what) {
  // The frame takes a new tab only while it is idle; a control that opens
  // one is pressed once it is.
  pressed("d.unlocked().then(() => " + locate + ")", what, true, true);
}

// Works in stages: find the enabled control and keep it on `d.choosing`, press it, press the
// option in the list that opens, then wait until the kept control shows the option. `root` is
// script text and goes in as it is, while the caption and the option are quoted by `js`.
void PageDriver::choose(const std::string& root, const std::string& caption, const std::string& option,
                        const std::string& what) {
  // The control is held by the element: a choice may rename it (the
  // language's own).
  const json shown = step("d.choosing = await d.enabled(" + root + ", " + js(caption) +
                              ", '[role=\"combobox\"]'); return d.squash(d.choosing.textContent);",
                          what + " (the control)");
  // Nothing is pressed in this case, so no list is left open and the page sees no change.
  if (shown == option) return;
  // The list that this opens can still be found by the caption, because nothing has been chosen
  // yet that could rename it.
  press("d.choosing", what + " (open the list)");
  press("d.options(" + js(caption) + ").then((list) => d.until(() => d.control(list, " + js(option) +
            ", '[role=\"option\"]'), " + js("the option \"" + option + "\"") + "))",
        what);
  // This looks at the kept element and not at the caption, so it holds even where the choice has
  // just changed the caption. The text has to equal the option exactly, apart from white space.
  step("await d.until(() => d.squash(d.choosing.textContent) === " + js(option) + ", " +
           js("\"" + option + "\" chosen in \"" + caption + "\"") + "); return null;",
       what + " (chosen)");
}

void PageDriver::pressed(const std::string& locate, const std::string& what, bool scroll, bool opens_tab) {
  // A control can turn disabled between the aim and the click: a screen that
  // has just come starts its reads and holds the tab's controls meanwhile. The
  // page then has the press but no click, and the press is made again, as a
  // person would once the control is enabled, for as long as the driver
  // waits. A press that is slow to reach a busy page is waited for, never
  // made twice; one that no click came of for another reason fails.
  const Deadline give_up(patience_seconds_);
  // Each round aims anew, which replaces the page's press record and drops the listeners of the
  // round before, so what is judged below belongs to this press alone. The deadline is looked at
  // only after a refusal: the first press is made however short the patience.
  for (;;) {
    // `locate` runs again in each round, as the page may have drawn a new element in place of the
    // old one since the last press.
    const json at = step("return await d.aim(await (" + locate + "), " + (scroll ? "true" : "false") + ");",
                         what + " (aim)");
    // The step has already failed its check, and there is no point to press.
    if (!at.is_object()) return;
    GtkWidget* view_widget = GTK_WIDGET(view());
    int origin_x = 0;
    int origin_y = 0;
    // The screen point is a sum of three: the window's origin on the screen, the view's place in
    // the window and the point in the page. A window at 100, 50 with its view 40 below the top and
    // a page point of 200, 30 gives 300, 120.
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window())), &origin_x, &origin_y);
    int view_x = 0;
    int view_y = 0;
    gtk_widget_translate_coordinates(view_widget, GTK_WIDGET(window()), 0, 0, &view_x, &view_y);
    Pointer pointer;
    pointer.move(origin_x + view_x + at["x"].get<int>(), origin_y + view_y + at["y"].get<int>());
    pointer.button(true);
    pointer.button(false);
    json press = nullptr;
    // A click that may open a tab is judged once the task it came in is over.
    if (!poll_script(view(), "return window.__press ?? null;", kScriptSeconds, [&](const json& seen) {
          // Kept at every poll, so that after the wait `press` holds the same record that ended
          // it.
          press = seen;
          // `up` is null until the release arrives, and a click comes in the same task as the
          // release, so a `landed` that is still null by then means that no click came. Where a
          // tab is expected, a click that landed is also given time until `tabsAfter` is written;
          // one that went elsewhere is judged at once.
          return seen.is_object() && seen.value("up", json()).is_object() &&
                 (!opens_tab || seen.value("landed", json()) != true || seen.contains("tabsAfter"));
        })) {
      std::cerr << "      " << what << ": the page did not have the press" << std::endl;
      check(false, what);
      return;
    }
    // Three states: null where no click came, true where it fell inside the aimed element, false
    // where it fell on something else.
    const json& landed = press["landed"];
    // A missing `tabsAfter` counts as 0 and so as not opened. With 3 tabs before the press, 4
    // afterwards is a new tab and 3 is not.
    const bool opened = press.value("tabsAfter", 0) > press.value("tabs", 0);
    if (landed == true && (!opens_tab || opened)) return;
    // Only a press that the page refused, as its control was disabled or the
    // frame locked, is made again; a click that went elsewhere, or that the
    // page dropped for any other reason, is a fault of the page. The frame
    // turns away a tab asked for while it is locked, though the control that
    // asks may be enabled.
    const auto refused = [&](const char* at) {
      // A press or release that was never recorded is null and does not count as a refusal.
      const json& seen = press[at];
      return seen.is_object() && (seen.value("disabled", false) || seen.value("locked", false));
    };
    // The press and the release are both looked at, since a control may turn disabled or enabled
    // between the two. A click that landed gets here only when a tab was expected and none opened,
    // as the plain case has returned above; it is repeated only if the frame was locked at the
    // click. A click that landed elsewhere is never repeated.
    const bool again = landed.is_null() ? refused("down") || refused("up")
                                        : landed == true && press.value("clickLocked", false);
    // The deadline comes after the verdict, so a press that succeeds late still counts.
    if (!again || give_up.passed()) {
      std::cerr << "      " << what << ": "
                << (landed.is_null() ? "no click came"
                    : landed == true ? "the click came, but no work tab opened"
                                     : "the click landed on " + press.value("clicked", ""))
                << "; the page had " << press.dump() << std::endl;
      check(false, what);
      return;
    }
    // No pause is needed before the next round: its aim waits for whatever `locate` waits for, and
    // then for two animation frames.
    std::cerr << "      " << what << ": the control was disabled or the frame locked as it was pressed ("
              << press.dump() << "), pressing again" << std::endl;
  }
}

// Reads the page's count of key releases, sends the key, then waits for the count to grow. The
// listener is set once per page and captures at the window, so a handler deeper in the page cannot
// hide a release from it. The counter lives in the page, so the key should be one that leaves the
// page loaded.
void PageDriver::tap(KeySym key, const std::string& what, std::initializer_list<KeySym> modifiers) {
  // Every key's release that reaches the page is counted; the key has come
  // once its own and its modifiers' have.
  const auto before =
      run_script(view(),
                 "if (!window.__keysUp) { window.__keysUp = { count: 0 };"
                 "  addEventListener('keyup', () => window.__keysUp.count++, { capture: true }); }"
                 "return window.__keysUp.count;");
  Keyboard keyboard;
  if (modifiers.size() == 0)
    keyboard.tap(key);
  else
    keyboard.tap(key, modifiers);
  // The key has been sent by now, but without a starting count there is nothing to measure its
  // arrival against.
  if (!before.ok || !before.value.is_number()) return check(false, what + ": the page counts its keys");
  // One release for the key and one for each modifier: a count of 5 and two modifiers make 8.
  const int wanted = before.value.get<int>() + 1 + static_cast<int>(modifiers.size());
  if (!poll_script(view(), "return window.__keysUp?.count ?? 0;", kScriptSeconds,
                   [&](const json& count) { return count.is_number() && count.get<int>() >= wanted; }))
    check(false, what + ": the page has the key");
}

// The count is read in the same script that measures the element, before any notch is sent, so no
// step can slip in uncounted. The element is taken where it lies and not scrolled into view, so
// its middle has to be visible already.
void PageDriver::wheel(const std::string& locate, int notches, const std::string& what) {
  // Every step of the wheel that reaches the page is counted.
  const json at = step(
      "if (!window.__wheels) { window.__wheels = { count: 0 };"
      "  addEventListener('wheel', () => window.__wheels.count++, { capture: true, passive: true }); }"
      "const box = (await (" +
          locate +
          ")).getBoundingClientRect();"
          "return { x: box.x + box.width / 2, y: box.y + box.height / 2, count: window.__wheels.count };",
      what + " (aim)");
  // Without a point the wheel would turn over whatever lies under the pointer, so nothing is sent.
  if (!at.is_object()) return;
  const auto [x, y] = screen_point(window(), view(), at["x"].get<double>(), at["y"].get<double>());
  Pointer pointer;
  pointer.move(x, y);
  // X reports the wheel as buttons 4 (up) and 5 (down).
  const unsigned button = notches > 0 ? 5 : 4;
  // A notch is a press and a release of the wheel button: -3 sends button 4 three times. With 0
  // the pointer only moves, and the wait for the count is met at once.
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    pointer.button(true, button);
    pointer.button(false, button);
  }
  // First the events have to arrive: a count of 7 and 3 notches wait for 10. Then the scroll
  // positions of all elements are joined into one text and read again after four animation frames,
  // until two readings in a row are equal. Events alone would not do, as a smooth scroll goes on
  // after the last of them.
  step("await d.until(() => window.__wheels.count >= " +
           std::to_string(at["count"].get<int>() + std::abs(notches)) +
           ", 'the wheel');"
           "const scrolls = () => [...document.querySelectorAll('*')].map((e) => e.scrollTop).join();"
           "let seen = scrolls();"
           "await d.until(async () => { await d.frame(); await d.frame(); const now = scrolls();"
           "  const still = now === seen; seen = now; return still; }, 'the scroll at rest');"
           "return null;",
       what);
}

void PageDriver::to_front() {
  gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(window())));
  // The presses that follow go through the same connection, after it.
  gdk_display_sync(gdk_display_get_default());
}

// The outcome of the frame script is not tested, so a page that does not answer is still pictured,
// and the picture's own check decides.
void PageDriver::picture(const std::filesystem::path& path) {
  // Two frames for the page, then a moment for the drawing to reach X.
  run_script(view(),
             "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));");
  settle(0.15);
  check(window_picture(window(), path), "picture " + path.filename().string());
}

// Each press waits for its own element, so no separate wait stands between the screens.
// `open_tournaments` is the source of a regular expression and may match part of a name, with
// special characters acting as pattern; the tournament and the section have to match exactly.
void open_tournament_section(PageDriver& page, const std::string& open_tournaments,
                             const std::string& tournament, const std::string& sections,
                             const std::string& section) {
  page.press("d.until(() => d.control(d.panel(), new RegExp(" + js(open_tournaments) + ")))",
             "open the tournaments");
  page.press("d.until(() => d.card(d.panel(), " + js(tournament) + "))", "open the tournament");
  // The name is quoted twice: `js` makes it a string of the script, and `JSON.stringify` then
  // gives it the quotes that the CSS attribute selector needs.
  page.press("d.enabled(d.panel().querySelector('nav[aria-label=' + JSON.stringify(" + js(sections) +
                 ") + ']'), " + js(section) + ")",
             "open the tournament's " + section);
}

// The picture is cut out of the root window, so it shows what is on the screen at that place: a
// window lying over this one would be in it. `to_front` has to come first where windows may
// overlap.
bool window_picture(GtkWindow* window, const std::filesystem::path& path) {
  if (window == nullptr) return false;
  const Frame frame = frame_of(window);
  GdkWindow* root = gdk_get_default_root_window();
  const int x = std::max(0, frame.x);
  const int y = std::max(0, frame.y);
  // Keeps the cut inside the screen: on a root 1280 wide, a window at 1000 that is 400 wide is
  // taken 280 wide.
  const int width = std::min(frame.width, gdk_window_get_width(root) - x);
  const int height = std::min(frame.height, gdk_window_get_height(root) - y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, width, height);
  if (shot == nullptr) return false;
  // Saving does not create missing directories, so they are made first.
  std::filesystem::create_directories(path.parent_path());
  const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr) != FALSE;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  // Rows may be padded at the end, so a row is found by the stride and not by width times
  // channels.
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::set<std::uint32_t> colours;
  // Every fourth pixel of every fourth row is enough to tell a drawn window from a blank one. The
  // search ends after the first row that brings a second colour.
  for (int row = 0; row < height && colours.size() < 2; row += 4) {
    for (int column = 0; column < width; column += 4) {
      const guchar* p = pixels + row * stride + column * channels;
      // Packs the channels into one number, so 1, 2, 3 becomes 0x010203; an alpha channel, if
      // there is one, is left out.
      colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  }
  g_object_unref(shot);
  // A picture of a single colour stays on disk although the answer is false, so it can be looked
  // at.
  return saved && colours.size() > 1;
}

// The window is waited for first and the page second, since the page learns its size from the
// window. The page must come to exactly the size asked of the window, so the view has to fill it.
bool resize_to(GtkWindow* window, WebKitWebView* view, int width, int height) {
  gtk_window_resize(window, width, height);
  const bool done = wait_until(
                        [&] {
                          // The resize is only a request and takes effect later. A window that
                          // settles on another size, such as a larger minimum, lets the wait run
                          // out.
                          return window_size(window) == std::pair{width, height};
                        },
                        kWindowSeconds) &&
                    wait_for_script(view, "innerWidth === " + std::to_string(width) +
                                              " && innerHeight === " + std::to_string(height));
  // What measures itself on a resize (a tab's label, a windowed list) does so
  // before the next frame is drawn, and draws in the one after.
  const auto drawn = run_script(view,
                                "for (let i = 0; i < 2; i++) await new Promise((done) => "
                                "requestAnimationFrame(() => requestAnimationFrame(done)));"
                                "return true;");
  return done && drawn.ok;
}

}  // namespace spinrok::probe
