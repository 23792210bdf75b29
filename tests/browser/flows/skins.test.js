// The site's skin backed up into the skin file, changed in the template
// editor, and the saved copy imported back beside it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

test('a skin is exported, changed and imported back', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);
  page.on('dialog', (dialog) => dialog.accept());  // "您确定要执行此操作吗！"

  await page.goto('/admin/admin_loadskin.asp');
  assert.match(await textOf(page), /导出模版列表/);
  const original = (await page.locator('tr:has(input[name=skid][value="1"]) td').nth(1).innerText()).trim();
  assert.ok(original.length > 0);
  await page.check('input[name=skid][value="1"]');
  await submit(page, 'input[type=submit][value="操 作"]');
  assert.match(await textOf(page), /数据导出成功/);
  clean('export');

  await page.goto('/admin/admin_template.asp?action=manage&StyleID=1');
  await page.fill('input[name=TempName]', '改过的风格');
  await submit(page, 'input[type=submit][value=" 保存模板 "]');
  assert.match(await textOf(page), /模板修改成功/);
  clean('change the template');

  await page.goto('/admin/admin_loadskin.asp?action=load');
  await submit(page, 'input[type=submit][value="下一步"]');
  assert.match(await textOf(page), /导入模版列表/);
  assert.match(await textOf(page), new RegExp(original));
  await page.locator('input[name=skid]').first().check();
  await submit(page, 'input[type=submit][value="操 作"]');
  assert.match(await textOf(page), /数据导入成功/);
  clean('import');

  await page.goto('/admin/admin_loadskin.asp');
  const list = await textOf(page);
  assert.match(list, /改过的风格/);
  assert.match(list, new RegExp(original));
  clean('both skins listed');
});
