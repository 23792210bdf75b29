// Skins as files: the template editor explains every column and slot, a
// skin is downloaded from the skin page and uploaded back as a new skin.
import assert from 'node:assert/strict';
import { Buffer } from 'node:buffer';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

test('the template editor says what each column and slot is for', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);
  await page.goto('/admin/admin_template.asp?action=manage&StyleID=1');
  const text = await textOf(page);
  for (const label of ['通用模板', '软件首页模板', '软件内容页模板', '文章首页模板', '格与格之间用 ||| 分隔']) {
    assert.ok(text.includes(label), label);
  }
  const guide = page.locator('tr', { has: page.locator('small:text("字段名：temp_index")') }).locator('details');
  await guide.locator('summary').click();
  assert.match(await guide.innerText(), /图片软件：个数/);
  const preview = page.locator('tr', { has: page.locator('small:text("字段名：temp_index")') }).locator('a:text("预览页面")');
  assert.equal(await preview.getAttribute('target'), '_blank');
  const [home] = await Promise.all([page.waitForEvent('popup'), preview.click()]);
  await home.waitForLoadState();
  assert.match(new URL(home.url()).pathname, /index\.(asp|html)$/);  // a static site answers with its page file
  await home.close();
  clean('the template editor');
});

test('a skin is downloaded as a file and uploaded back', async (t) => {
  const { page, clean } = await openSite(t);
  await logIn(page);
  page.on('dialog', (dialog) => dialog.accept());

  await page.goto('/admin/admin_loadskin.asp?action=rename&skid=1');
  await page.fill('input[name=skinNAME]', '下载用的风格');
  await submit(page, 'input[type=submit][value="更 新"]');
  assert.match(await textOf(page), /数据更新成功/);

  await page.goto('/admin/admin_loadskin.asp');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.locator('tr:has(input[name=skid][value="1"]) a:text("下载")').click(),
  ]);
  assert.equal(download.suggestedFilename(), 'skin_1.db');
  const folder = await mkdtemp(join(tmpdir(), 'skin-file-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const file = join(folder, download.suggestedFilename());
  await download.saveAs(file);
  assert.equal((await readFile(file)).subarray(0, 15).toString(), 'SQLite format 3');
  clean('download the skin');

  await page.setInputFiles('input[name=skinfile]', file);
  await submit(page, 'input[type=submit][value="上传并导入"]');
  assert.match(await textOf(page), /模版文件导入成功/);
  clean('upload the skin');

  await page.goto('/admin/admin_loadskin.asp');
  const names = await page.locator('tr:has(input[name=skid]) td:nth-child(2)').allInnerTexts();
  assert.equal(names.filter((name) => name.trim() === '下载用的风格').length, 2, 'the copy is listed beside it');
  clean('both listed');

  // Only skin files are taken.
  await page.setInputFiles('input[name=skinfile]', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
  await submit(page, 'input[type=submit][value="上传并导入"]');
  assert.match(await textOf(page), /只能上传模版文件/);
  clean('a text file is refused');
});
