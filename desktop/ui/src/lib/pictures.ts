// The program's pictures, in the version that suits the resolved theme.
import iconDark from '../assets/icon-dark.png';
import iconLight from '../assets/icon-light.png';
import logoDark from '../assets/logo-dark.png';
import logoLight from '../assets/logo-light.png';
import type { ResolvedTheme } from './theme';

// Square, 1024 x 1024.
export function programIcon(theme: ResolvedTheme): string {
  return theme === 'dark' ? iconDark : iconLight;
}

// Wide, 2176 x 586.
export function wideLogo(theme: ResolvedTheme): string {
  return theme === 'dark' ? logoDark : logoLight;
}
