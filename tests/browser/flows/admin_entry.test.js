// Where an administrator starts: the back end's address and the public
// 管理登录 link open the login form when nobody is signed in, and the login
// lands in the back end; the menu and the record list lead to the add forms.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, textOf } from '../lib/fixture.js';
import { ADMIN } from '../lib/site.js';

test('signed out, the back end opens the login form and the login lands in it', async (t) => {
  const { page, clean } = await openSite(t);

  await page.goto('/');
  await Promise.all([page.waitForURL('**/admin/login.asp'), page.getByRole('link', { name: '管理登录' }).click()]);
  assert.match(await page.title(), /管理员登录/);
  clean('the public link');

  await page.goto('/admin/');
  assert.match(page.url(), /\/admin\/login\.asp$/);
  assert.doesNotMatch(await textOf(page), /没有进入本页面的权限/);
  await page.fill('input[name=username]', ADMIN.name);
  await page.fill('input[name=password]', ADMIN.password);
  await Promise.all([page.waitForURL(/\/admin\/index\.asp$/), page.click('input[type=submit]')]);
  const main = page.frame({ name: 'main' });
  assert.ok(page.frame({ name: 'left' }) && main, 'the frame set of the back end');
  await main.waitForURL(/admin_main\.asp$/);
  clean('sign in from the back end address');
});

test('the menu and the record list lead to the add forms', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);
  const left = page.frame({ name: 'left' });
  const main = page.frame({ name: 'main' });

  const entries = [
    { label: '添加软件', address: /admin_software\.asp\?action=add$/, field: 'input[name=softname]' },
    { label: '添加文章', address: /admin_article\.asp\?Action=add$/, field: 'input[name=topic]' },
    { label: '添加公告', address: /admin_message\.asp\?action=add$/, field: 'input[name=title]' },
  ];
  for (const entry of entries) {
    await Promise.all([main.waitForURL(entry.address),
      left.getByRole('link', { name: entry.label, exact: true }).click()]);
    assert.equal(await main.locator(entry.field).count(), 1, `${entry.label} opens its form`);
  }
  clean('menu entries');

  for (const list of ['admin_software.asp', 'admin_article.asp', 'admin_message.asp']) {
    await main.goto(`/admin/${list}`);
    const link = main.getByRole('link', { name: /^添加(软件|文章|公告)$/ });
    await Promise.all([main.waitForURL(/[?&]action=add/i), link.click()]);
    assert.match(await textOf(main), /添加(软件|文章|公告)/);
  }
  clean('list links');
});
