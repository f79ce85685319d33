/*
 * Runs small scripts inside the page through a PageDriver, reads back where the focus is and how
 * the page looks, and turns the answers into checks. The scripts share two globals:
 * `window.__commands`, the counter of sent and pending commands, and `window.__place`, the spot of
 * a pressed control. That fixes an order: note_place before the press, focus_rest after it, then
 * check_rest on the result. The other checks press real keys and compare page states, or read the
 * focus ring out of a picture, and the helpers at the end open the section that a check starts
 * from.
 */
#include "focus_rest.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "page_pointer.hpp"

namespace spinrok::probe {

namespace {

// Counts the commands that the page sends from now on, and those under way,
// at the one channel every command of the page goes through. Kept once for
// each load of the page.
const char* const kCounter = R"JS(
  if (!window.__commands) {
    const counter = (window.__commands = { sent: [], pending: 0 });
    const channel = Object.getPrototypeOf(window.webkit.messageHandlers.spinrok);
    const post = channel.postMessage;
    channel.postMessage = function (message) {
      if (message?.kind !== 'command') return post.call(this, message);
      counter.sent.push(message.name);
      counter.pending++;
      return post.call(this, message).finally(() => counter.pending--);
    };
  }
)JS";

// What a key could change: the commands sent, the dialogs and work tabs open,
// the section shown, where the focus is and the scroll of every part of the
// page; and how far the work area could still scroll down (`room`), which
// tells whether a Space had anywhere to scroll it.
const char* const kPageState = R"JS(
  const stateOfPage = () => {
    const tab = d.panel();
    const current = [...tab.querySelectorAll('[aria-current="page"], [aria-pressed="true"]')].map((el) => d.squash(el.textContent));
    const scrolls = [...document.querySelectorAll('*')]
      .filter((el) => el.scrollTop !== 0 || el.scrollLeft !== 0)
      .map((el) => `${el.localName}${[...el.classList].map((c) => `.${c}`).join('')}: ${Math.round(el.scrollTop)},${Math.round(el.scrollLeft)}`);
    return {
      sent: window.__commands.sent.length,
      dialogs: document.querySelectorAll('dialog[open]').length,
      tabs: document.querySelectorAll('[role="tab"]').length,
      section: `${tab.id} ${d.squash(tab.querySelector('h1')?.textContent)} ${current.join(' | ')}`,
      focus: document.activeElement?.outerHTML.slice(0, 100) ?? 'none',
      scrolls: [`window: ${scrollX},${scrollY}`, ...scrolls],
    };
  };
  const room = () => {
    const area = d.panel().querySelector('.workspace-scroll');
    return area ? Math.round(area.scrollHeight - area.clientHeight - area.scrollTop) : null;
  };
  // No command under way, the frame idle unless a dialog holds it (it is
  // locked while a screen comes), and the page the same over two frames: a
  // scroll that a key started has ended.
  const idle = () => window.__commands.pending === 0 && (!!document.querySelector('dialog[open]') ||
    [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled));
  const quiet = () => d.until(async () => {
    if (!idle()) return false;
    const seen = JSON.stringify(stateOfPage());
    await d.frame();
    return idle() && JSON.stringify(stateOfPage()) === seen;
  }, 'the page at rest');
)JS";

// The outline of the focused element as the page has it, and every box that
// cuts it: the window's, and that of each element around it that cuts what
// overflows it, on the axes where it does.
const char* const kRing = R"JS(
  const active = document.activeElement;
  await d.frame();
  const style = getComputedStyle(active);
  const width = parseFloat(style.outlineWidth);
  const offset = parseFloat(style.outlineOffset);
  const box = active.getBoundingClientRect();
  const ring = [box.left - offset - width, box.top - offset - width, box.right + offset + width,
    box.bottom + offset + width];
  const cuts = [];
  const within = (what, left, top, right, bottom, across, down) => {
    if ((across && (ring[0] < left - 0.5 || ring[2] > right + 0.5)) ||
        (down && (ring[1] < top - 0.5 || ring[3] > bottom + 0.5)))
      cuts.push(`${what} [${[left, top, right, bottom].map(Math.round)}]`);
  };
  within('the window', 0, 0, innerWidth, innerHeight, true, true);
  for (let around = active.parentElement; around; around = around.parentElement) {
    const own = getComputedStyle(around);
    const across = own.overflowX !== 'visible';
    const down = own.overflowY !== 'visible';
    if (!across && !down) continue;
    const frame = around.getBoundingClientRect();
    const left = frame.left + around.clientLeft;
    const top = frame.top + around.clientTop;
    within(`${around.localName}${[...around.classList].map((c) => `.${c}`).join('')}`, left, top,
      left + around.clientWidth, top + around.clientHeight, across, down);
  }
  return { focused: d.named(active), outline: [style.outlineStyle, width, offset],
    corner: parseFloat(style.borderTopLeftRadius) || 0,
    box: [box.left, box.top, box.right, box.bottom], ring: ring.map(Math.round), cuts,
    primary: getComputedStyle(document.documentElement).getPropertyValue('--primary').trim().toLowerCase() };
)JS";

}  // namespace

