// The height that a part of a screen keeps while what it shows is read
// again. The read empties it meanwhile (its list, or a loading line in its
// stead), and the page, shorter, would drop its scroll and bring everything
// back elsewhere, the control just pressed out of sight or under another.
// The part draws `minHeight` as its minimum height.
export class HeldHeight {
  #height = $state<number | null>(null);

  // Keeps the height the element has now.
  hold(element: HTMLElement | undefined): void {
    this.#height = element?.offsetHeight ?? null;
  }

  release(): void {
    this.#height = null;
  }

  get minHeight(): string | null {
    return this.#height === null ? null : `${this.#height}px`;
  }
}
