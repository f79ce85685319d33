// The recommended rules of ESLint, typescript-eslint and eslint-plugin-svelte,
// with TypeScript inside the components' script blocks.
import js from '@eslint/js';
import svelte from 'eslint-plugin-svelte';
import globals from 'globals';
import ts from 'typescript-eslint';
import svelteConfig from './svelte.config.js';

const pressMessage =
  "A journey presses as a person does: clickTaken, checkTaken or uncheckTaken (tests/browser/press.ts) send the press once and fail on one the page lost. A script click that only prepares data stays on a commented 'eslint-disable-next-line no-restricted-syntax' line.";
// The events of a press, as a script might dispatch them.
const pressEvents = '/^(click|dblclick|auxclick|contextmenu|mousedown|mouseup|pointerdown|pointerup)$/';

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
    // A journey presses as a person does, through the judge in press.ts: it
    // sends the press once, and again only where the page recorded the control
    // disabled or the frame locked. Playwright's own click presses again by
    // itself wherever the control has moved to, and a script click skips the
    // hit-testing altogether: each forgives a control that jumps from under
    // the pointer. A script click that only prepares data stays, on a
    // commented disable line of its own.
    files: ['tests/browser/**/*.ts'],
    ignores: ['tests/browser/press.ts'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector:
            'CallExpression[callee.type="MemberExpression"][callee.property.name=/^(click|dblclick|check|uncheck|setChecked|tap)$/]',
          message: pressMessage,
        },
        {
          selector:
            'CallExpression[callee.property.name=/^(down|up)$/]:matches([callee.object.name="mouse"], [callee.object.property.name="mouse"])',
          message: pressMessage,
        },
        {
          selector: `CallExpression[callee.property.name="dispatchEvent"][arguments.0.value=${pressEvents}]`,
          message: pressMessage,
        },
        {
          selector: `CallExpression[callee.property.name="dispatchEvent"] > NewExpression.arguments[arguments.0.value=${pressEvents}]`,
          message: pressMessage,
        },
      ],
    },
  },
  {
    files: ['**/*.svelte', '**/*.svelte.ts'],
    languageOptions: {
      parserOptions: { extraFileExtensions: ['.svelte'], parser: ts.parser, svelteConfig },
    },
  },
);
