import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

// Logic and component tests. They run in Node, which starts at once; a file
// that renders components or reads the DOM (window, local storage, dialogs)
// asks for jsdom in its first line: `// @vitest-environment jsdom`. Browser
// journeys have their own configuration (vitest.browser.config.ts).
export default defineConfig({
  plugins: [svelte(), svelteTesting({ autoCleanup: false })],
  resolve: { conditions: ['browser'] },
  test: {
    environment: 'node',
    setupFiles: ['src/test/setup.ts'],
    include: ['src/**/*.test.ts'],
    // A component's first render in jsdom can take seconds on a busy two-core machine.
    testTimeout: 30_000,
  },
});
