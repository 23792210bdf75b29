// The rich-text editor in a back-end form: it loads cleanly, formats typed
// text, keeps it across the HTML mode, fills the form fields when the form is
// sent, grows, inserts links through its dialog and previews the text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';

import { PNG, TEXT } from '../lib/files.js';
import { logIn, openSite } from '../lib/fixture.js';

// The editor markup as the back-end pages write it.
function editorMarkup(site, method = 'Init_HtmlEditor') {
  const printed = execFileSync(process.env.ORVANE_BIN,
    ['call', 'OrvaneAsp.HtmlEditor', method, '--site', site.root], { encoding: 'utf8' });
  return printed.slice(printed.indexOf('response:\n') + 'response:\n'.length);
}

// Static pages are sent as GB2312: characters outside ASCII go as references.
const ascii = (html) => html.replace(/[^\x00-\x7f]/g, (c) => `&#${c.codePointAt(0)};`);

// A form like the article form: the start text in the hidden field "Body", and
// a field "Content"; sending it goes to a page that is not there (the test
// reads the fields as the form is sent).
function writeFormPage(site, method) {
  const page = `<!DOCTYPE html><html><head><meta charset="gb2312"><title>editor</title></head><body>
<form name="myform" method="post" action="about:blank" onsubmit="window.sent = {
  body: this.content1.value, richtext: this.richtext.value, content: this.Content.value }; return false;">
<input type="hidden" name="content1" id="Body" value="&lt;p&gt;start&lt;/p&gt;">
<input type="hidden" name="Content">
${editorMarkup(site, method)}
<input type="submit" id="send" value="send">
</form></body></html>`;
  writeFileSync(site.www('admin', 'editor_form.htm'), ascii(page));
}

async function openEditor(page) {
  await page.goto('/admin/editor_form.htm');
  await page.waitForFunction(() => window.WBTB_bLoad === true);
}

// The HTML in the editing document (which runs no script of its own: the page reads it).
const edited = (page) =>
  page.evaluate(() => document.getElementById('WBTB_Composition').contentDocument.body.innerHTML);

// Puts the caret at the end of the editing document.
async function caretAtEnd(page) {
  await page.frameLocator('#WBTB_Composition').locator('body').click();
  await page.keyboard.press('Control+End');
}

