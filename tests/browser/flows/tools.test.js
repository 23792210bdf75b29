// The site tools: an address blocked through the blocked-address list and
// refused, the list refusing to shut out the administrator without asking,
// the address unblocked again; and a word replaced in every article title
// through the three steps of the bulk replacement.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const VISITOR = '198.51.100.7';
const REFUSED = /您的IP地址已被本站限制访问/;

// A second browser whose requests come through the site's (trusted, local)
// proxy from `address`.
async function visitorFrom(t, context, site, address) {
  const visitor = await context.browser().newContext({
    baseURL: site.base,
    extraHTTPHeaders: { 'X-Forwarded-For': address },
  });
  t.after(() => visitor.close());
  return visitor.newPage();
}

// Chooses the option of `select` whose text is `name`, ignoring case (the
// database may fold names).
async function choose(page, select, name) {
  const value = await page.locator(`${select} option`).evaluateAll(
    (options, wanted) => options.find((o) => o.text.toLowerCase() === wanted)?.value, name.toLowerCase());
  assert.ok(value, `${select} offers ${name}`);
  await page.selectOption(select, value);
}

async function refused(page) {
  await page.goto('/admin/admin_main.asp');
  return REFUSED.test(await textOf(page));
}

test('an address is blocked, refused and unblocked', async (t) => {
  const { site, context, page, clean } = await openSite(t);
  await logIn(page);
  const visitor = await visitorFrom(t, context, site, VISITOR);
  const other = await visitorFrom(t, context, site, '203.0.113.5');
  assert.ok(!(await refused(visitor)), 'nobody is blocked yet');

  // The add form suggests the visitor's network.
  await page.goto(`/admin/admin_lockip.asp?action=add&userip=${VISITOR}`);
  assert.equal(await page.inputValue('input[name=ip1]'), '198.51.100.*');
  await submit(page, 'input[type=submit][value="添 加"]');
  assert.match(await textOf(page), /添加限制IP成功！/);
  clean('block the address');

  assert.ok(await refused(visitor), 'the blocked visitor is refused');
  assert.ok(!(await refused(other)), 'another visitor is not');

  // The list shows the pattern; a list that holds our own address asks first.
  await page.goto('/admin/admin_lockip.asp');
  assert.equal(await page.inputValue('textarea[name=ips]'), '198.51.100.*');
  await page.fill('textarea[name=ips]', '198.51.100.*\n127.0.0.*');
  await submit(page, 'input[type=submit][value="修 改"]');
  assert.match(await textOf(page), /您现在的IP地址 127\.0\.0\.1 在这个限制列表中/);
  await page.goto('/admin/admin_lockip.asp');
  assert.equal(await page.inputValue('textarea[name=ips]'), '198.51.100.*', 'nothing stored unconfirmed');
  clean('the own-address question');

  // Unblocked: an empty list, and the visitor is let in at once.
  await page.fill('textarea[name=ips]', '');
  await submit(page, 'input[type=submit][value="修 改"]');
  assert.match(await textOf(page), /更新限制IP成功！/);
  assert.ok(!(await refused(visitor)), 'the unblocked visitor is let in');
  clean('unblock the address');
});

test('a word is replaced in every article title', async (t) => {
  const { page, clean } = await openSite(t, { demo: { articles: 4 } });
  await logIn(page);

  const search = async (find) => {
    await page.goto('/admin/admin_replace.asp');
    await choose(page, 'select[name=TableName]', 'OV_Article');
    await submit(page, 'input[type=submit][value="下一步"]');
    await choose(page, 'select[name=ColumnName]', 'title');
    await page.fill('input[name=oldString]', find);
    await submit(page, 'input[type=submit][value="开始查找"]');
    return /本次搜索找到了 (\d+) 个相关字符串/.exec(await textOf(page))?.[1];
  };

  assert.equal(await search('（'), '4');
  await page.fill('input[name=newString]', '【');
  await submit(page, 'input[type=submit][value="开始替换"]');
  assert.match(await textOf(page), /批量替换操作成功，共更新了 4 条信息！/);
  clean('replace in the titles');

  assert.equal(await search('（'), '0');
  assert.equal(await search('【'), '4');
  clean('search again');
});
