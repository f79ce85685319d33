// Journeys through the organiser's data screens against the real core, in
// Serbian and in English: tournaments and completion, players with photos,
// categories and rules, registrations.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategorySummary, Entry, Player, TournamentSummary } from '../../src/lib/records';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageRequests, runModule, startSession, type Session } from './harness';
import { oversizedPng, pngImage } from './images';
import { messageOf, refusal, restoreChanged } from './stored-texts';
import { checkTaken, clickTaken } from './keyboard-event';
import { holdCommand, placeIn } from './wait';

interface Shown {
  screen: string;
  props: Record<string, unknown>;
}

const local = {
  sr: {
    apply: 'Primeni',
    saveChanges: 'Sačuvaj izmene',
    saveRules: 'Sačuvaj pravila',
    confirm: 'Potvrdi',
    reload: 'Učitaj ponovo',
    completeTournament: 'Završi turnir',
    exception: 'Prijavi kao izuzetak',
    ageTitle: 'Igrači van starosne grupe',
    notConfirmed: 'Upis nije potvrđen. Ponovi isti zahtev pre nastavka.',
    ageGroup: 'Starosna grupa',
    from: 'Od (godina)',
    to: 'Do (godina)',
    choose: 'Izaberi sliku',
  },
  en: {
    apply: 'Apply',
    saveChanges: 'Save changes',
    saveRules: 'Save rules',
    confirm: 'Confirm',
    reload: 'Reload',
    completeTournament: 'Complete tournament',
    exception: 'Register as exception',
    ageTitle: 'Players outside the age group',
    notConfirmed: 'The write was not confirmed. Retry the same request before continuing.',
    ageGroup: 'Age group',
    from: 'From (years)',
    to: 'To (years)',
    choose: 'Choose an image',
  },
};

const year = new Date().getFullYear();
const profile = (birth_year: number) => ({
  birth_year,
  city: '',
  country: '',
  email: '',
  phone: '',
  notes: '',
  photo: null,
});
const rules = (over: Record<string, unknown> = {}) => ({
  third_place: 'shared',
  knockout_filling: 'bye',
  age_enabled: false,
  age_min: null,
  age_max: null,
  group_count: 2,
  qualifiers_per_group: 2,
  best_of: 5,
  points_to_win: 11,
  win_by: 2,
  ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  ...over,
});

