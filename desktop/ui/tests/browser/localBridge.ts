/// <reference types="node" />
// A local stand-in for the test bridge, until it lands: the real core behind
// `spinrok-invoke` (one command per line), served to the page through a Vite
// dev server on 127.0.0.1, and Debian's Chromium driven by playwright-core.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';

const uiRoot = resolve(import.meta.dirname, '../..');
const invokeBinary = resolve(uiRoot, '../../build/bin/spinrok-invoke');

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export interface LocalBridge {
  url: string;
  exportDir: string;
  calls: Call[];
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  newPage(options?: { width?: number; height?: number; theme?: 'light' | 'dark' }): Promise<Page>;
  close(): Promise<void>;
}

class InvokeProcess {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly waiting: ((line: string) => void)[] = [];
  private queue = Promise.resolve();

  constructor(dataDir: string, exportDir: string) {
    this.child = spawn(invokeBinary, ['--data-dir', dataDir, '--export-dir', exportDir]);
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.(line));
    this.child.stderr.resume();
  }

  // One command at a time: the answers come back in the order of the lines.
  send(command: string, args: unknown): Promise<{ ok?: unknown; err?: unknown }> {
    const answer = this.queue.then(() => new Promise<string>((done) => {
      this.waiting.push(done);
      this.child.stdin.write(`${JSON.stringify({ command, args })}\n`);
    }));
    this.queue = answer.then(() => undefined);
    return answer.then((line) => JSON.parse(line));
  }

  stop(): Promise<void> {
    return new Promise((done) => {
      this.child.once('exit', () => done());
      this.child.stdin.end();
    });
  }
}

export async function startLocalBridge(): Promise<LocalBridge> {
  const folder = mkdtempSync(join(tmpdir(), 'spinrok-ui-'));
  const exportDir = join(folder, 'exports');
  if (!existsSync(invokeBinary)) throw new Error(`build ${invokeBinary} first`);
  const core = new InvokeProcess(join(folder, 'data'), exportDir);
  const calls: Call[] = [];
  const server: ViteDevServer = await createServer({
    root: uiRoot,
    configFile: join(uiRoot, 'vite.config.ts'),
    logLevel: 'silent',
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    plugins: [{
      name: 'spinrok-local-invoke',
      configureServer(dev) {
        dev.middlewares.use('/__invoke', (request, response) => {
          let body = '';
          request.on('data', (chunk) => { body += chunk; });
          request.on('end', async () => {
            const { command, args } = JSON.parse(body) as Call;
            calls.push({ command, args });
            const answer = await core.send(command, args);
            response.setHeader('content-type', 'application/json');
            response.end(JSON.stringify(answer));
          });
        });
      },
    }],
  });
  await server.listen();
  const address = server.httpServer!.address();
  const url = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  const browser: Browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });

  return {
    url,
    exportDir,
    calls,
    async invoke<T>(command: string, args: Record<string, unknown> = {}) {
      const answer = await core.send(command, args);
      if ('err' in answer) throw answer.err;
      return answer.ok as T;
    },
    async newPage({ width = 1200, height = 800, theme = 'light' } = {}) {
      const context = await browser.newContext({ viewport: { width, height }, colorScheme: theme });
      const page = await context.newPage();
      await page.addInitScript(() => {
        const invoke = async (command: string, args: Record<string, unknown> = {}) => {
          const response = await fetch('/__invoke', { method: 'POST', body: JSON.stringify({ command, args }) });
          const answer = await response.json();
          if ('err' in answer) throw answer.err;
          return answer.ok;
        };
        Object.defineProperty(window, '__SPINROK__', {
          value: { inApp: true, invoke, listen: () => () => {}, window: {} },
        });
      });
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
      await core.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
