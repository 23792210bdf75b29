// A second administrator made in the back end with the software rights only:
// he signs in in a browser of his own, manages software, and is refused the
// site settings, the administrators page and the pages of other rights.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ProblemWatch } from '../lib/browser.js';
import { assertClean, logIn, openSite, submit, textOf } from '../lib/fixture.js';

const EDITOR = { name: 'softman', password: 'soft-pass-123' };

test('an administrator with the software rights only signs in and is refused elsewhere', async (t) => {
  const { page, context, clean } = await openSite(t, { demo: { software: 2 } });
  await logIn(page);

  await page.goto('/admin/admin_admin.asp');
  await Promise.all([page.waitForURL('**/admin_admin.asp?action=add'), page.click('a:text-is("添加管理员")')]);
  await page.fill('input[name=username]', EDITOR.name);
  await page.fill('input[name=password]', EDITOR.password);
  await page.fill('input[name=password2]', 'something-else');
  await page.check('input[name=flag][value="0"]');
  await page.check('label:has-text("软件管理") input[name=purview]');
  await submit(page, 'input[type=submit][value="保存管理员"]');
  assert.match(await textOf(page), /两次输入的密码不一致/);
  clean('passwords that differ');

  await page.goBack();
  await page.fill('input[name=username]', EDITOR.name);
  await page.fill('input[name=password]', EDITOR.password);
  await page.fill('input[name=password2]', EDITOR.password);
  await page.check('input[name=flag][value="0"]');
  await page.check('label:has-text("软件管理") input[name=purview]');
  await submit(page, 'input[type=submit][value="保存管理员"]');
  assert.match(await textOf(page), new RegExp(`添加管理员 ${EDITOR.name} 成功`));
  await page.goto('/admin/admin_admin.asp');
  const row = page.locator('tr', { has: page.locator(`td:text-is("${EDITOR.name}")`) });
  assert.match(await row.innerText(), /普通管理员\s+软件管理/);
  clean('add the administrator');

  // He signs in in a browser of his own.
  const own = await context.browser().newContext({ baseURL: new URL(page.url()).origin });
  t.after(() => own.close());
  const watch = new ProblemWatch(own);
  const his = await own.newPage();
  his.setDefaultTimeout(45_000);
  await his.goto('/admin/login.asp');
  await his.fill('input[name=username]', EDITOR.name);
  await his.fill('input[name=password]', EDITOR.password);
  await Promise.all([his.waitForURL(/\/admin\/(index\.asp)?$/), his.click('input[type=submit]')]);
  assert.match(await textOf(his.frame({ name: 'left' })), new RegExp(`管理员：${EDITOR.name}`));
  assertClean(watch, 'his sign-in');

  await his.goto('/admin/admin_software.asp');
  assert.match(await textOf(his), /软件管理/);
  assert.doesNotMatch(await textOf(his), /确认身份失败|您没有/);
  assertClean(watch, 'the software page');

  const refusals = [
    ['/admin/admin_setting.asp', /超级管理员/],
    ['/admin/admin_admin.asp', /您没有管理管理员的权限/],
    ['/admin/admin_link.asp', /您没有管理友情链接的权限/],
    ['/admin/admin_message.asp', /确认身份失败/],
  ];
  for (const [address, refusal] of refusals) {
    await his.goto(address);
    assert.match(await textOf(his), refusal, address);
  }
  assertClean(watch, 'the refused pages');
});
