// A software category added through the category back end below one category,
// moved below another through its settings form, then deleted from the list.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const NAME = '浏览器测试分类';

// The value of the option of `select` whose text ends with `label`.
async function optionValue(select, label) {
  const values = await select.locator('option').evaluateAll(
    (options, wanted) => options.filter((o) => o.textContent.trim().endsWith(wanted)).map((o) => o.value), label);
  assert.equal(values.length, 1, `one option ${label}`);
  return values[0];
}

// The category the tree list shows `name` under: the nearest row above it
// whose title is one level less indented (the list indents with "├").
async function parentInList(page, name) {
  const titles = await page.locator('table tr td:first-child').allInnerTexts();
  const depth = (title) => title.split('│').length - 1 + (title.includes('├') ? 1 : 0);
  const plain = (title) => title.replace(/[│├\s]|\(\d+\)$/g, '');
  const at = titles.findIndex((title) => plain(title) === name);
  assert.ok(at >= 0, `${name} is in the list`);
  for (let i = at - 1; i >= 0; --i) if (depth(titles[i]) === depth(titles[at]) - 1) return plain(titles[i]);
  return null;
}

test('a category is added, moved below another one and deleted', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);

  await page.goto('/admin/admin_sorting.asp');
  await Promise.all([page.waitForURL('**/admin_sorting.asp?action=add'), page.click('a:text-is("新建下载分类")')]);
  await page.fill('input[name=sortname]', NAME);
  await page.fill('textarea[name=Readme]', '浏览器里添加的分类');
  const parentValue = await optionValue(page.locator('select[name=class]'), '系统工具');
  await page.selectOption('select[name=class]', parentValue);
  await submit(page, 'input[type=submit]');
  assert.match(await textOf(page), /分类添加成功/);
  clean('add the category');

  await page.goto('/admin/admin_sorting.asp');
  assert.deepEqual(await parentInList(page, NAME), '系统工具');

  // Moved through its settings: another category as its parent.
  const row = page.locator('tr', { has: page.locator('td', { hasText: NAME }) }).last();
  await Promise.all([page.waitForURL('**/admin_sorting.asp?action=edit&editid=*'),
    row.getByRole('link', { name: '分类设置', exact: true }).click()]);
  const parent = page.locator('select[name=class]');
  const targetValue = await optionValue(parent, '网络软件');
  await parent.selectOption(targetValue);
  await submit(page, 'input[type=submit][value="保存修改"]');
  assert.match(await textOf(page), /分类修改成功/);
  clean('move the category');

  // Now below 网络软件, in the list and in the category's edit form.
  await page.goto('/admin/admin_sorting.asp');
  assert.deepEqual(await parentInList(page, NAME), '网络软件');
  await Promise.all([page.waitForURL('**/admin_sorting.asp?action=edit&editid=*'),
    row.getByRole('link', { name: '分类设置', exact: true }).click()]);
  assert.equal(await page.inputValue('select[name=class]'), targetValue);
  clean('the moved category');

  // Deleting changes something: typed in as an address it is refused and
  // nothing goes; the list's link sends it as a form with the session's token.
  await page.goto('/admin/admin_sorting.asp');
  const remove = row.getByRole('link', { name: '删除', exact: true });
  const refused = await page.goto(`/admin/${await remove.getAttribute('href')}`);
  assert.equal(refused.status(), 403);
  assert.match(await textOf(page), /没有做任何修改/);
  clean('a delete typed in as an address', [/403/]);
  await page.goto('/admin/admin_sorting.asp');
  assert.deepEqual(await parentInList(page, NAME), '网络软件');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([page.waitForEvent('load'), remove.click()]);
  assert.match(await textOf(page), /分类删除成功/);
  await page.goto('/admin/admin_sorting.asp');
  assert.equal(await page.locator('td', { hasText: NAME }).count(), 0);
  clean('delete the category');
});
