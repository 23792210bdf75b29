// An advertisement added in the ad back end appears on a software detail page
// once the page is generated again.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';
import { generateSoftwarePages } from '../lib/generators.js';

const AD = { link: 'http://ads.example.com/browser', name: '浏览器测试广告' };

// A public record of the demo data (its first one is locked).
const SOFTID = 2;
const adImage = (src) => `a[href="${AD.link}"] img[src="${src}"]`;

test('an advertisement added in the back end shows on a regenerated detail page', async (t) => {
  const { site, page, clean } = await openSite(t, { demo: { software: 3 } });
  await logIn(page);

  const detail = await generateSoftwarePages(page, site, { from: SOFTID, to: SOFTID });
  await page.goto(detail);
  assert.equal(await page.locator(`a[href="${AD.link}"]`).count(), 0, 'no such advertisement yet');
  clean('the detail page before');

  await page.goto('/admin/admin_adcolumn.asp');
  await Promise.all([page.waitForURL('**/admin_adcolumn.asp?action=add'), page.click('th a:text-is("添加广告")')]);
  await page.selectOption('select[name=ColumnID]', { label: '下载信息页广告' });
  await page.selectOption('select[name=AdsType]', { label: '内容页广告' });
  await page.fill('input[name=HomeName]', AD.name);
  await page.fill('input[name=LinkUrl]', AD.link);
  await page.fill('textarea[name=Remark]', '浏览器里添加的广告');
  // The picture goes up through the form's upload frame, which fills the field.
  const upload = page.frameLocator('iframe#image');
  await upload.locator('input[name=upfile1]').setInputFiles(PNG);
  page.once('dialog', (box) => box.accept());
  await upload.locator('input[type=submit][value="上传文件"]').click();
  await page.waitForFunction(() => document.forms.myform.image1.value !== '');
  const image = await page.inputValue('input[name=image1]');
  assert.match(image, /^\/UploadPic\/\d{4}-\d{1,2}\/\d+\.png$/);
  await page.fill('input[name=width]', '120');
  await page.fill('input[name=height]', '60');
  await page.check('input[name=LinkType][value="0"]');
  await submit(page, 'input[type=submit][value="保存广告"]');
  assert.match(await textOf(page), /成功/);
  await page.goto('/admin/admin_adcolumn.asp?ColumnID=3');
  assert.equal(await page.locator(`img[src="${image}"]`).count(), 1, 'the list previews the new advertisement');
  await page.check('input[name=chkall]');
  const rows = page.locator('input[name=seladsid]');
  assert.deepEqual(await rows.evaluateAll((boxes) => boxes.map((box) => box.checked)),
    Array(await rows.count()).fill(true), '"全选/反选" ticks every row');
  clean('add the advertisement');

  assert.equal(await generateSoftwarePages(page, site, { from: SOFTID, to: SOFTID }), detail);
  await page.goto(detail);
  const shown = page.locator(adImage(image));
  assert.equal(await shown.count(), 1, 'the advertisement is on the regenerated page');
  assert.ok(await shown.evaluate((img) => img.complete && img.naturalWidth > 0), 'its image loads');
  clean('the regenerated detail page');
});
