// No select control stands inside a <label> on any screen: a label passes a
// click inside it on to the control it names, and WebKitGTK counts a click
// on an option, which the choice takes out of the page, as one on the label,
// so that the list opened again over the page. The components are read as
// written, through every component that draws a select, so that a screen
// shown only in some state is judged too.
import { posix } from 'node:path';
import { parse } from 'svelte/compiler';
import { describe, expect, it } from 'vitest';

const select = '/src/lib/ui/SelectControl.svelte';

type Node = { type?: string; name?: string; [key: string]: unknown };

// Calls `visit` on every node of the tree with the labels around it.
function walk(node: unknown, labels: number, visit: (node: Node, labels: number) => void) {
  if (Array.isArray(node)) return node.forEach((each) => walk(each, labels, visit));
  if (!node || typeof node !== 'object') return;
  const own = node as Node;
  if (typeof own.type === 'string') visit(own, labels);
  const inside = own.type === 'RegularElement' && own.name === 'label' ? labels + 1 : labels;
  for (const [key, value] of Object.entries(own)) if (key !== 'parent') walk(value, inside, visit);
}

// The places where a component that draws a select control, itself or
// through the components it draws, stands inside a label; `sources` maps
// each component's path to its text.
function selectsInLabels(sources: Record<string, string>): string[] {
  const used = new Map<string, { file: string; inLabel: boolean }[]>();
  for (const [file, source] of Object.entries(sources)) {
    const ast = parse(source, { modern: true });
    const imported = new Map<string, string>();
    walk(ast.instance?.content, 0, (node) => {
      const from = (node.source as { value?: unknown } | undefined)?.value;
      if (node.type !== 'ImportDeclaration' || typeof from !== 'string' || !from.endsWith('.svelte')) return;
      for (const specifier of node.specifiers as { type: string; local: { name: string } }[]) {
        if (specifier.type === 'ImportDefaultSpecifier') {
          imported.set(specifier.local.name, posix.join(posix.dirname(file), from));
        }
      }
    });
    const uses: { file: string; inLabel: boolean }[] = [];
    walk(ast.fragment, 0, (node, labels) => {
      const target = node.type === 'Component' ? imported.get(node.name!) : undefined;
      if (target) uses.push({ file: target, inLabel: labels > 0 });
    });
    used.set(file, uses);
  }
  const drawsSelect = new Set([select]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [file, uses] of used) {
      if (!drawsSelect.has(file) && uses.some((use) => drawsSelect.has(use.file))) {
        drawsSelect.add(file);
        grew = true;
      }
    }
  }
  return [...used].flatMap(([file, uses]) =>
    uses.filter((use) => use.inLabel && drawsSelect.has(use.file)).map((use) => `${file}: ${use.file}`),
  );
}

const program = import.meta.glob<string>('/src/**/*.svelte', { query: '?raw', import: 'default', eager: true });

describe('select controls and labels', () => {
  const field = `<script lang="ts">import SelectControl from './SelectControl.svelte';</script><SelectControl label="x" options={[]} />`;
  it.each([
    {
      name: 'a select in a label',
      screen: `<script lang="ts">import SelectControl from './SelectControl.svelte';</script>
        <label><span>Par 1</span><SelectControl label="x" options={[]} /></label>`,
      found: ['/src/lib/ui/Screen.svelte: /src/lib/ui/SelectControl.svelte'],
    },
    {
      name: 'a component that draws one, in a label of a block',
      screen: `<script lang="ts">import Field from './Field.svelte';</script>
        {#each [1] as n}{#if n}<label>{n}<Field /></label>{/if}{/each}`,
      found: ['/src/lib/ui/Screen.svelte: /src/lib/ui/Field.svelte'],
    },
    {
      name: 'a select beside a caption',
      screen: `<script lang="ts">import Field from './Field.svelte';</script>
        <div><span>Par 1</span><Field /></div><label>Name <input /></label>`,
      found: [],
    },
  ])('finds $name', ({ screen, found }) => {
    const sources = {
      [select]: '<button role="combobox">x</button>',
      '/src/lib/ui/Field.svelte': field,
      '/src/lib/ui/Screen.svelte': screen,
    };
    expect(selectsInLabels(sources)).toEqual(found);
  });

  it('stand outside every label of the program', () => {
    expect(Object.keys(program)).toContain(select);
    expect(Object.keys(program)).toContain('/src/competition/DrawSetup.svelte');
    expect(selectsInLabels(program)).toEqual([]);
  });
});
