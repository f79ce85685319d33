// The cash desk's arithmetic: what each player owes and has paid per entry,
// the tournament's totals, and the settlement requests. All amounts are
// minor units (paras), whole numbers throughout.
import type { settlePlayerCash } from '../lib/commands';
import { membersLabel, playerLabel } from '../lib/players';
import type { CashLedger, CashRecord, CategorySummary, Entry, TournamentSummary, Uuid } from '../lib/records';
import { text, type Language } from '../lib/texts';

// The part of x that belongs to the member at `index` of `count` members: an
// even split, the remainder going one unit at a time to the first members
// (1001 between two is 501 and 500; -1001 is -501 and -500).
export function memberShare(x: number, count: number, index: number): number {
  if (count <= 0) return 0;
  const rest = x % count; // takes the sign of x
  return Math.trunc(x / count) + (index < Math.abs(rest) ? Math.sign(x) : 0);
}

export interface Account {
  entry: Entry;
  due: number;
  net: number;
  remaining: number;
}

export interface PlayerRow {
  id: Uuid;
  name: string;
  club: string;
  label: string;
  entries: Entry[];
  accounts: Account[];
  remaining: number;
}

export interface CashTotals {
  outstanding: number;
  netReceived: number;
  registered: number;
}

interface EntryBook {
  due: number;
  net: number;
  unallocated: number; // payments less refunds of the records without allocations
  allocated: Map<Uuid, number>; // player -> own payments less refunds
}

const account = (entry: Entry, due: number, net: number): Account => ({
  entry,
  due,
  net,
  remaining: Math.max(0, due - net),
});

const signed = (record: Pick<CashRecord, 'kind' | 'amount_minor'>) =>
  record.kind === 'payment' || record.kind === 'charge' ? record.amount_minor : -record.amount_minor;

function books(ledger: CashLedger): Map<Uuid, EntryBook> {
  const allocations = new Map<Uuid, CashLedger['allocations']>();
  for (const allocation of ledger.allocations) {
    const list = allocations.get(allocation.record_id) ?? [];
    list.push(allocation);
    allocations.set(allocation.record_id, list);
  }
  const byEntry = new Map<Uuid, EntryBook>();
  for (const record of ledger.records) {
    let book = byEntry.get(record.entry_id);
    if (!book) byEntry.set(record.entry_id, (book = { due: 0, net: 0, unallocated: 0, allocated: new Map() }));
    if (record.kind === 'charge' || record.kind === 'discount') {
      book.due += signed(record);
      continue;
    }
    book.net += signed(record);
    const parts = allocations.get(record.id);
    if (!parts || parts.length === 0) {
      book.unallocated += signed(record);
      continue;
    }
    const sign = record.kind === 'payment' ? 1 : -1;
    for (const part of parts)
      book.allocated.set(part.player_id, (book.allocated.get(part.player_id) ?? 0) + sign * part.amount_minor);
  }
  return byEntry;
}

const emptyBook: EntryBook = { due: 0, net: 0, unallocated: 0, allocated: new Map() };

// One account per entry as a whole.
export function entryAccounts(ledger: CashLedger, entries: readonly Entry[]): Account[] {
  const byEntry = books(ledger);
  return entries.map((entry) => {
    const book = byEntry.get(entry.id) ?? emptyBook;
    return account(entry, book.due, book.net);
  });
}

// One row per player of any entry, each with one account per entry of the
// player: the player's share of the due, and of the net the unallocated
// share plus the player's own allocations. Sorted by name in the language.
export function playerRows(ledger: CashLedger, entries: readonly Entry[], language: Language): PlayerRow[] {
  const byEntry = books(ledger);
  const rows = new Map<Uuid, PlayerRow>();
  for (const entry of entries) {
    const book = byEntry.get(entry.id) ?? emptyBook;
    const n = entry.members.length;
    entry.members.forEach((member, index) => {
      let row = rows.get(member.id);
      if (!row) {
        row = {
          id: member.id,
          name: member.name,
          club: member.club,
          label: playerLabel(member),
          entries: [],
          accounts: [],
          remaining: 0,
        };
        rows.set(member.id, row);
      }
      const due = memberShare(book.due, n, index);
      const net = memberShare(book.unallocated, n, index) + (book.allocated.get(member.id) ?? 0);
      const own = account(entry, due, net);
      row.entries.push(entry);
      row.accounts.push(own);
      row.remaining += own.remaining;
    });
  }
  // Serbian names are written in Latin script, where Č and Ć follow C and Š
  // follows S; the plain "sr" collation orders them as in Cyrillic.
  const collator = new Intl.Collator(language === 'sr' ? 'sr-Latn' : 'en');
  return [...rows.values()].sort((a, b) => collator.compare(a.name, b.name));
}

