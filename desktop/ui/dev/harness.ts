// Development page for the data screens, served by dev/server.ts only (never
// built into the program): a script interface that forwards commands to a
// spinrok-invoke process, and one screen chosen by the query.
import { mount } from 'svelte';
import '../src/lib/style.css';
import Harness from './Harness.svelte';

const query = new URLSearchParams(location.search);
document.documentElement.dataset.theme = query.get('theme') === 'dark' ? 'dark' : 'light';

window.__SPINROK__ = {
  inApp: true,
  async invoke(name, args) {
    const response = await fetch('/__dev/invoke', { method: 'POST', body: JSON.stringify({ command: name, args }) });
    const answer = (await response.json()) as { ok?: unknown; err?: unknown };
    if ('err' in answer) throw answer.err;
    return answer.ok;
  },
  listen: () => () => {},
  window: undefined as never,
};

mount(Harness, { target: document.getElementById('app')! });
