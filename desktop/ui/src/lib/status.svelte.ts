// How a screen reads its data: the flag is up while a read is on its way, the
// screen's error line is cleared when a read starts, and a failed read leaves
// the text of its failure there. The error line is the screen's one line for
// reads and writes alike, so a screen also sets it after a failed write.

import { errorKey } from './errors';
import type { TextKey } from './texts';

export class LoadStatus {
  loading = $state(false);
  error = $state<TextKey | null>(null);

  constructor(loading = false) {
    this.loading = loading;
  }

  // Runs `read`, which takes its answers into the screen; `describe` words a
  // failure where a screen names one code its own way. Answers whether the
  // read succeeded.
  async load(read: () => Promise<void>, describe: (failure: unknown) => TextKey = errorKey): Promise<boolean> {
    this.loading = true;
    this.error = null;
    try {
      await read();
      return true;
    } catch (failure) {
      this.error = describe(failure);
      return false;
    } finally {
      this.loading = false;
    }
  }
}
