// Whether any modal of the page is open: the frame's own dialogs, and the
// dialogs of every screen in every tab (hidden tabs included).
export function anyDialogOpen(): boolean {
  return document.querySelector('dialog[open], [role="dialog"][aria-modal="true"], [role="alertdialog"]') !== null;
}