describe.each(['sr', 'en'] as const)('data screens in %s', (language: Language) => {
  const tr = (key: TextKey) => text(language, key);
  const t = local[language];
  let session: Session;
  let page: Page;

  const invoke = <T>(command: string, args: Record<string, unknown> = {}) =>
    page.evaluate(([c, a]) => window.__SPINROK__!.invoke(c as string, a as Record<string, unknown>), [
      command,
      args,
    ] as const) as Promise<T>;
  const show = async (...shown: Shown[]) => {
    await page.evaluate((s) => (window as never as { dataProbe: { show(s: unknown): void } }).dataProbe.show(s), shown);
  };
  const handed = () =>
    page.evaluate(() => (window as never as { dataProbe: { handed(): unknown[][] } }).dataProbe.handed());
  const tournaments = () => invoke<TournamentSummary[]>('list_tournaments');
  const newTournament = async (name: string) => {
    const id = crypto.randomUUID();
    return invoke<TournamentSummary>('create_tournament_with_cover', { id, name, cover: null });
  };
  const newCategory = async (
    tournament: TournamentSummary,
    name: string,
    over: Partial<CategorySummary> = {},
    categoryRules = rules(),
  ) => {
    const categoryId = crypto.randomUUID();
    const summary = await invoke<TournamentSummary>('create_category_with_rules', {
      tournamentId: tournament.id,
      categoryId,
      name,
      discipline: over.discipline ?? 'singles',
      format: over.format ?? 'knockout',
      feeMinor: 0,
      rules: categoryRules,
    });
    return { tournament: summary, category: summary.categories.find((c) => c.id === categoryId)! };
  };
  const newPlayer = async (name: string, club: string, birthYear: number) => {
    const playerId = crypto.randomUUID();
    return invoke<Player>('save_player_checked', {
      requestId: crypto.randomUUID(),
      playerId,
      name,
      club,
      profile: profile(birthYear),
      expected: null,
    });
  };
  const alert = (index = 0) => page.locator(`[data-screen="${index}"] [role="alert"]`);
  const alertText = async (index = 0) => (await alert(index).textContent())?.trim();

  // A tournament whose one knockout category of two players is played and
  // completed, so the tournament itself is ready to be completed.
  const readyTournament = async () => {
    const made = await newCategory(await newTournament('Kup završetka'), 'Finale', {}, rules({ best_of: 3 }));
    const ids = { tournamentId: made.tournament.id, categoryId: made.category.id };
    const players = [await newPlayer('Prva', '', 1990), await newPlayer('Druga', '', 1991)];
    await invoke('register_entries', { ...ids, playerGroups: players.map((p) => [p.id]) });
    const preview = await invoke('preview_category_draw', {
      ...ids,
      mode: 'automatic',
      settings: { group_count: 1, qualifiers_per_group: 2 },
      seeds: [],
    });
    const draw = await invoke<{ id: string }>('save_category_draw', {
      tournamentId: ids.tournamentId,
      draw: preview,
      expectedRevision: 0,
    });
    type Match = { key: string; revision: number; first: string; second: string };
    const matchPage = await invoke<{ rules_revision: number; matches: Match[] }>('get_match_page', {
      ...ids,
      group: 0,
      round: 0,
      page: 0,
      knockout: true,
    });
    const match = matchPage.matches[0];
    await invoke('save_match_result', {
      request: {
        request_id: crypto.randomUUID(),
        tournament_id: ids.tournamentId,
        category_id: ids.categoryId,
        draw_id: draw.id,
        rules_revision: matchPage.rules_revision,
        key: match.key,
        expected_revision: match.revision,
        result: {
          first: match.first,
          second: match.second,
          winner: match.first,
          outcome: 'played',
          sets: [
            { first: 11, second: 5 },
            { first: 11, second: 6 },
          ],
          rules: rules({ best_of: 3 }),
        },
        invalidate_downstream: false,
      },
    });
    const results = await invoke<{ completion: { revision: number }; version: string }>('get_category_results', ids);
    await invoke('change_completion', {
      request: {
        request_id: crypto.randomUUID(),
        tournament_id: ids.tournamentId,
        category_id: ids.categoryId,
        expected_revision: results.completion.revision,
        expected_version: results.version,
        complete: true,
      },
    });
    return made.tournament;
  };

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html?print', { language });
    await page.getByRole('alert').waitFor();
    await runModule(page, 'tests/browser/probes/data-probe.ts');
  });
  afterAll(() => session?.close());

  it('adds a tournament with a cropped PNG cover', async () => {
    await show({ screen: 'TournamentEditor', props: { language } });
    await page.getByLabel(tr('tournamentName')).fill('Prolećni turnir');
    // The browser's own file control, with its texts in the process's
    // language, lies invisible over the program's button, which takes the clicks.
    const field = page.locator('.file-field');
    expect((await field.innerText()).trim()).toBe(t.choose);
    const control = await page.getByLabel(t.choose).evaluate((input) => {
      const own = input.getBoundingClientRect();
      // Inside the button's border (whose inner size is rounded to pixels).
      const button = { width: input.parentElement!.clientWidth, height: input.parentElement!.clientHeight };
      const hit = document.elementFromPoint(own.x + own.width / 2, own.y + own.height / 2);
      const covers = Math.abs(own.width - button.width) < 1 && Math.abs(own.height - button.height) < 1;
      return { opacity: getComputedStyle(input).opacity, covers, hit: hit === input };
    });
    expect(control).toEqual({ opacity: '0', covers: true, hit: true });
    await page
      .getByLabel(t.choose)
      .setInputFiles({ name: 'cover.png', mimeType: 'image/png', buffer: pngImage(320, 180) });
    await page.getByRole('button', { name: t.apply }).waitFor();
    await session.screenshot(page, `crop-dialog-${language}`);
    await clickTaken(page.getByRole('button', { name: t.apply }), t.apply);
    await expect
      .poll(() => page.locator('.cover-preview img').getAttribute('src'))
      .toMatch(/^data:image\/jpeg;base64,/);
    await session.screenshot(page, `tournament-editor-cover-${language}`);
    await clickTaken(page.getByRole('button', { name: tr('addTournament') }), tr('addTournament'));
    await expect.poll(async () => (await handed()).map((h) => h[0])).toEqual(['saved']);
    const saved = (await handed())[0][1] as TournamentSummary;
    expect(saved.cover).toMatch(/^data:image\/jpeg;base64,/);
    expect((await tournaments()).find((x) => x.id === saved.id)?.cover).toBe(saved.cover);
  });

  it('refuses a cover over 10 MiB with the invalid_profile text, keeping the cover', async () => {
    await show({ screen: 'TournamentEditor', props: { language } });
    await page.getByLabel(t.choose).setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: oversizedPng() });
    await expect.poll(() => alertText()).toBe(tr('invalid_profile'));
    expect(await page.locator('.cover-preview img').count()).toBe(0);
    // Told at the chooser too, where the person who chose the file looks,
    // and read out as its description.
    const told = await page.getByLabel(t.choose).evaluate((input) => {
      const note = document.getElementById(input.getAttribute('aria-describedby') ?? '');
      return {
        invalid: input.getAttribute('aria-invalid'),
        note: note?.textContent?.trim(),
        seen: note?.checkVisibility(),
      };
    });
    expect(told).toEqual({ invalid: 'true', note: tr('invalid_profile'), seen: true });
    await session.screenshot(page, `tournament-editor-cover-refused-${language}`);
  });

  it('answers a save from a stale editor with the draw_conflict text', async () => {
    const tournament = await newTournament('Zimski kup');
    await show(
      { screen: 'TournamentEditor', props: { language, tournament } },
      { screen: 'TournamentEditor', props: { language, tournament } },
    );
    const first = page.locator('[data-screen="0"]');
    const second = page.locator('[data-screen="1"]');
    await first.getByLabel(tr('tournamentName')).fill('Zimski kup 2026');
    await clickTaken(first.getByRole('button', { name: t.saveChanges }), t.saveChanges);
    await expect.poll(async () => (await handed()).length).toBe(1);
    await second.getByLabel(tr('tournamentName')).fill('Zimski kup — finale');
    await clickTaken(second.getByRole('button', { name: t.saveChanges }), t.saveChanges);
    await expect.poll(() => alertText(1)).toBe(tr('draw_conflict'));
    // The request was final: the button offers a fresh save, not a retry.
    await expect(second.getByRole('button', { name: t.saveChanges }).isEnabled()).resolves.toBe(true);
    expect((await tournaments()).find((x) => x.id === tournament.id)?.name).toBe('Zimski kup 2026');
  });

  it('tells a name that shows nothing at once in each editor, and sends nothing', async () => {
    const tournament = await newTournament('Kup nevidljivih');
    const before = JSON.stringify([await tournaments(), await invoke('list_players')]);
    const since = Date.now();
    const editors: [Shown, TextKey, TextKey][] = [
      [{ screen: 'TournamentEditor', props: { language } }, 'tournamentName', 'addTournament'],
      [{ screen: 'CategoryEditor', props: { language, tournament } }, 'categoryName', 'addCategory'],
      [{ screen: 'PlayerEditor', props: { language } }, 'playerName', 'savePlayer'],
    ];
    for (const [shown, label, save] of editors) {
      await show(shown);
      await page.getByLabel(tr(label)).fill('\u200b\ufeff\u200b');
      if (shown.screen === 'PlayerEditor') await page.getByLabel(tr('birthYear')).fill('1990');
      const button = page.getByRole('button', { name: tr(save) });
      await clickTaken(button, tr(save));
      await expect.poll(() => alertText()).toBe(tr('name_required'));
      await session.screenshot(page, `invisible-name-${shown.screen}-${language}`);
      // The save stays where the organiser pressed it, ready for the next try.
      expect(await button.evaluate((b) => b === document.activeElement && !(b as HTMLButtonElement).disabled)).toBe(
        true,
      );
    }
    // Told by the editors themselves: no write was sent.
    const writes =
      /^\/__spinrok\/command\/(create_tournament_with_cover|create_category_with_rules|save_player_checked)$/;
    expect((await pageRequests(page, null, since)).filter((r) => writes.test(r.path))).toEqual([]);
    expect(await handed()).toEqual([]);
    expect(JSON.stringify([await tournaments(), await invoke('list_players')])).toBe(before);
  });

  it('tells a tab in a name at the name in each editor, typed or stored before, and sends nothing', async () => {
    const made = await newCategory(await newTournament('Kup Tabela'), 'Seniori Tabela');
    const id = made.tournament.id;
    // Stored before the editors and the core told a tab in a name.
    await restoreChanged(invoke, session.dataDir, [
      [
        [id, 'Kup Tabela'],
        [id, 'Kup\tTabela'],
      ],
      [
        [id, 'Seniori Tabela'],
        [id, 'Seniori\tTabela'],
      ],
    ]);
    const tournament = (await tournaments()).find((x) => x.id === id)!;
    expect([tournament.name, tournament.categories[0].name]).toEqual(['Kup\tTabela', 'Seniori\tTabela']);
    const before = JSON.stringify([await tournaments(), await invoke('list_players')]);
    const since = Date.now();
    const editors: [Shown, TextKey, string, string][] = [
      [{ screen: 'TournamentEditor', props: { language, tournament } }, 'tournamentName', t.saveChanges, 'Kup'],
      [
        { screen: 'CategoryEditor', props: { language, tournament, category: tournament.categories[0] } },
        'categoryName',
        tr('editCategory'),
        'Seniori',
      ],
      [{ screen: 'TournamentEditor', props: { language } }, 'tournamentName', tr('addTournament'), ''],
      [{ screen: 'CategoryEditor', props: { language, tournament } }, 'categoryName', tr('addCategory'), ''],
      [{ screen: 'PlayerEditor', props: { language } }, 'playerName', tr('savePlayer'), ''],
      [{ screen: 'PlayerEditor', props: { language } }, 'club', tr('savePlayer'), ''],
    ];
    for (const [shown, label, save, stored] of editors) {
      await show(shown);
      const field = page.getByLabel(tr(label));
      await field.waitFor();
      let told = refusal[language].tabAfter(stored);
      if (stored) {
        // Shown on opening, so that the invisible character can be found.
        await expect.poll(() => messageOf(field)).toBe(told);
      } else {
        expect(await messageOf(field)).toBe('');
        if (shown.screen === 'PlayerEditor') {
          await page.getByLabel(tr('playerName')).fill('Ana');
          await page.getByLabel(tr('birthYear')).fill('1990');
        }
        await field.fill('Zimski\tkup');
        told = refusal[language].tabAfter('Zimski');
        expect(await messageOf(field)).toBe(told);
      }
      expect(await field.getAttribute('aria-invalid')).toBe('true');
      const button = page.getByRole('button', { name: save });
      await clickTaken(button, save);
      // Beside Save, by the field's caption, and not as a missing name.
      await expect.poll(() => alertText()).toBe(`${tr(label)}: ${told}`);
      expect(await button.evaluate((b) => b === document.activeElement)).toBe(true);
      await session.screenshot(page, `tab-in-name-${shown.screen}-${label}-${stored ? 'stored' : 'typed'}-${language}`);
    }
    const writes =
      /^\/__spinrok\/command\/(create_tournament_with_cover|update_tournament_details|create_category_with_rules|update_category_with_rules|save_player_checked)$/;
    expect((await pageRequests(page, null, since)).filter((r) => writes.test(r.path))).toEqual([]);
    expect(await handed()).toEqual([]);
    expect(JSON.stringify([await tournaments(), await invoke('list_players')])).toBe(before);
  });

  it('adds players, labels clubs, searches birth years and names, crops a photo, deletes', async () => {
    await show({ screen: 'PlayerEditor', props: { language } });
    await page.getByLabel(tr('playerName')).fill(`Ana ${language}`);
    await page.getByLabel(tr('club')).fill('Mladost 023');
    await page.getByLabel(tr('birthYear')).fill('1990');
    await page
      .getByLabel(tr('photo'))
      .setInputFiles({ name: 'face.png', mimeType: 'image/png', buffer: pngImage(300, 200) });
    await clickTaken(page.getByRole('button', { name: t.apply }), t.apply);
    await expect.poll(() => page.locator('.photo-preview').count()).toBe(1);
    await clickTaken(page.getByRole('button', { name: tr('savePlayer') }), tr('savePlayer'));
    await expect.poll(async () => (await handed()).map((h) => h[0])).toEqual(['saved']);
    await newPlayer(`Bojan 19 ${language}`, 'Spin', 2005);
    await newPlayer(`Cveta ${language}`, 'Vojvodina', 2001);
    const registered = await newPlayer(`Dragan ${language}`, '', 1985);
    const tournament = await newTournament('Kup igrača');
    const { category } = await newCategory(tournament, 'Singl');
    await invoke('register_entries', {
      tournamentId: tournament.id,
      categoryId: category.id,
      playerGroups: [[registered.id]],
    });

    await show({ screen: 'PlayerDirectory', props: { language } });
    const card = page.locator('.player-profile', { hasText: `Ana ${language}` });
    await expect.poll(() => card.textContent()).toContain(`Ana ${language} (MLA)`);
    expect(await card.locator('img.player-photo').getAttribute('src')).toMatch(/^data:image\/jpeg/);
    await page.getByLabel(tr('searchPlayers')).fill('19');
    const names = await page.locator('.player-profile h3').allTextContents();
    expect(names.some((n) => n.startsWith(`Ana ${language}`))).toBe(true);
    expect(names.some((n) => n.startsWith(`Bojan 19 ${language}`))).toBe(true);
    expect(names.some((n) => n.startsWith(`Cveta ${language}`))).toBe(false);
    await session.screenshot(page, `player-directory-search-${language}`);
    await page.getByLabel(tr('searchPlayers')).fill('');

    await clickTaken(
      page.getByRole('button', { name: `${tr('deletePlayer')}: Cveta ${language} (VOJ)` }),
      `${tr('deletePlayer')}: Cveta ${language} (VOJ)`,
    );
    await clickTaken(
      page.locator('dialog[open]').getByRole('button', { name: tr('deletePlayer') }),
      tr('deletePlayer'),
    );
    await expect.poll(() => page.getByRole('status').textContent()).toBe(tr('playerDeleted'));
    expect(await page.locator('.player-profile', { hasText: `Cveta ${language}` }).count()).toBe(0);

    await clickTaken(
      page.getByRole('button', { name: `${tr('deletePlayer')}: Dragan ${language}` }),
      `${tr('deletePlayer')}: Dragan ${language}`,
    );
    await clickTaken(
      page.locator('dialog[open]').getByRole('button', { name: tr('deletePlayer') }),
      tr('deletePlayer'),
    );
    await expect.poll(() => alertText()).toBe(tr('player_in_use'));
    expect(await alert().getByRole('button').count()).toBe(0);
    expect(await page.locator('.player-profile', { hasText: `Dragan ${language}` }).count()).toBe(1);
  });

  it('creates a groups category with the fee 7,5, shows it as 7,50, refuses 12,345 and a duplicate', async () => {
    const tournament = await newTournament('Kup kategorija');
    const create = () => show({ screen: 'CategoryEditor', props: { language, tournament } });
    await create();
    await page.getByLabel(tr('categoryName')).fill('Juniori');
    await page.getByLabel(tr('categoryFee')).fill('12,345');
    await clickTaken(page.getByRole('button', { name: tr('addCategory') }), tr('addCategory'));
    await expect.poll(() => alertText()).toBe(tr('invalid_category_fee'));
    expect((await tournaments()).find((x) => x.id === tournament.id)?.categories).toEqual([]);

    await page.getByLabel(tr('categoryFee')).fill('7,5');
    await clickTaken(page.getByRole('button', { name: tr('addCategory') }), tr('addCategory'));
    await expect.poll(async () => (await handed()).map((h) => h[0])).toEqual(['saved']);
    const [, summary, categoryId] = (await handed())[0] as [string, TournamentSummary, string];
    const category = summary.categories.find((c) => c.id === categoryId)!;
    expect(category).toMatchObject({ fee_minor: 750, format: 'groups_knockout', discipline: 'singles' });

    await show({ screen: 'CategoryEditor', props: { language, tournament: summary, category } });
    await expect.poll(() => page.getByLabel(tr('categoryFee')).inputValue()).toBe(language === 'sr' ? '7,50' : '7.50');

    await create();
    await page.getByLabel(tr('categoryName')).fill('Juniori');
    await clickTaken(page.getByRole('button', { name: tr('addCategory') }), tr('addCategory'));
    await expect.poll(() => alertText()).toBe(tr('duplicate_category'));
  });

  it('sets an age range in the category settings and saves the rules', async () => {
    const made = await newCategory(await newTournament('Kup pravila'), 'Kadeti', { format: 'groups_knockout' });
    await show({ screen: 'CategorySetup', props: { language, ...made } });
    await clickTaken(page.getByText(t.ageGroup), t.ageGroup);
    await page.getByLabel(t.from).fill('10');
    await page.getByLabel(t.to).fill('12');
    await session.screenshot(page, `category-setup-age-${language}`);
    await clickTaken(page.getByRole('button', { name: t.saveRules }), t.saveRules);
    await expect
      .poll(
        async () =>
          (
            await invoke<{ rules: Record<string, unknown> }>('get_category_rules', {
              tournamentId: made.tournament.id,
              categoryId: made.category.id,
            })
          ).rules,
      )
      .toMatchObject({ age_enabled: true, age_min: 10, age_max: 12 });
    await expect(page.getByRole('button', { name: t.saveRules }).isDisabled()).resolves.toBe(true);
  });

  it('registers singles after the age check: Escape sends nothing, the exception registers', async () => {
    const made = await newCategory(
      await newTournament('Kup prijava'),
      'Pioniri',
      {},
      rules({ age_enabled: true, age_min: 10, age_max: 12 }),
    );
    const inside = await newPlayer(`Unutra ${language}`, 'Mladost', year - 11);
    const outside = await newPlayer(`Spolja ${language}`, 'Mladost', year - 14);
    await show({ screen: 'RegistrationsTab', props: { language, ...made } });
    const entries = () => invoke<Entry[]>('list_entries', { categoryId: made.category.id });
    for (const player of [inside, outside])
      await checkTaken(page.getByRole('checkbox', { name: new RegExp(player.name) }), player.name);
    await clickTaken(
      page.getByRole('button', { name: new RegExp(`${tr('registerSelected')} \\(2\\)`) }),
      `${tr('registerSelected')} (2)`,
    );
    await page.getByRole('heading', { name: t.ageTitle }).waitFor();
    expect(await page.locator('dialog[open]').textContent()).toContain(`Spolja ${language}`);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('dialog[open]').count()).toBe(0);
    expect(await entries()).toEqual([]);

    await clickTaken(
      page.getByRole('button', { name: new RegExp(`${tr('registerSelected')} \\(2\\)`) }),
      `${tr('registerSelected')} (2)`,
    );
    await clickTaken(page.getByRole('button', { name: t.exception }), t.exception);
    await expect.poll(async () => (await entries()).length).toBe(2);
    // A registration is told under its button, what a press on an entry
    // leaves beside the entries' title.
    const formLine = page.locator('form').getByRole('status');
    const entriesLine = page.locator('.entries-line').getByRole('status');
    await expect.poll(() => formLine.textContent()).toBe(tr('entrySaved'));

    // Withdraw and restore (the restore asks again about the older player).
    // While the change is on its way the status line is empty, and keeps its
    // place: the cards stay where they were.
    const card = page.locator('.entry-card', { hasText: `Spolja ${language}` });
    const resting = await placeIn(card, page.locator('body'));
    const release = await holdCommand(page, 'set_entry_status');
    await clickTaken(card.getByRole('button', { name: tr('withdrawEntry') }), tr('withdrawEntry'));
    await release.held();
    await expect.poll(() => entriesLine.textContent()).toBe('');
    expect(await placeIn(card, page.locator('body'))).toEqual(resting);
    await release();
    await expect
      .poll(async () => (await entries()).find((e) => e.members[0].id === outside.id)?.status)
      .toBe('withdrawn');
    await clickTaken(card.getByRole('button', { name: tr('restoreEntry') }), tr('restoreEntry'));
    await clickTaken(page.getByRole('button', { name: t.exception }), t.exception);
    await expect
      .poll(async () => (await entries()).find((e) => e.members[0].id === outside.id)?.status)
      .toBe('registered');

    // Check-in is saved for the whole tournament.
    await clickTaken(card.getByRole('button', { name: new RegExp(`^${tr('markArrived')}`) }), tr('markArrived'));
    await expect.poll(() => entriesLine.textContent()).toBe(tr('attendanceUpdated'));
    expect(await card.textContent()).toContain(tr('arrived'));
    expect((await entries()).find((e) => e.members[0].id === outside.id)?.members[0].checked_in).toBe(true);
    await session.screenshot(page, `registrations-singles-${language}`);
  });

  it('prepares doubles pairs: a third tick is impossible, unpaired ticks are not registered', async () => {
    const made = await newCategory(await newTournament('Kup dubla'), 'Dubl', { discipline: 'doubles' });
    const players: Player[] = [];
    for (const name of ['Prvi', 'Drugi', 'Treći', 'Četvrti'])
      players.push(await newPlayer(`${name} ${language}`, 'Spin', 1990));
    await show({ screen: 'RegistrationsTab', props: { language, ...made } });
    const box = (index: number) => page.getByRole('checkbox', { name: new RegExp(players[index].name) });
    await checkTaken(box(0), players[0].name);
    await checkTaken(box(1), players[1].name);
    await expect(box(2).isDisabled()).resolves.toBe(true);
    const submit = page.getByRole('button', { name: new RegExp(tr('registerSelected')) });
    expect(await submit.textContent()).toContain('(0)');
    await clickTaken(page.getByRole('button', { name: tr('addPair') }), tr('addPair'));
    expect(await submit.textContent()).toContain('(1)');
    await clickTaken(submit, 'register the first pair');
    await expect
      .poll(async () =>
        (await invoke<Entry[]>('list_entries', { categoryId: made.category.id })).map((e) =>
          e.members.map((m) => m.id),
        ),
      )
      .toEqual([[players[0].id, players[1].id]]);

    // A refused registration keeps its own message when the list cannot be
    // read again after it either.
    await checkTaken(box(2), players[2].name);
    await checkTaken(box(3), players[3].name);
    await clickTaken(page.getByRole('button', { name: tr('addPair') }), tr('addPair'));
    await session.fault({ command: 'register_entries', answer: 'already_registered' });
    await session.fault({ command: 'list_entries', answer: 'storage' });
    await clickTaken(submit, 'register the second pair');
    const refused = page.locator('form').getByRole('alert');
    await expect.poll(() => refused.textContent()).toContain(tr('already_registered'));
    expect(await refused.textContent()).not.toContain(tr('storage'));
    await expect(submit.isEnabled()).resolves.toBe(true);
  });

  it('shows competition_incomplete with the reload button, and keeps an unconfirmed completion for "Try again"', async () => {
    const tournament = await readyTournament();
    await show({ screen: 'TournamentOverview', props: { language, tournament } });
    const complete = page.getByRole('button', { name: t.completeTournament });
    await expect.poll(() => complete.isEnabled()).toBe(true);

    await session.fault({ command: 'change_completion', answer: 'competition_incomplete' });
    await clickTaken(complete, t.completeTournament);
    await clickTaken(page.locator('dialog[open]').getByRole('button', { name: t.confirm }), t.confirm);
    await expect
      .poll(async () => (await page.locator('dialog[open] [role="alert"]').textContent())?.trim())
      .toBe(tr('competition_incomplete'));
    await clickTaken(page.locator('dialog[open]').getByRole('button', { name: t.reload }), t.reload);
    await expect.poll(() => page.locator('dialog[open]').count()).toBe(0);
    await expect.poll(() => complete.isEnabled()).toBe(true);

    await session.fault({ command: 'change_completion', answer: 'storage', after_commit: true });
    // The overview reads the tournament again, which disables the button meanwhile.
    await clickTaken(complete, 'complete the tournament');
    const dialog = page.locator('dialog[open]');
    await clickTaken(dialog.getByRole('button', { name: t.confirm }), t.confirm);
    await expect.poll(async () => (await dialog.locator('[role="alert"]').textContent())?.trim()).toBe(tr('storage'));
    expect(await dialog.textContent()).toContain(t.notConfirmed);
    await page.keyboard.press('Escape');
    expect(await page.locator('dialog[open]').count()).toBe(1);
    await session.screenshot(page, `completion-retry-${language}`);
    await clickTaken(dialog.getByRole('button', { name: tr('retry') }), tr('retry'));
    await expect.poll(() => page.locator('dialog[open]').count()).toBe(0);
    const progress = await invoke<{ completion: { completed_at: string | null; revision: number } }>(
      'get_tournament_progress',
      { tournamentId: tournament.id },
    );
    expect(progress.completion.completed_at).not.toBeNull();
    expect(progress.completion.revision).toBe(1);
    await expect
      .poll(() => page.locator('.status-line').textContent())
      .toContain(language === 'sr' ? 'Turnir završen' : 'Tournament completed');
    await session.screenshot(page, `overview-completed-${language}`);
  });
});
