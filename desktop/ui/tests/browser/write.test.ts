import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { runModule, startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

interface ProbeAnswer {
  outcome: { ok: boolean; kind?: string; code?: unknown; answer?: { id: string; name: string } };
  builds: number;
  button: string;
  pending: { id: string } | null;
}

describe('a Write against the program', () => {
  it('keeps a write answered "storage" after it was stored, and its resend is answered from storage', async () => {
    // A print page: it runs no write and no timer of its own.
    const page = await session.open('index.html?print');
    await page.getByRole('alert').waitFor();
    await runModule(page, 'tests/browser/probes/write-probe.ts');
    const save = () =>
      page.evaluate(() =>
        (window as never as { writeProbe: { save(): Promise<unknown> } }).writeProbe.save(),
      ) as Promise<ProbeAnswer>;
    const list = () =>
      page.evaluate(() =>
        (window as never as { writeProbe: { list(): Promise<unknown> } }).writeProbe.list(),
      ) as Promise<{ id: string; name: string }[]>;

    await session.fault({ command: 'create_tournament_with_cover', answer: 'storage', after_commit: true });
    const first = await save();
    expect(first.outcome).toEqual({ ok: false, kind: 'retry', code: 'storage' });
    expect(first.button).toBe('Try again');
    expect(first.pending).not.toBeNull();
    const stored = await list();
    expect(stored.map((t) => [t.id, t.name])).toEqual([[first.pending!.id, 'Spring Open']]);

    const resend = await save();
    expect(resend.builds).toBe(1);
    expect(resend.outcome.ok).toBe(true);
    expect(resend.outcome.answer).toMatchObject({ id: first.pending!.id, name: 'Spring Open' });
    expect(resend.button).toBe('Create tournament');
    expect(await list()).toEqual(stored);
  });
});
