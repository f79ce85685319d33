// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { keepFocus, keyRows, neighbourOf, placeOf, type FocusKeeper } from './focusKeeper';

// A screen with a list of rows and a dialog, as the tabs draw them.
function page(): void {
  document.body.innerHTML = `
    <div role="tabpanel">
      <nav><button id="crumb">Crumb</button></nav>
      <main>
        <h1>Screen</h1>
        <button id="add">Add</button>
        <section id="list">
          <div class="row" id="r1"><button id="open1">Open 1</button><button id="delete1">Delete 1</button></div>
          <div class="row" id="r2"><button id="open2">Open 2</button><button id="delete2">Delete 2</button></div>
          <div class="row" id="r3"><button id="open3">Open 3</button><button id="delete3">Delete 3</button></div>
        </section>
        <form><input id="search" /><button id="submit" type="submit">Register</button></form>
      </main>
      <dialog id="dialog" open><button id="only">Only</button></dialog>
    </div>`;
}

const byId = (id: string) => document.getElementById(id)!;

const rowOf = (n: number) =>
  `<div class="row" id="r${n}" data-key="${n}"><button id="open${n}">Open ${n}</button>` +
  `<button id="delete${n}">Delete ${n}</button></div>`;

// The list's rows as a framework draws them: each between marks of its own,
// which go with it when it is taken away.
function markedRows(): void {
  byId('list').innerHTML = [1, 2, 3].map((n) => `<!--row-->${rowOf(n)}<!--/row-->`).join('');
}

// A part of the screen that gives way to another in its place, as an
// editor closes onto the view it edited: a toolbar before it, the report's
// buttons, and the marks of the branch that draws one or the other.
function partsInView(): void {
  byId('list').insertAdjacentHTML(
    'afterend',
    `<div id="view"><div class="toolbar"><button id="reload">Reload</button></div>` +
      `<div class="reports"><button id="html">HTML</button></div>` +
      `<!--branch--><section id="editor"><button id="save-bracket">Save bracket</button></section><!--/branch-->` +
      `<!--if--></div>`,
  );
}

function bracketInEditorsStead(): void {
  const view = byId('view');
  for (const node of [...view.childNodes].filter((each) => each.nodeType === Node.COMMENT_NODE).slice(0, 2)) {
    node.remove();
  }
  byId('editor').remove();
  view.lastChild!.before(
    document.createComment('branch'),
    Object.assign(document.createElement('section'), {
      id: 'shown',
      innerHTML: '<div id="bracket" tabindex="0"></div>',
    }),
    document.createComment('/branch'),
  );
}

// A list of six rows that draws only some of them, as a windowed list
// does, and each drawing anew: the keeper learns the order of all of them
// from their keys, and the list draws a row that the Tab key goes to.
const windowed = {
  keys: ['1', '2', '3', '4', '5', '6'],
  drawn: [] as number[],
  draw(rows: number[]) {
    this.drawn = rows;
    byId('list').innerHTML = rows.map(rowOf).join('');
  },
  // Draws the rows in `rows` only, and makes the keeper know them.
  start(rows: number[]) {
    this.keys = ['1', '2', '3', '4', '5', '6'];
    this.draw(rows);
    keyRows(byId('list'), {
      keyOf: (node) =>
        node instanceof Element ? (node.closest('[data-key]')?.getAttribute('data-key') ?? undefined) : undefined,
      keys: () => this.keys,
      reach: async (key, back) => {
        const n = Number(key);
        this.draw([...new Set([...this.drawn, n])].sort());
        byId(back ? `delete${n}` : `open${n}`).focus();
        return true;
      },
    });
  },
  // Takes row `n` out of the list, and draws the rows left anew.
  remove(n: number) {
    this.keys = this.keys.filter((key) => key !== String(n));
    this.draw(this.drawn.filter((each) => each !== n));
  },
};

