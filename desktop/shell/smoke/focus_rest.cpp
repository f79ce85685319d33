#include "focus_rest.hpp"

#include <X11/keysym.h>

#include <utility>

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

}  // namespace

const char* const kSettled = R"JS(
  await d.unlocked();
  await d.until(() => !(window.__commands?.pending > 0), 'no command under way');
  await d.until(() => { const a = document.activeElement; return a && a !== document.body && !a.matches(':disabled'); },
    'the focus back in the page').catch(() => null);
  await d.frame(); await d.frame();
)JS";

void note_place(PageDriver& page, const std::string& element, const std::string& what, int reach) {
  page.step(std::string(kCounter) + "const el = await (" + element +
                ");"
                "const box = el.getBoundingClientRect();"
                "window.__place = { x: box.x + box.width / 2, y: box.y + box.height / 2, reach: " +
                std::to_string(reach) +
                ", sent: window.__commands.sent.length };"
                "return null;",
            what + ": the place of the pressed control");
}

json focus_rest(PageDriver& page, const std::string& what, const std::string& extra) {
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

void check_rest(const json& rest, const std::string& what) {
  if (!rest.is_object()) return;
  std::cerr << "      " << what << ": " << rest.dump() << std::endl;
  const std::string focused = rest.value("focused", "");
  check(focused != "body", what + ": the focus is in the page, not on its body");
  check(rest.value("atPlace", false), what + ": the focus holds the pressed control's place (" + focused +
                                          " at " + rest["box"].dump() + ", the place " +
                                          rest["place"].dump() + ")");
  check(rest.value("inSight", false), what + ": the focus lies in sight (" + focused + ")");
}

void keys_do_nothing(PageDriver& page, const std::string& what) {
  const std::string measures = std::string(kCounter) + kPageState;
  const json before = page.step(measures + "await quiet(); return { state: stateOfPage(), room: room() };",
                                what + ": the page before the keys");
  if (!before.is_object()) return;
  std::cerr << "      " << what << ": before the keys " << before.dump() << std::endl;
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
    check_eq(after, state,
             what + ": " + name +
                 " at the focus sends no command, opens nothing, changes no section, keeps the focus and "
                 "scrolls nothing");
    state = after;
  }
}

}  // namespace spinrok::probe
