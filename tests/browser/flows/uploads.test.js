// The software form's two picture fields, each with its own upload frame:
// a picture sent through a frame lands in that frame's field only, and the
// saved preview picture shows in the software page's screenshot box.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PNG } from '../lib/files.js';
import { logIn, openSite, submit, textOf } from '../lib/fixture.js';

async function typeInEditor(page, text) {
  await page.waitForFunction(() => window.WBTB_bLoad === true);
  await page.locator('#WBTB_Composition').click();  // an empty text has a body of no height
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

// Sends the picture through the frame `frameId`; waits until field `fieldId` holds its address.
async function uploadThrough(page, frameId, fieldId) {
  const frame = page.frameLocator(`iframe#${frameId}`);
  await frame.locator('input[name=upfile1]').setInputFiles(PNG);
  page.once('dialog', (box) => box.accept());  // "文件上传成功!"
  await frame.locator('input[type=submit][value="上传文件"]').click();
  await page.waitForFunction((id) => document.getElementById(id).value !== '', fieldId);
  return page.inputValue(`#${fieldId}`);
}

test('each upload frame of the software form fills its own picture field', async (t) => {
  const { page, clean } = await openSite(t, { demo: { software: 1 } });
  await logIn(page);
  const NAME = '两张图片的软件';

  await page.goto('/admin/admin_software.asp?action=add');
  const sort = await page
    .locator('select[name=sortid] option')
    .evaluateAll((options) => options.map((o) => o.value).find((v) => v !== ''));
  await page.selectOption('select[name=sortid]', sort);
  await page.fill('input[name=softname]', NAME);
  await page.fill('input[name=SoftSize]', '1');

  const preview = await uploadThrough(page, 'preview', 'image2');
  assert.match(preview, /^\/UploadPic\/.+\.png$/);
  assert.equal(await page.inputValue('#image1'), '', 'the thumbnail field is left alone');
  const thumbnail = await uploadThrough(page, 'image', 'image1');
  assert.match(thumbnail, /^\/UploadPic\/.+\.png$/);
  assert.notEqual(thumbnail, preview);
  assert.equal(await page.inputValue('#image2'), preview, 'the preview field keeps its picture');
  await page.fill('input[name=DownSite1]', 'http://dl.example.com/two.zip');
  await typeInEditor(page, '有界面预览和缩略图');
  await submit(page, 'input[type=submit][value="提 交"]');
  assert.match(await textOf(page), new RegExp(`添加${NAME}成功`));
  clean('add the software with both pictures');

  // The software page's screenshot box shows the preview picture.
  await page.goto('/admin/admin_software.asp');
  await page.fill('input[name=keyword]', NAME);
  await page.selectOption('select[name=key]', 'topic');
  await submit(page, 'input[type=submit][value="查 询..."]');
  const address = await page.locator(`a:text("${NAME}")`).getAttribute('href');
  await page.goto(new URL(address, page.url()).href);
  const shot = page.locator('.box', { has: page.locator('h3:text("软件截图")') });
  assert.equal(await shot.locator(`img[src="${preview}"]`).count(), 1, 'the screenshot box shows the preview');
  clean('the software page');
});
