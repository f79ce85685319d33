// The desktop shell's transport for the script interface that follows this
// text in the one page script of every window (see interface.js).
//
// A message goes to the native side through WebKit's script message handler
// "spinrok" as {kind, name} (a command) or {kind, op} (a window operation),
// with its arguments as JSON text, so that the native side reads them under
// its own bounds instead of receiving a converted object tree. The native side
// answers every message with the JSON text {"ok": value} or {"err": value}.
// It delivers events by calling window.__spinrokDeliver(event, payload).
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

  async function send(message) {
    let args;
    try {
      args = JSON.stringify(message.args);
    } catch (error) {
      throw `Spinrok: the arguments cannot be sent (${error && error.message})`;
    }
    const outgoing = message.kind === 'window'
      ? { kind: 'window', op: String(message.op), args }
      : { kind: 'command', name: String(message.name), args };
    let reply;
    try {
      reply = JSON.parse(await channel.postMessage(outgoing));
    } catch (error) {
      throw String(error && error.message ? error.message : error);
    }
    if (Object.prototype.hasOwnProperty.call(reply, 'ok')) return reply.ok;
    throw reply.err;
  }

  function start(handler) {
    deliver = handler;
    for (const [event, payload] of early.splice(0)) deliver(event, payload);
  }

  return Object.freeze({ send, start });
})();
