// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { commandsInFlight, inApp, invoke, invokeText, listen, onCommandsInFlight, outsideProgramText } from './bridge';

describe('bridge outside the program', () => {
  it('refuses every command with its own text and ignores listeners', async () => {
    expect(inApp()).toBe(false);
    await expect(invoke('list_tournaments')).rejects.toBe(outsideProgramText);
    await expect(invokeText('import_backup', '{}')).rejects.toBe(outsideProgramText);
    const unlisten = listen('spinrok-exit-request', () => {});
    expect(typeof unlisten).toBe('function');
  });
});

describe('commands in flight', () => {
  it('counts a command from sending until its answer or refusal', async () => {
    const pending: { resolve: (value: unknown) => void; reject: (value: unknown) => void }[] = [];
    window.__SPINROK__ = {
      inApp: true,
      invoke: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
      invokeText: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
      listen: () => () => {},
      window: {} as never,
    };
    const seen: number[] = [];
    const stop = onCommandsInFlight((count) => seen.push(count));
    try {
      const first = invoke('list_tournaments');
      const second = invokeText('import_backup', '{"encoded":""}');
      expect(commandsInFlight()).toBe(2);
      pending[0].resolve([]);
      await first;
      pending[1].reject('storage');
      await expect(second).rejects.toBe('storage');
      expect(commandsInFlight()).toBe(0);
      expect(seen).toEqual([1, 2, 1, 0]);
    } finally {
      stop();
      delete window.__SPINROK__;
    }
  });
});
