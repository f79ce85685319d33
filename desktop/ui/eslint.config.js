// The recommended rules of ESLint, typescript-eslint and eslint-plugin-svelte,
// with TypeScript inside the components' script blocks.
import js from '@eslint/js';
import svelte from 'eslint-plugin-svelte';
import globals from 'globals';
import ts from 'typescript-eslint';
import svelteConfig from './svelte.config.js';

export default ts.config(
  { ignores: ['node_modules/', 'dist/', 'test-results/'] },
  js.configs.recommended,
  ...ts.configs.recommended,
  ...svelte.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      // TypeScript already reports undefined names, and knows the DOM's type-only
      // globals (WindowEventMap) that this rule does not: typescript-eslint advises
      // turning it off for TypeScript code.
      'no-undef': 'off',
      // A leading underscore marks a parameter that a signature needs but the body
      // does not read (a Svelte action's parameter that only triggers its update).
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['**/*.svelte', '**/*.svelte.ts'],
    languageOptions: {
      parserOptions: { extraFileExtensions: ['.svelte'], parser: ts.parser, svelteConfig },
    },
  },
);
