// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as commands from './commands';
import { commandNames } from './generated/contract';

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
  it('has each function send the command it is named after', async () => {
    const exported = Object.entries(commands).filter(([, value]) => typeof value === 'function');
    expect(exported.length).toBeGreaterThan(0);
    for (const [name, send] of exported) {
      calls = [];
      await (send as (a: object) => Promise<unknown>)({}).catch(() => {});
      expect(calls.map(([command]) => command)).toEqual([expect.any(String)]);
      const [command] = calls[0];
      expect(commandNames).toContain(command);
      expect(camel(command)).toBe(name);
    }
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
