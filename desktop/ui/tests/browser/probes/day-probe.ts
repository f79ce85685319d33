// Mounts the screens of the day of the event side by side, each in a box of
// its own, the way work tabs of one page hold them:
// `window.dayProbe.show([...])` after the probe is run in a page of the
// program. Every screen hears the window events of the others.
import { mount, unmount } from 'svelte';
import CashDesk from '../../../src/cash/CashDesk.svelte';
import DrawView from '../../../src/competition/DrawView.svelte';
import MatchesTab from '../../../src/competition/MatchesTab.svelte';
import ResultsTab from '../../../src/competition/ResultsTab.svelte';
import { listTournaments } from '../../../src/lib/commands';
import { display } from '../../../src/lib/display.svelte';
import TournamentOverview from '../../../src/tournaments/TournamentOverview.svelte';
import type { Language } from '../../../src/lib/texts';

export interface DayScreen {
  screen: 'matches' | 'results' | 'cash' | 'groups' | 'overview';
  tournamentId: string;
  categoryId?: string;
  language?: Language;
}

let mounted: Record<string, unknown>[] = [];
const tabs: string[] = [];

async function show(screens: DayScreen[]) {
  for (const component of mounted) unmount(component);
  mounted = [];
  const target = document.getElementById('app')!;
  target.replaceChildren();
  target.style.padding = '24px';
  // One language for the whole page, as in the program: the first screen's.
  display.language = screens[0]?.language ?? 'en';
  const tournaments = await listTournaments();
  for (const [index, shown] of screens.entries()) {
    const box = document.createElement('div');
    box.dataset.screen = String(index);
    box.style.marginBottom = '32px';
    target.append(box);
    const tournament = tournaments.find((t) => t.id === shown.tournamentId)!;
    const category = tournament.categories.find((c) => c.id === shown.categoryId);
    const common = { tournament, category, active: true };
    const component = {
      matches: MatchesTab,
      results: ResultsTab,
      cash: CashDesk,
      groups: DrawView,
      overview: TournamentOverview,
    }[shown.screen];
    const props = {
      ...common,
      view: 'groups',
      onsettings: () => tabs.push('settings'),
      ontab: (tab: string) => tabs.push(tab),
      oncategory: (id: string) => tabs.push(id),
    };
    mounted.push(mount(component as never, { target: box, props }));
  }
}

(window as unknown as { dayProbe: unknown }).dayProbe = { show, tabs: () => [...tabs] };
