import { describe, expect, it } from 'vitest';
import { createGuardSlot } from './guard';

describe('unsaved guard slot', () => {
  it('answers false while empty', async () => {
    expect(await createGuardSlot().ask()).toBe(false);
  });

  it('asks the registered function', async () => {
    const slot = createGuardSlot();
    slot.register(async () => true);
    expect(await slot.ask()).toBe(true);
  });

  it('unregister empties the slot only while it still holds the same function', async () => {
    const slot = createGuardSlot();
    const first = slot.register(async () => true);
    slot.register(async () => true);
    first();
    expect(await slot.ask()).toBe(true);
  });

  it('unregister of the current function empties the slot', async () => {
    const slot = createGuardSlot();
    const unregister = slot.register(async () => true);
    unregister();
    expect(await slot.ask()).toBe(false);
  });
});