// A fragment to put in front of a script; it declares `inSight` and `area`, so it can stand once
// in a scope. The visible band starts as the window and shrinks at each clipping box around the
// element. The walk ends at an open dialog, because a modal one is drawn above the page and the
// boxes outside do not cut it. The whole element must fit, with half a pixel to spare for
// fractional layout: in a window 560 high a bottom of 560.4 passes and 560.6 fails. The hit at its
// centre then rules out an element that something else covers.
const char* const kInSight = R"JS(
  const inSight = (el) => {
    if (!el || !d.shown(el)) return false;
    const box = el.getBoundingClientRect();
    let [left, top, right, bottom] = [0, 0, innerWidth, innerHeight];
    for (let around = el.parentElement; around; around = around.parentElement) {
      const style = getComputedStyle(around);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const frame = around.getBoundingClientRect();
        left = Math.max(left, frame.left + around.clientLeft);
        top = Math.max(top, frame.top + around.clientTop);
        right = Math.min(right, frame.left + around.clientLeft + around.clientWidth);
        bottom = Math.min(bottom, frame.top + around.clientTop + around.clientHeight);
      }
      if (around.localName === 'dialog' && around.open) break;
    }
    if (box.left < left - 0.5 || box.top < top - 0.5 || box.right > right + 0.5 || box.bottom > bottom + 0.5)
      return false;
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return !!hit && el.contains(hit);
  };
  const area = d.panel().querySelector('.workspace-scroll');
)JS";

// Lets the page finish what a press began before anything is read. Where the counter was never
// installed, `undefined > 0` is false and the second wait passes at once. The wait for the focus
// swallows its own failure on purpose: a focus that stays on the body has to reach the caller as a
// finding, not end the script. It declares no names at its top level, so one script may contain it
// twice.
const char* const kSettled = R"JS(
  await d.unlocked();
  await d.until(() => !(window.__commands?.pending > 0), 'no command under way');
  await d.until(() => { const a = document.activeElement; return a && a !== document.body && !a.matches(':disabled'); },
    'the focus back in the page').catch(() => null);
  await d.frame(); await d.frame();
)JS";

// Call it before the press, while the control is still in the page. It keeps the centre as window
// coordinates and not the element, since the press may remove or replace the control. `element` is
// a script expression, awaited, that must yield an element. Each call overwrites the place of the
// one before.
void note_place(PageDriver& page, const std::string& element, const std::string& what, int reach) {
  // The counter goes in first because the number of commands sent so far is stored with the place.
  // With 3 sent before the press, focus_rest slices from index 3 and so reports just the commands
  // that came afterwards.
  page.step(std::string(kCounter) + "const el = await (" + element +
                ");"
                "const box = el.getBoundingClientRect();"
                "window.__place = { x: box.x + box.width / 2, y: box.y + box.height / 2, reach: " +
                std::to_string(reach) +
                ", sent: window.__commands.sent.length };"
                "return null;",
            what + ": the place of the pressed control");
}

