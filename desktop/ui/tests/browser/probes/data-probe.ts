// Lets a journey put the data screens into a page of the program (served
// by the test bridge, so commands reach the real core).
import { mount, unmount } from 'svelte';
import DataScreens, { type Shown } from './DataScreens.svelte';

const handed: unknown[][] = [];
let current: ReturnType<typeof mount> | null = null;
const target = document.getElementById('app')!;

const probe = {
  show(shown: Shown[]) {
    if (current) unmount(current);
    target.replaceChildren();
    handed.length = 0;
    current = mount(DataScreens, { target, props: { shown, handed } });
  },
  handed: () => structuredClone(handed),
};

(window as unknown as { dataProbe: typeof probe }).dataProbe = probe;
