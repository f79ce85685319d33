import { defineConfig } from 'vitest/config';

// Journeys in Debian's Chromium over the test bridge (tests/browser/harness.ts).
// Each file starts its own bridge and browser; files run one at a time so
// that they don't compete for the machine.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    fileParallelism: false,
    testTimeout: 180_000,
    hookTimeout: 120_000,
  },
});
