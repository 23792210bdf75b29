// Software and article records through the back end: added with the editor,
// the upload frame and (software) a download address, listed, edited and
// recommended by a batch operation; each record's static page is written,
// and the page of changed pages writes what the edits marked.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

// The first category of the form's choice that may hold records.
async function firstCategory(page, select) {
  return page.locator(`${select} option`).evaluateAll((options) => options.map((o) => o.value).find((v) => v !== ''));
}

async function typeInEditor(page, text) {
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  await page.locator('#WBTB_Composition').click();  // an empty text has a body of no height
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

// Uploads a picture through the form's image frame; returns the stored address.
async function uploadPicture(page, field) {
  const frame = page.frameLocator('iframe#image');
  await frame.locator('input[name=upfile1]').setInputFiles(PNG);
  page.once('dialog', (box) => box.accept());
  await frame.locator('input[type=submit][value="上传文件"]').click();
  await page.waitForFunction((id) => document.getElementById(id).value !== '', field);
  return page.inputValue(`#${field}`);
}

// Finds a record through the list's search form (the site reads GBK addresses).
async function search(page, listPage, title) {
  await page.goto(listPage);
  await page.fill('input[name=keyword]', title);
  await page.selectOption('select[name=key]', 'topic');
  await submit(page, 'input[type=submit][value="查 询..."]');
}

// Ticks the record of the list, picks a batch operation and runs it.
async function batch(page, title, operation) {
  const row = page.locator('tr', { has: page.locator(`a:text("${title}")`) });
  await row.locator('input[type=checkbox]').check();
  await page.check(`input[type=radio][value="${operation}"]`);
  page.once('dialog', (box) => box.accept());
  await submit(page, 'input[type=submit][value="执行操作"]');
}

test('a software record is added, listed, edited and recommended', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 3 } });
  await logIn(page);
  const NAME = '浏览器测试软件';

  await page.goto('/admin/admin_software.asp?action=add');
  await page.selectOption('select[name=sortid]', await firstCategory(page, 'select[name=sortid]'));
  await page.fill('input[name=softname]', NAME);
  await page.fill('input[name=softver]', '1.0');
  await page.fill('input[name=SoftSize]', '2');
  await page.check('input[name=SizeUnit][value=MB]');
  const picture = await uploadPicture(page, 'image1');
  assert.match(picture, /^\/UploadPic\//);
  await page.fill('input[name=DownSite1]', 'http://dl.example.com/test.zip');
  await typeInEditor(page, '浏览器里写的说明');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`添加${NAME}成功`));
  clean('add the software');

  await search(page, '/admin/admin_software.asp', NAME);
  const link = page.locator(`a:text("${NAME}")`);
  const address = await link.getAttribute('href');
  const detail = await page.request.get(new URL(address, page.url()).href);
  assert.equal(detail.status(), 200, 'its page is written');

  await Promise.all([page.waitForURL(/action=edit/), page.locator('a:text("编 辑")').first().click()]);
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  assert.match(await page.frameLocator('#WBTB_Composition').locator('body').innerText(), /浏览器里写的说明/);
  assert.equal(await page.inputValue('input[name=strDownSite1]'), 'http://dl.example.com/test.zip');
  await page.fill('input[name=softver]', '2.0');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`修改${NAME}成功`));
  clean('edit the software');

  await search(page, '/admin/admin_software.asp', NAME);
  await batch(page, NAME, 'isCommend');
  const row = page.locator('tr', { has: page.locator(`a:text("${NAME}")`) });
  assert.equal(await row.locator('img[src="images/jing.gif"]').count(), 1, 'shown as recommended');
  assert.match(await row.innerText(), /2\.0/);
  clean('recommend the software');

  // The generator menu's page of changed pages writes what the edits marked.
  await page.goto('/admin/Create_Changed.asp');
  assert.match(await textOf(page), /将重新生成/);
  await submit(page, 'input[type=submit][value="开始生成"]');
  assert.match(await textOf(page), /全部完成/);
  await page.goto('/admin/Create_Changed.asp');
  assert.match(await textOf(page), /没有需要更新的页面/);
  clean('write the changed pages');
});

test('an article is added, listed, edited and recommended', async (t) => {
  const { page, clean } = await openSite(t, { demo: { articles: 3 } });
  await logIn(page);
  const TITLE = '浏览器测试文章';

  await page.goto('/admin/admin_article.asp?action=add');
  await page.selectOption('select[name=classid]', await firstCategory(page, 'select[name=classid]'));
  await page.fill('input[name=topic]', TITLE);
  await uploadPicture(page, 'image1');
  await typeInEditor(page, '浏览器里写的正文');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`添加${TITLE}成功`));
  clean('add the article');

  await search(page, '/admin/admin_article.asp', TITLE);
  const address = await page.locator(`a:text("${TITLE}")`).getAttribute('href');
  assert.equal((await page.request.get(new URL(address, page.url()).href)).status(), 200, 'its page is written');
  await Promise.all([page.waitForURL(/edit/), page.locator('a:text("编 辑")').first().click()]);
  await page.fill('input[name=writer]', '测试员');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`修改${TITLE}成功`));
  clean('edit the article');

  await search(page, '/admin/admin_article.asp', TITLE);
  await batch(page, TITLE, 'isCommend');
  const row = page.locator('tr', { has: page.locator(`a:text("${TITLE}")`) });
  assert.equal(await row.locator('img[src="images/jing.gif"]').count(), 1, 'shown as recommended');
  clean('recommend the article');
});
