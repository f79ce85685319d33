import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

describe('boot', () => {
  it.each([
    ['dark', 'light', 'dark', 'rgb(17, 16, 43)'],
    ['light', 'dark', 'light', 'rgb(247, 247, 252)'],
    ['system', 'dark', 'dark', 'rgb(17, 16, 43)'],
    [undefined, 'light', 'light', 'rgb(247, 247, 252)'],
  ] as const)(
    'with the stored theme %s on a %s system shows the %s theme',
    async (theme, system, resolved, background) => {
      const page = await session.open('index.html', { theme, colorScheme: system });
      await page.locator('#app > *').first().waitFor();
      const root = await page.evaluate(() => ({
        theme: document.documentElement.dataset.theme,
        scheme: document.documentElement.style.colorScheme,
        background: getComputedStyle(document.body).backgroundColor,
        lang: document.documentElement.lang,
      }));
      expect(root).toEqual({ theme: resolved, scheme: resolved, background, lang: 'sr' });
      await page.context().close();
    },
  );

  it('mounts the frame in the main window and the print view for ?print', async () => {
    const main = await session.open('index.html');
    await main.locator('#app > *').first().waitFor();
    await expect(main.locator('.print-view').count()).resolves.toBe(0);
    const print = await session.open('index.html?print=unknown');
    await print.locator('.print-view').waitFor();
  });
});
