// Drives the real write helper and command client in a page of the program,
// as a screen would: creating a tournament under a client-made identifier.
import { createTournamentWithCover, listTournaments } from '../../../src/lib/commands';
import { text } from '../../../src/lib/texts';
import { finalCodes, saveButtonKey, submitWrite, writeState, type WriteSpec } from '../../../src/lib/write';

interface Creation {
  id: string;
  name: string;
  cover: string | null;
}

let builds = 0;
const state = writeState<Creation>();
const spec: WriteSpec<Creation, unknown> = {
  build: () => {
    builds += 1;
    return { id: crypto.randomUUID(), name: 'Spring Open', cover: null };
  },
  send: (request) => createTournamentWithCover(request),
  finalCodes: finalCodes.tournamentEditor,
};

const probe = {
  async save() {
    const outcome = await submitWrite(state, spec);
    return { outcome, builds, button: text('en', saveButtonKey(state, 'create')), pending: state.pending };
  },
  list: () => listTournaments(),
};

(window as unknown as { writeProbe: typeof probe }).writeProbe = probe;
