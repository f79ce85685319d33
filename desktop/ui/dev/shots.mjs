// Screenshots of the data screens on the development page, in both themes
// and languages, at the normal and the minimum window size.
//   node dev/shots.mjs [port] [outdir] [screen ...]
import { mkdirSync } from 'node:fs';
import { chromium } from 'playwright-core';

const [port = '5199', out = '/tmp/spinrok-shots', ...only] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const screens = [
  ['players', ''],
  ['player-edit', ''],
  ['tournament-create', ''],
  ['tournament-settings', ''],
  ['overview', ''],
  ['category-create', ''],
  ['category-edit', '&c=0'],
  ['category', '&tab=settings&c=0'],
  ['category', '&tab=registrations&c=0'],
  ['category', '&tab=registrations&c=1'],
  ['category', '&tab=settings&c=2'],
].filter(([name]) => only.length === 0 || only.includes(name));
const sizes = (process.env.SIZES ?? '1200x800,760x560').split(',').map((s) => s.split('x').map(Number));
const themes = (process.env.THEMES ?? 'light,dark').split(',');
const langs = (process.env.LANGS ?? 'sr,en').split(',');

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  for (const [width, height] of sizes) {
    const page = await browser.newPage({ viewport: { width, height } });
    for (const [name, extra] of screens) {
      for (const theme of themes) {
        for (const lang of langs) {
          await page.goto(`http://127.0.0.1:${port}/dev/harness.html?screen=${name}${extra}&lang=${lang}&theme=${theme}`);
          await page.waitForTimeout(700);
          const file = `${out}/${name}${extra.replace(/[&=]/g, '_')}-${theme}-${lang}-${width}.png`;
          await page.screenshot({ path: file, fullPage: true });
          console.log(file);
        }
      }
    }
    await page.close();
  }
} finally {
  await browser.close();
}
