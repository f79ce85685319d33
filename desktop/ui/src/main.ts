// Boot: the theme first, so that the first paint is already in it, and the
// keyboard followed for the focus ring; then the print view for a print
// window ("?print", with any value or none) or the work-tab frame. The print
// view is a module of its own, which only print windows load.
import '@fontsource-variable/libre-franklin/wght.css';
import './lib/style.css';
import { mount } from 'svelte';
import { followKeyboard } from './lib/keyboardFocus';
import { applyTheme, storedTheme } from './lib/theme';
import WorkTabs from './frame/WorkTabs.svelte';
import { keepTabScrollsShort } from './lib/ui/tabReveal';

applyTheme(storedTheme());
followKeyboard();

const target = document.getElementById('app')!;
const query = new URLSearchParams(location.search);
if (query.has('print')) {
  void import('./print/PrintPreview.svelte').then(({ default: PrintPreview }) =>
    mount(PrintPreview, { target, props: { token: query.get('print') ?? '' } }),
  );
} else {
  keepTabScrollsShort();
  mount(WorkTabs, { target });
}
