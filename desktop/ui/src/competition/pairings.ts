// Round-robin pairings by the circle method: the first entry stays in
// place while the others turn one position each round.
export type Pair = [string, string];

export function roundCount(n: number): number {
  return Math.max(0, n + (n % 2) - 1);
}

export function roundRobinPairs(ids: string[]): Pair[][] {
  const n = ids.length;
  if (n < 2) return [];
  const r = n + (n % 2);
  const rounds: Pair[][] = [];
  for (let t = 0; t < r - 1; t++) {
    const at = (p: number) => (p === 0 ? 0 : 1 + ((((p - 1 - t) % (r - 1)) + (r - 1)) % (r - 1)));
    const pairs: Pair[] = [];
    for (let p = 0; p < r / 2; p++) {
      const a = at(p);
      const b = at(r - 1 - p);
      if (a === n || b === n) continue;
      pairs.push(t % 2 === 0 ? [ids[a], ids[b]] : [ids[b], ids[a]]);
    }
    rounds.push(pairs);
  }
  return rounds;
}

export const pairsPerPage = 32;

export function pageCount(pairs: number): number {
  return Math.max(1, Math.ceil(pairs / pairsPerPage));
}
