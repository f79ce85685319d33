import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { texts } from '../../src/lib/texts';
import { startSession, type Session } from './harness';
import { clickTaken } from './keyboard-event';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

const settings = (page: Page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    theme: document.documentElement.dataset.theme,
    stored: [localStorage.getItem('spinrok.language'), localStorage.getItem('spinrok.theme')],
  }));

async function choose(page: Page, select: string, option: string) {
  await clickTaken(page.getByRole('combobox', { name: select }), select);
  await clickTaken(page.getByRole('option', { name: option }), option);
}

it('starts on the dashboard, keeps its settings over a reload and opens work tabs from the home tab', async () => {
  const page = await session.open('index.html', { colorScheme: 'light' });
  await page.getByRole('heading', { name: 'Izaberi način takmičenja' }).waitFor();

  // The tournament list of an empty database is shown in the home tab itself.
  await clickTaken(page.getByRole('button', { name: /Otvori turnire/ }), 'Otvori turnire');
  await page.getByRole('heading', { name: texts.sr.empty }).waitFor();
  expect(await page.getByRole('tab').count()).toBe(0);

  await choose(page, 'Jezik', 'English');
  await choose(page, 'Theme', 'Dark');
  expect(await settings(page)).toEqual({ lang: 'en', theme: 'dark', stored: ['en', 'dark'] });
  await page.getByRole('heading', { name: texts.en.empty }).waitFor();

  // A sidebar entry of the home tab opens a work tab.
  await clickTaken(page.locator('#work-panel-home').getByRole('button', { name: 'Players' }), 'Players', {
    opensTab: true,
  });
  await expect.poll(() => page.getByRole('tab').count()).toBe(1);
  expect(await page.getByRole('tab').getAttribute('aria-selected')).toBe('true');
  expect(await page.getByRole('tab').textContent()).toContain('Players');

  await page.reload();
  await page.getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
  expect(await settings(page)).toEqual({ lang: 'en', theme: 'dark', stored: ['en', 'dark'] });
  expect(await page.getByRole('tab').count()).toBe(0);
});
