import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { runModule, startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

describe('shared controls in the browser', () => {
  it.each([
    ['light', 1200, 800],
    ['dark', 1200, 800],
    ['light', 760, 560],
    ['dark', 760, 560],
  ] as const)('in the %s theme at %dx%d', async (theme, width, height) => {
    const page = await session.open('index.html?print', { theme, width, height });
    await page.getByRole('alert').waitFor();
    await runModule(page, 'tests/browser/probes/gallery-probe.ts');
    const select = page.getByRole('combobox', { name: 'Igrač' });
    await select.focus();
    const highlighted = () => page.locator('.select-option.highlighted').textContent();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    await expect(highlighted()).resolves.toContain('Đorđe');
    await page.keyboard.type('a');
    await expect(highlighted()).resolves.toContain('Ana');
    await page.keyboard.press('End');
    await expect(page.locator('.icon-row .icon svg').count()).resolves.toBe(32);
    await expect(page.locator('.icon-row .icon').count()).resolves.toBe(33);
    await session.screenshot(page, `controls-${theme}-${width}`);
    await page.keyboard.press('Enter');
    await expect(select.textContent()).resolves.toContain('Đorđe Šaranović');
  });
});
