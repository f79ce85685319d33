// The test bridge's transport for the script interface: commands and window
// operations are POSTed to the bridge that served this page, events arrive as
// server-sent events. The bridge loads this file as a classic script from its
// own origin, with the page's identity in the script's own address; the
// window the page belongs to is the bridge's to know, never the page's.
const transport = (function () {
  'use strict';
  const page = new URL(document.currentScript.src).searchParams.get('page') || '';
  const unreachable = 'spinrok-test-bridge: the bridge cannot be reached';

  async function post(path, args, argsText) {
    let response;
    try {
      response = await fetch(path + '?page=' + encodeURIComponent(page), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: argsText !== undefined
          ? [].concat(argsText).join('')
          : JSON.stringify(args === undefined ? {} : args),
      });
    } catch (error) {
      throw unreachable;
    }
    let answer;
    try {
      answer = await response.json();
    } catch (error) {
      throw unreachable;
    }
    if (answer && Object.prototype.hasOwnProperty.call(answer, 'ok')) return answer.ok;
    throw answer ? answer.err : unreachable;
  }

  return {
    send(message) {
      // Of the host's built-in operations the bridge stands in for the
      // window's alone.
      if (message.kind !== 'command' && message.kind !== 'window') {
        return Promise.reject(`spinrok-test-bridge: the ${String(message.kind)} operations are not available here`);
      }
      const kind = message.kind;
      const name = kind === 'window' ? message.op : message.name;
      const args = kind === 'window'
        ? Object.assign({}, message.args, { viewport: { width: window.innerWidth, height: window.innerHeight } })
        : message.args;
      return post('/__spinrok/' + kind + '/' + encodeURIComponent(name), args, kind === 'command' ? message.argsText : undefined);
    },
    start(deliver) {
      const events = new EventSource('/__spinrok/events?page=' + encodeURIComponent(page));
      events.onmessage = (message) => {
        let event;
        try {
          event = JSON.parse(message.data);
        } catch (error) {
          return;
        }
        deliver(String(event.event), event.payload);
      };
      // The browser window is the page's window: its size is the viewport's.
      window.addEventListener('resize', () => {
        deliver('spinrok://resized', { width: window.innerWidth, height: window.innerHeight });
      });
    },
  };
})();