describe('the nearest control that survives', () => {
  afterEach(() => (document.body.innerHTML = ''));

  it.each([
    {
      what: 'a removed row hands on to the next row',
      focused: 'delete2',
      change: () => byId('r2').remove(),
      expected: 'open3',
    },
    {
      what: 'the last row, removed, hands back to the row before',
      focused: 'open3',
      change: () => byId('r3').remove(),
      expected: 'delete2',
    },
    {
      what: 'a disabled button hands on to the next control',
      focused: 'open2',
      change: () => byId('open2').setAttribute('disabled', ''),
      expected: 'delete2',
    },
    {
      what: 'a disabled submit at the end of its form hands back to the field before it',
      focused: 'submit',
      change: () => byId('submit').setAttribute('disabled', ''),
      expected: 'search',
    },
    {
      what: 'rows drawn anew hand on to the first control of the list',
      focused: 'delete2',
      change: () => {
        const list = byId('list');
        list.innerHTML = '<div class="row"><button id="fresh">Fresh</button></div>';
      },
      expected: 'fresh',
    },
    {
      what: 'a screen drawn anew leaves the choice to its heading',
      focused: 'delete2',
      change: () => (document.querySelector('main')!.innerHTML = '<h1>Other</h1><button>Other</button>'),
      expected: null,
    },
    {
      what: 'a control of a dialog never hands on to the screen behind it',
      focused: 'only',
      change: () => byId('only').remove(),
      expected: null,
    },
  ])('$what', ({ focused, change, expected }) => {
    page();
    const place = placeOf(byId(focused));
    change();
    expect(neighbourOf(place)?.id ?? null).toBe(expected);
  });
});

