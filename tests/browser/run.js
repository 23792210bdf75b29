// Runs the browser tests with one shared browser: starts Chromium once, gives
// its address to the test files (ORVANE_BROWSER_WS) and runs them with Node's
// test runner. Arguments: test files or folders (default: flows/).
import { spawn } from 'node:child_process';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowserServer } from './lib/browser.js';

const server = await launchBrowserServer();
const files = process.argv.slice(2);
const child = spawn(process.execPath,
  ['--test', '--test-concurrency=2', '--test-reporter=spec', ...(files.length ? files : ['flows/'])],
  { cwd: dirname(fileURLToPath(import.meta.url)), stdio: 'inherit',
    env: { ...process.env, ORVANE_BROWSER_WS: server.wsEndpoint() } });
const status = await new Promise((resolve) => child.on('exit', (code) => resolve(code ?? 1)));
await server.close();
process.exit(status);
