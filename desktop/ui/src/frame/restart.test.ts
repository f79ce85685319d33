// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { takeRestartMark } from './restart';

describe('takeRestartMark', () => {
  afterEach(() => history.replaceState(null, '', '/'));

  it.each([
    ['/index.html#restarted', true, '/index.html'],
    ['/index.html?print=ab12#restarted', true, '/index.html?print=ab12'],
    ['/index.html', false, '/index.html'],
    ['/index.html#restarted-not', false, '/index.html#restarted-not'],
    ['/index.html?restarted', false, '/index.html?restarted'],
    ['/index.html#Restarted', false, '/index.html#Restarted'],
  ])('reads %s as %s and leaves %s', (address, restarted, left) => {
    history.replaceState({ kept: 1 }, '', address);
    expect(takeRestartMark()).toBe(restarted);
    expect(location.pathname + location.search + location.hash).toBe(left);
    expect(history.state).toEqual({ kept: 1 });
  });

  it('answers true once: a later reload shows no notice', () => {
    history.replaceState(null, '', '/index.html#restarted');
    expect(takeRestartMark()).toBe(true);
    expect(takeRestartMark()).toBe(false);
  });
});
