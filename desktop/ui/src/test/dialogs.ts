// jsdom has no modal dialogs: a minimal showModal/close that keeps the
// `open` attribute and the close event as browsers do.
export function installDialogs(): void {
  const proto = HTMLDialogElement.prototype as HTMLDialogElement & { __stubbed?: boolean };
  if (proto.__stubbed) return;
  proto.__stubbed = true;
  proto.showModal = function (this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  proto.close = function (this: HTMLDialogElement) {
    if (!this.hasAttribute('open')) return;
    this.removeAttribute('open');
    this.dispatchEvent(new Event('close'));
  };
}
