// Backups in the back end: the menu leads to the backup page, a backup is
// made there and downloaded as the archive the server keeps.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { gunzipSync } from 'node:zlib';

import { logIn, openSite, textOf } from '../lib/fixture.js';

test('a backup is made in the back end and downloaded', async (t) => {
  const { site, page, clean } = await openSite(t, { demo: { software: 3, articles: 2 } });
  await logIn(page);
  const left = page.frame({ name: 'left' });
  const main = page.frame({ name: 'main' });
  await Promise.all([main.waitForURL(/admin_backup\.asp$/),
    left.getByRole('link', { name: '数据备份', exact: true }).click()]);
  assert.match(await textOf(main), /还没有备份/);
  clean('the backup page');

  await Promise.all([main.waitForURL(/admin_backup\.asp\?action=make$/),
    main.locator('input[type=submit][value="立即备份"]').click()]);
  const made = /备份已完成：(backup-\d{8}-\d{6}\.tar\.gz)/.exec(await textOf(main));
  assert.ok(made, await textOf(main));
  const name = made[1];
  clean('backup now');

  await main.goto('/admin/admin_backup.asp');
  const row = main.locator('tr', { hasText: name });
  assert.match(await row.innerText(), /KB|MB/);
  const [download] = await Promise.all([page.waitForEvent('download'), row.locator('a:text("下载")').click()]);
  assert.equal(download.suggestedFilename(), name);
  const folder = await mkdtemp(join(tmpdir(), 'backup-file-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const file = join(folder, name);
  await download.saveAs(file);
  const bytes = await readFile(file);
  assert.deepEqual(bytes, await readFile(join(site.root, 'data', 'backups', name)), 'the kept archive, as it is');
  const tar = gunzipSync(bytes).toString('latin1');
  for (const member of ['data/site.db', 'data/site.conf', 'www/style.css', 'orvane-backup.txt']) {
    assert.ok(tar.includes(member), member);
  }
  clean('download');

  // Nothing but a kept backup's name is sent.
  await main.goto('/admin/admin_backup.asp?action=download&file=../secret');
  assert.match(await textOf(main), /没有这个备份文件/);
  clean('a name outside the list');
});
