// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { followKeyboard } from './keyboardFocus';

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
