// The article section as an administrator builds it and a visitor reads it:
// the article and listing generators followed to their results, the home,
// latest and hot generators, then the static pages from the article home
// through a listing in each order to an article with its comments and
// related articles.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { test } from 'node:test';

import { logIn, openSite, textOf } from '../lib/fixture.js';
import { runGenerator } from '../lib/generators.js';

// The generated article pages ("Catalog3/12.html"), below www/Article.
function articlePages(site) {
  const folder = site.www('Article');
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true }).filter((path) => /^Catalog\d+\/\d+\.html$/.test(path));
}

test('the article section is generated and read page by page', async (t) => {
  const { site, page, clean } = await openSite(t, { demo: { software: 3, articles: 180 } });
  await logIn(page);

  const articles = await runGenerator(page, 'Create_Article.asp', '生成全部文章HTML页', { type: 'all' });
  assert.ok(articles.filter((url) => /[?&]action=Create(&|$)/.test(url)).length >= 2,
    `180 articles take more than one request:\n${articles.join('\n')}`);
  const written = /操作成功:共生成页面(\d+)个/.exec(await textOf(page));
  assert.ok(written, 'the result page says how many article pages were written');
  assert.equal(Number(written[1]), articlePages(site).length);
  clean('the article generator');

  await runGenerator(page, 'Create_Listing.asp', '生成文章列表', { order: 'All' });
  assert.match(await textOf(page), /操作完成:共生成文章列表\d+个/);
  clean('the listing generator');

  // Opening these generates: the article start page's buttons lead to them.
  for (const [button, generator, done] of [['生成文章首页', /Create_ArticleIndex/i, '生成文章首页的HTML页完成!'],
    ['生成更新文章', /Create_NewArticle/i, '生成最近更新文章的HTML页完成!'],
    ['生成热门文章', /Create_HotArticle/i, '生成热门文章的HTML页完成!']]) {
    await page.goto('/admin/Create_Article.asp');
    await Promise.all([page.waitForURL(generator), page.locator(`input[type=button][value="${button}"]`).click()]);
    await page.waitForLoadState('load');
    assert.ok((await textOf(page)).includes(done), `${button} says it is done`);
  }
  clean('the home, latest and hot generators');

  // A visitor: the article home, a category listing and its other orders.
  await page.goto('/Article/Index.html');
  const listing = page.locator('a[href*="Listing/Catalog"]').first();
  await Promise.all([page.waitForURL(/Listing_Indate_Desc_1\.html$/), listing.click()]);
  for (const order of ['文章标题', '浏览次数', '更新时间']) {
    await Promise.all([page.waitForEvent('load'), page.locator('.sl-order a', { hasText: order }).click()]);
    assert.ok(await page.locator('table.list a[href*="Article/Catalog"]').count(), `${page.url()} lists articles`);
  }
  clean('the article home and a listing in each order');

  // An article with its neighbours, reader comments and related articles.
  const first = page.locator('table.list a[href*="Article/Catalog"]').first();
  const title = (await first.innerText()).trim();
  await Promise.all([page.waitForURL(/Article\/Catalog\d+\/\d+\.html$/), first.click()]);
  assert.equal((await page.locator('h1.art-title').innerText()).trim(), title);
  let withComments = null;
  for (const path of articlePages(site)) {
    await page.goto(`/Article/${path}`);
    if ((await page.locator('.essay').innerText()).includes('用户名：')) {
      withComments = path;
      break;
    }
  }
  assert.ok(withComments, 'some article shows its reader comments');
  assert.ok(await page.locator('.soft-side a[href*="Article/Catalog"]').count(), 'the side column links articles');
  clean('article pages');

  // The latest articles of every type and the hot list.
  await page.goto('/Article/NewArticle.html');
  const types = await page.locator('option[value^="NewArticle"]').count();
  assert.ok(types > 1, 'the latest page offers a page per article type');
  await page.goto('/Article/NewArticle1.html');
  assert.ok(await page.locator('a[href*="Article/Catalog"]').count(), 'the latest articles of a type link articles');
  await page.goto('/Article/HotArticle_1.html');
  assert.ok(await page.locator('a[href*="Article/Catalog"]').count(), 'the hot list links articles');
  clean('latest and hot articles');
});
