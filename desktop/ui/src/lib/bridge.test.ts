import { describe, expect, it } from 'vitest';
import { inApp, invoke, listen, outsideProgramText } from './bridge';

describe('bridge outside the program', () => {
  it('refuses every command with its own text and ignores listeners', async () => {
    expect(inApp()).toBe(false);
    await expect(invoke('list_tournaments')).rejects.toBe(outsideProgramText);
    const unlisten = listen('spinrok-exit-request', () => {});
    expect(typeof unlisten).toBe('function');
  });
});