// Needs a note_place on the same load of the page. `extra` is pasted into the script as an object
// expression whose members join the result, so it cannot be empty text; it may use `active`,
// `own`, `seen` and `place`, and is not evaluated when the focus is on the body. Its values must
// hold still from frame to frame, or the wait for rest never ends well.
json focus_rest(PageDriver& page, const std::string& what, const std::string& extra) {
  // The result is returned once two readings a frame apart are equal, so a scroll or a late change
  // of focus is not caught midway. `reach` widens the place upwards and downwards but not
  // sideways: with a reach of 40, a focused box from 300 to 332 still holds a place at y 270,
  // since 300 - 40 is 260.
  return page.step(std::string(kSettled) + replaced(R"JS(
  const place = window.__place;
  const controls = 'button, input, select, textarea, a[href], summary, [role="combobox"], [role="option"], [role="link"], [role="tab"], [role="menuitem"]';
  // The part of an element that a person sees: its box cut by the window and
  // by every box around it that cuts what overflows it.
  const visible = (el) => {
    const own = el.getBoundingClientRect();
    const band = { left: own.left, top: own.top, right: own.right, bottom: own.bottom };
    const cut = (left, top, right, bottom) => {
      band.left = Math.max(band.left, left); band.top = Math.max(band.top, top);
      band.right = Math.min(band.right, right); band.bottom = Math.min(band.bottom, bottom);
    };
    cut(0, 0, innerWidth, innerHeight);
    for (let around = el.parentElement; around; around = around.parentElement) {
      const style = getComputedStyle(around);
      if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
      const frame = around.getBoundingClientRect();
      const left = frame.left + around.clientLeft;
      const top = frame.top + around.clientTop;
      cut(left, top, left + around.clientWidth, top + around.clientHeight);
    }
    return band;
  };
  const read = () => {
    const active = document.activeElement;
    const sent = window.__commands.sent.slice(place.sent);
    if (!active || active === document.body) return { focused: 'body', sent };
    const own = active.getBoundingClientRect();
    const seen = visible(active);
    const centre = seen.right > seen.left && seen.bottom > seen.top
      ? document.elementFromPoint((seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2) : null;
    const hit = document.elementFromPoint(place.x, place.y);
    return {
      focused: `${active.localName}${[...active.classList].map((c) => `.${c}`).join('')}: ${d.named(active).slice(0, 80)}`,
      control: active.matches(controls),
      atPlace: (!!hit && active.contains(hit)) ||
        (place.x >= own.left && place.x <= own.right && place.y >= own.top - place.reach && place.y <= own.bottom + place.reach),
      inSight: !!centre && active.contains(centre),
      place: [Math.round(place.x), Math.round(place.y)],
      box: [own.left, own.top, own.right, own.bottom].map(Math.round),
      sent,
      ...(EXTRA),
    };
  };
  let last = JSON.stringify(read());
  return await d.until(async () => {
    await d.frame();
    const now = read();
    const still = JSON.stringify(now) === last;
    last = JSON.stringify(now);
    return still ? now : null;
  }, 'the focus at rest');
)JS",
                                                    "EXTRA", extra),
                   what + ": where the focus rests");
}

// Judges the focus, the place and the sight. The fields `control` and `sent`, and whatever `extra`
// added, are printed but not checked, so a caller that depends on them has to check them itself.
void check_rest(const json& rest, const std::string& what) {
  if (!rest.is_object()) return;
  std::cerr << "      " << what << ": " << rest.dump() << std::endl;
  const std::string focused = rest.value("focused", "");
  check(focused != "body", what + ": the focus is in the page, not on its body");
  check(rest.value("atPlace", false), what + ": the focus holds the pressed control's place (" + focused +
                                          " at " + rest["box"].dump() + ", the place " +
                                          rest["place"].dump() + ")");
  // This is the milder test of sight: the centre of the visible part must belong to the control,
  // so one that is partly scrolled away passes. Use kInSight where the whole control has to show.
  check(rest.value("inSight", false), what + ": the focus lies in sight (" + focused + ")");
}

// The caller puts the focus where the keys should have no effect. Both keys go through the driver
// as key presses, so the page's own handling and the web view's default scrolling are put to the
// test together.
void keys_do_nothing(PageDriver& page, const std::string& what) {
  const std::string measures = std::string(kCounter) + kPageState;
  // The counter stands before the page state because `stateOfPage` and `idle` read it. Waiting for
  // quiet first keeps a change that was already under way from being blamed on a key.
  const json before = page.step(measures + "await quiet(); return { state: stateOfPage(), room: room() };",
                                what + ": the page before the keys");
  if (!before.is_object()) return;
  std::cerr << "      " << what << ": before the keys " << before.dump() << std::endl;
  // Without room to scroll, a Space that wrongly reached the work area would change nothing and
  // the comparison below would prove nothing. `room` is null in a panel that has no work area,
  // hence the test for a number before it is read as one.
  check(before["room"].is_number() && before["room"].get<int>() > 0,
        what + ": the work area can scroll further down, where a Space would take it (" +
            before["room"].dump() + " px)");
  // Each key is judged by what it changed itself.
  json state = before["state"];
  for (const auto& [key, name] :
       {std::pair{KeySym{XK_space}, "Space"}, std::pair{KeySym{XK_Return}, "Enter"}}) {
    page.tap(key, what + ": " + name + " at the focus");
    const json after =
        page.step(measures + "await quiet(); return stateOfPage();", what + ": the page after " + name);
    // Commands are compared by how many were ever sent, not by how many are pending, so one that
    // started and finished before the reading still shows.
    check_eq(after, state,
             what + ": " + name +
                 " at the focus sends no command, opens nothing, changes no section, keeps the focus and "
                 "scrolls nothing");
    // The next key starts from here. If Space scrolled the area from 0 to 300, that fails once,
    // and Enter is then measured against 300 instead of failing for the same scroll.
    state = after;
  }
}

