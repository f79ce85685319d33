// Where a select control's floating list opens: below its trigger when it
// fits there, else above it when it fits there, else on the side with more
// room, cut to that room with its own scroll. A list cut by the edge of the
// window or of the scroll area around it hides its last options.

// The list's highest measure, as the shared style gives it.
export const listCap = 260;
// The least a list is cut to: two options and its padding.
export const listFloor = 76;

export interface ListRoom {
  // Pixels between the trigger and the top and bottom edges of what is
  // visible around it, less the gap the list keeps from the trigger.
  above: number;
  below: number;
}

export interface ListPlacement {
  up: boolean;
  maxHeight: number;
}

// `natural` is the list's own height with every option drawn.
export function listPlacement(room: ListRoom, natural: number): ListPlacement {
  const wanted = Math.min(natural, listCap);
  if (room.below >= wanted) return { up: false, maxHeight: listCap };
  if (room.above >= wanted) return { up: true, maxHeight: listCap };
  const up = room.above > room.below;
  return { up, maxHeight: Math.max(listFloor, Math.floor(up ? room.above : room.below)) };
}

// The band of the window that a box inside `element` can be seen in: the
// window, cut by every ancestor that clips what overflows it.
export function visibleBand(element: Element): { top: number; bottom: number } {
  let top = 0;
  let bottom = window.innerHeight;
  for (let el = element.parentElement; el; el = el.parentElement) {
    const style = getComputedStyle(el);
    if (style.overflowY === 'visible' && style.overflowX === 'visible') continue;
    const box = el.getBoundingClientRect();
    top = Math.max(top, box.top + el.clientTop);
    bottom = Math.min(bottom, box.top + el.clientTop + el.clientHeight);
  }
  return { top, bottom };
}
