// A refused form is seen where the person who pressed is looking. A save at
// the form's foot tells its refusal in the line beside it, which a click on
// the save sees without anything moving under the pointer. Enter in a field
// sends the form from wherever that field lies, often at its top, far above
// that line: then the first refused field takes the focus where it lies,
// its message under it, or, for a refusal that is no field's, the save and
// the line beside it come into view by the least scroll and the save takes
// the focus.
import { tick } from 'svelte';
import { takesFocus } from '../focusKeeper';
import { revealNearest } from './tabReveal';

export class RefusedPress {
  // The form that a field sent, as it was submitted; null when its save did.
  #form: HTMLFormElement | null = null;

  // Called as the form is submitted: a field that holds the focus then sent
  // it with Enter.
  press(event: SubmitEvent): void {
    const form = event.currentTarget as HTMLFormElement;
    const active = document.activeElement;
    const field =
      (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) && form.contains(active);
    this.#form = field ? form : null;
  }

  // Called once a refusal of the press is set: `field` is the control of
  // the first field it is about, if any.
  async refused(field?: HTMLElement | null): Promise<void> {
    const form = this.#form;
    this.#form = null;
    if (!form) return;
    await tick();
    if (field && takesFocus(field)) {
      field.focus({ preventScroll: true });
      // Its message, then the field itself, whole with its ring.
      for (const id of field.getAttribute('aria-describedby')?.split(/\s+/) ?? []) {
        const note = document.getElementById(id);
        if (note) revealNearest(note);
      }
      revealNearest(field);
      return;
    }
    const save = form.querySelector<HTMLElement>('button[type="submit"]');
    if (!save) return;
    revealNearest(save.closest('.form-actions') ?? save);
    if (takesFocus(save)) save.focus({ preventScroll: true });
  }
}
