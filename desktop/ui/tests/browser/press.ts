// The journeys' judge of a person's presses: a key or click is sent once, and
// again only where the page recorded that the control it was aimed at was
// disabled, or the frame locked, as it came. Any other loss (the click went
// to another control, no click followed the press, Playwright found another
// element under the pointer and pressed again by itself) fails the journey
// with the input events that the page met. The journeys press through these
// helpers alone: a plain Playwright click presses again wherever the control
// has moved to, and forgives a control that jumps from under the pointer.
import type { ElementHandle, Locator, Page } from 'playwright-core';
import { aimAt, describeInput, inputSince, lastInput, type InputSeen } from './harness';
import { settled } from './steady';
import { until } from './wait';

// Until no command runs: every button of the title bar is enabled again.
export const frameIdle = (page: Page, what: string) =>
  until(
    () =>
      page.evaluate(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.hasAttribute('disabled'))),
    true,
    `${what}: the frame idle`,
  );

// Until a press may come: no command runs (the frame is idle), or a dialog is
// open, which holds the frame while a person works in it; its own controls
// are disabled while it waits for a command.
const readyToPress = (page: Page, what: string) =>
  until(
    () =>
      page.evaluate(
        () =>
          document.querySelector('dialog[open], [role="dialog"][aria-modal="true"], [role="alertdialog"]') !== null ||
          [...document.querySelectorAll('.titlebar button')].every((b) => !b.hasAttribute('disabled')),
      ),
    true,
    `${what}: the frame idle or a dialog open`,
  );

// What the page made of a key or click: taken; dropped, where the page
// recorded that at that moment the aimed control was disabled or, for the
// frame's own inputs, the frame locked; lost, for any other reason, which is
// told; or not met yet.
type Verdict = 'taken' | 'dropped' | { lost: string } | undefined;

// Sends a key or click once the frame is idle (or a dialog open), and again
// for as long as the page records that it dropped it: a command may start
// between the check and the input, and the locked frame (or the control it
// disabled) then ignores it. An input that was taken is never sent twice,
// and one that the page lost otherwise (it went to another control, or no
// click followed the press) fails the journey at once with the input events
// that the page met. `send` answers false when it sent nothing: the control
// went from the page before it was pressed. `locked`: sent into a lock that
// the journey means, without waiting for the frame.
async function untilTaken(
  page: Page,
  send: () => Promise<boolean>,
  judge: (seen: InputSeen[]) => Verdict,
  what: string,
  locked = false,
) {
  for (let attempt = 1; ; attempt++) {
    if (!locked) await readyToPress(page, what);
    const from = await lastInput(page);
    const sent = await send();
    let verdict: Verdict;
    let seen: InputSeen[] = [];
    await until(
      async () => {
        seen = await inputSince(page, from);
        verdict = !sent && seen.length === 0 ? 'dropped' : judge(seen);
        return verdict !== undefined;
      },
      true,
      `${what}: the input reached the page`,
    );
    if (verdict === 'taken') return;
    if (typeof verdict === 'object') {
      throw new Error(`${what}: ${verdict.lost}; the page met:\n${seen.map(describeInput).join('\n')}`);
    }
    if (attempt === 10) throw new Error(`${what}: the page dropped the input ${attempt} times`);
    // Told, so that a journey that often waits on a lock is seen.
    process.stderr.write(`${what}: dropped, sent again (${seen.map(describeInput).join('; ') || 'nothing sent'})\n`);
  }
}

// The element that `control` names now, as the one to press: a press aimed at
// it lands on it or is told of, even when the page draws a new element in its
// place meanwhile. Gone from the page before the press, it sends nothing.
async function pressed(control: Locator, press: (element: ElementHandle<Element>) => Promise<void>) {
  const element = await control.elementHandle();
  if (!element) return false;
  try {
    await press(element);
    return true;
  } catch (failure) {
    if (failure instanceof Error && /not attached/.test(failure.message)) return false;
    throw failure;
  } finally {
    await element.dispose();
  }
}

// Brought into view and at rest over two drawn frames before it is pressed:
// a windowed list lays its rows out over a few frames after a scroll, and a
// row pressed on its way has moved from under the pointer by the time the
// button goes down.
async function atRest(page: Page, element: ElementHandle<Element>) {
  await element.scrollIntoViewIfNeeded();
  await settled(page, () => element.boundingBox(), 'the control at rest');
}

