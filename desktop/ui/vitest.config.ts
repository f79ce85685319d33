import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

// Logic and component tests. They run in Node, which starts at once; a file
// that renders components or reads the DOM (window, local storage, dialogs)
// asks for jsdom in its first line: `// @vitest-environment jsdom`. Browser
// journeys have their own configuration (vitest.browser.config.ts).
//
// One process serves every worker: it starts each test file's worker and
// waits for it to answer, and it hands out every module a worker imports,
// including each `import()` a test makes while it runs. On a busy machine
// whatever keeps that process working makes the tests wait. So each file
// runs in a worker thread of its own rather than a child process: still one
// fresh worker per file, but nothing to spawn and no messages to encode and
// decode, which took the process a good third of its time. And Svelte's own
// runtime, which every component imports, comes to the jsdom files as one
// prepared bundle (its development build, as the components are compiled)
// rather than as a hundred modules for each file to ask for.
export default defineConfig({
  plugins: [svelte(), svelteTesting({ autoCleanup: false })],
  resolve: { conditions: ['browser'] },
  test: {
    environment: 'node',
    setupFiles: ['src/test/setup.ts'],
    include: ['src/**/*.test.ts'],
    pool: 'threads',
    isolate: true,
    deps: { optimizer: { client: { enabled: true } } },
    // A component's first render in jsdom can take seconds on a busy two-core machine.
    testTimeout: 30_000,
  },
});
