// Visitors' comments: one posted under a static software page waits, is
// approved in the back end and reaches the page with no button pressed; with
// approval switched off, one posted under an article page is shown at once.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const SETTINGS = ['auto_publish = 1', 'auto_publish_delay = 1', 'comment_code = 0'];

// Opens `address` until its text holds `piece`, or (`shown` false) no longer
// holds it: the site writes the page by itself.
async function waitForText(page, address, piece, shown = true) {
  let text = '';
  for (let i = 0; i < 60 && text.includes(piece) !== shown; i += 1) {
    if (i) await page.waitForTimeout(500);
    await page.goto(address);
    text = await textOf(page);
  }
  assert.equal(text.includes(piece), shown, `${address} ${shown ? 'shows' : 'no longer shows'} ${piece}`);
}

// The address of the first written record page that `home` links under `folder`.
async function firstPage(page, folder, home = '/') {
  await page.goto(home);
  const link = page.locator(`a[href*="/${folder}/Catalog"][href$=".html"]`).first();
  return new URL(await link.getAttribute('href'), page.url()).href;
}

// Writes a comment in the form under a record page and sends it.
async function postComment(page, address, name, text) {
  await page.goto(address);
  await page.fill('.comment-form input[name=username]', name);
  await page.fill('.comment-form textarea[name=content]', text);
  await submit(page, '.comment-form input[type=submit]');
  return textOf(page);
}

test('a comment on a static software page is approved and reaches the page by itself', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 5 }, settings: SETTINGS });
  const address = await firstPage(page, 'Software');
  const text = '界面清爽，下载很快 <b>不是标签</b>';
  const answer = await postComment(page, address, '小李', text);
  assert.match(answer, /经管理员审核后显示/);
  clean('post a comment');

  await page.goto(address);
  assert.ok(!(await textOf(page)).includes('界面清爽'), 'a waiting comment is not shown');

  await logIn(page);
  await page.goto('/admin/admin_comment.asp?state=wait');
  const row = page.locator('tr', { hasText: '界面清爽' });
  await row.locator('input[type=checkbox][name=id]').check();
  await page.check('input[name=action][value=pass]');
  page.once('dialog', (dialog) => dialog.accept());
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.equal(await page.locator('tr', { hasText: '界面清爽' }).count(), 0, 'no longer waiting');
  await page.goto('/admin/admin_comment.asp?state=pass');
  assert.match(await page.locator('tr', { hasText: '界面清爽' }).last().innerText(), /已显示/);
  clean('approve it in the back end');

  await waitForText(page, address, '界面清爽，下载很快 <b>不是标签</b>');
  assert.match(await textOf(page), /共有 \d+ 条评论/);
  assert.equal(await page.locator('.essay b', { hasText: '不是标签' }).count(), 0, 'the text stays text');
  clean('the public page shows it');
});

test('with approval switched off a comment on an article page is shown at once', async (t) => {
  const { page, clean } = await openSite(t, { demo: { articles: 5 }, settings: SETTINGS });
  await logIn(page);
  await page.goto('/admin/admin_setting.asp');
  await page.check('input[name=set8][value="0"]');
  await submit(page, 'input[type=submit][value=" 保存设置 "]');
  assert.match(await textOf(page), /网站设置已保存/);
  clean('switch approval off');

  const address = await firstPage(page, 'Article', '/Article/Index.html');
  await waitForText(page, address, '审核后显示', false);  // written again after the setting changed
  const answer = await postComment(page, address, '读者甲', '讲得很清楚，谢谢');
  assert.match(answer, /您的评论已经发表/);
  clean('post a comment');

  await waitForText(page, address, '讲得很清楚，谢谢');
  clean('the article page shows it');
});
