// The web album when it cannot work: a browser that runs no script, and an
// album folder that lost its list of pictures and music.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { browserName, launchBrowser, removeAlbums, withAlbum, writeAlbums } from './support.mjs';

let albums;
let browser;
let scriptless; // Firefox turns scripts off for the whole browser only
before(async () => {
  albums = writeAlbums();
  browser = await launchBrowser();
  scriptless = browserName === 'firefox' ? await launchBrowser({ scripts: false }) : browser;
});
after(async () => {
  if (scriptless !== browser) await scriptless?.close();
  await browser?.close();
  removeAlbums(albums);
});

describe('a page that cannot show the album says why', () => {
  for (const kind of ['standard', 'collection']) {
    test(`${kind}: with JavaScript off, the words say what to do and nothing dead is shown`, async () => {
      await withAlbum(scriptless, albums[kind], { javaScript: false }, async ({ page }) => {
        const said = page.locator('noscript p, p.noscript');
        assert.equal(await said.isVisible(), true);
        assert.match(await said.textContent(), /允许 JavaScript/);
        for (const part of ['#stage', '#bar', '#strip', '#heading']) {
          assert.equal(await page.locator(part).isVisible(), false, `${part} is shown`);
        }
      });
    });

    test(`${kind}: without Web/album.js the page names the missing file`, async () => {
      const album = { ...albums[kind], missing: [...albums[kind].missing, 'Web/album.js'] };
      const list = path.join(album.folder, 'Web', 'album.js');
      const kept = fs.readFileSync(list);
      fs.rmSync(list);
      try {
        await withAlbum(browser, album, {}, async ({ page }) => {
          const line = page.locator('#photo-missing');
          assert.equal(await line.isVisible(), true);
          assert.match(await line.textContent(), /缺少文件 Web\/album\.js/);
          assert.match(await page.locator('#notice').textContent(), /Web\/album\.js/);
          assert.equal(await page.locator('#start').isVisible(), false);
          assert.doesNotMatch(await page.locator('body').textContent(), /没有图片/);
        });
      } finally {
        fs.writeFileSync(list, kept);
      }
    });
  }
});
