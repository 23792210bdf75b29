// A visitor's search: the box in the head of a static page, a result followed
// to its page, and a long result list paged through.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openSite, textOf } from '../lib/fixture.js';

// The titles of the results the page shows.
async function resultTitles(page) {
  return page.locator('.search-row .search-title a').allInnerTexts();
}

test('a visitor searches from a static page, opens a result and pages through a long list', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 30, articles: 50 } });

  // The home page is a written file; its head holds the search box.
  await page.goto('/');
  assert.match(page.url(), /\/(index\.html)?$/);
  const software = page.locator('a[href*="/Software/Catalog"]').filter({ hasText: /[\u4e00-\u9fff]{2}/ }).first();
  const name = (await software.innerText()).trim();
  const keyword = name.slice(0, 2);
  await page.fill('.top-search input[name=keyword]', keyword);
  await Promise.all([page.waitForURL(/\/search\.asp\?keyword=/), page.click('.top-search input[type=submit]')]);
  const found = /共找到 (\d+) 个/.exec(await textOf(page));
  assert.ok(found, `the number of results: ${(await textOf(page)).slice(0, 600)}`);
  const titles = await resultTitles(page);
  assert.ok(titles.some((title) => title.includes(keyword)), `a result holds ${keyword}: ${titles.join(', ')}`);
  assert.ok(await page.locator('.search-row em', { hasText: keyword }).count(), 'the keyword is marked');
  clean('search from the box');

  // A result leads to its written page.
  const result = page.locator('.search-row .search-title a', { hasText: keyword }).first();
  const target = await result.getAttribute('href');
  assert.match(target, /\.html$/);
  await Promise.all([page.waitForURL(`**${target}`), result.click()]);
  assert.ok((await page.locator('h1').innerText()).includes(keyword));
  clean('follow a result');

  // Every demo article title holds "（": three pages of twenty, newest first.
  await page.fill('.top-search input[name=keyword]', '（');
  await Promise.all([page.waitForURL(/\/search\.asp\?/), page.click('.top-search input[type=submit]')]);
  await page.selectOption('.search-form select[name=type]', 'article');
  await Promise.all([page.waitForURL(/type=article/), page.click('.search-form input[type=submit]')]);
  assert.match(await textOf(page), /共找到 50 个/);
  const seen = new Set();
  for (let n = 1; n <= 3; ++n) {
    const shown = await resultTitles(page);
    assert.equal(shown.length, n < 3 ? 20 : 10, `page ${n}`);
    for (const title of shown) {
      assert.ok(!seen.has(title), `${title} shown once`);
      seen.add(title);
    }
    if (n < 3) {
      await Promise.all([page.waitForLoadState('load'), page.locator('.pagebar a', { hasText: '下一页' }).first().click()]);
      await page.waitForURL(new RegExp(`page=${n + 1}`));
    }
  }
  assert.equal(seen.size, 50);
  clean('page through the results');
});
