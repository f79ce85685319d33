// A box that scrolls sideways only when its content is wider than it: while
// it does, it is a named region in the Tab order, so that the arrow keys can
// scroll it; while everything fits, it is no stop for the Tab key.
export function keyboardScroll(node: HTMLElement, label: string) {
  let name = label;
  const measure = () => {
    if (node.scrollWidth > node.clientWidth + 1) {
      node.tabIndex = 0;
      node.setAttribute('role', 'region');
      node.setAttribute('aria-label', name);
    } else {
      node.removeAttribute('tabindex');
      node.removeAttribute('role');
      node.removeAttribute('aria-label');
    }
  };
  const observer = new ResizeObserver(measure);
  observer.observe(node);
  for (const child of node.children) observer.observe(child);
  measure();
  return {
    update(next: string) {
      name = next;
      measure();
    },
    destroy: () => observer.disconnect(),
  };
}
