// @vitest-environment jsdom
import { render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeAll, describe, expect, it } from 'vitest';
import { installDialogs } from '../../test/dialogs';
import QuestionDialogHost from '../../test/QuestionDialogHost.svelte';

beforeAll(installDialogs);

type Shows = 'form' | 'impact' | 'discard';

// Where the focus is once the dialog has followed what it shows: its
// observer answers a change a microtask later.
async function focusAfter(change: Promise<void>): Promise<string> {
  await change;
  await tick();
  await new Promise((done) => setTimeout(done));
  const active = document.activeElement;
  return active === document.body
    ? 'body'
    : (active?.getAttribute('aria-label') ?? active?.firstChild?.textContent ?? '');
}

describe('a question drawn in a dialog', () => {
  // Each step: what the dialog shows next, and where the focus then is. The
  // focus starts on the control named first.
  it.each<{ name: string; from: string; steps: [Shows, string][] }>([
    {
      name: 'gives the focus back to the button that asked it',
      from: 'Save result',
      steps: [
        ['impact', 'Back to editing'],
        ['form', 'Save result'],
      ],
    },
    {
      name: 'gives it back to the field that asked it',
      from: 'Set 2',
      steps: [
        ['discard', 'Keep editing'],
        ['form', 'Set 2'],
      ],
    },
    {
      name: 'asked from another question, gives it back to that question, and that one to its asker',
      from: 'Save result',
      steps: [
        ['impact', 'Back to editing'],
        ['discard', 'Keep editing'],
        ['impact', 'Back to editing'],
        ['form', 'Save result'],
      ],
    },
  ])('$name', async ({ from, steps }) => {
    const { rerender } = render(QuestionDialogHost, { shows: 'form' });
    (screen.queryByRole('button', { name: from, hidden: true }) ?? screen.getByLabelText(from)).focus();
    for (const [shows, focused] of steps) {
      expect(await focusAfter(rerender({ shows })), `showing ${shows}`).toBe(focused);
    }
  });

  it('waits for the button that asked, while a save keeps it disabled', async () => {
    const { rerender } = render(QuestionDialogHost, { shows: 'form' });
    screen.getByRole('button', { name: 'Save result', hidden: true }).focus();
    expect(await focusAfter(rerender({ shows: 'impact' }))).toBe('Back to editing');
    expect(await focusAfter(rerender({ shows: 'form', saving: true }))).toBe('body');
    expect(await focusAfter(rerender({ shows: 'form', saving: false }))).toBe('Save result');
  });
});
