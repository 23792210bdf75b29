// Small things of the default skin a visitor meets: the facts a list link
// keeps in its tooltip show on lines of their own, and a box with nothing
// to show says so.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openSite } from '../lib/fixture.js';

test('tooltips show their lines and empty boxes say 暂无', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 8, articles: 3 } });
  await page.goto('/');
  const software = new URL(await page.locator('a[href*="/Software/Catalog"][href$=".html"]').first().getAttribute('href'),
    page.url()).href;

  // A link of the home page's lists carries "名称<BR>时间<BR>次数" in its title.
  const found = page.locator('a[title*="<BR>" i]');
  assert.ok(await found.count(), 'a link with facts in its tooltip');
  // Held as an element: once shown, its title no longer matches.
  const related = await found.first().elementHandle();
  await related.hover();
  const title = await related.getAttribute('title');
  assert.ok(!/<br>/i.test(title) && title.includes('\n'), `the tooltip shows lines: ${title}`);
  clean('the home page');

  // Every empty box body of a software page says 暂无.
  await page.goto(software);
  const empty = await page.evaluate(() => [...document.querySelectorAll('.box .body')]
    .filter((el) => el.innerHTML === '')
    .map((el) => getComputedStyle(el, '::before').content));
  assert.ok(empty.every((content) => content === '"暂无"'), `empty boxes: ${empty.join(', ')}`);
  clean('a software page');
});
