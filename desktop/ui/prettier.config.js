// Prettier's defaults, but for two settings that the front end was written in
// from its first line and that a reformat should not churn:
// - single quotes for strings;
// - lines of up to 120 columns: screens carry paired Serbian and English texts
//   and long attribute lists that read better on one line than wrapped at 80.
export default {
  singleQuote: true,
  printWidth: 120,
  plugins: ['prettier-plugin-svelte'],
};
