// Runs a back-end generator the way an administrator does: fill one row of its
// form, send it, and let the browser follow the page from request to request
// (each slice refreshes to the next) until the result page.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

// `fields`: input name -> value; a radio input is checked by its value.
// Returns the addresses of the run, from the first request to the result.
export async function runGenerator(page, generator, rowLabel, fields = {}) {
  await page.goto(`/admin/${generator}`);
  const row = page.locator('tr', { has: page.locator('b', { hasText: rowLabel }) });
  for (const [name, value] of Object.entries(fields)) {
    const input = row.locator(`input[name="${name}"]`);
    if ((await input.first().getAttribute('type')) === 'radio') await row.locator(`input[name="${name}"][value="${value}"]`).check();
    else await input.fill(value);
  }
  const chain = [];
  const record = (frame) => {
    if (frame === page.mainFrame()) chain.push(frame.url());
  };
  page.on('framenavigated', record);
  try {
    await row.locator('input[type=submit]').click();
    await page.waitForURL(/[?&]type=ok(&|$)/, { timeout: 180_000 });
    await page.waitForLoadState('load');
  } finally {
    page.off('framenavigated', record);
  }
  return chain;
}

// Generates the detail pages of the software ids `from`..`to` and returns the
// site address of the page of `from`.
export async function generateSoftwarePages(page, site, { from, to }) {
  await runGenerator(page, 'Create_SoftInfo.asp', '按软件ID生成下载Html页', { StartID: String(from), EndID: String(to) });
  return detailPageOf(site, from);
}

// The static detail page of a software record ("/Software/Catalog3/1.html").
export function detailPageOf(site, softid) {
  const folder = site.www('Software');
  const catalogs = existsSync(folder) ? readdirSync(folder).filter((d) => existsSync(join(folder, d, `${softid}.html`))) : [];
  assert.equal(catalogs.length, 1, `one generated detail page of software ${softid}`);
  return `/Software/${catalogs[0]}/${softid}.html`;
}

// Every generated detail page, by software id.
export function writtenDetailPages(site) {
  const folder = site.www('Software');
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true })
    .map((path) => /^(Catalog\d+)\/(\d+)\.html$/.exec(path))
    .filter(Boolean)
    .sort((a, b) => a[2] - b[2])
    .map((m) => `/Software/${m[1]}/${m[2]}.html`);
}
