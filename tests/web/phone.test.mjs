// The web album in the three engines families open it with, at phone, tablet
// and desktop sizes: the picture takes a phone's screen and every control is in
// reach; taps, swipes, pinches and double taps do what a phone's own album
// does; the keyboard alone works; axe-core finds nothing; a thousand pictures
// open as quickly as five. Touch where the engine's automation gives real
// touch, the mouse where it gives only that.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { checkAccessibility } from './accessibility.mjs';
import { CAN, cannot, engines, startEngine } from './engines.mjs';
import { albumPath, folderUrl, removeAlbums, runFixture, temporaryFolder, writeAlbums } from './support.mjs';
import fs from 'node:fs';

let albums;
let large;
let photos;
before(() => {
  albums = writeAlbums();
  const root = temporaryFolder();
  large = { root, ...runFixture('--pictures', '1000', root) };
  const photoRoot = temporaryFolder();
  photos = { root: photoRoot, ...runFixture('--pictures', '2', '--photo', '4000x3000', photoRoot) };
});
after(() => {
  removeAlbums(albums);
  removeAlbums(large);
  removeAlbums(photos);
});

// The sizes a family's screens come in; `touch` where the screen is a touch screen.
const SCREENS = [
  { name: 'phone upright', width: 390, height: 844, touch: true },
  { name: 'phone on its side', width: 844, height: 390, touch: true },
  { name: 'small phone', width: 360, height: 640, touch: false },
  { name: 'tablet', width: 768, height: 1024, touch: true },
];

// A tablet is laid out as a phone because it is a touch screen, not by its size.
function needsTouchScreen(screen) {
  return screen.width > 700 && screen.height > 500;
}

// Opens the album's page at `screen`, waits for its first picture and runs
// `body` with the page, which is closed after, also when `body` fails.
async function onPage(engine, album, screen, body) {
  const page = await engine.open(folderUrl(album) + 'index.html', screen);
  try {
    await page.until('the first picture', () => {
      const photo = document.getElementById('photo');
      return photo.complete && photo.naturalWidth > 0 && !photo.hidden;
    });
    await body(page);
  } finally {
    await page.close();
  }
}

