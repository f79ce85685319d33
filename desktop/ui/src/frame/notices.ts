// The notice of a library as a Debian package states it in its
// machine-readable copyright file (format 1.0): paragraphs of fields, a
// field's further lines indented by one blank, " ." for an empty line.

interface Paragraph {
  fields: Map<string, string[]>;
}

function paragraphs(text: string): Paragraph[] {
  const found: Paragraph[] = [];
  let fields: Map<string, string[]> | null = null;
  let last: string[] | null = null;
  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    if (line.trim() === '') {
      fields = null;
      last = null;
    } else if (/^[ \t]/.test(line)) {
      // A further line of the field above; " ." stands for an empty one.
      last?.push(line.trim() === '.' ? '' : line.replace(/^[ \t]/, ''));
    } else {
      const colon = line.indexOf(':');
      if (colon < 0) continue;
      if (!fields) {
        fields = new Map();
        found.push({ fields });
      }
      last = [line.slice(colon + 1).trim()];
      fields.set(line.slice(0, colon).trim().toLowerCase(), last);
    }
  }
  return found;
}

// The file wraps its text at a fixed width; each paragraph becomes one line,
// which the page wraps to its own width. An indented line keeps its own.
function unwrapped(lines: string[]): string[] {
  const joined: string[] = [];
  for (const line of lines) {
    const last = joined.length - 1;
    if (last >= 0 && joined[last] !== '' && line !== '' && !/^\s/.test(line)) joined[last] += ` ${line}`;
    else joined.push(line);
  }
  return joined;
}

// The copyright lines of the files the package installs under the licence of
// all its files ("Files: *"), leaving out those of the packaging itself
// ("debian/"), followed by that licence's full text.
export function debianNotice(copyright: string): string {
  const all = paragraphs(copyright);
  const files = all.filter((p) => p.fields.has('files'));
  const main = files.find((p) => p.fields.get('files')![0].split(/\s+/).includes('*'));
  if (!main) throw new Error('the copyright file names no licence for all files');
  const [licenceName, ...inline] = main.fields.get('license') ?? [''];
  const sameLicence = (p: Paragraph) => (p.fields.get('license')?.[0] ?? '') === licenceName;
  const holders = files
    .filter(
      (p) =>
        sameLicence(p) &&
        !p.fields
          .get('files')!
          .join(' ')
          .split(/\s+/)
          .every((f) => f.startsWith('debian/')),
    )
    .flatMap((p) => (p.fields.get('copyright') ?? []).map((holder) => holder.trim()).filter(Boolean))
    .map((holder) => (/^(copyright|©)/i.test(holder) ? holder : `Copyright ${holder}`));
  // The licence's text stands in the paragraph itself, or in a paragraph of its own.
  const standalone = all.find((p) => !p.fields.has('files') && p.fields.get('license')?.[0] === licenceName);
  const lines = inline.some((line) => line.trim()) ? inline : (standalone?.fields.get('license')?.slice(1) ?? []);
  const text = unwrapped(lines).join('\n').trim();
  if (holders.length === 0 || text === '')
    throw new Error(`the copyright file holds no full notice for ${licenceName}`);
  return `${[...new Set(holders)].join('\n')}\n\n${text}\n`;
}