// Presses Tab once and returns whether the focus landed on the target, so that a caller can leave
// out steps that need it there. `target` is a script expression, awaited after the key.
bool tab_to(PageDriver& page, const std::string& target, const std::string& what) {
  // Shared by both scripts below. The text cut at 60 characters serves the messages; the verdict
  // compares the elements themselves, so two controls with the same name are not confused.
  const char* const kFocused =
      "const active = document.activeElement;"
      "const focused = active === document.body ? 'body' : d.named(active).slice(0, 60);";
  const json from =
      page.step(std::string(kSettled) + kFocused + "return focused;", what + ": the focus before Tab");
  page.tap(XK_Tab, what + ": Tab");
  // The target is looked up after the page has settled again, so it is the element now in the page
  // and not one that a redraw has replaced. A target that is not found counts as not reached, even
  // if nothing has the focus.
  const json at = page.step(std::string(kSettled) + "const want = await (" + target + ");" + kFocused +
                                "return { there: !!want && active === want, focused };",
                            what + ": where Tab took the focus");
  if (!at.is_object()) return false;
  check(at["there"] == true,
        what + ": Tab from " + from.dump() + " goes to it (" + at["focused"].dump() + ")");
  return at["there"] == true;
}

// Proves the ring in two ways: by the computed outline and the boxes that could cut it, then by
// the pixels of the picture. The second catches a ring that the styles promise but that is not
// painted or is covered.
void ring_whole(PageDriver& page, const std::string& what, const std::filesystem::path& path) {
  const json ring = page.step(kRing, what + ": the focused control's outline");
  page.picture(path);
  if (!ring.is_object()) return;
  std::cerr << "      " << what << ": " << ring.dump() << std::endl;
  // The order is style, width, offset. The comparison is exact, and the sample points further down
  // rest on the same 2 and 3 px, so a change of the ring's style has to be made in both places.
  check_eq(ring["outline"], json::array({"solid", 2.0, 3.0}),
           what + ": the focused control shows its focus ring");
  // A control whose left edge is at 10 has its ring from 10 - 3 - 2 = 5. A clipping box that
  // starts at 5.5 is still within the half pixel allowed; one that starts at 6 cuts the ring.
  check(ring["cuts"].empty(), what + ": no box cuts the ring (" + ring["cuts"].dump() + ")");
  GError* error = nullptr;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (shot == nullptr) {
    check(false, what + ": the picture reads back (" + std::string(error->message) + ")");
    g_error_free(error);
    return;
  }
  // The picture begins where the window does on the screen.
  const Frame frame = frame_of(page.window());
  // Takes a point of the page to its pixel in the picture. A window at x 100 puts the screen's 150
  // at pixel 50; for a window that hangs over the left or top edge of the screen, the picture is
  // taken to begin at 0, so nothing is subtracted. A point outside the picture gives no colour and
  // later counts as a missing piece of ring. It reads `shot`, so it must not be called once that
  // is released.
  const auto colour = [&](double x, double y) -> std::optional<Rgb> {
    auto [px, py] = screen_point(page.window(), page.view(), x, y);
    px -= std::max(0, frame.x);
    py -= std::max(0, frame.y);
    if (px < 0 || py < 0 || px >= gdk_pixbuf_get_width(shot) || py >= gdk_pixbuf_get_height(shot))
      return std::nullopt;
    // Rows may be padded and a pixel may have an alpha byte, so the stride and the channel count
    // come from the picture, not from its width.
    const guchar* p = gdk_pixbuf_get_pixels(shot) + py * gdk_pixbuf_get_rowstride(shot) +
                      px * gdk_pixbuf_get_n_channels(shot);
    return Rgb{p[0], p[1], p[2]};
  };
  const Rgb primary = token_colour(ring["primary"]);
  const double left = ring["box"][0].get<double>();
  const double top = ring["box"][1].get<double>();
  const double right = ring["box"][2].get<double>();
  const double bottom = ring["box"][3].get<double>();
  // The middle of the ring's 2 px on each side, at five points along its
  // straight part: a ring round a control with rounded corners is rounded
  // as far as the corner, its offset and its width reach.
  const double corner =
      ring.value("corner", 0.0) + ring["outline"][1].get<double>() + ring["outline"][2].get<double>();
  // Capped at half the side so that a pill-shaped control leaves a straight part of zero length
  // and not a negative one. At 20 px high with a corner of 13, `down` is 9.5 and the five points
  // fall together in the middle.
  const double across = std::min(corner, (right - left - 1) / 2);
  const double down = std::min(corner, (bottom - top - 1) / 2);
  std::vector<std::string> missing;
  for (int step = 0; step <= 4; ++step) {
    // The 1 taken off keeps the last point on the box's last pixel column. For a box from 20 to
    // 120 with a corner of 13, the five columns are 33, 51, 69, 87 and 106.
    const double x = std::floor(left + across + (right - left - 1 - 2 * across) * step / 4);
    const double y = std::floor(top + down + (bottom - top - 1 - 2 * down) * step / 4);
    // The ring lies from 3 to 5 px outside the box. Rounding outwards picks a pixel that it covers
    // fully even when the box has fractional edges: a top of 40.6 has its ring from 35.6 to 37.6
    // and is sampled at 36, a bottom of 60.4 has it from 63.4 to 65.4 and is sampled at 64.
    const std::vector<std::pair<std::string, std::pair<double, double>>> points = {
        {"top", {x, std::floor(top) - 4}},
        {"bottom", {x, std::ceil(bottom) + 3}},
        {"left", {std::floor(left) - 4, y}},
        {"right", {std::ceil(right) + 3, y}},
    };
    for (const auto& [side, at] : points) {
      const auto seen = colour(at.first, at.second);
      if (!seen || !near_colour(*seen, primary))
        missing.push_back(side + " at " + std::to_string(static_cast<int>(at.first)) + "," +
                          std::to_string(static_cast<int>(at.second)) + ": " + hex(seen));
    }
  }
  g_object_unref(shot);
  std::string told;
  for (const auto& each : missing) told += (told.empty() ? "" : "; ") + each;
  check(missing.empty(), what + ": the picture shows the ring in " + ring["primary"].get<std::string>() +
                             " all round (" + (told.empty() ? "it does" : told) + ")");
}

