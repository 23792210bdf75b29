// A generator page followed from request to request (each slice refreshes to
// the next) to its result, and a page it wrote.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, textOf } from '../lib/fixture.js';
import { runGenerator, writtenDetailPages } from '../lib/generators.js';

test('the detail page generator runs slice by slice to its result', async (t) => {
  // More records than one slice of the generator writes.
  const { site, page, clean } = await openSite(t, { demo: { software: 160 } });
  await logIn(page);

  const chain = await runGenerator(page, 'Create_SoftInfo.asp', '生成全部下载HTML页', { type: 'all' });
  const slices = chain.filter((url) => /[?&]action=Create(&|$)/.test(url));
  assert.ok(slices.length >= 2, `the run takes more than one request:\n${chain.join('\n')}`);
  assert.match(chain.at(-1), /[?&]type=ok(&|$)/);
  const written = /操作成功:共生成页面(\d+)个/.exec(await textOf(page));
  assert.ok(written, 'the result page says how many pages were written');
  const pages = writtenDetailPages(site);
  assert.equal(Number(written[1]), pages.length);
  assert.ok(pages.length > 150, `more pages than one slice: ${pages.length}`);
  clean('the generator run');

  // A page of the first slice and one of the last.
  for (const path of [pages.at(0), pages.at(-1)]) {
    await page.goto(path);
    assert.ok(await page.locator('h1').count(), `${path} shows a record`);
  }
  clean('generated pages');
});
