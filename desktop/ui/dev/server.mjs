// Development server for dev/harness.html: Vite plus one endpoint that hands
// each command to a spinrok-invoke process over a fresh data folder.
//   node dev/server.mjs <spinrok-invoke> [port]
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { createServer } from 'vite';

const [binary, port = '5199'] = process.argv.slice(2);
const data = mkdtempSync(join(tmpdir(), 'spinrok-dev-'));
const core = spawn(binary, ['--data-dir', data], { stdio: ['pipe', 'pipe', 'inherit'] });
const lines = createInterface({ input: core.stdout });
const waiting = [];
lines.on('line', (line) => waiting.shift()?.(line));
let queue = Promise.resolve();

function send(body) {
  const answer = queue.then(
    () =>
      new Promise((resolve) => {
        waiting.push(resolve);
        core.stdin.write(body.replace(/\n/g, ' ') + '\n');
      }),
  );
  queue = answer.then(() => undefined);
  return answer;
}

const server = await createServer({
  configFile: new URL('../vite.config.ts', import.meta.url).pathname,
  server: { host: '127.0.0.1', port: Number(port), strictPort: true },
  plugins: [
    {
      name: 'spinrok-dev-invoke',
      configureServer(vite) {
        vite.middlewares.use('/__dev/invoke', (request, response) => {
          let body = '';
          request.on('data', (chunk) => (body += chunk));
          request.on('end', async () => {
            response.setHeader('Content-Type', 'application/json');
            response.end(await send(body));
          });
        });
      },
    },
  ],
});
await server.listen();
console.log(`http://127.0.0.1:${port}/dev/harness.html`);
const stop = () => {
  core.kill('SIGTERM');
  server.close().then(() => process.exit(0));
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
