// A poll created and edited in the back end, shown by the public poll box
// and voted on by a visitor, once.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

test('a poll is created, edited and voted on once', async (t) => {
  const { context, page, clean } = await openSite(t);
  await logIn(page);
  const TOPIC = '你最常用的下载工具';

  await page.goto('/admin/admin_vote.asp?action=add');
  await page.fill('input[name=topic]', TOPIC);
  await page.fill('input[name=Choose_1]', '工具甲');
  await page.fill('input[name=Choose_2]', '工具乙');
  await page.fill('input[name=bgcolor]', 'EEF4FF');
  await submit(page, 'input[type=submit][value="保存投票"]');
  assert.match(await textOf(page), new RegExp(`添加${TOPIC}成功`));
  clean('add the poll');

  await page.goto('/admin/admin_vote.asp');
  await Promise.all([page.waitForURL(/action=edit/), page.locator('a:text("编辑投票")').first().click()]);
  await page.fill('input[name=FontColor]', 'not a colour');
  await submit(page, 'input[type=submit][value="保存投票"]');
  assert.match(await textOf(page), /颜色必须是六位十六进制数字/);
  await page.goto('/admin/admin_vote.asp');
  await Promise.all([page.waitForURL(/action=edit/), page.locator('a:text("编辑投票")').first().click()]);
  await page.check('input[name=VoteType][value="1"]');
  await submit(page, 'input[type=submit][value="保存投票"]');
  assert.match(await textOf(page), new RegExp(`修改${TOPIC}成功`));
  clean('edit the poll');

  // A visitor (no back-end session) votes through the public box.
  const visitor = await context.browser().newContext({ baseURL: new URL(page.url()).origin });
  t.after(() => visitor.close());
  const box = await visitor.newPage();
  await box.goto('/vote.htm');
  assert.match(await textOf(box), new RegExp(TOPIC));
  await box.check('input[name=choose][value="1"]');
  await box.check('input[name=choose][value="2"]');  // a poll of several choices
  const [result] = await Promise.all([visitor.waitForEvent('page'), box.click('input[type=submit][value="投票"]')]);
  await result.waitForLoadState();
  assert.match(await textOf(result), /投票成功/);
  assert.match(await textOf(result), /1 票 \(50%\)/);

  const [again] = await Promise.all([visitor.waitForEvent('page'), box.click('input[type=submit][value="投票"]')]);
  await again.waitForLoadState();
  assert.match(await textOf(again), /您已经投过票了/);
  clean('vote');
});
