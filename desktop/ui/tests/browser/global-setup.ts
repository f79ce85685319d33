/// <reference types="node" />
// Bundles every probe of tests/browser/probes once for the whole run: the
// journey files, side by side in their workers, mount them in page after page.
import { readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import { bundleModule } from './harness';

const probes = join(dirname(fileURLToPath(import.meta.url)), 'probes');

export default async function setup(project: TestProject) {
  const entries = (await readdir(probes))
    .filter((name) => name.endsWith('-probe.ts'))
    .map((name) => `tests/browser/probes/${name}`);
  const bundled = await Promise.all(entries.map(async (entry) => [entry, await bundleModule(entry)] as const));
  project.provide('probeBundles', Object.fromEntries(bundled));
}
