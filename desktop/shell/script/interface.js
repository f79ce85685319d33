// The script interface of a Spinrok page, `window.__SPINROK__`: commands,
// application events and the page's own window. A host (the desktop shell, or
// the test bridge) injects this text at document start, before any script of
// the page, after a preamble that defines `transport`:
//
//   transport.send(message) -> Promise
//     message is {kind: "command", name, args} or {kind: GROUP, op, args},
//     a built-in operation of the host by its group ("window", "app",
//     "webview", "path");
//     a command may carry argsText, its arguments already written as JSON
//     text (a string, or an array of strings that are its pieces in order),
//     in place of args.
//     Resolves with the answer's value; rejects with the failure value, a
//     string: an error code's wire name or a refusal text of the host.
//   transport.start(deliver)
//     Called once; the host then calls deliver(event, payload) for every
//     event it sends to this page. The events "spinrok://close-requested"
//     and "spinrok://resized" (payload {width, height}) are the window's own.
//
// The page can only ask; which window it is, and whether it may do what it
// asks, is decided by the host.
(function (transport) {
  'use strict';
  if (window.__SPINROK__) return;

  const listeners = new Map();
  const closeHandlers = new Set();
  const resizeHandlers = new Set();

  function subscribe(set, handler) {
    set.add(handler);
    return () => { set.delete(handler); };
  }

  async function closeRequested() {
    let prevented = false;
    const request = Object.freeze({ preventDefault() { prevented = true; } });
    for (const handler of Array.from(closeHandlers)) {
      try {
        await handler(request);
      } catch (error) {
        console.error(error);
      }
    }
    if (!prevented) await windowOp('destroy');
  }

  function deliver(event, payload) {
    if (event === 'spinrok://close-requested') {
      closeRequested().catch((error) => console.error(error));
      return;
    }
    const set = event === 'spinrok://resized' ? resizeHandlers : listeners.get(event);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  function operation(group, op, args) {
    return transport.send({ kind: group, op, args: args || {} });
  }

  function windowOp(op, args) {
    return operation('window', op, args);
  }

  // What a page may read of its own window (and of the screens it is on),
  // by the name the page calls and the operation the host runs.
  const reads = {
    scaleFactor: 'scale_factor',
    innerPosition: 'inner_position',
    outerPosition: 'outer_position',
    innerSize: 'inner_size',
    outerSize: 'outer_size',
    isFullscreen: 'is_fullscreen',
    isMinimized: 'is_minimized',
    isMaximized: 'is_maximized',
    isFocused: 'is_focused',
    isDecorated: 'is_decorated',
    isResizable: 'is_resizable',
    isMaximizable: 'is_maximizable',
    isMinimizable: 'is_minimizable',
    isClosable: 'is_closable',
    isVisible: 'is_visible',
    isEnabled: 'is_enabled',
    isAlwaysOnTop: 'is_always_on_top',
    isAlwaysOnBottom: 'is_always_on_bottom',
    isVisibleOnAllWorkspaces: 'is_visible_on_all_workspaces',
    title: 'title',
    theme: 'theme',
    currentMonitor: 'current_monitor',
    primaryMonitor: 'primary_monitor',
    availableMonitors: 'available_monitors',
    cursorPosition: 'cursor_position',
    list: 'list',
  };
  const windowReads = {};
  for (const [name, op] of Object.entries(reads)) windowReads[name] = () => windowOp(op);

  // The reads of the other groups that take no arguments, by the same rule.
  function readsOf(group, names) {
    const bound = {};
    for (const [name, op] of Object.entries(names)) bound[name] = () => operation(group, op);
    return bound;
  }

  // Path texts are worked on by the host, as the desktop's own paths are.
  const paths = (list) => ({ paths: list.map(String) });
  const path = Object.freeze({
    basename: (text, ext) => operation('path', 'basename', ext === undefined
      ? { path: String(text) } : { path: String(text), ext: String(ext) }),
    dirname: (text) => operation('path', 'dirname', { path: String(text) }),
    extname: (text) => operation('path', 'extname', { path: String(text) }),
    isAbsolute: (text) => operation('path', 'is_absolute', { path: String(text) }),
    normalize: (text) => operation('path', 'normalize', { path: String(text) }),
    join: (...list) => operation('path', 'join', paths(list)),
    resolve: (...list) => operation('path', 'resolve', paths(list)),
    // One of the folders the host knows by name ("app_data", "home",
    // "download", ...), with a relative path inside it.
    resolveDirectory: (directory, text) => operation('path', 'resolve_directory', text === undefined
      ? { directory: String(directory) } : { directory: String(directory), path: String(text) }),
  });

  const api = {
    inApp: true,
    invoke(name, args) {
      return transport.send({ kind: 'command', name: String(name), args: args === undefined ? {} : args });
    },
    // The same with the arguments already written as the JSON text of an
    // object, whole or as an array of its pieces in order: a message as large
    // as an imported backup is then sent as the page built it, not written
    // out again beside itself.
    invokeText(name, argsText) {
      const text = Array.isArray(argsText) ? argsText.map(String) : String(argsText);
      return transport.send({ kind: 'command', name: String(name), argsText: text });
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      return subscribe(listeners.get(name), handler);
    },
    app: Object.freeze(readsOf('app', {
      name: 'name',
      version: 'version',
      identifier: 'identifier',
      shellVersion: 'shell_version',
      packageType: 'package_type',
      supportsMultipleWindows: 'supports_multiple_windows',
    })),
    webview: Object.freeze(readsOf('webview', { list: 'list', position: 'position', size: 'size' })),
    path,
    window: Object.freeze({
      ...windowReads,
      monitorFromPoint: (x, y) => windowOp('monitor_from_point', { x: Number(x), y: Number(y) }),
      onResized: (handler) => subscribe(resizeHandlers, handler),
      minimize: () => windowOp('minimize'),
      toggleMaximize: () => windowOp('toggle_maximize'),
      // The shell's own toggle for a double click on a drag region: it
      // leaves alone a window that may not be maximized.
      internalToggleMaximize: () => windowOp('internal_toggle_maximize'),
      close: () => windowOp('close'),
      destroy: () => windowOp('destroy'),
      startDragging: () => windowOp('start_dragging'),
      startResizeDragging: (direction) => windowOp('start_resize_dragging', { direction: String(direction) }),
      onCloseRequested: (handler) => subscribe(closeHandlers, handler),
    }),
  };

  Object.defineProperty(window, '__SPINROK__', { value: Object.freeze(api), enumerable: false });
  transport.start(deliver);
})(transport);
