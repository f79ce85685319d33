// Mounts one competition screen in the page, the way the category page will:
// `window.competitionProbe.show(...)` after the probe is run in a page of the
// program (a print page, which runs no write and no timer of its own).
import { mount, unmount } from 'svelte';
import DrawSetup from '../../../src/competition/DrawSetup.svelte';
import DrawView from '../../../src/competition/DrawView.svelte';
import LuckyLoserPlaces from '../../../src/competition/LuckyLoserPlaces.svelte';
import { getCategoryRules, listTournaments } from '../../../src/lib/commands';
import { display } from '../../../src/lib/display.svelte';
import type { Language } from '../../../src/lib/texts';

export interface Shown {
  screen: 'draw-setup' | 'draw-view' | 'lucky';
  tournamentId: string;
  categoryId: string;
  language?: Language;
  view?: 'groups' | 'bracket';
}

let current: Record<string, unknown> | null = null;

async function show({ screen, tournamentId, categoryId, language = 'en', view = 'bracket' }: Shown) {
  if (current) unmount(current);
  const target = document.getElementById('app')!;
  target.replaceChildren();
  target.style.padding = '24px';
  const tournament = (await listTournaments()).find((t) => t.id === tournamentId)!;
  const category = tournament.categories.find((c) => c.id === categoryId)!;
  const configuration = await getCategoryRules({ tournamentId, categoryId });
  display.language = language;
  const common = { tournament, category, active: true };
  const props: Record<string, unknown> =
    screen === 'draw-setup'
      ? { ...common, rules: configuration.rules, onview: () => {} }
      : screen === 'lucky'
        ? {
            ...common,
            manual: configuration.rules.knockout_filling === 'lucky_loser_manual',
            rulesRevision: configuration.revision,
          }
        : { ...common, view, onsettings: () => {} };
  const component = screen === 'draw-setup' ? DrawSetup : screen === 'lucky' ? LuckyLoserPlaces : DrawView;
  current = mount(component as never, { target, props });
}

(window as unknown as { competitionProbe: unknown }).competitionProbe = { show };
