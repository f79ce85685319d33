/// <reference types="node" />
// The axe-core accessibility check in a page. axe is handed to the page
// through the browser's debugging channel, as the test probes are, so that
// the page's policy stays as it is and nothing of it enters the program.
import axe from 'axe-core';
import type { Page } from 'playwright-core';

export interface Violation {
  rule: string;
  impact: string;
  targets: string[];
}

// The violations of impact critical or serious in the page as it stands.
// Colour contrast is left out: the themes' colours are fixed tokens, and the
// frame's window outline, drawn over the whole page, hides every background
// from axe.
export async function axeViolations(page: Page): Promise<Violation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe.source);
  return page.evaluate(async () => {
    const engine = (window as unknown as { axe: typeof axe }).axe;
    const results = await engine.run(document, {
      resultTypes: ['violations'],
      rules: { 'color-contrast': { enabled: false } },
    });
    return results.violations
      .filter((violation) => violation.impact === 'critical' || violation.impact === 'serious')
      .map((violation) => ({
        rule: violation.id,
        impact: violation.impact ?? '',
        targets: violation.nodes.map((node) => node.target.join(' ')),
      }));
  });
}
