// The program's own icon names, each drawn by one outline glyph. Glyphs are
// imported one by one so that the bundle holds these and no others.

import ArrowDown from '@lucide/svelte/icons/arrow-down';
import ArrowLeft from '@lucide/svelte/icons/arrow-left';
import ArrowRight from '@lucide/svelte/icons/arrow-right';
import ArrowUp from '@lucide/svelte/icons/arrow-up';
import Banknote from '@lucide/svelte/icons/banknote';
import CircleAlert from '@lucide/svelte/icons/circle-alert';
import CircleCheck from '@lucide/svelte/icons/circle-check';
import Copy from '@lucide/svelte/icons/copy';
import Database from '@lucide/svelte/icons/database';
import Globe from '@lucide/svelte/icons/globe';
import House from '@lucide/svelte/icons/house';
import Info from '@lucide/svelte/icons/info';
import Layers from '@lucide/svelte/icons/layers';
import List from '@lucide/svelte/icons/list';
import Minus from '@lucide/svelte/icons/minus';
import Monitor from '@lucide/svelte/icons/monitor';
import Moon from '@lucide/svelte/icons/moon';
import PanelLeftClose from '@lucide/svelte/icons/panel-left-close';
import Pencil from '@lucide/svelte/icons/pencil';
import Plus from '@lucide/svelte/icons/plus';
import Search from '@lucide/svelte/icons/search';
import Settings from '@lucide/svelte/icons/settings';
import Square from '@lucide/svelte/icons/square';
import Sun from '@lucide/svelte/icons/sun';
import Trash2 from '@lucide/svelte/icons/trash-2';
import Trophy from '@lucide/svelte/icons/trophy';
import Undo2 from '@lucide/svelte/icons/undo-2';
import User from '@lucide/svelte/icons/user';
import UserMinus from '@lucide/svelte/icons/user-minus';
import UserPlus from '@lucide/svelte/icons/user-plus';
import Users from '@lucide/svelte/icons/users';
import X from '@lucide/svelte/icons/x';

export const glyphs = {
  backup: Database,
  settings: Settings,
  minimize: Minus,
  maximize: Square,
  'restore-window': Copy,
  'arrow-up': ArrowUp,
  'arrow-down': ArrowDown,
  'arrow-left': ArrowLeft,
  'arrow-right': ArrowRight,
  info: Info,
  close: X,
  'sidebar-collapse': PanelLeftClose,
  cash: Banknote,
  trophy: Trophy,
  user: User,
  users: Users,
  'user-plus': UserPlus,
  withdraw: UserMinus,
  plus: Plus,
  sun: Sun,
  moon: Moon,
  desktop: Monitor,
  search: Search,
  'check-circle': CircleCheck,
  globe: Globe,
  'layer-group': Layers,
  restore: Undo2,
  edit: Pencil,
  trash: Trash2,
  home: House,
  list: List,
  'exclamation-circle': CircleAlert,
};

export type IconName = keyof typeof glyphs;

export const iconNames = Object.keys(glyphs) as IconName[];
