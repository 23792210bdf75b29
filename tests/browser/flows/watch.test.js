// The problem watch every flow relies on: it must see each kind of fault, in
// frames too, and let pass what is not one.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import { openBrowser, ProblemWatch } from '../lib/browser.js';

// A small site: "/" with the markup of the query's page, "/ok.js", an empty
// icon and nothing else.
const PAGES = {
  clean: '<script src="/ok.js"></script><p>fine</p>',
  console: '<script>console.error("broken")</script>',
  script: '<script>notDefined()</script>',
  missing: '<img src="/missing.gif">',
  network: '<img src="http://127.0.0.1:9/unreachable.gif">',
  frame: '<iframe src="/?page=missing"></iframe>',
  warning: '<script>console.warn("just a warning"); console.log("and a note")</script>',
};

let server;
let base;
let browser;
let context;
let watch;
before(async () => {
  server = createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/ok.js') return res.end('var ok = 1;');
    if (url.pathname === '/favicon.ico') return res.writeHead(204).end();
    if (url.pathname !== '/') return res.writeHead(404).end();
    res.setHeader('Content-Type', 'text/html');
    res.end(`<!DOCTYPE html><html><body>${PAGES[url.searchParams.get('page')] ?? ''}</body></html>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await openBrowser();
  context = await browser.newContext();
  watch = new ProblemWatch(context);
});
after(async () => {
  await browser?.close();
  server?.close();
});

async function problemsOf(name) {
  const page = await context.newPage();
  try {
    await page.goto(`${base}/?page=${name}`);
    return watch.take();
  } finally {
    await page.close();
  }
}

const CASES = [
  { page: 'clean', expect: [] },
  { page: 'warning', expect: [] },
  { page: 'console', expect: [/^console error: .* broken$/] },
  { page: 'script', expect: [/^page error: .*notDefined is not defined/] },
  { page: 'missing', expect: [/^HTTP 404: .*\/missing\.gif GET$/, /^console error: .*missing\.gif/] },
  { page: 'network', expect: [/^request failed: .*unreachable\.gif net::/, /^console error: .*unreachable\.gif/] },
  { page: 'frame', expect: [/^HTTP 404: .*\/missing\.gif GET$/, /^console error: .*missing\.gif/] },
];

for (const c of CASES) {
  test(`the problem watch on a page with ${c.page}`, async () => {
    const seen = await problemsOf(c.page);
    assert.equal(seen.length, c.expect.length, seen.join('\n'));
    for (const pattern of c.expect) assert.ok(seen.some((p) => pattern.test(p)), `${pattern} in:\n${seen.join('\n')}`);
  });
}

test('a taken problem is not reported again', async () => {
  assert.equal((await problemsOf('console')).length, 1);
  assert.deepEqual(await problemsOf('clean'), []);
});
