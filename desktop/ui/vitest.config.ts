import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

// Logic and component tests in jsdom. Browser journeys have their own
// configuration (vitest.browser.config.ts).
export default defineConfig({
  plugins: [svelte(), svelteTesting()],
  resolve: { conditions: ['browser'] },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    // A component's first render in jsdom can take seconds on a busy two-core machine.
    testTimeout: 30_000,
  },
});
