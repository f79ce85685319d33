// The desktop shell's transport for the script interface that follows this
// text in the one page script of every window (see interface.js).
//
// A message goes to the native side through WebKit's script message handler
// "spinrok" as {kind, name} (a command) or {kind, op} (a built-in operation,
// whose kind is its group),
// with its arguments as JSON text, so that the native side reads them under
// its own bounds instead of receiving a converted object tree. Text that the
// page wrote in pieces (an imported backup, hundreds of megabytes) goes a
// piece to a message, {kind, name, args: piece, stream, length, last}: WebKit
// carries a message's strings at several times their length, in this process
// and in the program's. Each piece but the last is answered with null. The native side
// answers every message with the JSON text {"ok": value} or {"err": value}.
// It delivers events by calling window.__spinrokDeliver(event, payload).
// The page's console warnings and errors, and what it throws and never
// catches, go as {kind: "console", level, text}: a desktop program has no
// console that anybody reads, so the native side writes them to its log.
const transport = (() => {
  'use strict';
  const channel = window.webkit.messageHandlers.spinrok;
  let deliver = null;
  const early = [];  // events that arrive before the interface has started

  Object.defineProperty(window, '__spinrokDeliver', {
    value(event, payload) {
      if (deliver) deliver(event, payload);
      else early.push([event, payload]);
    },
  });

  async function post(outgoing) {
    let reply;
    try {
      reply = JSON.parse(await channel.postMessage(outgoing));
    } catch (error) {
      throw String(error && error.message ? error.message : error);
    }
    if (Object.prototype.hasOwnProperty.call(reply, 'ok')) return reply.ok;
    throw reply.err;
  }

  async function sendPieces(name, pieces) {
    const stream = crypto.randomUUID();
    const length = pieces.reduce((sum, piece) => sum + piece.length, 0);
    const last = pieces.length - 1;
    for (let at = 0; at < last; at++) {
      await post({ kind: 'command', name, args: pieces[at], stream, length, last: false });
    }
    return post({ kind: 'command', name, args: last < 0 ? '' : pieces[last], stream, length, last: true });
  }

  async function send(message) {
    if (message.kind === 'command' && Array.isArray(message.argsText)) {
      return sendPieces(String(message.name), message.argsText);
    }
    let args = message.argsText;
    try {
      if (args === undefined) args = JSON.stringify(message.args);
    } catch (error) {
      throw `Spinrok: the arguments cannot be sent (${error && error.message})`;
    }
    const outgoing = message.kind === 'command'
      ? { kind: 'command', name: String(message.name), args }
      : { kind: String(message.kind), op: String(message.op), args };
    return post(outgoing);
  }

  // Each console line is one message of at most this many characters; the
  // native side holds it to that again.
  const consoleText = 2000;

  function describe(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return `${value.name}: ${value.message} ${value.stack || ''}`.trim();
    try {
      const json = JSON.stringify(value);
      if (json !== undefined) return json;
    } catch {
      // a cycle, or a value that JSON has no text for: its plain text below
    }
    try {
      return String(value);
    } catch {
      return Object.prototype.toString.call(value);
    }
  }

  function tell(level, values) {
    let text;
    try {
      text = values.map(describe).join(' ');
      if (text.length > consoleText) text = `${text.slice(0, consoleText - 1)}…`;
    } catch {
      text = '(a value that cannot be shown)';
    }
    channel.postMessage({ kind: 'console', level, text }).catch(() => {});
  }

  for (const level of ['warn', 'error']) {
    const write = console[level];
    console[level] = function (...values) {
      write.apply(this, values);
      tell(level, values);
    };
  }
  // An error event without an error (the browser's own notice that a resize
  // observer's loop was cut short) is no exception of the page's.
  window.addEventListener('error', (event) => {
    if (event.error !== null && event.error !== undefined) tell('error', ['Uncaught', event.error]);
  });
  window.addEventListener('unhandledrejection', (event) => tell('error', ['Unhandled rejection:', event.reason]));

  function start(handler) {
    deliver = handler;
    for (const [event, payload] of early.splice(0)) deliver(event, payload);
  }

  return Object.freeze({ send, start });
})();
