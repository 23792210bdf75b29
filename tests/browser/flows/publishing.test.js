// Static mode publishes by itself: a record edited in the back end without
// 立即生成 reaches its static page with no button pressed, and the back end
// tells how the site's own run went.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

test('a record edited without writing its page reaches the public page by itself', async (t) => {
  const { page, clean } = await openSite(t, {
    demo: { software: 5 }, settings: ['auto_publish = 1', 'auto_publish_delay = 1'],
  });
  await logIn(page);

  await page.goto('/admin/admin_software.asp');
  const row = page.locator('tr', { has: page.locator('a:text("编 辑")') }).first();
  const address = new URL(await row.locator('a[href$=".html"]').first().getAttribute('href'), page.url()).href;
  await Promise.all([page.waitForURL(/action=edit/), row.locator('a:text("编 辑")').click()]);
  await page.fill('input[name=softver]', '9.9.9自动');
  await page.uncheck('input[name=isCreateHtml]');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), /修改.*成功/);
  clean('edit the software without writing its page');

  // The visitor's page follows within seconds.
  let shown = '';
  for (let i = 0; i < 60 && !shown.includes('9.9.9自动'); i += 1) {
    if (i) await page.waitForTimeout(500);
    await page.goto(address);
    shown = await textOf(page);
  }
  assert.match(shown, /9\.9\.9自动/, `the static page ${address} shows the edit`);
  clean('the public page');

  // The back end tells how the run went once it is over.
  let status = '';
  for (let i = 0; i < 60 && !status.includes('上次生成（自动发布）'); i += 1) {
    if (i) await page.waitForTimeout(500);
    await page.goto('/admin/Create_Changed.asp');
    status = await textOf(page);
  }
  assert.match(status, /上次生成（自动发布）.*全部完成/);
  clean('the publishing status');
});
