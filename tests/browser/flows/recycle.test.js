// The recycle bin of the record pages: a software record recycled from its
// list is found in the bin, restored and back in the list; an article
// recycled from its list is deleted for good from the article bin.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

// The check box of the record `id` in a list or bin.
const box = (page, field, id) => page.locator(`input[name=${field}][value="${id}"]`);

// The first record of a list: its id.
const firstRecord = (page, field) => page.locator(`input[name=${field}]`).first().getAttribute('value');

// Recycles record `id` from its list with the batch operation.
async function recycle(page, field, id) {
  await box(page, field, id).check();
  await page.check('input[type=radio][value="dele"]');
  page.once('dialog', (dialog) => dialog.accept());
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.match(await textOf(page), /你选择的文件已成功放入回收站/);
}

// Follows the link named `name` on the page.
async function follow(page, name) {
  await Promise.all([page.waitForEvent('load'), page.getByRole('link', { name, exact: true }).click()]);
}

test('a software record goes to the bin and comes back; an article is deleted for good from its bin', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 4, articles: 4 } });
  await logIn(page);

  await page.goto('/admin/admin_software.asp');
  const soft = await firstRecord(page, 'selSoftid');
  await recycle(page, 'selSoftid', soft);
  await page.goto('/admin/admin_software.asp');
  assert.equal(await box(page, 'selSoftid', soft).count(), 0, 'no longer listed');
  clean('recycle the software');

  await follow(page, '回收站');
  assert.match(page.url(), /action=recycle/);
  assert.match(await textOf(page), /软件回收站/);
  assert.equal(await box(page, 'selSoftid', soft).count(), 1, 'found in the bin');
  await box(page, 'selSoftid', soft).check();
  await submit(page, 'button[value=restore]');
  assert.match(await textOf(page), /你选择的软件已从回收站还原/);
  assert.equal(await box(page, 'selSoftid', soft).count(), 0, 'no longer in the bin');
  await follow(page, '返回软件管理');
  assert.equal(await box(page, 'selSoftid', soft).count(), 1, 'listed again');
  clean('restore the software');

  await page.goto('/admin/admin_article.asp');
  const article = await firstRecord(page, 'selarticleid');
  await recycle(page, 'selarticleid', article);
  await page.goto('/admin/admin_article.asp');
  await follow(page, '回收站');
  assert.match(await textOf(page), /文章回收站/);
  await box(page, 'selarticleid', article).check();
  let asked = '';
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    dialog.accept();
  });
  await submit(page, 'button[value=del]');
  assert.match(asked, /彻底删除后不能恢复/);
  assert.match(await textOf(page), /批量删除操作成功/);
  assert.equal(await box(page, 'selarticleid', article).count(), 0, 'gone from the bin');
  await follow(page, '返回文章管理');
  assert.equal(await box(page, 'selarticleid', article).count(), 0, 'and from the list');
  clean('delete the article for good');
});