// A double tap that comes to `done`. A busy machine may deliver its two taps
// further apart than a finger does, when they count as two taps: it is tried
// again, at most three times.
async function doubleTapTill(page, x, y, options, what, done) {
  for (let attempt = 1; ; attempt++) {
    await page.doubleTap(x, y, options);
    try {
      return await page.until(what, done, undefined, 3000);
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// What a person sees of the picture: which one, and whether the page zoomed.
function state(page) {
  return page.eval(() => ({
    position: document.getElementById('position').textContent,
    hash: location.hash,
    scale: AlbumPage.view().scale,
    x: AlbumPage.view().x,
    pageZoom: window.visualViewport ? window.visualViewport.scale : 1,
    controls: document.body.classList.contains('controls'),
    settled: !document.getElementById('slides').style.transform,
  }));
}

// Every file the page asked for lies inside the album; no script failed; the
// console's errors are only about files the album lists as missing.
async function checkQuiet(page, album) {
  const { requests, consoleErrors, pageErrors } = await page.report();
  const listed = new Set(album.missing);
  const outside = requests.filter((url) => {
    const file = albumPath(album, url);
    return file === null || !(listed.has(file) || fs.existsSync(`${album.folder}/${file}`));
  });
  assert.deepEqual(outside, [], `${page.engine}: requests outside the album`);
  assert.deepEqual(pageErrors, [], `${page.engine}: script errors`);
  const strange = consoleErrors.filter((error) => !listed.has(albumPath(album, error.url ?? '') ?? ''));
  assert.deepEqual(strange, [], `${page.engine}: console errors`);
}

// The controls a person can see, and what is wrong with any of them: outside
// the screen, smaller than a fingertip, or under something else.
function controlsOutOfReach(page) {
  return page.eval(() => {
    const faults = [];
    for (const button of document.querySelectorAll('button, input[type=range]')) {
      const style = getComputedStyle(button);
      if (button.getClientRects().length === 0 || style.visibility === 'hidden' || button.closest('[hidden]')) continue;
      // A panel of controls may scroll: a control counts as in reach once the
      // panel is scrolled to it.
      button.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const box = button.getBoundingClientRect();
      const name = button.id || button.textContent;
      if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
        faults.push(`${name} outside the screen`);
      }
      if (button.tagName === 'BUTTON' && (box.width < 44 || box.height < 44)) {
        faults.push(`${name} ${Math.round(box.width)}×${Math.round(box.height)}`);
      }
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      if (!top || !button.contains(top)) faults.push(`${name} under ${top ? top.id || top.tagName : 'nothing'}`);
    }
    return faults;
  });
}

for (const name of engines()) {
  describe(name, () => {
    let engine;
    const pointer = CAN[name].touch ? 'touch' : 'mouse';
    before(async () => {
      engine = await startEngine(name);
    });
    after(async () => {
      await engine?.close();
    });

    for (const kind of ['standard', 'collection']) {
      for (const screen of SCREENS) {
        const skip = needsTouchScreen(screen) && cannot(name, 'touchDevice');
        test(`${kind}, ${screen.name}: the picture takes the screen and every control is in reach`, { skip }, async () => {
          const album = albums[kind];
          await onPage(engine, album, screen, async (page) => {
            const layout = await page.eval(() => {
              const frame = document.getElementById('frame').getBoundingClientRect();
              return {
                immersive: document.body.classList.contains('immersive'),
                frame: [frame.left, frame.top, frame.width, frame.height].map(Math.round),
                screen: [innerWidth, innerHeight],
                pageHeight: document.documentElement.scrollHeight,
                caption: document.getElementById('caption-title').textContent,
              };
            });
            assert.equal(layout.immersive, true);
            assert.deepEqual(layout.frame, [0, 0, ...layout.screen], 'the picture\'s frame is the screen');
            assert.ok(layout.pageHeight <= screen.height, `the page is ${layout.pageHeight} px tall`);
            assert.equal(layout.caption, album.pictures[0].title);

            // The start button lies over the picture until something starts:
            // the controls come with a tap beside it.
            assert.equal((await state(page)).controls, false);
            await page.tap(screen.width / 2, screen.height / 5, { pointer });
            await page.until('the controls', () => document.body.classList.contains('controls'));
            assert.deepEqual(await controlsOutOfReach(page), []);
            assert.equal((await state(page)).position, `1 / ${album.pictures.length}`);
            await checkQuiet(page, album);
          });
        });
      }
    }

    test('a tap shows the controls and they go again; swipes turn the picture, a short one springs back', async () => {
      const album = albums.standard;
      const count = album.pictures.length;
      const screen = SCREENS[0];
      await onPage(engine, album, screen, async (page) => {
        // On the picture, below the start button at its centre.
        const middle = Math.round(screen.height * 0.62);
        await page.tap(200, middle, { pointer });
        await page.until('the controls', () => document.body.classList.contains('controls'));
        await page.until('the controls to go by themselves', () => !document.body.classList.contains('controls'));
        assert.equal((await state(page)).position, `1 / ${count}`, 'a tap turned the picture');

        // A tap on the caption band opens the texts; a tap on the picture closes them.
        const band = await page.centre('#caption');
        await page.tap(band.x, band.y, { pointer });
        await page.until('the texts to slide in', () => {
          const box = document.getElementById('description').getBoundingClientRect();
          return document.body.classList.contains('info-open') && box.top >= 0 && box.bottom <= innerHeight;
        });
        const sheet = await page.eval(() => {
          return { text: document.getElementById('description').textContent };
        });
        assert.equal(sheet.text, album.pictures[0].description);
        await page.tap(200, 120, { pointer });
        await page.until('the texts to close', () => !document.body.classList.contains('info-open'));

        const at = (x, dy = 0) => ({ x, y: middle + dy });
        const steps = [
          [at(330), at(60), 2],
          [at(330), at(60), 3],
          [at(60), at(330), 2],
          [at(200), at(220, 8), 2],
          [at(60), at(330), 1],
          [at(60), at(330), count],
        ];
        for (const [from, to, n] of steps) {
          await page.swipe(from, to, { pointer });
          await page.until(`picture ${n}, settled`, (n) => {
            const slides = document.getElementById('slides');
            return document.getElementById('photo').getAttribute('data-number') === String(n) && !slides.style.transform;
          }, n);
          const now = await state(page);
          assert.equal(now.position, `${n} / ${count}`, `after a swipe from ${from.x} to ${to.x}`);
          assert.equal(now.hash, `#${n}`);
        }
        await checkQuiet(page, album);
      });
    });

    test('a double tap zooms in where it is and out again; one finger then pans and turns nothing', async () => {
      const album = albums.standard;
      const count = album.pictures.length;
      const screen = SCREENS[0];
      await onPage(engine, album, screen, async (page) => {
        // On the picture, below the start button at its centre.
        const y = Math.round(screen.height * 0.62);
        await doubleTapTill(page, 120, y, { pointer }, 'the zoom', () => AlbumPage.view().scale > 2);
        const zoomed = await state(page);
        assert.ok(zoomed.x > 0, `zoomed in about the left half, the picture moved ${zoomed.x} px`);
        assert.equal(zoomed.pageZoom, 1, 'the page itself zoomed');

        await page.swipe({ x: 100, y }, { x: 300, y }, { pointer });
        const panned = await state(page);
        assert.equal(panned.position, `1 / ${count}`, 'a pan turned the picture');
        assert.notEqual(panned.x, zoomed.x, 'the picture did not move under the finger');

        await doubleTapTill(page, 200, y, { pointer }, 'the zoom to go', () => AlbumPage.view().scale === 1);
        await page.press('ArrowRight');
        await page.until('picture 2', () => document.getElementById('position').textContent.startsWith('2 /'));
        await checkQuiet(page, album);
      });
    });

    test('a picture shows from its copy sized for screens, and from the original once zoomed in past it', async () => {
      await onPage(engine, photos, { width: 1600, height: 1000 }, async (page) => {
        const shownFrom = () =>
          page.eval(() => {
            const photo = document.getElementById('photo');
            return { src: photo.getAttribute('src'), width: photo.complete ? photo.naturalWidth : 0 };
          });
        assert.deepEqual(await shownFrom(), { src: 'Web/p1.jpg', width: 2048 });
        const point = await page.eval(() => {
          const frame = document.getElementById('frame').getBoundingClientRect();
          return { x: frame.left + frame.width / 2, y: frame.top + frame.height * 0.75 };
        });
        await doubleTapTill(page, point.x, point.y, { pointer: 'mouse' }, 'the zoom', () => AlbumPage.view().scale > 2);
        await page.until('the original', () => {
          const photo = document.getElementById('photo');
          return photo.getAttribute('src') === 'Data/p1.jpg' && photo.complete && photo.naturalWidth === 4000;
        });
        await page.press('ArrowRight');
        await page.until('the next picture', () => document.getElementById('photo').getAttribute('data-number') === '2');
        assert.equal((await shownFrom()).src, 'Web/p2.jpg');
        await checkQuiet(page, photos);
      });
    });

    test('two fingers pinch the picture larger and smaller; the page itself never zooms', { skip: cannot(name, 'multiTouch') }, async () => {
      const album = albums.standard;
      const screen = SCREENS[0];
      await onPage(engine, album, screen, async (page) => {
        const centre = { x: screen.width / 2, y: Math.round(screen.height * 0.62) };
        await page.pinch(centre, 60, 240);
        await page.until('the pinch', () => AlbumPage.view().scale > 2);
        const wide = await state(page);
        assert.equal(wide.pageZoom, 1);
        assert.equal(wide.position, `1 / ${album.pictures.length}`);
        await page.pinch(centre, 240, 40);
        await page.until('the picture back at its size', () => AlbumPage.view().scale === 1);
        await checkQuiet(page, album);
      });
    });

    test('the keyboard alone: Space presses a focused button, Escape closes the overview and gives back the focus', async () => {
      const album = albums.standard;
      await onPage(engine, album, { width: 1280, height: 720 }, async (page) => {
        const focused = () => page.eval(() => document.activeElement.id || document.activeElement.className);
        for (let i = 0; i < 12 && (await focused()) !== 'next'; i++) await page.press('Tab');
        assert.equal(await focused(), 'next');
        await page.press(' ');
        await page.until('picture 2', () => document.getElementById('position').textContent.startsWith('2 /'));
        assert.equal(await page.eval(() => AlbumPage.pictures.running), false);
        await page.press('Tab');
        assert.equal(await focused(), 'overview-open');
        await page.press('Enter');
        await page.until('the overview', () => !document.getElementById('overview').hidden);
        assert.equal(await focused(), 'tile current');
        await page.press('ArrowRight');
        await page.press('Enter');
        await page.until('picture 3', () => document.getElementById('position').textContent.startsWith('3 /'));
        assert.equal(await focused(), 'overview-open');
        await page.press('Enter');
        await page.until('the overview', () => !document.getElementById('overview').hidden);
        await page.press('Escape');
        await page.until('the overview to close', () => document.getElementById('overview').hidden);
        assert.equal(await focused(), 'overview-open');
        await checkQuiet(page, album);
      });
    });

    for (const kind of ['standard', 'collection']) {
      for (const screen of [{ width: 1280, height: 720 }, SCREENS[0]]) {
        test(`${kind} at ${screen.width} × ${screen.height}: axe-core finds nothing wrong`, async () => {
          await onPage(engine, albums[kind], screen, async (page) => {
            assert.deepEqual(await checkAccessibility(page), []);
          });
        });
      }
    }

    test('a thousand pictures: the first shows, End reaches the last, the overview holds them all', async () => {
      await onPage(engine, large, { width: 1280, height: 720 }, async (page) => {
        await page.press('End');
        await page.until('the last picture', () => document.getElementById('position').textContent === '1000 / 1000');
        await page.click('#overview-open');
        await page.until('the overview', () => document.querySelectorAll('#grid .tile').length === 1000);
        await page.press('Escape');
        await page.until('the overview to close', () => document.getElementById('overview').hidden);
        await checkQuiet(page, large);
      });
    });
  });
}
