// @vitest-environment jsdom
/// <reference types="node" />
import { render } from '@testing-library/svelte';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { display } from '../lib/display.svelte';
import AboutDialog from './AboutDialog.svelte';
import { debianNotice } from './notices';

const repositoryLicence = readFileSync(resolve(process.cwd(), '../../LICENSE'), 'utf8');
const svelteLicence = readFileSync(resolve(process.cwd(), 'node_modules/svelte/LICENSE.md'), 'utf8');
const jsonCopyright = readFileSync('/usr/share/doc/nlohmann-json3-dev/copyright', 'utf8');

describe('AboutDialog', () => {
  it.each([
    ['en', 'License', /^Spinrok is released under the MIT License/],
    ['sr', 'Licenca', /^Spinrok je objavljen pod licencom MIT/],
  ] as const)(
    'names the program’s own licence in %s, sums up its terms and holds its full text',
    (language, caption, terms) => {
      display.language = language;
      const { container } = render(AboutDialog);
      const details = [...container.querySelectorAll('.details > div')].map((d) => [
        d.querySelector('dt')!.textContent,
        d.querySelector('dd')!.textContent,
      ]);
      expect(details).toContainEqual([caption, 'MIT License']);
      expect([...container.querySelectorAll('.badge')].map((b) => b.textContent!.trim())).toContain('MIT');
      expect(container.querySelector('h2 + p.text')!.textContent).toMatch(terms);
      const full = container.querySelector('details pre')!.textContent!;
      expect(full.startsWith(repositoryLicence.trim())).toBe(true);
      expect(full).toContain('Copyright (c) 2026 Spinrok contributors');
      // The notices of the font and the icons stay beside it, with those of
      // the Svelte runtime in the page's script and the JSON library in the
      // program, as their packages carry them.
      expect(full).toContain('SIL OPEN FONT LICENSE');
      expect(full).toContain('ISC License');
      expect(full).toContain(svelteLicence.trim());
      expect(full).toContain(debianNotice(jsonCopyright).trim());
      expect(container.querySelector('h2 + p.text')!.textContent).toMatch(
        /Svelte[^.]*\(MIT\)[^.]*nlohmann\/json[^.]*\(MIT\)/,
      );
    },
  );
});
