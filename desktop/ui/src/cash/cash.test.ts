import { describe, expect, it } from 'vitest';
import type { CashLedger, CashRecord, CategorySummary, Entry } from '../lib/records';
import {
  cashColumns,
  cashTotals,
  categoryLabel,
  initials,
  memberShare,
  playerRows,
  rowMatches,
  selectedNet,
  selectedRemaining,
  settlement,
  widestAmounts,
} from './cash';

describe('member shares', () => {
  it.each([
    [1001, 2, [501, 500]],
    [1000, 2, [500, 500]],
    [1, 2, [1, 0]],
    [-1001, 2, [-501, -500]],
    [1000, 3, [334, 333, 333]],
    [1001, 3, [334, 334, 333]],
    [0, 2, [0, 0]],
    [700, 1, [700]],
  ])('%s between %s', (x, n, shares) => {
    expect(shares.map((_, i) => memberShare(x, n, i))).toEqual(shares);
    expect(shares.reduce((a, b) => a + b, 0)).toBe(x);
  });
});

const category = (id: string, over: Partial<CategorySummary> = {}): CategorySummary => ({
  completed: false,
  archived: false,
  fee_minor: 0,
  id,
  name: id.toUpperCase(),
  discipline: 'singles',
  format: 'knockout',
  ...over,
});
const member = (id: string, name: string, club = '') => ({ id, name, club, checked_in: false });
const pair: Entry = {
  id: 'e-pair',
  category_id: 'dbl',
  status: 'registered',
  members: [member('ana', 'Ana', 'Mladost'), member('bora', 'Bora')],
};
const single: Entry = {
  id: 'e-single',
  category_id: 'sgl',
  status: 'registered',
  members: [member('ana', 'Ana', 'Mladost')],
};
const withdrawn: Entry = { id: 'e-out', category_id: 'sgl', status: 'withdrawn', members: [member('cane', 'Cane')] };
const archivedEntry: Entry = {
  id: 'e-arch',
  category_id: 'old',
  status: 'registered',
  members: [member('dule', 'Dule')],
};
const categories = [
  category('sgl'),
  category('dbl', { discipline: 'doubles' }),
  category('old', { archived: true }),
  category('none'),
];

let n = 0;
const record = (entry_id: string, kind: CashRecord['kind'], amount_minor: number): CashRecord => ({
  id: `r${n++}`,
  entry_id,
  kind,
  amount_minor,
  note: '',
  created_at: '2026-01-01T10:00:00Z',
});

describe('accounts', () => {
  it('splits a doubles fee of 10,01 as 5,01 and 5,00', () => {
    const ledger: CashLedger = { records: [record('e-pair', 'charge', 1001)], allocations: [] };
    const rows = playerRows(ledger, [pair], 'en');
    expect(rows.map((r) => [r.name, r.accounts[0].due, r.remaining])).toEqual([
      ['Ana', 501, 501],
      ['Bora', 500, 500],
    ]);
  });

  it('counts an allocated payment only for the player it names, an unallocated one for both', () => {
    const paid = record('e-pair', 'payment', 501);
    const unallocated = record('e-pair', 'payment', 101);
    const ledger: CashLedger = {
      records: [record('e-pair', 'charge', 1001), paid, unallocated],
      allocations: [{ record_id: paid.id, player_id: 'ana', amount_minor: 501 }],
    };
    const [ana, bora] = playerRows(ledger, [pair], 'en');
    expect([ana.accounts[0].net, ana.remaining]).toEqual([501 + 51, 0]);
    expect([bora.accounts[0].net, bora.remaining]).toEqual([50, 450]);
  });

  it('subtracts discounts from the due and refunds from the net', () => {
    const refund = record('e-single', 'refund', 200);
    const ledger: CashLedger = {
      records: [
        record('e-single', 'charge', 1000),
        record('e-single', 'discount', 100),
        record('e-single', 'payment', 900),
        refund,
      ],
      allocations: [{ record_id: refund.id, player_id: 'ana', amount_minor: 200 }],
    };
    const [ana] = playerRows(ledger, [single], 'en');
    expect(ana.accounts[0]).toMatchObject({ due: 900, net: 700, remaining: 200 });
  });

  it('gathers a player’s entries in one row, first entry naming the player, sorted by name', () => {
    const rows = playerRows({ records: [], allocations: [] }, [withdrawn, single, pair], 'sr');
    expect(rows.map((r) => r.name)).toEqual(['Ana', 'Bora', 'Cane']);
    expect(rows[0].accounts.map((a) => a.entry.id)).toEqual(['e-single', 'e-pair']);
    expect(rows[0].label).toBe('Ana (MLA)');
  });
});