test('the editor formats, switches modes, fills the form, grows, links and previews', async (t) => {
  const { site, page, clean } = await openSite(t);
  writeFormPage(site);

  await openEditor(page);
  const broken = await page.$$eval('#WBTB_Container img',
    (imgs) => imgs.filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.src));
  assert.deepEqual(broken, [], 'every icon the markup names loads');
  const area = page.frameLocator('#WBTB_Composition').locator('body');
  assert.equal(await edited(page), '<p>start</p>', 'the start text comes from the field "Body"');
  clean('load');

  // Type, select the typed word and make it bold.
  await caretAtEnd(page);
  await page.keyboard.type(' hello');
  await page.evaluate(() => {
    const body = document.getElementById('WBTB_Composition').contentDocument.body;
    const text = body.querySelector('p').lastChild;
    const range = body.ownerDocument.createRange();
    range.setStart(text, text.data.indexOf('hello'));
    range.setEnd(text, text.data.length);
    body.ownerDocument.getSelection().removeAllRanges();
    body.ownerDocument.getSelection().addRange(range);
  });
  await page.click('td[title="加粗"]');
  assert.match(await edited(page), /<(b|strong)>hello<\/(b|strong)>/);

  // HTML mode shows the source; back in design mode the text is kept.
  await page.click('#WBTB_TabHtml');
  assert.match(await page.inputValue('#WBTB_Source'), /<(b|strong)>hello<\/(b|strong)>/);
  assert.equal(await page.getAttribute('#WBTB_TabHtml', 'class'), 'WBTB_TabOn');
  await page.click('#WBTB_TabDesign');
  assert.match(await edited(page), /start.*<(b|strong)>hello<\/(b|strong)>/);
  clean('bold and modes');

  // Sending the form while the editor has the focus copies the HTML first.
  await caretAtEnd(page);
  await page.keyboard.type('!');
  await page.evaluate(() => document.forms.myform.requestSubmit());
  const sent = await page.evaluate(() => window.sent);
  for (const field of ['body', 'richtext', 'content']) {
    assert.match(sent[field], /<(b|strong)>hello!?<\/(b|strong)>!?/, `field ${field} holds the HTML`);
  }

  // The size links change the height of the editing area.
  const height = async () => (await page.locator('#WBTB_Composition').boundingBox()).height;
  const before = await height();
  await page.click('a[href="javascript:WBTB_Size(300)"]');
  assert.equal(Math.round(await height() - before), 300);
  await page.click('a[href="javascript:WBTB_Size(-300)"]');
  assert.equal(Math.round(await height()), Math.round(before));
  clean('submit and size');

  // The link dialog refuses a script address and inserts a web address.
  await caretAtEnd(page);
  await page.click('td[title="插入超级链接"]');
  const dialog = page.frameLocator('#WBTB_Dialog');
  await dialog.locator('input[name=url]').fill('javascript:alert(1)');
  await dialog.locator('input[name=text]').fill('site "home"');
  await dialog.locator('#dialog input[type=submit]').click();
  assert.match(await dialog.locator('#message').innerText(), /http:/);
  assert.doesNotMatch(await edited(page), /javascript:/);
  await dialog.locator('input[name=url]').fill('https://example.org/?a=1&b="x"');
  await dialog.locator('select[name=target]').selectOption('_blank');
  await dialog.locator('#dialog input[type=submit]').click();
  await page.locator('#WBTB_Dialog').waitFor({ state: 'detached' });
  const link = area.locator('a');
  assert.equal(await link.getAttribute('href'), 'https://example.org/?a=1&b="x"');
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.equal(await link.innerText(), 'site "home"');
  clean('link dialog');

  // The preview shows the text; the design tab leads back to editing.
  await page.click('#WBTB_TabView');
  // The preview document is written when the tab opens: wait for its text.
  await page.frameLocator('#WBTB_Preview').locator('body', { hasText: 'start hello!' }).waitFor();
  assert.equal(await page.isVisible('#WBTB_Composition'), false);
  await page.click('#WBTB_TabDesign');
  assert.equal(await page.isVisible('#WBTB_Composition'), true);
  assert.equal(await page.getAttribute('#WBTB_TabDesign', 'class'), 'WBTB_TabOn');
  clean('preview');
});

// Buttons that open a dialog; each dialog page loads cleanly and closes again.
const DIALOG_BUTTONS = ['字体颜色', '字体背景颜色', '替换', '插入表情', '插入背景图片', '上传文件', '插入表格',
  '插入超级链接', '插入图片', '插入Flash', '插入Windows Media', '插入Real Media', '插入代码', '插入滚动字幕'];

