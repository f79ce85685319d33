// Boot step (stand-in until the shared one lands): the theme before the first
// paint, then the print view or the work-tab frame.
import { mount } from 'svelte';
import './lib/style.css';
import WorkTabs from './frame/WorkTabs.svelte';
import { applyTheme, resolveTheme, storedTheme, systemPrefersDark } from './frame/settings';

applyTheme(resolveTheme(storedTheme(), systemPrefersDark()));
mount(WorkTabs, { target: document.getElementById('app')! });
