// An article text with a picture from another server: with the form's
// "save remote pictures" box ticked, the picture is copied into the site's
// picture folder and the stored article shows the copy. The other server is
// a small one of the test's own on 127.0.0.1, which the site may reach
// because its settings allow that address.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

// A server with one picture.
async function pictureServer(t) {
  const server = createServer((request, response) => {
    if (request.url !== '/pics/remote.png') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' }).end(PNG.buffer);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => new Promise((resolve) => server.close(resolve)));
  return `http://127.0.0.1:${server.address().port}/pics/remote.png`;
}

test('a remote picture of an article text is copied into the site', async (t) => {
  const remote = await pictureServer(t);
  const { page, clean } = await openSite(t, { demo: { articles: 1 }, settings: ['remote_allow = 127.0.0.1'] });
  await logIn(page);
  const TITLE = '远程图片文章';

  await page.goto('/admin/admin_article.asp?action=add');
  const category = await page.locator('select[name=classid] option')
    .evaluateAll((options) => options.map((o) => o.value).find((v) => v !== ''));
  await page.selectOption('select[name=classid]', category);
  await page.fill('input[name=topic]', TITLE);
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  // The text as pasted from another site.
  await page.evaluate((src) => {
    document.getElementById('WBTB_Composition').contentDocument.body.innerHTML =
      `<p>别处的图片：<img src="${src}" alt="remote" /> 完</p>`;
  }, remote);
  await page.check('input[name=SaveRemotePic]');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`添加${TITLE}成功`));
  clean('add the article with the box ticked');

  // The article's page shows the copy from the site's picture folder.
  await page.goto('/admin/admin_article.asp');
  await page.fill('input[name=keyword]', TITLE);
  await page.selectOption('select[name=key]', 'topic');
  await submit(page, 'input[type=submit][value="查 询..."]');
  const address = await page.locator(`a:text("${TITLE}")`).getAttribute('href');
  await page.goto(new URL(address, page.url()).href);
  const picture = page.locator('img[alt=remote]');
  const src = await picture.getAttribute('src');
  assert.match(src, /^\/UploadPic\/\d{4}-\d{1,2}\/\d+\.png$/, 'the text points at the site\'s copy');
  assert.ok(await picture.evaluate((img) => img.complete && img.naturalWidth === 1), 'the copy shows');
  const copy = await page.request.get(src);
  assert.equal(copy.status(), 200);
  assert.deepEqual(Buffer.from(await copy.body()), PNG.buffer);
  clean('the article page');
});