export function cashTotals(
  ledger: CashLedger,
  entries: readonly Entry[],
  categories: readonly CategorySummary[],
): CashTotals {
  const archived = new Set(categories.filter((c) => c.archived).map((c) => c.id));
  const registered = new Set<Uuid>();
  for (const entry of entries) {
    if (entry.status === 'withdrawn' || archived.has(entry.category_id)) continue;
    for (const member of entry.members) registered.add(member.id);
  }
  return {
    outstanding: entryAccounts(ledger, entries).reduce((sum, a) => sum + a.remaining, 0),
    netReceived: ledger.records.reduce(
      (sum, r) => sum + (r.kind === 'payment' || r.kind === 'refund' ? signed(r) : 0),
      0,
    ),
    registered: registered.size,
  };
}

// The largest amounts that the table's columns may come to show for these
// rows: a category's cell never more than the share of its entry's charges
// (or what is left to pay, were more refunded than paid), a row's total and
// its selected part never more than all of those of the player. Payments and
// refunds leave them as they are, so columns sized for them stay put.
export function widestAmounts(rows: readonly PlayerRow[]): { cell: number; total: number } {
  let cell = 0;
  let total = 0;
  for (const row of rows) {
    let all = 0;
    for (const a of row.accounts) {
      const most = Math.max(a.due, a.remaining);
      cell = Math.max(cell, most);
      all += most;
    }
    total = Math.max(total, all);
  }
  return { cell, total };
}

// The selected accounts of a player, in the order of the player's accounts.
export function selectedAccounts(row: PlayerRow, selected: readonly Uuid[] | undefined): Account[] {
  const chosen = new Set(selected ?? []);
  return row.accounts.filter((a) => chosen.has(a.entry.id));
}

export const selectedRemaining = (row: PlayerRow, selected: readonly Uuid[] | undefined) =>
  selectedAccounts(row, selected).reduce((sum, a) => sum + a.remaining, 0);

export const selectedNet = (row: PlayerRow, selected: readonly Uuid[] | undefined) =>
  selectedAccounts(row, selected).reduce((sum, a) => sum + Math.max(0, a.net), 0);

// The arguments of settle_player_cash.
export type Settlement = Parameters<typeof settlePlayerCash>[0];

// Collect takes the remaining of every selected entry that still owes; a
// refund returns the whole net of every selected entry that received money.
export function settlement(
  tournamentId: Uuid,
  row: PlayerRow,
  selected: readonly Uuid[] | undefined,
  paid: boolean,
): Settlement {
  const accounts = selectedAccounts(row, selected).filter((a) => (paid ? a.remaining : a.net) > 0);
  return {
    requestId: crypto.randomUUID(),
    tournamentId,
    playerId: row.id,
    entryIds: accounts.map((a) => a.entry.id),
    paid,
    expected: accounts.map((a) => ({ entry_id: a.entry.id, amount_minor: paid ? a.remaining : a.net })),
  };
}

export function categoryLabel(entry: Entry, categories: readonly CategorySummary[], language: Language): string {
  const category = categories.find((c) => c.id === entry.category_id);
  return `${category?.name ?? ''} · ${text(language, category?.discipline ?? 'singles')}`;
}

// The categories that get a column: those with an entry, in the tournament's order.
export function cashColumns(tournament: TournamentSummary, entries: readonly Entry[]): CategorySummary[] {
  const used = new Set(entries.map((e) => e.category_id));
  return tournament.categories.filter((c) => used.has(c.id));
}

export function rowMatches(
  row: PlayerRow,
  search: string,
  categories: readonly CategorySummary[],
  language: Language,
): boolean {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return true;
  const haystack = [row.label, row.club, ...row.entries.map((e) => categoryLabel(e, categories, language))].join(' ');
  return haystack.toLowerCase().includes(wanted);
}

// The partner's label of a pair, for the line under the amount.
export function partnerLabel(entry: Entry, playerId: Uuid): string {
  return membersLabel(entry.members.filter((m) => m.id !== playerId));
}

export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toUpperCase();
}
