// What every flow shares: the run's browser, and per test a new site, a new
// browser context (its own cookies) and the problem watch on it.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import { openBrowser, ProblemWatch } from './browser.js';
import { ADMIN, Site } from './site.js';

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// Starts a site and a page for test `t`; both end with the test.
export async function openSite(t, siteOptions = {}) {
  const site = await Site.start(siteOptions);
  t.after(() => site.stop());
  const context = await browser.newContext({ baseURL: site.base });
  t.after(() => context.close());
  const watch = new ProblemWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(45_000);
  return { site, context, page, watch, clean: (step, allowed) => assertClean(watch, step, allowed) };
}

// No console error, script error or failed request since the last check.
// `allowed`: patterns of problems a step knows about (a page that is not built
// yet); every other problem fails the step.
export function assertClean(watch, step, allowed = []) {
  const problems = watch.take().filter((problem) => !allowed.some((pattern) => pattern.test(problem)));
  assert.deepEqual(problems, [], `problems on the pages of step "${step}"`);
}

// Logs in through the form of the back-end login page; lands in the frame set.
export async function logIn(page) {
  await page.goto('/admin/login.asp');
  await page.fill('input[name=username]', ADMIN.name);
  await page.fill('input[name=password]', ADMIN.password);
  await Promise.all([page.waitForURL(/\/admin\/(index\.asp)?$/), page.click('input[type=submit]')]);
}

// Sends a form with its `button` and waits until the page it leads to has loaded.
export async function submit(page, button) {
  await Promise.all([page.waitForEvent('load'), page.locator(button).click()]);
}

// The text of a page or frame, whitespace collapsed.
export async function textOf(frameOrPage) {
  return (await frameOrPage.locator('body').innerText()).replace(/\s+/g, ' ');
}
