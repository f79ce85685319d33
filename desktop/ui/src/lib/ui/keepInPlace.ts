// Keeps a pressed control where it is in the window while what its press
// changes above it (a list that grows or is read again over it) moves it
// down or up: the scroll area it lies in scrolls by as much, as a browser's
// scroll anchoring would. Chromium anchors by itself, WebKitGTK does not;
// the control is measured, so that the two never add up. The hold ends at
// the person's next press, wheel or key, or when released.
export function keepInPlace(element: HTMLElement): () => void {
  let area: HTMLElement | null = null;
  for (let box = element.parentElement; box && !area; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if (overflowY === 'auto' || overflowY === 'scroll') area = box;
  }
  if (!area || typeof ResizeObserver === 'undefined') return () => {};
  const scroller = area;
  let top = element.getBoundingClientRect().top;

  // Run after layout and before the frame is painted: no frame shows the move.
  const observer = new ResizeObserver(() => {
    if (!element.isConnected) return release();
    const moved = element.getBoundingClientRect().top - top;
    if (Math.abs(moved) >= 0.5) scroller.scrollBy({ top: moved, behavior: 'instant' });
    top = element.getBoundingClientRect().top;
  });
  for (const child of scroller.children) observer.observe(child);

  const input = () => release();
  const inputs = ['pointerdown', 'wheel', 'keydown'] as const;
  for (const name of inputs) document.addEventListener(name, input, { capture: true, passive: true });

  let released = false;
  function release() {
    if (released) return;
    released = true;
    observer.disconnect();
    for (const name of inputs) document.removeEventListener(name, input, { capture: true });
  }
  return release;
}
