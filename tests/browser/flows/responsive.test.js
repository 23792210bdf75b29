// The default skin on a phone and on a desktop: the visitors' pages fit a
// phone's screen (no sideways scrolling, no text below 12px in the main
// column, the side column under the main one) and keep their fixed width and
// side column on a wide screen. A screenshot of each page is kept in
// artifacts/.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { openSite } from '../lib/fixture.js';

const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), '..', 'artifacts');
const PHONE = { width: 375, height: 800 };
const DESKTOP = { width: 1280, height: 900 };

// Runs in the page: its width, the text of the main column smaller than 12px,
// and where the page, the main column and the side column are.
function measure() {
  const small = [];
  for (const el of document.querySelectorAll('.main, .main *')) {
    const ownText = [...el.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    if (!ownText || !el.getClientRects().length || getComputedStyle(el).visibility !== 'visible') continue;
    const size = parseFloat(getComputedStyle(el).fontSize);
    if (size < 12) small.push(`<${el.tagName.toLowerCase()} class="${el.className}"> ${size}px: ${el.textContent.trim().slice(0, 20)}`);
  }
  const place = (selector) => {
    const el = document.querySelector(selector);
    return el && el.getBoundingClientRect().toJSON();
  };
  return {
    scrollWidth: document.documentElement.scrollWidth,
    innerWidth: window.innerWidth,
    small,
    widthSetting: parseInt(document.querySelector('.page').style.width, 10),
    page: place('.page'),
    main: place('.soft-main, .home-main'),
    side: place('.soft-side, .home-side'),
  };
}

test('the visitors\' pages fit a phone\'s screen and keep their layout on a desktop', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 12, articles: 12 } });
  mkdirSync(ARTIFACTS, { recursive: true });

  // The pages: each with a piece that shows it is the page meant.
  const linked = async (selector) => new URL(await page.locator(selector).first().getAttribute('href'), page.url()).href;
  await page.goto('/');
  const pages = [
    { name: 'home', address: page.url(), shows: '.home' },
    { name: 'list', address: await linked('a[href*="/Sorting/Catalog"]'), shows: '.sl-row' },
    { name: 'software', address: await linked('a[href*="/Software/Catalog"][href$=".html"]'), shows: 'table.soft-info' },
  ];
  const software = page.locator('a[href*="/Software/Catalog"]').filter({ hasText: /[\u4e00-\u9fff]{2}/ }).first();
  const keyword = (await software.innerText()).trim().slice(0, 2);
  // The search through the box in the head (it sends the keyword as the site reads it).
  await page.fill('.top-search input[name=keyword]', keyword);
  await Promise.all([page.waitForURL(/\/search\.asp\?keyword=/), page.click('.top-search input[type=submit]')]);
  pages.push({ name: 'search', address: page.url(), shows: '.search-row' });
  await page.goto('/Article/Index.html');
  pages.push({ name: 'article', address: await linked('a[href*="/Article/Catalog"][href$=".html"]'), shows: '.art-title' });
  clean('find the pages');

  for (const screen of [PHONE, DESKTOP]) {
    await page.setViewportSize(screen);
    for (const { name, address, shows } of pages) {
      const where = `${name} at ${screen.width}px`;
      await page.goto(address);
      assert.ok(await page.locator(shows).count(), `${where}: ${shows} is on the page`);
      assert.match(await page.locator('meta[name=viewport]').getAttribute('content'), /width=device-width/, where);
      const seen = await page.evaluate(measure);
      assert.ok(seen.scrollWidth <= seen.innerWidth,
        `${where}: no sideways scrolling (the page is ${seen.scrollWidth}px wide)`);
      assert.deepEqual(seen.small, [], `${where}: no text below 12px in the main column`);
      if (screen === PHONE) {
        assert.equal(seen.page.width, screen.width, `${where}: the page is as wide as the screen`);
        if (seen.side) {
          assert.ok(seen.side.top >= seen.main.bottom, `${where}: the side column is under the main column`);
          assert.equal(seen.side.width, seen.main.width, `${where}: the side column is as wide as the main one`);
        }
      } else {
        assert.equal(seen.page.width, seen.widthSetting, `${where}: the page keeps the width of its setting`);
        if (seen.side) {
          assert.ok(seen.side.left >= seen.main.right, `${where}: the side column is beside the main column`);
          assert.equal(seen.side.top, seen.main.top, `${where}: side by side`);
        }
      }
      await page.screenshot({ path: join(ARTIFACTS, `responsive-${screen.width}-${name}.png`), fullPage: true });
      clean(where);
    }
  }
});