// Presses `key` until the page takes it: with `on`, that control focused and
// the key pressed on it; with `frame`, a key that the frame refuses while it
// is locked (its own keys, Enter on a way to a new work tab).
async function pressUntilTaken(page: Page, key: string, what: string, on: Locator | undefined, frame: boolean) {
  const main = key.split('+').at(-1)!.toLowerCase();
  await untilTaken(
    page,
    async () =>
      on
        ? pressed(on, async (element) => {
            await aimAt(element, { focus: true });
            await page.keyboard.press(key);
          })
        : page.keyboard.press(key).then(() => true),
    (seen) => {
      const down = seen.find((event) => event.type === 'keydown' && event.key.toLowerCase() === main);
      if (!down) return undefined;
      // The frame's own keys wait for no dialog; a key on a control may be
      // meant for one in a dialog.
      if (frame && down.dialog) throw new Error(`${what}: ${key} came while a dialog was open (on ${down.target})`);
      if (frame && down.locked) return 'dropped';
      if (!on) return 'taken';
      if (down.aimed) return down.aimDisabled ? 'dropped' : 'taken';
      // The focus left the aimed control before the key came: only a control
      // disabled meanwhile lets it go.
      const fell = seen.some((event) => event.type === 'focusout' && event.seq < down.seq && event.aimDisabled);
      if (down.aimDisabled || fell) return 'dropped';
      return { lost: `${key} went to ${down.target || 'nothing'}, not to the control it was aimed at` };
    },
    `${what} (${key})`,
  );
}

// A key of the frame (Ctrl+T, Ctrl+W, Ctrl+Tab) pressed until the frame takes
// it; or, `on` a control that opens a work tab, that control focused and the
// key pressed on it until the frame takes it.
export const pressFrameKey = (page: Page, key: string, what = key, on?: Locator) =>
  pressUntilTaken(page, key, what, on, true);

// `key` pressed wherever the focus is, as a person goes on from the control
// the page left it on, until the page takes it.
export const pressKey = (page: Page, key: string, what: string) => pressUntilTaken(page, key, what, undefined, false);

// `key` pressed on `control` (focused first) until the control takes it: a
// command that starts meanwhile disables it, and the key then goes nowhere.
export const pressOn = (control: Locator, key: string, what: string) =>
  pressUntilTaken(control.page(), key, what, control, false);

// A click on a control that a locked tab or frame ignores, sent until the page
// takes it. A control that the lock disables gets no click while it is
// disabled; one that opens a work tab (`opensTab`: the title bar's, the home
// tab's way to a tournament or the directory, a middle click, the frame's own
// menu on a right click) is ignored while anything locks the frame. A click
// that reaches another control, or that no click follows while the control
// is enabled, is lost: the page redrew or moved the control under the
// pointer, and the journey fails on it.
export interface Click {
  opensTab?: boolean;
  button?: 'left' | 'middle' | 'right';
  // Pressed while the frame is locked, as the journey means it to be: a
  // write left unconfirmed holds it until its retry, or the journey holds a
  // command on its way. Sent without waiting for the frame to be idle.
  locked?: boolean;
  // Pressed at this point of the window, where a person pressed a moment
  // before, rather than at the control's centre, and nothing scrolled for it:
  // the control must be the one that lies there now.
  at?: { x: number; y: number };
}

export async function clickTaken(
  control: Locator,
  what: string,
  { opensTab = false, button = 'left', locked = false, at }: Click = {},
) {
  const page = control.page();
  const kind = { left: 'click', middle: 'auxclick', right: 'contextmenu' }[button];
  await untilTaken(
    page,
    () =>
      pressed(control, async (element) => {
        if (at) {
          await aimAt(element);
          await page.mouse.click(at.x, at.y, { button });
          return;
        }
        await atRest(page, element);
        await aimAt(element);
        await element.click({ button });
      }),
    (seen) => {
      // The last press is the one that Playwright's click ended with; a menu
      // opens as the button goes down.
      const down = [...seen].reverse().find((event) => event.type === 'pointerdown');
      const up = down && seen.find((event) => event.type === 'pointerup' && event.seq > down.seq);
      if (!down || !up) return undefined;
      const press = seen.find((event) => event.type === kind && event.seq > (kind === 'contextmenu' ? down : up).seq);
      const stopped = seen.find((event) => !event.reached);
      if (stopped) {
        return {
          lost: `Playwright found another element than ${what} under the pointer as it pressed, and stopped the press before the page met it`,
        };
      }
      if (press?.aimed && !press.aimDisabled) {
        if (opensTab && press.dialog) throw new Error(`${what}: the click came while a dialog was open`);
        return opensTab && press.locked ? 'dropped' : 'taken';
      }
      // A disabled button gets no click at all.
      if (down.aimDisabled || up.aimDisabled || press?.aimDisabled) return 'dropped';
      return {
        lost: press
          ? `the ${kind} went to ${press.target || 'nothing'}, not to the control it was aimed at`
          : `no ${kind} followed the press on an enabled control`,
      };
    },
    what,
    locked,
  );
}

