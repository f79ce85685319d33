// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { followKeyboard, isTab } from './keyboardFocus';

const root = document.documentElement;
let stop = () => {};
afterEach(() => stop());

const key = (name: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
const press = () => window.dispatchEvent(new Event('pointerdown', { bubbles: true }));

describe('followKeyboard', () => {
  it.each([
    // What the person did last, in order, and whether the keyboard is in use.
    { steps: ['Escape'], keyboard: true },
    { steps: ['Tab', 'pointer'], keyboard: false },
    { steps: ['pointer', '7'], keyboard: true },
    // A held modifier only changes the click that follows it.
    { steps: ['pointer', 'Control'], keyboard: false },
    { steps: ['pointer', 'Shift', 'Alt', 'Meta'], keyboard: false },
    { steps: ['Shift', 'Tab'], keyboard: true },
  ])('after $steps the keyboard is in use: $keyboard', ({ steps, keyboard }) => {
    stop = followKeyboard();
    for (const step of steps) {
      if (step === 'pointer') press();
      else key(step);
    }
    expect(root.dataset.input === 'keyboard').toBe(keyboard);
  });

  it('sees a key that a control stops, and forgets the keyboard when stopped', () => {
    stop = followKeyboard();
    const field = document.body.appendChild(document.createElement('input'));
    field.addEventListener('keydown', (event) => event.stopPropagation());
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(root.dataset.input).toBe('keyboard');
    stop();
    expect(root.dataset.input).toBeUndefined();
    key('Tab');
    expect(root.dataset.input).toBeUndefined();
  });
});

describe('isTab', () => {
  // What each engine sends for the keys a person presses.
  const ctrlShift = { ctrlKey: true, shiftKey: true };
  it.each<[string, KeyboardEventInit, boolean]>([
    ['Tab', { key: 'Tab', code: 'Tab' }, true],
    ['Shift+Tab in Chromium', { key: 'Tab', code: 'Tab', shiftKey: true }, true],
    ['Shift+Tab in WebKitGTK', { key: 'Unidentified', code: 'Tab', shiftKey: true }, true],
    ['Ctrl+Tab', { key: 'Tab', code: 'Tab', ctrlKey: true }, true],
    ['Ctrl+Shift+Tab in Chromium', { key: 'Tab', code: 'Tab', ...ctrlShift }, true],
    ['Ctrl+Shift+Tab in WebKitGTK', { key: 'Unidentified', code: 'Tab', ...ctrlShift }, true],
    // A Tab made by a script names no physical key.
    ['Tab from a script', { key: 'Tab' }, true],
    // Another key without a name is not Tab, nor is any other key.
    ['an unnamed key', { key: 'Unidentified', code: '', shiftKey: true }, false],
    ['Shift+Q', { key: 'Q', code: 'KeyQ', shiftKey: true }, false],
    ['Escape', { key: 'Escape', code: 'Escape' }, false],
  ])('%s is Tab: %s', (_pressed, init, tab) => {
    expect(isTab(new KeyboardEvent('keydown', init))).toBe(tab);
  });
});
