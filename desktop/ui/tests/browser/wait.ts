// Waiting for the page: playwright-core has no assertion library, so the
// journeys poll for the state they expect and fail with what they saw.
import type { Locator } from 'playwright-core';

export async function until<T>(read: () => Promise<T> | T, expected: T, what: string, timeout = 10_000): Promise<void> {
  const end = Date.now() + timeout;
  let seen: T = await read();
  while (seen !== expected) {
    if (Date.now() > end) throw new Error(`${what}: expected ${String(expected)}, saw ${String(seen)}`);
    await new Promise((done) => setTimeout(done, 50));
    seen = await read();
  }
}

export const visible = (locator: Locator) => locator.first().waitFor({ state: 'visible', timeout: 10_000 });
export const count = (locator: Locator, n: number) => until(() => locator.count(), n, `count of ${locator}`);
export const disabled = (locator: Locator) => until(() => locator.isDisabled(), true, `${locator} disabled`);
export const hasText = (locator: Locator, text: string) =>
  until(async () => (await locator.innerText()).trim(), text, `text of ${locator}`);
