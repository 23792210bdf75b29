// Friend links kept in the back end: one added with a logo uploaded through
// the form's upload frame, one text link that the home page of a static
// site shows by itself (the server's own publishing), reordered and locked
// from the list, and an address that may not be linked refused.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

const TEXT_LINK = { name: '浏览器友链', url: 'https://friend.example/' };
const LOGO_LINK = { name: '图片友链', url: 'https://logo.example/' };

// The public home page once it satisfies `wanted` (the server writes it a
// moment after the change), or as it stands after the attempts.
async function homePageWhen(page, wanted) {
  let html = '';
  for (let i = 0; i < 60; i += 1) {
    if (i) await page.waitForTimeout(500);
    await page.goto('/');
    html = await page.content();
    if (wanted(html)) break;
  }
  return html;
}

const rowOf = (page, name) => page.locator('tr', { has: page.locator(`td:text-is("${name}")`) });

test('friend links added in the back end reach the static home page by themselves', async (t) => {
  const { page, clean } = await openSite(t, {
    demo: { software: 3 }, settings: ['auto_publish = 1', 'auto_publish_delay = 1'],
  });
  await logIn(page);

  // A text link, from the list's add link.
  await page.goto('/admin/admin_link.asp');
  await Promise.all([page.waitForURL('**/admin_link.asp?action=add'), page.click('a:text-is("添加友情链接")')]);
  await page.fill('input[name=Linkname]', TEXT_LINK.name);
  await page.fill('input[name=lurl]', TEXT_LINK.url);
  await page.fill('input[name=readme]', '浏览器里添加的友情链接');
  await submit(page, 'input[type=submit][value="保存链接"]');
  assert.match(await textOf(page), new RegExp(`添加友情链接 ${TEXT_LINK.name} 成功`));
  clean('add a text link');

  // An address that is not a web address is refused.
  await page.goto('/admin/admin_link.asp?action=add');
  await page.fill('input[name=Linkname]', '坏链接');
  await page.fill('input[name=lurl]', 'javascript:alert(1)');
  await submit(page, 'input[type=submit][value="保存链接"]');
  assert.match(await textOf(page), /网站地址只能以 http:\/\/ 或 https:\/\/ 开头/);
  clean('a bad address');

  // A logo link: the logo goes up through the upload frame, which fills the field.
  await page.goto('/admin/admin_link.asp?action=add');
  await page.fill('input[name=Linkname]', LOGO_LINK.name);
  await page.fill('input[name=lurl]', LOGO_LINK.url);
  await page.check('input[name=islogo][value="1"]');
  const upload = page.frameLocator('iframe#image');
  await upload.locator('input[name=upfile1]').setInputFiles(PNG);
  page.once('dialog', (box) => box.accept());
  await upload.locator('input[type=submit][value="上传文件"]').click();
  await page.waitForFunction(() => document.forms.myform.image1.value !== '');
  const logo = await page.inputValue('input[name=image1]');
  assert.match(logo, /^\/UploadPic\/\d{4}-\d{1,2}\/\d+\.png$/);
  await submit(page, 'input[type=submit][value="保存链接"]');
  assert.match(await textOf(page), new RegExp(`添加友情链接 ${LOGO_LINK.name} 成功`));
  clean('add a logo link');

  // Both are listed; the logo shows in its row.
  await page.goto('/admin/admin_link.asp');
  assert.equal(await rowOf(page, TEXT_LINK.name).count(), 1);
  assert.equal(await rowOf(page, LOGO_LINK.name).locator(`img[src="${logo}"]`).count(), 1);
  clean('the list');

  // The home page shows both without a generator being pressed.
  const home = await homePageWhen(page, (html) => html.includes(TEXT_LINK.name) && html.includes(logo));
  assert.ok(home.includes(`href="${TEXT_LINK.url}"`), 'the home page links the text link');
  assert.ok(home.includes(`src="${logo}"`), 'the home page shows the logo');
  clean('the home page');

  // Locked from the list (after a confirmation), the text link leaves the home page.
  await page.goto('/admin/admin_link.asp');
  await rowOf(page, TEXT_LINK.name).locator('input[name=linkid]').check();
  await page.check('input[name=type][value="lock"]');
  page.once('dialog', (box) => box.accept());
  await submit(page, 'input[type=submit][value="执行操作"]');
  assert.match(await rowOf(page, TEXT_LINK.name).innerText(), /已锁定/);
  // Its order number saved from the list.
  await rowOf(page, LOGO_LINK.name).locator('input[name^=order]').fill('0');
  await submit(page, 'input[type=submit][value="保存排序"]');
  assert.equal(await rowOf(page, LOGO_LINK.name).locator('input[name^=order]').inputValue(), '0');
  clean('lock and order');

  const after = await homePageWhen(page, (html) => !html.includes(TEXT_LINK.name));
  assert.ok(!after.includes(TEXT_LINK.name), 'a locked link is not shown');
  assert.ok(after.includes(`src="${logo}"`));
  clean('the home page after the lock');
});
