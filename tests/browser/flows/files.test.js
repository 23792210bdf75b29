// The file manager in a browser: a folder and a text file made, the file
// edited in its pop-up window and renamed, a picture uploaded through the
// manager's upload form (UpFiles.asp, back to the folder), and addresses
// that leave the web root refused.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const MANAGER = '/admin/admin_filemanage.asp';
const REFUSED = '只能管理网站目录以内的文件夹和文件！';

// The list row of the entry named `name`.
const rowOf = (page, name) => page.locator('tr', { has: page.locator(`a:text-is("${name}")`) }).last();

test('files are made, edited, renamed and uploaded; traversal is refused', async (t) => {
  const { site, page, clean } = await openSite(t);
  page.on('dialog', (dialog) => dialog.accept());
  await logIn(page);

  // A new folder in the web root, then a new file in it.
  await page.goto(`${MANAGER}?path=/`);
  await page.check('input[name=action][value=folder]');
  await page.fill('input[name=CreateName]', 'docs');
  await submit(page, 'input[value="确认新建"]');
  await Promise.all([page.waitForURL(/path=%2Fdocs/), rowOf(page, 'docs').locator('a:text-is("docs")').click()]);
  assert.match(await textOf(page), /当前浏览的目录 \/docs\//);
  await page.fill('input[name=CreateName]', 'hello.txt');
  await submit(page, 'input[value="确认新建"]');
  assert.equal(await rowOf(page, 'hello.txt').count(), 1, 'the new file is listed');
  clean('make a folder and a file');

  // Edited in its own window; saving reloads the list and closes the window.
  const [editor] = await Promise.all([
    page.waitForEvent('popup'),
    rowOf(page, 'hello.txt').locator('a:text-is("编 辑")').click(),
  ]);
  editor.on('dialog', (dialog) => dialog.accept());
  await editor.waitForSelector('#FileText');
  await editor.fill('#FileText', 'Hello files\nline two');
  await editor.waitForFunction(() => typeof window.admin_Size === 'function');  // the back end's script has loaded
  const rows = await editor.evaluate(() => document.getElementById('FileText').rows);
  await editor.click('a:has(img[alt="扩大"])');
  await editor.waitForFunction((n) => document.getElementById('FileText').rows === n, rows + 20);
  await Promise.all([editor.waitForEvent('close'), page.waitForEvent('load'), editor.click('input[value="保存文件"]')]);
  const saved = await page.request.get('/docs/hello.txt');
  assert.equal(await saved.text(), 'Hello files\r\nline two');
  clean('edit the file');

  // Renamed.
  await Promise.all([page.waitForURL(/FileName=/), rowOf(page, 'hello.txt').locator('a:text-is("更 名")').click()]);
  assert.equal(await page.inputValue('input[name=NewName]'), 'hello.txt');
  await page.fill('input[name=NewName]', 'renamed.txt');
  await submit(page, 'input[value="确认更名"]');
  assert.equal(await rowOf(page, 'renamed.txt').count(), 1, 'listed under the new name');
  assert.equal(await rowOf(page, 'hello.txt').count(), 0, 'the old name is gone');
  clean('rename the file');

  // Uploaded into the folder the manager shows, and back to it.
  await page.locator('input[name=upfile1]').setInputFiles(PNG);
  await Promise.all([page.waitForURL(/admin_filemanage\.asp/), page.click('input[value="上传文件"]')]);
  await page.waitForLoadState();
  assert.equal(await rowOf(page, PNG.name).count(), 1, 'the uploaded picture is listed');
  assert.equal((await page.request.get(`/docs/${PNG.name}`)).status(), 200);
  clean('upload through the manager');

  // Deleted when ticked.
  await rowOf(page, 'renamed.txt').locator('input[name=FileID]').check();
  await submit(page, 'input[value="删除选中的文件"]');
  assert.equal(await rowOf(page, 'renamed.txt').count(), 0, 'the ticked file is deleted');
  assert.equal(await rowOf(page, PNG.name).count(), 1, 'the other file stays');
  clean('delete a ticked file');

  // Addresses that leave the web root are refused.
  for (const address of [`${MANAGER}?path=/../data/`, `${MANAGER}?path=..%5Cdata`,
    `${MANAGER}?action=edit&stype=edit&FileName=/../data/site.conf`]) {
    await page.goto(address);
    assert.match(await textOf(page), new RegExp(REFUSED), address);
  }
  assert.ok(site.www('docs'), 'the site is still there');
  clean('traversal refused');
});
