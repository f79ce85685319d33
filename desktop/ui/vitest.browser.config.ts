import { defineConfig } from 'vitest/config';

// Browser journeys: Chromium over the real core, one file at a time.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    testTimeout: 180_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
