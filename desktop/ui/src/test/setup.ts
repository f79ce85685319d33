// Testing Library unmounts what a test rendered after each test. Only the
// files in jsdom render anything; the files in Node skip loading it.
export {};
if (typeof document !== 'undefined') await import('@testing-library/svelte/vitest');
