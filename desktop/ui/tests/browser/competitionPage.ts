// Test page: mounts one competition screen, chosen by the query, the way the
// category page will. `?screen=bracket&n=64` draws a made-up bracket without
// the core, for screenshots and timing.
import { flushSync, mount, type Component } from 'svelte';
import '../../src/lib/style.css';
import BracketView from '../../src/competition/BracketView.svelte';
import type { BracketSlot } from '../../src/competition/bracket';
import DrawSetup from '../../src/competition/DrawSetup.svelte';
import DrawView from '../../src/competition/DrawView.svelte';
import LuckyLoserPlaces from '../../src/competition/LuckyLoserPlaces.svelte';
import { getCategoryRules, listTournaments } from '../../src/lib/commands';
import type { ScheduledMatch } from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import type { Language } from '../../src/lib/texts';
import { buildReport } from '../../src/reports/buildReport';

const query = new URLSearchParams(location.search);
const language = (query.get('lang') ?? 'en') as Language;
document.documentElement.dataset.theme = query.get('theme') ?? 'light';
document.documentElement.lang = language;
const target = document.getElementById('app')!;
target.style.padding = '24px';

declare global {
  interface Window {
    __shown?: Record<string, unknown>;
    __timing?: Record<string, number>;
  }
}
window.__shown = {};

const names = ['Ana Marković', 'Bojan Petrović', 'Cvetko Ilić', 'Dragan Jovanović', 'Emil Nikolić', 'Filip Đorđević',
  'Goran Stojanović', 'Hana Pavlović', 'Ivan Kostić', 'Jelena Lazić'];
const clubs = ['MLA', 'PAR', 'VOJ', 'SPA'];

function madeUpBracket(n: number): { slots: BracketSlot[]; progress: ScheduledMatch[] } {
  const slots: BracketSlot[] = Array.from({ length: n }, (_, i) => ({
    kind: 'entry', id: `e${i}`, label: `${names[i % names.length]} ${i + 1} (${clubs[i % clubs.length]})`,
    ...(i % 8 === 0 ? { seed: i / 8 + 1 } : {}),
  }));
  if (n >= 8) slots[3] = { kind: 'bye', label: 'BYE' };
  const rules = defaultCategoryRules();
  const progress: ScheduledMatch[] = [];
  for (let j = 0; j < n / 4; j++) {
    const first = slots[2 * j];
    const second = slots[2 * j + 1];
    if (first.kind !== 'entry' || second.kind !== 'entry') continue;
    progress.push({
      key: `ko:0:${j}`, round: 0, position: j, first: first.id!, second: second.id!, bye: false, revision: 1,
      result: { first: first.id!, second: second.id!, winner: first.id!, outcome: 'played', rules,
        sets: [{ first: 11, second: 7 }, { first: 9, second: 11 }, { first: 11, second: 5 }, { first: 11, second: 8 }] },
    });
  }
  return { slots, progress };
}

async function category() {
  const tournaments = await listTournaments();
  const tournament = tournaments.find((t) => t.id === query.get('tournament'))!;
  return { tournament, category: tournament.categories.find((c) => c.id === query.get('category'))! };
}

function show(component: Component<any>, props: Record<string, unknown>) {
  mount(component, { target, props });
}

const screen = query.get('screen');
if (screen === 'bracket') {
  const { slots, progress } = madeUpBracket(Number(query.get('n') ?? 16));
  const started = performance.now();
  show(BracketView, { slots, language, progress });
  flushSync();
  const mounted = performance.now();
  requestAnimationFrame(() => setTimeout(() => {
    window.__timing = { mount: mounted - started, firstFrame: performance.now() - started };
  }));
} else if (screen === 'report') {
  const { tournament, category: cat } = await category();
  const report = await buildReport((query.get('kind') ?? 'draw') as never, tournament, cat, language);
  target.innerHTML = report.html;
} else {
  const { tournament, category: cat } = await category();
  const configuration = await getCategoryRules({ tournamentId: tournament.id, categoryId: cat.id });
  const common = { tournament, category: cat, language, active: true };
  if (screen === 'draw-setup') {
    show(DrawSetup, { ...common, rules: configuration.rules, onview: () => { window.__shown!.view = true; } });
  } else if (screen === 'lucky') {
    show(LuckyLoserPlaces, { ...common, manual: configuration.rules.knockout_filling === 'lucky_loser_manual',
      rulesRevision: configuration.revision });
  } else {
    show(DrawView, { ...common, view: query.get('view') ?? 'bracket', onsettings: () => { window.__shown!.settings = true; } });
  }
}
