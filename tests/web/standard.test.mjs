// The standard album in headless Chromium: pictures with their texts, the
// keys, the slideshow, the music, hostile texts and missing files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import {
  coveredButtons,
  shown,
  stopClock,
  until,
  useAlbum,
  waitForPicture,
  waitForPlayed,
  waitForPlaying,
  withAlbum,
} from './support.mjs';

let album;
let browser;
useAlbum('standard', (a, b) => {
  album = a;
  browser = b;
});

const COUNT = 5;

function text(page, selector) {
  return page.locator(selector).textContent();
}

describe('standard album', () => {
  test('opens on the first picture, loaded, with its texts', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      const picture = await waitForPicture(page, 1, COUNT);
      assert.equal(picture.loaded, true);
      assert.equal(picture.title, '海边');
      assert.deepEqual(
        await page.evaluate(() =>
          ['date', 'place', 'category', 'description'].map((id) => document.getElementById(id).textContent)
        ),
        ['2003年07月14日', '北戴河', '旅游', '第一天的海。\n浪很大。']
      );
      assert.equal(await page.locator('#photo').isVisible(), true);
    });
  });

  test('arrow keys, Home, End and the buttons turn the pictures, round at both ends', async () => {
    const steps = [
      ['ArrowRight', 2],
      ['#next', 3],
      ['ArrowLeft', 2],
      ['End', 5],
      ['ArrowRight', 1],
      ['#prev', 5],
      ['Home', 1],
      ['PageDown', 2],
    ];
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      for (const [input, n] of steps) {
        if (input.startsWith('#')) await page.click(input);
        else await page.keyboard.press(input);
        const picture = await waitForPicture(page, n, COUNT);
        const expected = album.pictures[n - 1];
        assert.equal(picture.title, shown(expected.title), `after ${input}`);
        assert.equal(picture.loaded, expected.present, `picture ${n} loaded after ${input}`);
      }
    });
  });

  // The key map of viewer/core/viewerkeys.h, as in the viewers' test: each key
  // pressed on the second picture while the slideshow runs.
  test('every key of the viewers\' key map does what the viewers do', async () => {
    const keys = [
      ['ArrowLeft', 1, true],
      ['PageUp', 1, true],
      ['Backspace', 1, true],
      ['ArrowRight', 3, true],
      ['PageDown', 3, true],
      ['Home', 1, true],
      ['End', 5, true],
      [' ', 2, false],
      ['Escape', 2, true],
      ['a', 2, true],
    ];
    await withAlbum(browser, album, { clock: true }, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await stopClock(page);
      for (const [key, n, running] of keys) {
        await page.evaluate(() => {
          AlbumPage.showPicture(1);
          AlbumPage.setSlideshow(true);
        });
        await waitForPicture(page, 2, COUNT);
        await page.keyboard.press(key);
        assert.equal((await waitForPicture(page, n, COUNT)).position, `${n} / ${COUNT}`, `after ${key}`);
        assert.equal(await page.evaluate(() => AlbumPage.pictures.running), running, `slideshow after ${key}`);
      }

      // Full screen is the phone's layout, its controls shown on a mouse move
      // and one of them the way out.
      await page.keyboard.press('F11');
      await until(page, 'full screen', () => document.body.classList.contains('full'));
      await page.evaluate(() => document.body.classList.remove('controls'));
      await page.mouse.move(300, 300);
      await page.mouse.move(320, 310);
      await until(page, 'the controls', () => document.body.classList.contains('controls'));
      assert.equal(await text(page, '#fullscreen'), '退出全屏');
      await page.click('#fullscreen');
      await until(page, 'the window again', () => !document.body.classList.contains('full'));
      await page.keyboard.press('F11');
      await until(page, 'full screen', () => document.body.classList.contains('full'));
      await page.keyboard.press('Escape');
      await until(page, 'the window again', () => !document.body.classList.contains('full'));
    });
  });

  // The viewers pass over failed tracks by PlaceToTry, tested on the same cases.
  test('failed tracks are passed over by the viewers\' rule', async () => {
    const cases = JSON.parse(fs.readFileSync(new URL('../data/placetotry.json', import.meta.url), 'utf8'));
    await withAlbum(browser, album, {}, async ({ page }) => {
      const places = await page.evaluate(
        (cases) =>
          cases.map((c) => {
            const failed = {};
            for (const track of c.failed) failed[track] = true;
            return AlbumPage.placeToTry(c.tracks, c.from, failed, c.step);
          }),
        cases
      );
      assert.deepEqual(
        places.map((place, i) => [cases[i].case, place]),
        cases.map((c) => [c.case, c.place])
      );
    });
  });

  test('the slideshow shows the next picture after five seconds of the page clock, until stopped', async () => {
    await withAlbum(browser, album, { clock: true }, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await stopClock(page);
      await page.click('#slideshow');
      assert.equal(await text(page, '#slideshow'), '暂停播放');
      await page.clock.runFor(4999);
      assert.equal((await waitForPicture(page, 1, COUNT)).loaded, true);
      await page.clock.runFor(1);
      assert.equal((await waitForPicture(page, 2, COUNT)).loaded, true);
      await page.clock.runFor(5000);
      await waitForPicture(page, 3, COUNT);

      // The space bar stops it; a click on the button left no focus behind
      // that the key would press again.
      await page.keyboard.press(' ');
      assert.equal(await text(page, '#slideshow'), '自动播放');
      await page.clock.runFor(20000);
      assert.equal((await waitForPicture(page, 3, COUNT)).position, `3 / ${COUNT}`);
    });
  });

  test('the start button starts the slideshow and plays the tracks in order, then round again', async () => {
    await withAlbum(browser, album, { clock: true }, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      await stopClock(page);
      assert.equal(await page.locator('#start').isVisible(), true);
      assert.equal(await text(page, '#start'), '播放');
      assert.equal(await text(page, '#track'), '共 2 首乐曲，点“播放”开始');

      await page.click('#start');
      assert.equal(await page.locator('#start').isVisible(), false);
      await waitForPlaying(session, 'Data/m1.wav');
      await page.clock.runFor(5000);
      await waitForPicture(page, 2, COUNT);

      const { files, names } = await waitForPlayed(session, 3);
      assert.deepEqual({ files, names }, {
        files: ['Data/m1.wav', 'Data/m2.wav', 'Data/m1.wav'],
        names: ['晨曲', '晚歌', '晨曲'],
      });
    });
  });

  test('hostile texts show exactly as written and run nothing', async () => {
    const hostile = album.pictures[1];
    const broken = album.pictures[3];
    await withAlbum(browser, album, {}, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      await until(page, 'the strip', () => document.querySelectorAll('#strip .thumb').length === 5);
      await page.keyboard.press('ArrowRight');
      await waitForPicture(page, 2, COUNT);
      const shownTexts = () =>
        page.evaluate(() => ({
          title: document.getElementById('title').textContent,
          place: document.getElementById('place').textContent,
          description: document.getElementById('description').textContent,
          alt: document.getElementById('photo').alt,
        }));
      assert.deepEqual(await shownTexts(), {
        title: hostile.title,
        place: hostile.place,
        description: hostile.description,
        alt: hostile.title,
      });
      assert.equal(await page.locator('#strip .thumb[data-number="2"]').getAttribute('title'), hostile.title);

      await page.keyboard.press('End');
      await page.keyboard.press('ArrowLeft');
      await waitForPicture(page, 4, COUNT);
      assert.equal((await shownTexts()).title, broken.title);

      // Nothing the texts hold became an element: the page keeps its own three
      // scripts, and every image is the photo or a thumbnail.
      assert.deepEqual(
        await page.evaluate(() => ({
          scripts: [...document.scripts].map((script) => script.getAttribute('src')),
          strangers: [...document.querySelectorAll('body *')]
            .filter((element) => ['B', 'I', 'SVG', 'svg'].includes(element.tagName))
            .map((element) => element.outerHTML),
          images: [...document.images].filter((image) => !image.closest('#slides, .thumb')).length,
        })),
        { scripts: ['Web/album.js', 'Web/page.js', 'Web/touch.js', 'Web/standard.js'], strangers: [], images: 0 }
      );
    });
  });

  test('a missing picture shows a line of text, and the notice names every missing file', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      assert.equal(
        await text(page, '#notice'),
        '这本像册缺少或无法显示这些文件：Data/p3.jpg、Data/s3.jpg、Data/w3'
      );
      assert.equal(await page.locator('#notice').isVisible(), true);

      // Its thumbnail turns into its number once the strip finds it missing.
      const thumb = page.locator('#strip .thumb[data-number="3"]');
      await until(page, 'the missing thumbnail', () => {
        const button = document.querySelector('#strip .thumb[data-number="3"]');
        return button && !button.querySelector('img');
      });
      assert.equal(await thumb.textContent(), '3');
      await thumb.click();
      const picture = await waitForPicture(page, 3, COUNT);
      assert.equal(picture.loaded, false);
      assert.equal(picture.missingLine, '第 3 张图片缺失或已损坏，无法显示');
      assert.equal(picture.title, '丢失的照片');
      assert.equal(await text(page, '#description'), '（这张图片的说明文件缺失或已损坏，无法显示）');

      await page.keyboard.press('ArrowRight');
      const next = await waitForPicture(page, 4, COUNT);
      assert.equal(next.loaded, true);
      assert.equal(next.missingLine, null);
    });
  });

  test('the notice of missing files covers no button', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await until(page, 'the strip', () => document.querySelectorAll('#strip .thumb').length === 5);
      assert.equal(await page.locator('#notice').isVisible(), true);
      assert.deepEqual(await coveredButtons(page, 'button'), []);
    });
  });

  test('each picture has its own link: the address follows the picture, and a reload or a link opens on it', async () => {
    await withAlbum(browser, album, { hash: '#4' }, async ({ page }) => {
      await waitForPicture(page, 4, COUNT);
      assert.equal(await page.title(), `${album.name} - 我的像册`);
      await page.keyboard.press('End');
      await waitForPicture(page, 5, COUNT);
      assert.equal(new URL(page.url()).hash, '#5');
      await page.reload();
      await waitForPicture(page, 5, COUNT);
      await page.goto(page.url().replace(/#5$/, '#2'));
      await waitForPicture(page, 2, COUNT);
      // A number that names no picture opens on the first.
      await page.goto(page.url().replace(/#2$/, '#99'));
      await page.reload();
      await waitForPicture(page, 1, COUNT);
    });
  });

  test('the keyboard alone: Space and Enter press buttons, the strip is one Tab stop, the overview holds the focus', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await until(page, 'the strip', () => document.querySelectorAll('#strip .thumb').length === 5);
      const focused = () =>
        page.evaluate(() => {
          const element = document.activeElement;
          if (element.id) return element.id;
          for (const kind of ['thumb', 'tile']) if (element.classList.contains(kind)) return `${kind} ${element.dataset.number}`;
          return element.tagName;
        });

      // From the page's top to the previous button: one thumbnail on the way.
      const stops = [];
      for (let i = 0; i < 10 && (stops.at(-1) ?? '') !== 'prev'; i++) {
        await page.keyboard.press('Tab');
        stops.push(await focused());
      }
      assert.deepEqual(stops.filter((stop) => stop.startsWith('thumb')), ['thumb 1'], stops.join(', '));
      assert.equal(stops.at(-1), 'prev');

      await page.focus('#next');
      await page.keyboard.press(' ');
      await waitForPicture(page, 2, COUNT);
      await page.keyboard.press('Enter');
      await waitForPicture(page, 3, COUNT);
      assert.equal(await page.evaluate(() => AlbumPage.pictures.running), false);

      // Along the strip with the arrows; Enter shows the picture there.
      await page.focus('#strip .thumb[tabindex="0"]');
      assert.equal(await focused(), 'thumb 3');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      assert.equal(await focused(), 'thumb 5');
      assert.equal((await waitForPicture(page, 3, COUNT)).position, `3 / ${COUNT}`);
      await page.keyboard.press('Enter');
      await waitForPicture(page, 5, COUNT);

      // The overview opens on the picture shown and keeps the focus inside.
      await page.focus('#overview-open');
      await page.keyboard.press('Enter');
      assert.equal(await page.getAttribute('#overview', 'aria-modal'), 'true');
      assert.equal(await focused(), 'tile 5');
      const inside = () => page.evaluate(() => document.getElementById('overview').contains(document.activeElement));
      for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        assert.equal(await inside(), true, `after ${key}`);
      }
      await page.focus('#grid .tile[data-number="5"]');
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await waitForPicture(page, 2, COUNT);
      assert.equal(await page.locator('#overview').isVisible(), false);
      assert.equal(await focused(), 'overview-open');

      await page.keyboard.press('Enter');
      assert.equal(await inside(), true);
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#overview').isVisible(), false);
      assert.equal(await focused(), 'overview-open');
      assert.equal((await waitForPicture(page, 2, COUNT)).position, `2 / ${COUNT}`);
    });
  });

  test('the start button goes once the person moves on, or once the music plays', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      assert.equal(await page.locator('#start').isVisible(), true);
      await page.keyboard.press('ArrowRight');
      await waitForPicture(page, 2, COUNT);
      assert.equal(await page.locator('#start').isVisible(), false);
    });
    await withAlbum(browser, album, {}, async (session) => {
      await waitForPicture(session.page, 1, COUNT);
      await session.page.click('#music-pause');
      await waitForPlaying(session, 'Data/m1.wav');
      assert.equal(await session.page.locator('#start').isVisible(), false);
    });
  });

  test('the music shows where the track is and how long it is, and the bar moves in it', async () => {
    await withAlbum(browser, album, {}, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      assert.equal(await page.locator('#seek').isDisabled(), true);
      await page.click('#start');
      await waitForPlaying(session, 'Data/m1.wav');
      await until(page, 'the length', () => /^00:0\d \/ 00:01$/.test(document.getElementById('track-time').textContent));
      await page.click('#music-pause');
      await page.locator('#seek').fill('800');
      const time = await page.evaluate(() => document.getElementById('player').currentTime);
      assert.ok(time > 1.1 && time < 1.3, `the player at ${time} s after the bar was moved to 80 %`);
    });
  });
});
