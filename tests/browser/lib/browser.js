// Headless Chromium from Debian's package, driven through the DevTools protocol
// by playwright-core (which downloads no browser of its own). A missing browser
// or missing npm packages fail the run with a clear message: nothing is skipped.
import { existsSync } from 'node:fs';

export const CHROMIUM = process.env.ORVANE_CHROMIUM || '/usr/bin/chromium';

// Flags for a closed network: no background connections, no first-run pages.
// playwright-core starts every browser with a fresh, empty profile folder.
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (err) {
    throw new Error(`playwright-core is not installed in tests/browser (${err.message}); run: bash scripts/setup.sh`);
  }
}

const LAUNCH = { executablePath: CHROMIUM, headless: true, args: FLAGS, timeout: 60_000 };

function checkBrowser() {
  if (!existsSync(CHROMIUM)) {
    throw new Error(`no browser at ${CHROMIUM}: the browser tests need Debian's chromium; run: bash scripts/setup.sh`);
  }
}

// Starts the browser that the test files of one run share (run.js).
export async function launchBrowserServer() {
  checkBrowser();
  const { chromium } = await loadPlaywright();
  return chromium.launchServer(LAUNCH);
}

// The run's shared browser (ORVANE_BROWSER_WS, set by run.js), or a browser
// of its own for a test file started alone.
export async function openBrowser() {
  const { chromium } = await loadPlaywright();
  const shared = process.env.ORVANE_BROWSER_WS;
  if (shared) return chromium.connect(shared, { timeout: 60_000 });
  checkBrowser();
  return chromium.launch(LAUNCH);
}

// Everything that goes wrong on the pages of a browser context: console
// errors, uncaught script errors, requests answered 4xx/5xx and requests that
// failed on the network, in every page and frame of the context. A test takes
// them after each step of its flow (fixture.js: assertClean).
export class ProblemWatch {
  constructor(context) {
    this.problems = [];
    context.on('console', (msg) => {
      if (msg.type() === 'error') this.add('console error', msg.location()?.url || msg.page()?.url(), msg.text());
    });
    context.on('weberror', (err) => this.add('page error', err.page()?.url(), String(err.error())));
    context.on('response', (res) => {
      if (res.status() >= 400) this.add(`HTTP ${res.status()}`, res.url(), res.request().method());
    });
    context.on('requestfailed', (req) => {
      const why = req.failure()?.errorText ?? 'failed';
      // A request the browser dropped because its page moved on (a meta refresh,
      // a form sent while an image loads) is not a fault of the page.
      if (why === 'net::ERR_ABORTED') return;
      this.add('request failed', req.url(), why);
    });
  }

  add(kind, url, detail) {
    this.problems.push(`${kind}: ${url ?? '(no address)'} ${detail ?? ''}`.trim());
  }

  // Takes the problems seen so far (so the next step starts clean).
  take() {
    const seen = this.problems;
    this.problems = [];
    return seen;
  }
}
