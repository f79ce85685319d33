import { mount } from 'svelte';
import Gallery from './Gallery.svelte';

const target = document.getElementById('app')!;
target.replaceChildren();
mount(Gallery, { target });
