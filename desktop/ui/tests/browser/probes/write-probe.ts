// Drives the real Write and command client in a page of the program, as a
// screen would: creating a tournament under a client-made identifier.
import { createTournamentWithCover, listTournaments } from '../../../src/lib/commands';
import { text } from '../../../src/lib/texts';
import { finalCodes } from '../../../src/lib/write';
import { Write } from '../../../src/lib/write.svelte';

interface Creation {
  id: string;
  name: string;
  cover: string | null;
}

let builds = 0;
const write = new Write<Creation, unknown>({
  build: () => {
    builds += 1;
    return { id: crypto.randomUUID(), name: 'Spring Open', cover: null };
  },
  send: (request) => createTournamentWithCover(request),
  finalCodes: finalCodes.tournamentEditor,
});

const probe = {
  async save() {
    const outcome = await write.submit();
    return { outcome, builds, button: text('en', write.buttonKey('create')), pending: write.pending };
  },
  list: () => listTournaments(),
};

(window as unknown as { writeProbe: typeof probe }).writeProbe = probe;
