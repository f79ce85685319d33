// Boot step: replaced by the real frame as the front end grows.
import { inApp, invoke } from './lib/bridge';

const root = document.getElementById('app')!;
const line = document.createElement('p');
line.textContent = inApp() ? 'Spinrok' : 'Spinrok (preview)';
root.append(line);
if (inApp()) {
  invoke('list_tournaments', {}).then(
    (answer) => { line.dataset.tournaments = String((answer as unknown[]).length); },
    (failure) => { line.dataset.failure = String(failure); },
  );
}
