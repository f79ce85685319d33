// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { display } from '../lib/display.svelte';
import TournamentEditor from './TournamentEditor.svelte';

// The editor's writes, answered one by one by the test.
const sent: { name: string; args: Record<string, unknown> }[] = [];
const answers: (() => unknown)[] = [];
vi.mock('../lib/bridge', () => ({
  inApp: () => true,
  invoke: vi.fn(async (name: string, args: Record<string, unknown>) => {
    sent.push({ name, args: structuredClone(args) });
    return answers.shift()!();
  }),
  listen: () => () => {},
}));

beforeEach(() => {
  sent.length = 0;
  answers.length = 0;
});

describe('TournamentEditor', { timeout: 30_000 }, () => {
  it('resends a lost create unchanged, under the same id, whatever was typed since', async () => {
    const onsaved = vi.fn();
    display.language = 'en';
    render(TournamentEditor, { onsaved, oncancel: () => {} });
    const name = screen.getByLabelText('Tournament name');
    await fireEvent.input(name, { target: { value: 'Spring Open' } });
    answers.push(() => Promise.reject('storage'));
    await fireEvent.submit(name.closest('form')!);
    // The button and the text may come in separate updates: wait for both.
    await vi.waitFor(() => {
      expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
      expect(screen.getByRole('alert').textContent).toBe('Data could not be saved or loaded. Please try again.');
    });

    await fireEvent.input(name, { target: { value: 'Autumn Open' } });
    answers.push(() => ({ id: sent[0].args.id, name: 'Spring Open', cover: null }));
    await fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await vi.waitFor(() => expect(onsaved).toHaveBeenCalled());
    expect(sent.map((s) => s.name)).toEqual(['create_tournament_with_cover', 'create_tournament_with_cover']);
    expect(sent[1].args).toEqual(sent[0].args);
    expect(sent[0].args).toMatchObject({ name: 'Spring Open', cover: null });
  });

  it('tells the frame it holds input from the first keystroke and is busy until a save is settled', async () => {
    display.language = 'en';
    const { component } = render(TournamentEditor, { onsaved: () => {}, oncancel: () => {} });
    const flags = () => ({ busy: component.isBusy(), dirty: component.isDirty() });
    expect(flags()).toEqual({ busy: false, dirty: false });
    const name = screen.getByLabelText('Tournament name');
    await fireEvent.input(name, { target: { value: 'Spring Open' } });
    expect(flags()).toEqual({ busy: false, dirty: true });

    // On its way, then kept for a retry after a lost answer: busy both times.
    let fail!: (code: string) => void;
    answers.push(() => new Promise((_, reject) => (fail = reject)));
    await fireEvent.submit(name.closest('form')!);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(flags()).toEqual({ busy: true, dirty: true });
    fail('storage');
    await vi.waitFor(() => expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy());
    expect(flags()).toEqual({ busy: true, dirty: true });

    answers.push(() => ({ id: sent[0].args.id, name: 'Spring Open', cover: null }));
    await fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await vi.waitFor(() => expect(flags()).toEqual({ busy: false, dirty: false }));
  });

  it('drops the request after a final refusal, so the next save takes the current input', async () => {
    const tournament = { id: 't-1', name: 'Old', cover: null, completed: false, registered_count: 0, categories: [] };
    display.language = 'sr';
    render(TournamentEditor, { tournament, onsaved: () => {}, oncancel: () => {} });
    const name = screen.getByLabelText('Naziv turnira');
    await fireEvent.input(name, { target: { value: 'New' } });
    answers.push(() => Promise.reject('draw_conflict'));
    await fireEvent.submit(name.closest('form')!);
    await vi.waitFor(() =>
      expect(screen.getByRole('alert').textContent).toBe(
        'Podaci su promenjeni u drugom radnom prostoru. Učitaj trenutno stanje.',
      ),
    );
    expect(screen.getByRole('button', { name: 'Sačuvaj izmene' })).toBeTruthy();

    await fireEvent.input(name, { target: { value: 'Newer' } });
    answers.push(() => Promise.reject('draw_conflict'));
    await fireEvent.submit(name.closest('form')!);
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect(sent.map((s) => s.args)).toEqual([
      { id: 't-1', name: 'New', cover: null, expectedName: 'Old', expectedCover: null },
      { id: 't-1', name: 'Newer', cover: null, expectedName: 'Old', expectedCover: null },
    ]);
  });

  it('tells a name that shows nothing or holds a control character at once, without sending it', async () => {
    display.language = 'en';
    render(TournamentEditor, { onsaved: () => {}, oncancel: () => {} });
    const name = screen.getByLabelText('Tournament name');
    const problem = () => document.getElementById(name.getAttribute('aria-describedby')!)!.textContent;
    for (const value of ['\u200b\u200b', ' \ufeff ']) {
      await fireEvent.input(name, { target: { value } });
      await fireEvent.submit(name.closest('form')!);
      // Beside the buttons, and at the field, where Enter in it was pressed.
      await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Enter a name.'));
      expect(problem()).toBe('Enter a name.');
    }
    // A character the name cannot take is told at the field as soon as it is
    // there, and at Save beside the buttons too, by the field's caption.
    for (const [value, told] of [
      ['Spring\u0000Open', 'Remove the invisible character after “Spring”.'],
      ['Spring\u001bOpen', 'Remove the invisible character after “Spring”.'],
      ['  Spring\tOpen', 'Remove the tab after “Spring”.'],
    ] as const) {
      await fireEvent.input(name, { target: { value } });
      expect(problem()).toBe(told);
      expect(name.getAttribute('aria-invalid')).toBe('true');
      await fireEvent.submit(name.closest('form')!);
      await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe(`Tournament name: ${told}`));
    }
    expect(sent).toEqual([]);

    await fireEvent.input(name, { target: { value: ' Spring Open ' } });
    expect(problem()).toBe('');
    // Taken out, it is told nowhere any more.
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe(''));
    expect(name.getAttribute('aria-invalid')).toBeNull();
    answers.push(() => ({ id: 't-2', name: 'Spring Open', cover: null }));
    await fireEvent.submit(name.closest('form')!);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0].args).toMatchObject({ name: ' Spring Open ' });
    // The failure's line stays in the page, kept for the next one, and empty.
    expect(screen.getByRole('alert').textContent).toBe('');
  });
});
