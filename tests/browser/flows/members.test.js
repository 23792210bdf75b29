// Members: a visitor registers and signs in, is refused a program for a
// higher group, is moved to that group (with points) in the back end, then
// downloads it and sees the points it took on the member's own page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const NAME = '会员专用软件';
const FILE = 'http://dl.example.com/member.zip';

async function typeInEditor(page, text) {
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  await page.locator('#WBTB_Composition').click();  // an empty text has a body of no height
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

// The download address of the record's page (the site writes it on saving).
async function downloadAddress(page) {
  await page.goto('/admin/admin_software.asp');
  await page.fill('input[name=keyword]', NAME);
  await page.selectOption('select[name=key]', 'topic');
  await submit(page, 'input[type=submit][value="查 询..."]');
  await page.goto(new URL(await page.locator(`a:text("${NAME}")`).getAttribute('href'), page.url()).href);
  return new URL(await page.locator('a[href*="download.asp"]').first().getAttribute('href'), page.url()).href;
}

test('a member registers, is moved to a higher group and downloads with points', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 1 }, settings: ['register_code = 0'] });

  // The back end: a group of grade 5, and a program for it that costs 3 points.
  await logIn(page);
  await page.goto('/admin/admin_usergroup.asp?action=add');
  await page.fill('input[name=GroupName]', '高级会员');
  await page.fill('input[name=Grades]', '5');
  await submit(page, 'input[type=submit][value="保存会员组"]');
  assert.match(await textOf(page), /添加会员组 高级会员 成功/);
  await page.goto('/admin/admin_software.asp?action=add');
  const category = await page.locator('select[name=sortid] option')
    .evaluateAll((options) => options.map((o) => o.value).find((v) => v !== ''));
  await page.selectOption('select[name=sortid]', category);
  await page.fill('input[name=softname]', NAME);
  await page.fill('input[name=softver]', '1.0');
  await page.fill('input[name=SoftSize]', '2');
  await page.check('input[name=SizeUnit][value=MB]');
  await page.selectOption('select[name=isMember]', '5');
  await page.fill('input[name=MoneyNum]', '3');
  await page.fill('input[name=DownSite1]', FILE);
  await typeInEditor(page, '只给高级会员下载');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`添加${NAME}成功`));
  const download = await downloadAddress(page);
  clean('a group and a program for it');

  // A visitor opens an account and signs in.
  await page.goto('/user/reg.asp');
  const form = page.locator('form.member-form');
  await form.locator('input[name=username]').fill('Browser会员');
  await form.locator('input[name=password]').fill('member-secret');
  await form.locator('input[name=password2]').fill('member-secret');
  await form.locator('input[name=email]').fill('member@example.com');
  await submit(page, 'form.member-form input[type=submit][value="注册"]');
  assert.match(await textOf(page), /您的账户已经开通/);
  await page.goto('/user/login.asp');
  await page.fill('form.member-form input[name=username]', 'browser会员');
  await page.fill('form.member-form input[name=password]', 'member-secret');
  await Promise.all([page.waitForURL('**/user/index.asp'), page.click('form.member-form input[type=submit]')]);
  assert.match(await textOf(page), /Browser会员/);
  assert.match(await textOf(page), /点数：\s*0\b/);
  clean('register and sign in');

  // The program is for a higher group: a page says so, and no file is given.
  await page.goto(download);
  assert.match(await textOf(page), /会员组等级不够/);
  clean('refused the program');

  // The back end moves the member to the group and gives 10 points.
  await page.goto('/admin/admin_user.asp');
  await page.fill('input[name=keyword]', 'browser');
  await submit(page, 'input[type=submit][value="查 询"]');
  await Promise.all([page.waitForURL(/action=edit/), page.locator('a:text("编 辑")').first().click()]);
  await page.selectOption('select[name=groupid]', { label: '高级会员（等级 5）' });
  await page.fill('input[name=points]', '10');
  await submit(page, 'input[type=submit][value="保存会员"]');
  assert.match(await textOf(page), /修改会员 Browser会员 成功/);
  clean('moved to the group');

  // Now the download goes to the file, and takes its points once that day.
  for (let i = 0; i < 2; i += 1) {
    const answer = await page.request.get(download, { maxRedirects: 0 });
    assert.equal(answer.status(), 302);
    assert.equal(answer.headers().location, FILE);
  }
  await page.goto('/user/index.asp');
  const own = await textOf(page);
  assert.match(own, /点数：\s*7\b/);
  assert.match(own, new RegExp(`${NAME}.*扣除 3 点`));
  clean('downloaded with points');

  // The member changes the password and signs out; the program is refused again.
  await page.fill('form.member-form input[name=oldpassword]', 'member-secret');
  await page.fill('form.member-form input[name=password]', 'member-secret-2');
  await page.fill('form.member-form input[name=password2]', 'member-secret-2');
  await submit(page, 'form.member-form input[type=submit][value="修改密码"]');
  assert.match(await textOf(page), /密码已经修改/);
  await submit(page, 'input[type=submit][value="退出登录"]');
  await page.goto(download);
  assert.doesNotMatch(await textOf(page), /会员组等级不够/);
  assert.equal((await page.request.get(download, { maxRedirects: 0 })).status(), 200);
  clean('password changed and signed out');

  // Locked from the back end's list, the member cannot sign in with the new password.
  await page.goto('/admin/admin_user.asp');
  await page.locator('input[name=userid]').first().check();
  await page.check('input[name=type][value="lock"]');
  page.once('dialog', (box) => box.accept());
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.match(await textOf(page), /已锁定/);
  await page.goto('/user/login.asp');
  await page.fill('form.member-form input[name=username]', 'Browser会员');
  await page.fill('form.member-form input[name=password]', 'member-secret-2');
  await submit(page, 'form.member-form input[type=submit]');
  assert.match(await textOf(page), /您的账户已被锁定/);
  clean('locked in the back end');
});
