// The one module that talks to the script interface of the window the page
// runs in. The desktop shell (and the test bridge, over HTTP) injects it as
// `window.__SPINROK__` before any page script runs; outside the program it is
// absent, and every call fails with the bridge's own refusal text.

export type ResizeDirection =
  'north' | 'south' | 'east' | 'west' | 'north-east' | 'north-west' | 'south-east' | 'south-west';

export interface InnerSize {
  width: number;
  height: number;
}

// Handed to every close-requested handler; the close goes through unless one
// of them calls preventDefault (a handler may first await its own question).
export interface CloseRequest {
  preventDefault(): void;
}

export interface WindowInterface {
  isMaximized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  innerSize(): Promise<InnerSize>;
  onResized(handler: (size: InnerSize) => void): () => void;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  // Asks the window to close: the close-requested handlers run first.
  close(): Promise<void>;
  // Closes the window at once, with no close request.
  destroy(): Promise<void>;
  startDragging(): Promise<void>;
  startResizeDragging(direction: ResizeDirection): Promise<void>;
  onCloseRequested(handler: (request: CloseRequest) => void | Promise<void>): () => void;
}

export interface ScriptInterface {
  // Present only inside the program: the marker that the page runs there.
  readonly inApp: true;
  // Resolves with the command's JSON answer; rejects with its failure value:
  // an error code's wire name, or a refusal text of the bridge.
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  // The same with the arguments already written as the JSON text of an
  // object, whole or in pieces (joined in order), sent as they are.
  invokeText(name: string, argsText: string | readonly string[]): Promise<unknown>;
  // Subscribes to an application event sent by the native side; returns the
  // function that ends the subscription.
  listen(event: string, handler: (payload: unknown) => void): () => void;
  // Operations on the page's own window, checked natively against the
  // window permission table; a refused call rejects with the refusal text.
  window: WindowInterface;
}

declare global {
  interface Window {
    __SPINROK__?: ScriptInterface;
  }
}

export const outsideProgramText = 'Spinrok: the page is not running inside the program';

export function scriptInterface(): ScriptInterface | undefined {
  return typeof window === 'undefined' ? undefined : window.__SPINROK__;
}

// True when the page runs inside the program (or the test bridge).
export function inApp(): boolean {
  return scriptInterface()?.inApp === true;
}

// Commands sent and not yet answered. The frame refuses to close the window
// only while one is under way; a write that failed and merely waits for
// "Try again" must not keep the program from closing.
let inFlight = 0;
const inFlightHandlers = new Set<(count: number) => void>();

function countInFlight(change: 1 | -1): void {
  inFlight += change;
  for (const handler of Array.from(inFlightHandlers)) handler(inFlight);
}

export function commandsInFlight(): number {
  return inFlight;
}

export function onCommandsInFlight(handler: (count: number) => void): () => void {
  inFlightHandlers.add(handler);
  return () => inFlightHandlers.delete(handler);
}

function send(post: (api: ScriptInterface) => Promise<unknown>): Promise<unknown> {
  const api = scriptInterface();
  if (!api) return Promise.reject(outsideProgramText);
  countInFlight(1);
  let answer: Promise<unknown>;
  try {
    answer = post(api);
  } catch (failure) {
    countInFlight(-1);
    return Promise.reject(failure);
  }
  return answer.finally(() => countInFlight(-1));
}

export function invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return send((api) => api.invoke(name, args));
}

// For arguments so large (an imported backup) that the page writes their
// JSON text once, as it reads them, instead of handing over an object to be
// written out again beside itself. Pieces are sent as they are: the program
// joins them, and WebKit carries them for far less than one long string.
export function invokeText(name: string, argsText: string | readonly string[]): Promise<unknown> {
  return send((api) => api.invokeText(name, argsText));
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const api = scriptInterface();
  return api ? api.listen(event, handler) : () => {};
}

export function currentWindow(): WindowInterface | undefined {
  return scriptInterface()?.window;
}
