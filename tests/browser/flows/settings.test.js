// A settings change saved on the settings page and still there after a reload.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

test('a changed setting is saved and shown after a reload', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);

  await page.goto('/admin/admin_setting.asp');
  await page.fill('input[name=set0]', '浏览器测试站');
  await page.check('input[name=set18][value="1"]');
  await page.fill('input[name=set22]', '321');
  await submit(page, 'input[type=submit][value*="保存设置"]');
  assert.match(await textOf(page), /网站设置已保存/);
  clean('save the settings');

  // A new load of the settings page shows the stored values.
  await page.goto('/admin/admin_setting.asp');
  assert.equal(await page.inputValue('input[name=set0]'), '浏览器测试站');
  assert.ok(await page.isChecked('input[name=set18][value="1"]'));
  assert.equal(await page.inputValue('input[name=set22]'), '321');

  // The new site name is the back end's title.
  await page.goto('/admin/admin_main.asp');
  assert.match(await page.title(), /浏览器测试站-管理页面/);
  clean('reload the settings');
});
