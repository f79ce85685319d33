// @vitest-environment jsdom
import { render } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import PlayerLabel from './PlayerLabel.svelte';
import Icon from './ui/Icon.svelte';
import { iconNames } from './ui/icons';

describe('PlayerLabel', () => {
  it('shows markup in names and clubs as text, the club code apart', () => {
    const { container } = render(PlayerLabel, {
      player: { name: '<img src=x onerror="window.hacked=1"><b>Ana</b>', club: '<i>Spin</i>' },
    });
    expect(container.querySelector('img, b, i')).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror="window.hacked=1"><b>Ana</b> (ISP)');
    expect([...container.querySelectorAll('.club-code')].map((code) => code.textContent)).toEqual(['(ISP)']);
  });

  it('splits a ready text of a pair', () => {
    const { container } = render(PlayerLabel, { text: 'Ana (MLA) / Maja (SPI)' });
    expect([...container.querySelectorAll('.club-code')].map((code) => code.textContent)).toEqual(['(MLA)', '(SPI)']);
    expect(container.textContent).toBe('Ana (MLA) / Maja (SPI)');
  });
});

describe('Icon', () => {
  it('draws each of the 32 names as one outline glyph at the asked size', () => {
    expect(iconNames).toHaveLength(32);
    for (const name of iconNames) {
      const { container, unmount } = render(Icon, { name, size: 17 });
      const svg = container.querySelector('span.icon[aria-hidden="true"] > svg');
      expect(svg, name).not.toBeNull();
      expect(svg!.getAttribute('width')).toBe('17');
      expect(svg!.getAttribute('stroke-width')).toBe('1.75');
      unmount();
    }
    // The glyph modules are transformed on first use, slowly on a busy machine.
  }, 30_000);

  it('leaves an empty box for an unknown name', () => {
    for (const name of ['unknown', 'toString', '']) {
      const { container, unmount } = render(Icon, { name });
      const box = container.querySelector<HTMLElement>('span.icon')!;
      expect(box.childElementCount).toBe(0);
      expect(box.style.width).toBe('20px');
      unmount();
    }
  });
});
