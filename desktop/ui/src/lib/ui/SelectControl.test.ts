// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import SelectControl from './SelectControl.svelte';

const options = [
  { value: 'sr', label: 'Srpski' },
  { value: 'en', label: 'English' },
  { value: 'sk', label: 'Slovenčina' },
  { value: 'sq', label: 'Shqip' },
];

// jsdom lays nothing out.
Element.prototype.scrollIntoView ??= () => {};

function setup(props: Record<string, unknown> = {}) {
  const result = render(SelectControl, { label: 'Jezik', options, value: 'en', placeholder: 'Izaberi', ...props });
  const trigger = screen.getByRole('combobox');
  const list = () => screen.queryByRole('listbox');
  const highlighted = () => list()?.querySelector('.highlighted')?.textContent?.trim();
  const key = async (pressed: string | KeyboardEventInit, timeStamp?: number) => {
    const init = typeof pressed === 'string' ? { key: pressed } : pressed;
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    if (timeStamp !== undefined) Object.defineProperty(event, 'timeStamp', { value: timeStamp });
    trigger.dispatchEvent(event);
    flushSync();
    return event;
  };
  return { ...result, trigger, list, highlighted, key };
}

describe('SelectControl', () => {
  it('shows the chosen label, or the placeholder when no option has the value', () => {
    expect(setup().trigger.textContent).toContain('English');
    document.body.innerHTML = '';
    expect(setup({ value: 'de' }).trigger.textContent).toContain('Izaberi');
  });

  it('opens on a navigation key at the chosen option and moves the highlight, stopping at the ends', async () => {
    const { trigger, list, highlighted, key } = setup();
    const down = await key('ArrowDown');
    expect(down.defaultPrevented).toBe(true);
    expect(list()).not.toBeNull();
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    expect(highlighted()).toBe('English');
    expect(trigger.getAttribute('aria-activedescendant')).toBe(list()!.querySelector('.highlighted')!.id);
    await key('ArrowDown');
    expect(highlighted()).toBe('Slovenčina');
    await key('End');
    await key('ArrowDown');
    expect(highlighted()).toBe('Shqip');
    await key('Home');
    await key('ArrowUp');
    expect(highlighted()).toBe('Srpski');
  });

  it('chooses with Enter and Space, closes, and keeps the focus on the trigger', async () => {
    const { trigger, list, key } = setup();
    trigger.focus();
    await key('Enter');
    await key('ArrowDown');
    await key('Enter');
    expect(list()).toBeNull();
    expect(trigger.textContent).toContain('Slovenčina');
    expect(document.activeElement).toBe(trigger);
    await key(' ');
    await key('Home');
    await key(' ');
    expect(trigger.textContent).toContain('Srpski');
  });

  // Closed before the focus moves, whichever way it goes: WebKitGTK names
  // Shift+Tab "Unidentified" and only its code says Tab.
  it.each<KeyboardEventInit>([
    { key: 'Tab', code: 'Tab' },
    { key: 'Tab', code: 'Tab', shiftKey: true },
    { key: 'Unidentified', code: 'Tab', shiftKey: true },
    { key: 'Escape', code: 'Escape' },
  ])('closes on %j without taking the key', async (pressed) => {
    const { list, key } = setup();
    await key('ArrowDown');
    expect(list()).not.toBeNull();
    const event = await key(pressed);
    expect(list()).toBeNull();
    expect(event.defaultPrevented).toBe(false);
  });

  it('searches typed keys together within 600 ms and afresh after a pause', async () => {
    const { list, highlighted, key } = setup();
    await key('s', 1000);
    expect(list()).not.toBeNull();
    expect(highlighted()).toBe('Srpski');
    await key('l', 1300);
    expect(highlighted()).toBe('Slovenčina');
    await key('h', 1950);
    expect(highlighted()).toBe('Slovenčina');
    await key('s', 3000);
    await key('H', 3100);
    expect(highlighted()).toBe('Shqip');
    // A key with Ctrl held is not typed.
    const withCtrl = new KeyboardEvent('keydown', { key: 'e', ctrlKey: true, bubbles: true, cancelable: true });
    await fireEvent(document.activeElement ?? document.body, withCtrl);
    expect(highlighted()).toBe('Shqip');
  });

  it('chooses by click without taking the focus from the trigger, and closes on a press outside', async () => {
    const { trigger, list } = setup();
    trigger.focus();
    await fireEvent.click(trigger);
    const option = screen.getByRole('option', { name: 'Shqip' });
    const press = new PointerEvent('pointerdown', { bubbles: true, cancelable: true });
    option.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    await fireEvent.click(option);
    expect(trigger.textContent).toContain('Shqip');
    expect(document.activeElement).toBe(trigger);
    expect(screen.queryByRole('option', { name: 'Shqip' })).toBeNull();

    await fireEvent.click(trigger);
    expect(screen.getByRole('option', { name: 'Shqip' }).getAttribute('aria-selected')).toBe('true');
    await fireEvent.pointerDown(document.body);
    expect(list()).toBeNull();
    await fireEvent.click(trigger);
    await fireEvent.click(trigger);
    expect(list()).toBeNull();
  });

  it('cannot be opened without options or while disabled, and closes at once when disabled', async () => {
    const empty = setup({ options: [] });
    await empty.key('ArrowDown');
    await fireEvent.click(empty.trigger);
    expect(empty.list()).toBeNull();
    document.body.innerHTML = '';

    const { trigger, list, key, rerender } = setup();
    await key('ArrowDown');
    await rerender({ disabled: true });
    expect(list()).toBeNull();
    expect(trigger).toHaveProperty('disabled', true);
  });
});
