// @vitest-environment jsdom
import { render } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import InfoRows from './InfoRows.svelte';

describe('InfoRows', () => {
  it.each([false, true])('shows only the items with a value (compact %s)', (compact) => {
    const { container } = render(InfoRows, {
      compact,
      items: [
        { label: 'Grad', value: 'Niš' },
        { label: 'Email', value: '' },
        { label: 'Telefon', value: null },
        { label: 'Beleške' },
        { label: 'Godište', value: 0 },
      ],
    });
    const rows = [...container.querySelectorAll('.info-row')].map((row) => [
      row.querySelector('dt')!.textContent,
      row.querySelector('dd')!.textContent,
    ]);
    // The compact form flows as one line: a screen reader hears its colons
    // and a comma between items, which the eye takes from the layout.
    expect(rows).toEqual(
      compact
        ? [
            ['Grad:', 'Niš,'],
            ['Godište:', '0'],
          ]
        : [
            ['Grad', 'Niš'],
            ['Godište', '0'],
          ],
    );
  });

  it('draws nothing when no item has a value', () => {
    const { container } = render(InfoRows, { compact: true, items: [{ label: 'Email', value: '' }] });
    expect(container.querySelector('dl')).toBeNull();
  });
});
