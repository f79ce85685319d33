// Lets a journey put the data screens into a page of the program (served
// by the test bridge, so commands reach the real core).
import { mount, unmount } from 'svelte';
import { display } from '../../../src/lib/display.svelte';
import DataScreens, { type Shown } from './DataScreens.svelte';

const handed: unknown[][] = [];
let current: ReturnType<typeof mount> | null = null;
const target = document.getElementById('app')!;

const probe = {
  // A screen's "language" sets the page's language, as the program's selects do.
  show(shown: Shown[]) {
    if (current) unmount(current);
    for (const item of shown) {
      const { language, ...props } = item.props;
      if (language === 'sr' || language === 'en') display.language = language;
      item.props = props;
    }
    target.replaceChildren();
    handed.length = 0;
    current = mount(DataScreens, { target, props: { shown, handed } });
  },
  handed: () => structuredClone(handed),
};

(window as unknown as { dataProbe: typeof probe }).dataProbe = probe;