test('every call of the markup exists, every dialog opens and closes, dialogs insert safely', async (t) => {
  const { site, page, clean } = await openSite(t);
  for (const method of ['Init_HtmlEdit', 'Init_HtmlEditor']) {
    writeFormPage(site, method);
    await openEditor(page);
    const calls = [...new Set(editorMarkup(site, method).match(/WBTB_\w+(?=\()/g))];
    const missing = await page.evaluate((names) => names.filter((name) => typeof window[name] !== 'function'), calls);
    assert.deepEqual(missing, [], `${method}: every function the markup calls exists`);
    clean(`${method} loads`);
  }

  for (const title of DIALOG_BUTTONS) {
    await caretAtEnd(page);
    await page.click(`td[title="${title}"]`);
    await page.frameLocator('#WBTB_Dialog').locator('.cancel').click();
    await page.locator('#WBTB_Dialog').waitFor({ state: 'detached' });
    clean(`dialog of ${title}`);
  }

  // The image dialog: an address with a script is refused, texts stay attribute values.
  await caretAtEnd(page);
  await page.click('td[title="插入图片"]');
  const dialog = page.frameLocator('#WBTB_Dialog');
  await dialog.locator('input[name=url]').fill(' JavaScript:alert(1)');
  await dialog.locator('#dialog input[type=submit]').click();
  assert.match(await dialog.locator('#message').innerText(), /http:/);
  await dialog.locator('input[name=url]').fill('/Editor/images/img.gif');
  await dialog.locator('input[name=alt]').fill('"><script>alert(1)</script>');
  await dialog.locator('input[name=width]').fill('120" onerror="alert(1)');
  await dialog.locator('#dialog input[type=submit]').click();
  await page.locator('#WBTB_Dialog').waitFor({ state: 'detached' });
  const image = await page.evaluate(() => {
    const body = document.getElementById('WBTB_Composition').contentDocument.body;
    const img = body.querySelector('img');
    return { src: img.getAttribute('src'), alt: img.alt, width: img.getAttribute('width'),
      handlers: img.getAttributeNames().filter((name) => name.startsWith('on')), scripts: body.querySelectorAll('script').length };
  });
  assert.deepEqual(image, { src: '/Editor/images/img.gif', alt: '"><script>alert(1)</script>', width: null, handlers: [], scripts: 0 });

  // The table dialog inserts a table; a row is added where the caret is.
  await caretAtEnd(page);
  await page.click('td[title="插入表格"]');
  await page.frameLocator('#WBTB_Dialog').locator('#dialog input[type=submit]').click();
  await page.locator('#WBTB_Dialog').waitFor({ state: 'detached' });
  await page.frameLocator('#WBTB_Composition').locator('td').first().click();
  await page.click('td[title="插入行"]');
  const rows = await page.evaluate(() =>
    document.getElementById('WBTB_Composition').contentDocument.querySelectorAll('table tr').length);
  assert.equal(rows, 3);
  clean('image and table dialogs');
});

test('the back end and the site reach the same editor files', async (t) => {
  const { page, clean } = await openSite(t);
  for (const path of ['/Editor/edit.js', '/admin/Editor/edit.js', '/admin/Editor/dialogs/link.htm']) {
    const reply = await page.request.get(path);
    assert.equal(reply.status(), 200, path);
  }
  clean('editor files');
});

test('an image uploaded through the image dialog is stored and inserted', async (t) => {
  const { site, page, clean } = await openSite(t);
  writeFormPage(site);
  await logIn(page);
  await openEditor(page);
  await caretAtEnd(page);
  await page.click('td[title="插入图片"]');
  const dialog = page.frameLocator('#WBTB_Dialog');
  const upload = dialog.frameLocator('.upload_frame');
  await dialog.locator('.upload_button:enabled').waitFor();

  // A file of a type the image folder does not take is stopped in the browser.
  await upload.locator('input[name=uploadfile]').setInputFiles(TEXT);
  await dialog.locator('.upload_button').click();
  assert.match(await dialog.locator('#message').innerText(), /请选择一个有效的文件/);

  await upload.locator('input[name=uploadfile]').setInputFiles(PNG);
  await dialog.locator('.upload_button').click();
  await dialog.locator('#message', { hasText: '上传成功' }).waitFor();
  const url = await dialog.locator('input[name=url]').inputValue();
  assert.match(url, /^\/UploadPic\/\d{4}-\d{1,2}\/\d+\.png$/);
  assert.ok(existsSync(site.www(...url.slice(1).split('/'))), 'stored below the image folder');

  await dialog.locator('#dialog input[type=submit]').click();
  await page.locator('#WBTB_Dialog').waitFor({ state: 'detached' });
  const img = page.frameLocator('#WBTB_Composition').locator(`img[src="${url}"]`);
  await img.waitFor();
  assert.ok(await img.evaluate((el) => el.complete && el.naturalWidth > 0), 'the stored picture loads in the text');
  clean('image upload');
});
