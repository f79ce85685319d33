// The screens of a work tab that load on first use. The page's first script
// holds the frame and the dashboard with the tournament list, which every
// start shows; each screen here is a module of its own, fetched the first time
// a tab shows it and kept from then on.
export const backupsPanel = () => import('../backups/BackupsPanel.svelte');
export const cashDesk = () => import('../cash/CashDesk.svelte');
export const categoryEditor = () => import('../tournaments/CategoryEditor.svelte');
export const categoryList = () => import('../tournaments/CategoryList.svelte');
export const categoryView = () => import('../tournaments/CategoryView.svelte');
export const playerDirectory = () => import('../players/PlayerDirectory.svelte');
export const playerEditor = () => import('../players/PlayerEditor.svelte');
export const tournamentEditor = () => import('../tournaments/TournamentEditor.svelte');
export const tournamentOverview = () => import('../tournaments/TournamentOverview.svelte');
