// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { display } from '../lib/display.svelte';
import type { CategoryRules, Player } from '../lib/records';
import { defaultCategoryRules } from '../lib/rules';
import { installDialogs } from '../test/dialogs';
import { player } from '../test/players';
import AgeCheckDialog from './AgeCheckDialog.svelte';

const year = new Date().getFullYear();
const rules = (age_min: number | null, age_max: number | null): CategoryRules => ({
  ...defaultCategoryRules(),
  age_enabled: true,
  age_min,
  age_max,
});

beforeEach(installDialogs);

async function ask(players: Player[], r: CategoryRules) {
  display.language = 'en';
  const { component } = render(AgeCheckDialog);
  const answer = component.confirm(players, r);
  await vi.waitFor(() => expect(document.querySelector('dialog[open]')).not.toBeNull());
  return { answer };
}

describe('AgeCheckDialog', { timeout: 30_000 }, () => {
  it('lists only the players outside, with the range and the year', async () => {
    const { answer } = await ask(
      [player('a', 'Inside', year - 11), player('b', 'Young', year - 9), player('c', 'Unknown', null)],
      rules(10, 12),
    );
    const dialog = document.querySelector('dialog[open]')!;
    expect(dialog.textContent).toContain('This category is for ages 10–12.');
    expect(dialog.textContent).toContain(`Age is calculated using year ${year}.`);
    expect(dialog.textContent).toContain(`9 years · Birth year: ${year - 9}`);
    expect(dialog.textContent).toContain('Birth year unknown');
    expect(dialog.textContent).not.toContain('Inside');
    await fireEvent.click(screen.getByRole('button', { name: 'Register as exception' }));
    expect(await answer).toBe(true);
  });

  it('names an open lower bound 0 and answers false on cancel', async () => {
    const { answer } = await ask([player('b', 'Old', year - 13)], rules(null, 12));
    expect(document.querySelector('dialog[open]')!.textContent).toContain('ages 0–12');
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await answer).toBe(false);
  });

  it('answers true at once when nobody is outside or the limits are off', async () => {
    display.language = 'sr';
    const { component } = render(AgeCheckDialog);
    expect(await component.confirm([player('a', 'A', null)], defaultCategoryRules())).toBe(true);
    expect(await component.confirm([player('a', 'A', year - 11)], rules(10, 12))).toBe(true);
    expect(document.querySelector('dialog[open]')).toBeNull();
  });
});
