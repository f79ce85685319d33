// The focus the program gives shows as the person's own does. Browsers show
// the ring of a focus moved by a script only when they guess the keyboard is
// in use, and guess differently: WebKit shows none after a click into a
// field, whatever keys followed, so the question that takes the focus after
// Escape, or the neighbour that takes it from a control disabled under it,
// stayed unmarked until the next key. The root element carries
// data-input="keyboard" from a key until the next press of a pointer, and the
// stylesheet draws the ring of any focus meanwhile.

// Keys that only change another key or a click: a Ctrl+click stays a click.
const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock']);

export function followKeyboard(root: HTMLElement = document.documentElement): () => void {
  const key = (event: KeyboardEvent) => {
    if (!modifiers.has(event.key)) root.dataset.input = 'keyboard';
  };
  const pointer = () => {
    delete root.dataset.input;
  };
  // Caught on the way down, before a control or a dialog can stop the event.
  window.addEventListener('keydown', key, true);
  window.addEventListener('pointerdown', pointer, true);
  return () => {
    window.removeEventListener('keydown', key, true);
    window.removeEventListener('pointerdown', pointer, true);
    pointer();
  };
}

// Whether the person works with the keyboard now: a key came after the last
// press of a pointer.
export const keyboardInUse = (root: HTMLElement = document.documentElement) => root.dataset.input === 'keyboard';

// Whether the key pressed is Tab, with Shift or without, and with Ctrl too.
// WebKitGTK names Shift+Tab and Ctrl+Shift+Tab "Unidentified": the key it
// reads then, ISO_Left_Tab, has no name in its table, and only the key's
// code still says Tab. Every test for the Tab key goes through here.
export const isTab = (event: Pick<KeyboardEvent, 'key' | 'code'>) => event.key === 'Tab' || event.code === 'Tab';
