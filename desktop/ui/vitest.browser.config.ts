import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Journeys in Debian's Chromium over the test bridge (tests/browser/harness.ts).
// Each file starts its own bridge and browser, so the files run side by side:
// one file for every two cores this process may use, since a file keeps a
// browser, its renderer and the bridge busy at once.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/global-setup.ts'],
    fileParallelism: true,
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    testTimeout: 180_000,
    hookTimeout: 120_000,
  },
});