describe('the focus keeper', () => {
  let keeper: FocusKeeper | undefined;
  afterEach(() => {
    keeper?.stop();
    document.body.innerHTML = '';
  });

  const settle = () => new Promise((done) => setTimeout(done));

  // Focuses the control and presses it; the press makes the change.
  async function pressWith(focused: string, change: () => void) {
    byId(focused).focus();
    byId(focused).click();
    change();
    await settle();
  }

  function start(state: { busy: boolean }) {
    keeper = keepFocus({
      busy: () => state.busy,
      shown: (element) => !element.closest('[hidden]'),
      heading: () => document.querySelector('main h1'),
    });
  }

  it('gives the focus back to a control that a command disabled once it ends', async () => {
    page();
    const state = { busy: true };
    start(state);
    byId('open2').focus();
    byId('open2').setAttribute('disabled', '');
    await settle();
    // While the command runs the control may come back: no neighbour takes over.
    expect([byId('open2'), document.body]).toContain(document.activeElement);
    state.busy = false;
    byId('open2').removeAttribute('disabled');
    await settle();
    expect(document.activeElement?.id).toBe('open2');
  });

  it('gives the focus back outside a dialog whose content went before the dialog closed', async () => {
    page();
    const state = { busy: true };
    start(state);
    byId('open2').focus();
    // The dialog opens; its control has the focus, then goes with the
    // dialog's content while the screen, busy, has disabled the opener.
    byId('open2').setAttribute('disabled', '');
    byId('only').focus();
    byId('only').remove();
    (byId('dialog') as HTMLDialogElement).removeAttribute('open');
    await settle();
    state.busy = false;
    byId('open2').removeAttribute('disabled');
    await settle();
    expect(document.activeElement?.id).toBe('open2');
  });

  // After a press that disables or takes away its own control, the focus
  // stays where the person was: never on a neighbour that acts on another
  // record or leads to another section, never on the body.
  it.each([
    {
      what: "a removed row whose neighbour is another row's control",
      focused: 'delete2',
      change: () => byId('r2').remove(),
      expected: 'list',
    },
    {
      what: 'a disabled save whose neighbour is a section tab',
      focused: 'save',
      change: () => byId('save').setAttribute('disabled', ''),
      expected: 'save-line',
    },
    {
      what: 'a row drawn anew with a control of the same name in its stead',
      focused: 'delete2',
      change: () => (byId('r2').outerHTML = '<div class="row" id="r2"><button id="again">Delete 2</button></div>'),
      expected: 'again',
    },
    {
      what: 'a list drawn anew with one row fewer of that name',
      focused: 'same2',
      change: () => byId('same2').closest('.row')!.remove(),
      expected: 'list',
    },
    {
      what: 'a list drawn anew with as many of that name, the pressed one not the first of them',
      focused: 'same2',
      change: () =>
        (byId('list').innerHTML = [1, 2, 3]
          .map((n) => `<div class="row"><button id="new${n}">Same</button></div>`)
          .join('')),
      expected: 'new2',
    },
    {
      what: 'a removed row whose next row takes its label',
      focused: 'delete2',
      change: () => {
        byId('r2').remove();
        byId('delete3').textContent = 'Delete 2';
      },
      expected: 'list',
    },
    {
      what: 'a form whose part of the screen is drawn anew as a view of the same kind',
      focused: 'submit',
      change: () => (document.querySelector('form')!.outerHTML = '<form id="shown"><p>Saved</p></form>'),
      expected: 'shown',
    },
    {
      what: 'a screen drawn anew',
      focused: 'delete2',
      change: () => (document.querySelector('main')!.innerHTML = '<h1 id="other">Other</h1><button>Other</button>'),
      expected: 'other',
    },
  ])('keeps the focus at the place of $what', async ({ focused, change, expected }) => {
    page();
    byId('submit').insertAdjacentHTML(
      'afterend',
      '<div id="save-line"><button id="save">Save</button></div><nav><button id="section">Draw</button></nav>',
    );
    for (const row of document.querySelectorAll('#list .row')) {
      row.insertAdjacentHTML('beforeend', '<button id="same' + row.id.slice(1) + '">Same</button>');
    }
    start({ busy: false });
    await pressWith(focused, change);
    expect(document.activeElement?.id).toBe(expected);
  });

  it('holds the focus in the content of a screen drawn anew until its heading comes', async () => {
    page();
    keeper = keepFocus({
      busy: () => false,
      shown: () => true,
      heading: () => document.querySelector<HTMLElement>('main h1') ?? document.querySelector('main'),
    });
    const main = document.querySelector('main')!;
    byId('delete2').focus();
    main.innerHTML = '';
    await settle();
    expect(document.activeElement).toBe(main);
    main.innerHTML = '<h1 id="players">Players</h1><button>Add</button>';
    await settle();
    expect(document.activeElement?.id).toBe('players');
  });

  // Buttons named by the position of their row: the row that follows a
  // removed one is renumbered, and its button reads as the removed one did.
  it('keeps the focus off the next row of a list whose labels count its rows', async () => {
    page();
    byId('list').innerHTML = [1, 2]
      .map(
        (n) =>
          `<div class="row" id="pair${n}"><span>Pair ${n}</span><button id="remove${n}">Remove pair: ${n}</button></div>`,
      )
      .join('');
    start({ busy: false });
    byId('remove1').focus();
    byId('remove1').click();
    byId('pair1').remove();
    byId('remove2').textContent = 'Remove pair: 1';
    await settle();
    expect(document.activeElement?.id).toBe('list');
    // Enter there removes nothing more.
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    byId('list').dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(true);
  });

  interface TabCase {
    what: string;
    setup?: () => void;
    focused: string;
    change: () => void;
    place: string;
    back: boolean;
    expected: string;
  }

  // From a place the Tab key goes on from where the lost control stood, in
  // the page or round an open dialog, as it would have from the control: in
  // a list, to the row after a removed one (with Shift, the row before it),
  // drawn first where it was not; where a part gave way to another, into
  // that part (with Shift, to what stands before it).
  it.each<TabCase>([
    {
      what: 'a removed row, forwards',
      focused: 'delete2',
      change: () => byId('r2').remove(),
      place: 'list',
      back: false,
      expected: 'open3',
    },
    {
      what: 'a removed row, backwards',
      focused: 'delete2',
      change: () => byId('r2').remove(),
      place: 'list',
      back: true,
      expected: 'delete1',
    },
    {
      what: 'the last row removed, forwards past the list',
      focused: 'delete3',
      change: () => byId('r3').remove(),
      place: 'list',
      back: false,
      expected: 'search',
    },
    {
      what: 'a control removed from the middle of its row',
      focused: 'open2',
      change: () => byId('open2').remove(),
      place: 'r2',
      back: true,
      expected: 'delete1',
    },
    {
      what: 'a disabled save, forwards',
      focused: 'save',
      change: () => byId('save').setAttribute('disabled', ''),
      place: 'save-line',
      back: false,
      expected: 'section',
    },
    {
      what: 'a disabled save, backwards',
      focused: 'save',
      change: () => byId('save').setAttribute('disabled', ''),
      place: 'save-line',
      back: true,
      expected: 'submit',
    },
    {
      what: 'a dialog’s last control disabled, round to its first',
      focused: 'only',
      change: () => byId('only').setAttribute('disabled', ''),
      place: 'line',
      back: false,
      expected: 'table',
    },
    ...[
      { back: false, expected: 'open3' },
      { back: true, expected: 'delete1' },
    ].map(({ back, expected }) => ({
      what: `a removed row that took its marks along, ${back ? 'backwards' : 'forwards'}`,
      setup: markedRows,
      focused: 'delete2',
      change: () => {
        const row = byId('r2');
        row.previousSibling!.remove();
        row.nextSibling!.remove();
        row.remove();
      },
      place: 'list',
      back,
      expected,
    })),
    ...[
      { back: false, expected: 'bracket' },
      { back: true, expected: 'html' },
    ].map(({ back, expected }) => ({
      what: `a part that gave way to another, ${back ? 'backwards' : 'forwards'}`,
      setup: partsInView,
      focused: 'save-bracket',
      change: bracketInEditorsStead,
      place: 'shown',
      back,
      expected,
    })),
    ...[
      { drawn: [1, 2, 3, 4, 5, 6], back: false, expected: 'open4' },
      { drawn: [1, 2, 3, 4, 5, 6], back: true, expected: 'delete2' },
      { drawn: [3], back: false, expected: 'open4' },
      { drawn: [3], back: true, expected: 'delete2' },
    ].map(({ drawn, back, expected }) => ({
      what:
        `a removed row of a windowed list ${drawn.length > 1 ? 'drawn anew' : 'whose neighbours were not drawn'}, ` +
        (back ? 'backwards' : 'forwards'),
      setup: () => windowed.start(drawn),
      focused: 'delete3',
      change: () => windowed.remove(3),
      place: 'list',
      back,
      expected,
    })),
    {
      what: 'the last row removed from a windowed list, forwards past the list',
      setup: () => windowed.start([4, 5, 6]),
      focused: 'delete6',
      change: () => windowed.remove(6),
      place: 'list',
      back: false,
      expected: 'search',
    },
  ])(
    'lets Tab go on from where the control of $what stood',
    async ({ setup, focused, change, place, back, expected }) => {
      page();
      byId('submit').insertAdjacentHTML(
        'afterend',
        '<div id="save-line"><button id="save">Save</button><p>Saved.</p></div><nav><button id="section">Draw</button></nav>',
      );
      byId('only').outerHTML = '<div id="line"><input id="table" /><button id="only">Only</button><p>Saved.</p></div>';
      setup?.();
      start({ busy: false });
      await pressWith(focused, change);
      expect(document.activeElement?.id).toBe(place);
      const tab = new KeyboardEvent('keydown', { key: 'Tab', shiftKey: back, bubbles: true, cancelable: true });
      document.activeElement!.dispatchEvent(tab);
      expect(tab.defaultPrevented).toBe(true);
      // A row that is not drawn is drawn first.
      await settle();
      expect(document.activeElement?.id).toBe(expected);
    },
  );

  it('gives the place no key of its own', async () => {
    page();
    start({ busy: false });
    byId('delete2').focus();
    byId('r2').remove();
    await settle();
    const list = byId('list');
    expect(document.activeElement).toBe(list);
    const press = (key: string) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      list.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect([' ', 'Enter', 'ArrowDown', 'PageDown', 'End'].map(press)).toEqual([true, true, true, true, true]);
    // It is a stop of the focus only while it holds it.
    byId('search').focus();
    expect(list.hasAttribute('tabindex')).toBe(false);
    expect(press(' ')).toBe(false);
  });

  it('keeps the focus in an open dialog whose own button its command left disabled, once the command ends', async () => {
    page();
    byId('only').outerHTML = '<div id="line"><input id="table" /><button id="only">Only</button></div>';
    // The frame stays locked while the dialog is open; only its command ends.
    const state = { running: true };
    keeper = keepFocus({
      busy: (element) => state.running || !element.closest('dialog[open]'),
      shown: () => true,
      heading: () => document.querySelector('main h1'),
    });
    byId('only').focus();
    byId('only').setAttribute('disabled', '');
    await settle();
    // While the command runs, what it disabled may come back.
    expect([byId('only'), document.body]).toContain(document.activeElement);
    state.running = false;
    keeper.check();
    await settle();
    expect(document.activeElement?.id).toBe('line');
  });

  it('focuses a control asked for as soon as it takes the focus', async () => {
    page();
    const state = { busy: true };
    start(state);
    byId('add').setAttribute('disabled', '');
    keeper!.focus(byId('add'));
    await settle();
    expect(document.activeElement).toBe(document.body);
    state.busy = false;
    byId('add').removeAttribute('disabled');
    await settle();
    expect(document.activeElement?.id).toBe('add');
  });

  // A tab that comes into view reads its data again and disables its
  // controls meanwhile: the frame asks for the focus to go to the control it
  // had, from the title bar's control that brought the tab in.
  it.each([
    {
      what: 'to the control, back after the read',
      after: () => byId('open2').removeAttribute('disabled'),
      rests: 'open2',
    },
    { what: 'to its place, when the read took it away', after: () => {}, rests: 'r2' },
    { what: 'nowhere, when the person moved it meanwhile', after: () => byId('search').focus(), rests: 'search' },
  ])('hands on a focus asked for while its control could not take it: $what', async ({ after, rests }) => {
    page();
    const state = { busy: true };
    start(state);
    byId('crumb').focus();
    byId('open2').setAttribute('disabled', '');
    keeper!.focus(byId('open2'));
    await settle();
    expect(document.activeElement?.id).toBe('crumb');
    after();
    state.busy = false;
    keeper!.check();
    await settle();
    expect(document.activeElement?.id).toBe(rests);
  });

  // A list whose neighbouring boxes would act on records nobody chose, and
  // a button whose neighbours lie elsewhere, keep a focus lost in them.
  it.each([
    { what: 'a box taken out of its list', focused: 'tick2', change: () => byId('tick2').closest('label')!.remove() },
    { what: 'a box disabled under it', focused: 'tick2', change: () => byId('tick2').setAttribute('disabled', '') },
    {
      what: 'a button disabled by its press',
      focused: 'submit',
      change: () => byId('submit').setAttribute('disabled', ''),
    },
  ])('keeps the focus of $what in the part of the screen that is its home', async ({ focused, change }) => {
    page();
    document.querySelector('form')!.insertAdjacentHTML(
      'afterbegin',
      `<div id="picker" data-focus-home>
         <label><input type="checkbox" id="tick1" /> One</label>
         <label><input type="checkbox" id="tick2" /> Two</label>
         <label><input type="checkbox" id="tick3" /> Three</label>
       </div>`,
    );
    byId('submit').outerHTML =
      '<div id="actions" data-focus-home><button id="submit">Register</button><p>Saved.</p></div>';
    const state = { busy: true };
    start(state);
    const home = byId(focused).closest<HTMLElement>('[data-focus-home]')!;
    byId(focused).focus();
    change();
    await settle();
    // While a command runs, what it disabled may come back.
    expect(document.activeElement).not.toHaveProperty('id', 'tick3');
    state.busy = false;
    keeper!.check();
    await settle();
    expect(document.activeElement).toBe(home);
    expect(home.getAttribute('tabindex')).toBe('-1');
    // The home is a stop of the focus only while it has it.
    byId('search').focus();
    expect(home.hasAttribute('tabindex')).toBe(false);
  });

  it('leaves the focus on the page when a press on nothing put it there', async () => {
    page();
    start({ busy: false });
    byId('open1').focus();
    document.querySelector('h1')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    byId('open1').blur();
    byId('r3').remove();
    await settle();
    expect(document.activeElement).toBe(document.body);
  });
});
