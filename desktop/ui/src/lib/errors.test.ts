import { afterEach, describe, expect, it, vi } from 'vitest';
import { errorKey } from './errors';
import { errorCodes } from './records';
import { text } from './texts';

describe('errorKey', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each(errorCodes.filter((code) => code !== 'invalid_draw'))('gives the code %s its own text', (code) => {
    expect(errorKey(code)).toBe(code);
    expect(text('en', errorKey(code))).not.toBe(text('en', 'error'));
  });

  it.each([
    ['invalid_draw, a code without a text', 'invalid_draw'],
    ['a refusal of the bridge', 'invalid args `categoryId` for command `list_entries`: missing field'],
    ['a code in another case', 'NOT_FOUND'],
    ['a screen-only key', 'player_not_found'],
    ['an exception of the page', new TypeError('window.__SPINROK__ is undefined')],
    ['nothing', undefined],
    ['an object', { code: 'storage' }],
  ])('shows the general text for %s', (_case, failure) => {
    expect(errorKey(failure)).toBe('error');
  });

  it.each([
    ['a refusal of the bridge', 'invalid args `categoryId` for command `list_entries`: missing field'],
    ['an exception of the page', new TypeError('window.__SPINROK__ is undefined')],
    ['nothing', undefined],
    ['an object', { code: 'storage' }],
  ])('hands the detail of %s to the console before it becomes the general text', (_case, failure) => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    expect(errorKey(failure)).toBe('error');
    expect(console).toHaveBeenCalledTimes(1);
    expect(console.mock.calls[0]).toContain(failure);
  });

  it.each(['storage', 'not_found', 'invalid_draw'])('keeps the answer %s out of the console', (code) => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    errorKey(code);
    expect(console).not.toHaveBeenCalled();
  });

  it('reads "invalid_draw" as "The action failed. Please try again."', () => {
    expect(text('en', errorKey('invalid_draw'))).toBe('The action failed. Please try again.');
    expect(text('sr', errorKey('invalid_draw'))).toBe('Radnja nije uspela. Pokušaj ponovo.');
  });
});