// Returns a script expression, not an element: it is evaluated anew wherever it is pasted and
// gives null until the strip is there, so callers wrap it in a wait. The label is quoted twice,
// once for the attribute selector and once for the script string around it.
std::string strip_of(const std::string& sections) {
  return "d.panel().querySelector(" + js("nav[aria-label=" + js(sections) + "]") + ")";
}

// `content` is a selector for something that the section shows when it has been read. That alone
// is not enough: the strip's buttons must be enabled too, and both must still hold a frame later,
// so a section about to be locked again is not taken as ready.
void section_shown(PageDriver& page, const std::string& strip, const std::string& content,
                   const std::string& what) {
  // Settling comes before the strip is looked up, so that the strip held on to is not one about to
  // be replaced, and again at the end for commands and focus changes that the new content brings.
  page.step(std::string(kSettled) + "const strip = await d.until(() => " + strip + ", 'the tabs');" +
                replaced(R"JS(
    const ready = () => !!d.panel().querySelector(CONTENT) &&
      [...strip.querySelectorAll('button')].every((b) => !b.disabled);
    await d.until(async () => {
      if (!ready()) return false;
      await d.frame();
      return ready();
    }, 'the section read');
  )JS",
                         "CONTENT", js(content)) +
                kSettled + "return null;",
            what + ": the section shows");
}

// Goes down one level at a time, from tournament to category to section, since the rows and tabs
// of a level appear after the press before it. It returns with the section read and the page
// settled, ready for the next key or press.
void open_category_section(PageDriver& page, const std::string& open_tournaments,
                           const std::string& tournament, const std::string& sections,
                           const std::string& categories, const std::string& category,
                           const std::string& category_sections, const std::string& section,
                           const std::string& content) {
  open_tournament_section(page, open_tournaments, tournament, sections, categories);
  // Takes the first row whose text contains `category`, so the name must not also be part of the
  // text of an earlier row.
  page.press("d.until(() => [...d.panel().querySelectorAll('.row .open')].find((b) => d.text(b).includes(" +
                 js(category) + ")))",
             "open " + category);
  // Waits for the strip first and then for the tab in it to be enabled, because the tabs can be in
  // the page while they are still locked.
  page.press("d.until(() => " + strip_of(category_sections) +
                 ", 'the tabs').then((tabs) => d.enabled(tabs, " + js(section) + "))",
             category + ": its " + section);
  section_shown(page, strip_of(category_sections), content, category + ": " + section);
}

}  // namespace spinrok::probe
