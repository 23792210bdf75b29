// An announcement written with the rich-text editor in the announcement back
// end: added, found in the list, edited, pinned and deleted again, with the
// list's and form's helpers (Ctrl+Enter, ticking every row, the length
// check, confirmations) working on the way.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const TITLE = '浏览器测试公告';
const EDITED = '浏览器测试公告（改）';

// The HTML in the editing document.
const edited = (page) =>
  page.evaluate(() => document.getElementById('WBTB_Composition').contentDocument.body.innerHTML);

async function openForm(page, address) {
  await page.goto(address);
  await page.waitForFunction(() => window.WBTB_bLoad === true);
}

// The list row of the announcement titled `title`.
const rowOf = (page, title) => page.locator('tr', { has: page.locator(`a:text-is("${title}")`) });

test('an announcement is added with the editor, edited, pinned and deleted', async (t) => {
  const { page, clean } = await openSite(t);
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    dialog.accept();
  });
  await logIn(page);

  // The announcement form carries the editor when the settings say so.
  await page.goto('/admin/admin_setting.asp');
  await page.check('input[name=set19][value="1"]');
  await submit(page, 'input[type=submit][value*="保存设置"]');
  clean('turn the editor on');

  await openForm(page, '/admin/admin_message.asp?action=add');
  await page.fill('input[name=title]', TITLE);
  await page.selectOption('select[name=statid]', { label: '≡下载首页≡' });
  await page.locator('#WBTB_Composition').click();  // an empty text has a body of no height
  await page.keyboard.type('今晚维护');
  await page.click('td[title="加粗"]');
  await page.keyboard.type('请留意');
  await page.click('input[value="查看内容长度"]');
  assert.match(asked.pop() ?? '', /^您的内容目前有 \d+ 字节。$/);
  // Ctrl+Enter sends the form, with the editor's text (on a drop-down, where
  // Enter alone sends nothing).
  await page.focus('select[name=statid]');
  await Promise.all([page.waitForEvent('load'), page.keyboard.press('Control+Enter')]);
  assert.match(await textOf(page), new RegExp(`添加 ${TITLE} 成功`));
  clean('add the announcement');

  await page.goto('/admin/admin_message.asp');
  const row = rowOf(page, TITLE);
  assert.equal(await row.count(), 1, 'the list shows the announcement');
  assert.match(await row.innerText(), /下载首页/);
  // "全选/反选" ticks the row and ticks it off again.
  const box = row.locator('input[name=selMessageid]');
  await page.click('a:text-is("全选/反选")');
  assert.ok(await box.isChecked());
  await page.click('a:text-is("全选/反选")');
  assert.ok(!(await box.isChecked()));
  clean('the list');

  // Edited: the editor starts from the stored text.
  await Promise.all([page.waitForURL('**/admin_message.asp?action=edit&id=*'), row.locator('a:text-is("编 辑")').click()]);
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  assert.match(await edited(page), /今晚维护<(b|strong)>请留意<\/(b|strong)>/);
  assert.equal(await page.inputValue('input[name=title]'), TITLE);
  await page.fill('input[name=title]', EDITED);
  await page.check('input[name=updatetime]');
  await submit(page, 'input[type=submit][value="保存公告"]');
  assert.match(await textOf(page), new RegExp(`修改 ${EDITED.replace(/[（）]/g, '.')} 成功`));
  clean('edit the announcement');

  // Pinned through the list's operations, after a confirmation.
  await page.goto('/admin/admin_message.asp');
  await rowOf(page, EDITED).locator('input[name=selMessageid]').check();
  await page.check('input[name=type][value=isTop]');
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.equal(asked.pop(), '您确定执行此操作吗?');
  const icon = rowOf(page, EDITED).locator('img[src="images/istop.gif"]');
  assert.equal(await icon.count(), 1, 'the row shows the pinned icon');
  assert.ok(await icon.evaluate((img) => img.complete && img.naturalWidth > 0), 'the icon loads');
  clean('pin the announcement');

  // Deleted the same way.
  await rowOf(page, EDITED).locator('input[name=selMessageid]').check();
  await page.check('input[name=type][value=del]');
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.equal(await rowOf(page, EDITED).count(), 0);
  assert.match(await textOf(page), /还没有找到任何公告信息！/);
  clean('delete the announcement');
});
