import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Journeys in Debian's Chromium over the test bridge (tests/browser/harness.ts).
// Each file starts its own bridge and browser, so the files run side by side,
// as many at once as there are cores for this process.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/global-setup.ts'],
    fileParallelism: true,
    maxWorkers: availableParallelism(),
    testTimeout: 180_000,
    hookTimeout: 120_000,
  },
});
