// How a screen reads its data: the flag is up while a read is on its way, the
// screen's error line is cleared when a read starts, and a failed read leaves
// the text of its failure there. The error line is the screen's one line for
// reads and writes alike, so a screen also sets it after a failed write.
//
// When reads overlap (a second one starts before the first has answered),
// the latest one speaks for the screen: the flag stays up until it ends, and
// only its failure is shown, so an older answer never hides a newer state.
// `K` is the screen's own key type where it words failures from a table of
// its own.

import { errorKey } from './errors';
import type { TextKey } from './texts';

export class LoadStatus<K extends string = TextKey> {
  loading = $state(false);
  error = $state<K | null>(null);

  #latest = 0;

  constructor(loading = false) {
    this.loading = loading;
  }

  // Runs `read`, which takes its answers into the screen; `describe` words a
  // failure where a screen names a code its own way. Answers whether the read
  // succeeded.
  async load(
    read: () => Promise<void>,
    describe: (failure: unknown) => K = errorKey as (failure: unknown) => K,
  ): Promise<boolean> {
    const own = ++this.#latest;
    this.loading = true;
    this.error = null;
    try {
      await read();
      return true;
    } catch (failure) {
      const key = describe(failure);
      if (own === this.#latest) this.error = key;
      return false;
    } finally {
      if (own === this.#latest) this.loading = false;
    }
  }
}