// A check box (or a radio button) ticked, or a check box cleared, by a click
// that the page takes: a read that starts as it is clicked disables it, and
// the click then changes nothing. One already as asked is not clicked.
async function setTaken(box: Locator, ticked: boolean, what: string, click: Click) {
  if ((await box.isChecked()) === ticked) return;
  await clickTaken(box, what, click);
  await until(() => box.isChecked(), ticked, `${what} ${ticked ? 'ticked' : 'cleared'}`);
}

export const checkTaken = (box: Locator, what: string, click: Click = {}) => setTaken(box, true, what, click);
export const uncheckTaken = (box: Locator, what: string, click: Click = {}) => setTaken(box, false, what, click);

// A point of `over` that a person sees and can put the pointer on: inside
// the window and inside every box that clips it (within its scroll bars),
// with `over` (or a part of it) on top there; none when no such point lies
// at the middle of what is seen of it.
async function pointOf(over: ElementHandle<Element>) {
  return over.evaluate((element) => {
    let { left, top, right, bottom } = element.getBoundingClientRect();
    [right, bottom] = [Math.min(right, innerWidth), Math.min(bottom, innerHeight)];
    [left, top] = [Math.max(left, 0), Math.max(top, 0)];
    for (let box = element.parentElement; box; box = box.parentElement) {
      const { overflowX, overflowY } = getComputedStyle(box);
      if (overflowX === 'visible' && overflowY === 'visible') continue;
      const frame = box.getBoundingClientRect();
      const [inLeft, inTop] = [frame.left + box.clientLeft, frame.top + box.clientTop];
      [left, top] = [Math.max(left, inLeft), Math.max(top, inTop)];
      [right, bottom] = [Math.min(right, inLeft + box.clientWidth), Math.min(bottom, inTop + box.clientHeight)];
    }
    const at = { x: Math.round((left + right) / 2), y: Math.round((top + bottom) / 2) };
    const onTop = right > left && bottom > top ? document.elementFromPoint(at.x, at.y) : null;
    return onTop && element.contains(onTop) ? at : null;
  });
}

// Turns the mouse wheel by `dx` and `dy` over a point of `over` in sight,
// once `over` is at rest, aimed at `box`, the part that a person turns it to
// scroll, and answers the wheel event as the page met it there. The wheel is
// turned again only where the page recorded that its event went to no part
// of `box` (the page met it elsewhere, and held its scroll back, so that
// nothing moved): what lay under the pointer as the wheel came was not the
// box. A wheel that reaches no part of the page fails the journey.
export async function wheelTaken(
  box: Locator,
  over: Locator,
  { dx = 0, dy = 0 }: { dx?: number; dy?: number },
  what: string,
): Promise<InputSeen> {
  const page = box.page();
  let met: InputSeen | undefined;
  await untilTaken(
    page,
    async () => {
      const [aimed, under] = [await box.elementHandle(), await over.elementHandle()];
      try {
        await settled(page, () => under!.boundingBox(), `${what}: at rest`);
        const at = await pointOf(under!);
        if (!at) throw new Error(`${what}: no point of ${over} lies in sight, on top, to turn the wheel over`);
        await aimAt(aimed!, { wheel: true });
        await page.mouse.move(at.x, at.y);
        await page.mouse.wheel(dx, dy);
        return true;
      } finally {
        await Promise.all([aimed?.dispose(), under?.dispose()]);
      }
    },
    (seen) => {
      met = seen.find((event) => event.type === 'wheel');
      if (!met) return undefined;
      if (met.aimed) return 'taken';
      if (met.wheel?.held) return 'dropped';
      return { lost: 'the wheel went past the box it was aimed at, and scrolled what it met' };
    },
    `${what} (the wheel)`,
  );
  return met!;
}

// The wheel turned by `dy` over `over` (a point of it in sight) until `box`
// meets it, and the box scrolled down by as much (up, for a negative `dy`)
// and come to rest. A box that met the wheel and did not scroll, or scrolled
// by another amount, fails the journey with the wheel event it met: where
// the box stood, and how far it could go.
export async function wheelScrolls(box: Locator, over: Locator, dy: number, what: string) {
  const page = box.page();
  const top = () => box.evaluate((element) => element.scrollTop);
  const from = await top();
  const met = await wheelTaken(box, over, { dy }, what);
  const to = await settled(
    page,
    async () => {
      await until(async () => (await top()) !== from, true, `${what}: ${describeInput(met)}; the box scrolled`);
      return top();
    },
    `${what}: the scroll at rest`,
  );
  if (Math.round(to - from) !== Math.round(dy)) {
    throw new Error(`${what}: the box scrolled by ${to - from}, not ${dy}; ${describeInput(met)}`);
  }
}
