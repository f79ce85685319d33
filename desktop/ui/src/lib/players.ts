// How a player is named on every screen: the name and, when the club gives
// one, a three-character club code in parentheses.

export interface NamedPlayer {
  name: string;
  club: string;
}

export function clubCode(club: string): string {
  const letters = club
    .trim()
    .normalize('NFC')
    .replace(/[^\p{L}\p{N}]/gu, '');
  // Characters, not UTF-16 units: a code never ends in half a character.
  return Array.from(letters.toLocaleUpperCase('sr-Latn')).slice(0, 3).join('');
}

export function playerLabel(player: NamedPlayer | null | undefined): string {
  if (!player) return '';
  const code = clubCode(player.club);
  return code ? `${player.name} (${code})` : player.name;
}

// A pair or an entry: its members' labels.
export function membersLabel(members: readonly NamedPlayer[]): string {
  return members.map(playerLabel).join(' / ');
}

export interface LabelPart {
  text: string;
  code: boolean;
}

// Splits a label at every "(" + one to three letters or digits + ")", which
// is shown as a club code; the rest is plain text. A name that itself holds
// such a part is styled the same way: the label cannot tell them apart.
export function labelParts(label: string): LabelPart[] {
  const parts: LabelPart[] = [];
  let last = 0;
  for (const match of label.matchAll(/\([\p{L}\p{N}]{1,3}\)/gu)) {
    const at = match.index;
    if (at > last) parts.push({ text: label.slice(last, at), code: false });
    parts.push({ text: match[0], code: true });
    last = at + match[0].length;
  }
  if (last < label.length) parts.push({ text: label.slice(last), code: false });
  return parts;
}
