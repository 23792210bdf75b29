// A real `orvane serve` on a new site in a temporary folder, on 127.0.0.1 at a
// free port. The binary comes from ORVANE_BIN (ctest sets it); the site is made
// with a known administrator password and without the login check code.
import { spawn, execFileSync } from 'node:child_process';
import { appendFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

export const ADMIN = { name: 'admin', password: 'browser-secret' };

function orvaneBin() {
  const bin = process.env.ORVANE_BIN;
  if (!bin) throw new Error('ORVANE_BIN is not set: run the browser tests through ctest, or set it to the orvane binary');
  return bin;
}

// The address `orvane serve` prints ("site:      http://127.0.0.1:PORT/").
function waitForAddress(child) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const printed = [];
    const give_up = (why) => reject(new Error(`orvane serve ${why}; it printed:\n${printed.join('\n')}`));
    lines.on('line', (line) => {
      printed.push(line);
      const found = /^site:\s+(http:\/\/\S+?)\/?$/.exec(line);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => give_up(`ended (exit ${code}) before naming its address`));
    child.on('error', (err) => give_up(`could not start: ${err.message}`));
  });
}

export class Site {
  // `demo`: { software, articles } records `orvane demo` adds before the server starts.
  // `settings`: more "name = value" lines for the site's data/site.conf (the
  // server's own publishing is off unless they turn it on: "auto_publish = 1").
  static async start({ demo, settings = [] } = {}) {
    const site = new Site();
    site.dir = mkdtempSync(join(tmpdir(), 'orvane-browser-'));
    site.root = join(site.dir, 'site');
    const bin = orvaneBin();
    const quiet = { stdio: ['ignore', 'ignore', 'pipe'] };
    execFileSync(bin, ['passwd', ADMIN.name, '--password', ADMIN.password, '--site', site.root], quiet);
    // The server publishes changes by itself only where a test asks for it.
    appendFileSync(join(site.root, 'data', 'site.conf'),
      ['login_code = 0', 'auto_publish = 0', ...settings, ''].join('\n'));
    if (demo) {
      execFileSync(bin, ['demo', '--software', String(demo.software ?? 0), '--articles', String(demo.articles ?? 0),
        '--site', site.root], quiet);
    }
    site.stderr = [];
    site.child = spawn(bin, ['serve', '--site', site.root, '--listen', '127.0.0.1:0'],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    site.child.stderr.on('data', (chunk) => site.stderr.push(chunk.toString()));
    // A test process that ends early takes its server with it.
    const end = () => site.child.kill('SIGTERM');
    process.once('exit', end);
    site.child.once('exit', () => process.off('exit', end));
    try {
      site.base = await waitForAddress(site.child);
    } catch (err) {
      await site.stop();
      throw new Error(`${err.message}\n${site.stderr.join('')}`);
    }
    return site;
  }

  // The full address of a path below the site root ("/admin/login.asp").
  url(path) {
    return this.base + path;
  }

  www(...parts) {
    return join(this.root, 'www', ...parts);
  }

  async stop() {
    const child = this.child;
    if (child && child.exitCode === null && child.signalCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
