// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as commands from './commands';

const screenCommands = [
  'list_tournaments',
  'list_players',
  'list_entries',
  'get_player',
  'save_player_checked',
  'delete_player',
  'set_entry_status',
  'set_player_attendance',
  'register_entries',
  'delete_category',
  'create_tournament_with_cover',
  'update_tournament_details',
  'get_tournament_progress',
  'change_completion',
  'create_category_with_rules',
  'update_category_with_rules',
  'get_category_editor_state',
  'get_category_rules',
  'save_category_rules',
  'get_category_draw',
  'preview_category_draw',
  'save_category_draw',
  'get_competition_state',
  'save_group_order',
  'save_knockout_fillers',
  'get_match_page',
  'save_match_result',
  'get_match_tables',
  'get_schedule',
  'change_schedule',
  'get_category_results',
  'get_category_report',
  'cash_ledger',
  'settle_player_cash',
  'list_backups',
  'create_backup',
  'automatic_backup',
  'restore_backup',
  'import_backup',
  'export_backup',
  'open_data_folder',
  'save_report',
  'open_print_report',
  'get_print_report',
  'print_report',
  'exit_application',
];

const camel = (name: string) => name.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase());

let calls: [string, unknown][] = [];

beforeEach(() => {
  calls = [];
  window.__SPINROK__ = {
    inApp: true,
    invoke: async (name, args) => {
      calls.push([name, args]);
      return name === 'get_print_report' ? Promise.reject('not_found') : null;
    },
    invokeText: async (name, argsText) => {
      calls.push([name, argsText]);
      return null;
    },
    listen: () => () => {},
    window: undefined as never,
  };
});

afterEach(() => {
  delete window.__SPINROK__;
});

describe('command client', () => {
  it('has one function per command, named as its camelCase, sending that command', async () => {
    expect(screenCommands).toHaveLength(46);
    const exported = Object.entries(commands).filter(([, value]) => typeof value === 'function');
    expect(exported.map(([name]) => name).sort()).toEqual(screenCommands.map(camel).sort());
    for (const [, send] of exported) await (send as (a: object) => Promise<unknown>)({}).catch(() => {});
    expect(calls.map(([name]) => name).sort()).toEqual([...screenCommands].sort());
  });

  it.each([
    ['sends {} for a command without arguments', () => commands.listTournaments(), {}],
    [
      'sends invalidateDownstream false unless given',
      () => commands.saveCategoryRules({ tournamentId: 't', categoryId: 'c', rules: {} as never, expectedRevision: 3 }),
      { tournamentId: 't', categoryId: 'c', rules: {}, expectedRevision: 3, invalidateDownstream: false },
    ],
    [
      'keeps a given invalidateDownstream',
      () =>
        commands.updateCategoryWithRules({
          tournamentId: 't',
          categoryId: 'c',
          name: 'U15',
          discipline: 'singles',
          format: 'knockout',
          feeMinor: 0,
          rules: {} as never,
          expectedRevision: 1,
          invalidateDownstream: true,
        }),
      {
        tournamentId: 't',
        categoryId: 'c',
        name: 'U15',
        discipline: 'singles',
        format: 'knockout',
        feeMinor: 0,
        rules: {},
        expectedRevision: 1,
        invalidateDownstream: true,
      },
    ],
    [
      'sends knockout false unless given',
      () => commands.getMatchPage({ tournamentId: 't', categoryId: 'c', group: 0, round: 1, page: 0 }),
      { tournamentId: 't', categoryId: 'c', group: 0, round: 1, page: 0, knockout: false },
    ],
    [
      'passes records unchanged',
      () => commands.changeCompletion({ request: { complete: true } as never }),
      { request: { complete: true } },
    ],
    [
      'sends the import arguments as the pieces of JSON text they were written in',
      () => commands.importBackup({ pieces: ['{"encoded":"', 'AAAA', '"}'] }),
      ['{"encoded":"', 'AAAA', '"}'],
    ],
  ])('%s', async (_case, send, args) => {
    await send();
    expect(calls).toEqual([[expect.any(String), args]]);
  });

  it('rejects with the failure value unchanged', async () => {
    await expect(commands.getPrintReport({ token: 'x' })).rejects.toBe('not_found');
  });
});
