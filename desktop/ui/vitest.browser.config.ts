import { availableParallelism } from 'node:os';
import { BaseSequencer, type TestSpecification } from 'vitest/node';
import { defineConfig } from 'vitest/config';

// The longest files, longest first: the dialogs measured at two window sizes,
// a table of screens checked in four looks, tournaments played through in two
// looks each, the Tab key through every stop of every screen, the keyboard's
// ways through every screen, a bracket of 128 entries walked key by key. Vitest knows no file's time in a fresh checkout and starts
// the largest files first, which left the long ones to run almost alone at the
// end; so they start first, and the short ones fill the workers beside them.
const startFirst = [
  'dialogs.test.ts',
  'axe-screens.test.ts',
  'steady-competition-wide.test.ts',
  'steady-competition-narrow.test.ts',
  'every-stop.test.ts',
  'keyboard.test.ts',
  'in-sight.test.ts',
  'competition.test.ts',
];

class LongFilesFirst extends BaseSequencer {
  async sort(files: TestSpecification[]): Promise<TestSpecification[]> {
    const rank = (file: TestSpecification) => {
      const at = startFirst.findIndex((name) => file.moduleId.endsWith(`/${name}`));
      return at < 0 ? startFirst.length : at;
    };
    return (await super.sort(files)).sort((a, b) => rank(a) - rank(b));
  }
}

// Journeys in Debian's Chromium over the test bridge (tests/browser/harness.ts).
// Each file starts its own bridge and browser, so the files run side by side:
// three files for every four cores this process may use. One file alone keeps
// about two cores busy (the browser, its renderers and Playwright), and files
// side by side slow each other more than their share: on eight cores, one file
// took 28 s alone, and four, six and eight copies of it took 54, 79 and 116 s,
// so more than six files at once gain nothing.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests/browser/**/*.test.ts'],
    globalSetup: ['tests/browser/global-setup.ts'],
    fileParallelism: true,
    maxWorkers: Math.max(1, Math.floor((availableParallelism() * 3) / 4)),
    sequence: { sequencer: LongFilesFirst },
    testTimeout: 180_000,
    hookTimeout: 120_000,
    // A poll waits for a state as long as the journeys' own waits do (wait.ts),
    // not the second that a loaded machine may take to draw it.
    expect: { poll: { timeout: 10_000 } },
  },
});
