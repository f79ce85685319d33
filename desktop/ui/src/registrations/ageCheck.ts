// Who falls outside a category's age range, and the range as shown.

export interface AgeRules {
  age_enabled: boolean;
  age_min: number | null;
  age_max: number | null;
}

export interface AgedPlayer {
  birth_year: number | null;
}

// An open bound reads as the widest one the rules allow.
export function ageBounds(rules: AgeRules): { min: number; max: number } {
  return { min: rules.age_min ?? 0, max: rules.age_max ?? 130 };
}

// Players outside the range in `year`; a player without a birth year is
// always outside, since nothing shows that they fit.
export function playersOutsideAge<P extends AgedPlayer>(players: P[], rules: AgeRules, year: number): P[] {
  if (!rules.age_enabled) return [];
  const { min, max } = ageBounds(rules);
  return players.filter((player) => {
    const born = player.birth_year;
    if (born === null || born === undefined) return true;
    const age = year - born;
    return age < min || age > max;
  });
}