describe('row order', () => {
  const names = ['Žika', 'Zoran', 'Šima', 'Sava', 'Ćira', 'Čedo', 'Cane', 'Đorđe', 'Dragan', 'Džemal'];
  const entries: Entry[] = names.map((name, i) => ({
    id: `e${i}`,
    category_id: 'sgl',
    status: 'registered',
    members: [member(`p${i}`, name)],
  }));
  it.each([
    ['sr', ['Cane', 'Čedo', 'Ćira', 'Dragan', 'Džemal', 'Đorđe', 'Sava', 'Šima', 'Zoran', 'Žika']],
    ['en', ['Cane', 'Čedo', 'Ćira', 'Đorđe', 'Dragan', 'Džemal', 'Sava', 'Šima', 'Žika', 'Zoran']],
  ] as const)('sorts the players by name in the order of %s', (language, order) => {
    expect(playerRows({ records: [], allocations: [] }, entries, language).map((r) => r.name)).toEqual(order);
  });
});

describe('totals and columns', () => {
  const ledger: CashLedger = {
    records: [
      record('e-pair', 'charge', 1001),
      record('e-pair', 'payment', 400),
      record('e-single', 'charge', 500),
      record('e-single', 'payment', 800),
      record('e-single', 'refund', 100),
    ],
    allocations: [],
  };
  const all = [single, pair, withdrawn, archivedEntry];

  it('sums what the entries still owe, net money and the registered players', () => {
    expect(cashTotals(ledger, all, categories)).toEqual({ outstanding: 601, netReceived: 1100, registered: 2 });
  });

  it('offers a column per category with entries, in the tournament’s order', () => {
    const tournament = { completed: false, registered_count: 0, cover: null, id: 't', name: 'T', categories };
    expect(cashColumns(tournament, all).map((c) => c.id)).toEqual(['sgl', 'dbl', 'old']);
    expect(categoryLabel(pair, categories, 'sr')).toBe('DBL · Dubl');
    expect(categoryLabel({ ...pair, category_id: 'gone' }, categories, 'en')).toBe(' · Singles');
  });
});

describe('the widest amounts of the columns', () => {
  const charged = [record('e-pair', 'charge', 1001), record('e-single', 'charge', 500)];

  it.each([
    ['nothing paid', [], { cell: 501, total: 1001 }],
    // Paid in full: the cells read "paid", and the columns keep their room.
    [
      'everything paid',
      [record('e-pair', 'payment', 1001), record('e-single', 'payment', 500)],
      { cell: 501, total: 1001 },
    ],
    // More refunded than paid leaves more to pay than was charged.
    [
      'more refunded than paid',
      [record('e-single', 'payment', 100), record('e-single', 'refund', 900)],
      { cell: 1300, total: 1801 },
    ],
  ])('%s', (_, paid, widest) => {
    const rows = playerRows({ records: [...charged, ...paid], allocations: [] }, [single, pair], 'en');
    expect(widestAmounts(rows)).toEqual(widest);
  });
});

describe('settlements and selection', () => {
  const ledger: CashLedger = {
    records: [record('e-single', 'charge', 500), record('e-single', 'payment', 500), record('e-pair', 'charge', 1001)],
    allocations: [],
  };
  const [ana] = playerRows(ledger, [single, pair], 'en');

  it('collects the remaining of the selected owing entries, in the order of the accounts', () => {
    const selected = ['e-pair', 'e-single'];
    expect(selectedRemaining(ana, selected)).toBe(501);
    const request = settlement('t', ana, selected, true);
    expect(request).toMatchObject({
      tournamentId: 't',
      playerId: 'ana',
      paid: true,
      entryIds: ['e-pair'],
      expected: [{ entry_id: 'e-pair', amount_minor: 501 }],
    });
    expect(request.requestId).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('refunds the whole net of the selected entries that received money', () => {
    expect(selectedNet(ana, ['e-pair', 'e-single'])).toBe(500);
    expect(settlement('t', ana, ['e-pair', 'e-single'], false)).toMatchObject({
      paid: false,
      entryIds: ['e-single'],
      expected: [{ entry_id: 'e-single', amount_minor: 500 }],
    });
  });

  it('searches label, club and category labels; initials of two words', () => {
    expect(rowMatches(ana, ' mlad ', categories, 'en')).toBe(true);
    expect(rowMatches(ana, 'dubl', categories, 'sr')).toBe(true);
    expect(rowMatches(ana, 'bora', categories, 'en')).toBe(false);
    expect(initials('ana marija kovač')).toBe('AM');
    expect(initials('Đorđe')).toBe('Đ');
  });
});
