// The back-end login through its form, the frame set it opens, the menu
// driving the working frame, and the way out.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, textOf } from '../lib/fixture.js';

test('an administrator logs in through the form, uses the menu and logs out', async (t) => {
  const { page, clean } = await openSite(t);

  await page.goto('/admin/login.asp');
  assert.match(await page.title(), /管理员登录/);
  clean('login form');

  await logIn(page);
  const left = page.frame({ name: 'left' });
  const main = page.frame({ name: 'main' });
  assert.ok(left && main, 'the back end opens as a frame set with the menu and the working frame');
  assert.match(left.url(), /\/admin\/admin_left\.asp$/);
  assert.match(main.url(), /\/admin\/admin_main\.asp$/);
  assert.match(await textOf(left), /管理员：admin/);
  clean('frame set');

  // A menu link opens its page in the working frame; the menu stays.
  await Promise.all([
    main.waitForURL('**/admin/admin_setting.asp'),
    left.getByRole('link', { name: '网站设置', exact: true }).click(),
  ]);
  assert.match(await textOf(main), /网站设置/);
  assert.match(left.url(), /\/admin\/admin_left\.asp$/);
  clean('menu link');

  // Logging out leaves the frame set for the login form; the back end then
  // refuses the browser.
  await Promise.all([
    page.waitForURL('**/admin/login.asp'),
    left.getByRole('link', { name: '退出登录', exact: true }).click(),
  ]);
  assert.equal(page.frames().length, 1, 'no frame set any more');
  await page.goto('/admin/admin_main.asp');
  assert.doesNotMatch(page.url(), /admin_main\.asp$/, 'the back end is closed after logging out');
  assert.match(await textOf(page), /管理员/);
  clean('log out');
});
