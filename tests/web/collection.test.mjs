// The music collection in headless Chromium: its pictures, the music in order
// and its repeat modes, tracks chosen on demand, and a missing track.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  albumPath,
  coveredButtons,
  played,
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
useAlbum('collection', (a, b) => {
  album = a;
  browser = b;
});

const COUNT = 3;
const HOSTILE_NAME = '<img src=x onerror=alert(1)>';
const ALL_NAMES = ['春天', HOSTILE_NAME, '秋风', '冬雪', '第5首', '缺席', '夏夜'];

function text(page, selector) {
  return page.locator(selector).textContent();
}

// The on-demand list as a person reads it: each row's name and tick.
function matchList(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#matches label')].map((row) => ({
      name: row.textContent,
      ticked: row.querySelector('input[type=checkbox]').checked,
    }))
  );
}

async function choose(page, conditions) {
  for (const select of ['by-type', 'by-style', 'by-region', 'by-year', 'by-singer']) {
    await page.selectOption(`#${select}`, conditions[select] ?? '');
  }
}

async function tick(page, name) {
  await page.locator('#matches label', { hasText: name }).locator('input').check();
}

describe('music collection', () => {
  test('pictures: the first loaded with its title; keys, buttons and the automatic change', async () => {
    await withAlbum(browser, album, { clock: true }, async ({ page }) => {
      const first = await waitForPicture(page, 1, COUNT);
      assert.deepEqual([first.loaded, first.title], [true, '春游']);
      await stopClock(page);

      await page.keyboard.press('ArrowRight');
      assert.equal((await waitForPicture(page, 2, COUNT)).title, '秋收');
      await page.click('#prev');
      await waitForPicture(page, 1, COUNT);
      await page.keyboard.press('End');
      assert.equal((await waitForPicture(page, 3, COUNT)).loaded, true);

      await page.click('#auto');
      assert.equal(await text(page, '#auto'), '停止自动');
      await page.clock.runFor(4999);
      await waitForPicture(page, 3, COUNT);
      await page.clock.runFor(1);
      assert.equal((await waitForPicture(page, 1, COUNT)).loaded, true);
      await page.keyboard.press(' ');
      assert.equal(await text(page, '#auto'), '进入自动');
      await page.clock.runFor(20000);
      await waitForPicture(page, 1, COUNT);
    });
  });

  test('the on-demand sheet takes the focus, keeps it inside, takes every key, and Escape gives it back', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await page.focus('#ondemand');
      await page.keyboard.press('Enter');
      const focus = () =>
        page.evaluate(() => ({
          id: document.activeElement.id || document.activeElement.tagName,
          inside: document.getElementById('ondemand-panel').contains(document.activeElement),
        }));
      assert.deepEqual(await focus(), { id: 'by-type', inside: true });
      assert.equal(await page.getAttribute('#ondemand-panel', 'aria-modal'), 'true');
      // Round the sheet and past its end both ways: the focus never leaves it.
      for (const key of [...Array(12).fill('Tab'), 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        assert.equal((await focus()).inside, true, `after ${key}`);
      }
      await page.focus('#ondemand-close');
      for (const key of ['ArrowRight', 'End']) await page.keyboard.press(key);
      assert.equal((await waitForPicture(page, 1, COUNT)).position, `1 / ${COUNT}`);
      assert.equal(await text(page, '#auto'), '进入自动');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#ondemand-panel').isVisible(), false);
      assert.equal((await focus()).id, 'ondemand');
      await page.keyboard.press('Backspace');
      await waitForPicture(page, COUNT, COUNT);
    });
  });

  test('the start button plays every track in order, MIDI through its rendering, past the missing one and round', async () => {
    await withAlbum(browser, album, {}, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      assert.equal(await text(page, '#track'), '共 7 首乐曲，点“播放”开始');
      assert.equal(await text(page, '#notice'), '这本像册缺少或无法显示这些文件：Data/m6.wav');

      await page.click('#start');
      await waitForPlaying(session, 'Data/m1.wav');
      assert.equal(await text(page, '#auto'), '停止自动');
      assert.deepEqual(await waitForPlayed(session, 7, 30000), {
        files: [
          'Data/m1.wav',
          'Data/m2.wav',
          'Data/m3.wav',
          'Data/m4.mid.mp3',
          'Data/m5.wav',
          'Data/m7.wav',
          'Data/m1.wav',
        ],
        names: ['春天', HOSTILE_NAME, '秋风', '冬雪', '第5首', '夏夜', '春天'],
        positions: ['1 / 7', '2 / 7', '3 / 7', '4 / 7', '5 / 7', '7 / 7', '1 / 7'],
      });
      assert.equal(await text(page, '#notice'), '这本像册缺少或无法显示这些文件：Data/m6.wav');
    });
  });

  test('on demand: the conditions together choose the tracks listed', async () => {
    const cases = [
      [{}, ALL_NAMES],
      [{ 'by-type': '歌曲', 'by-region': '港澳台地区' }, ['秋风', '冬雪', '第5首']],
      [{ 'by-type': '歌曲', 'by-region': '港澳台地区', 'by-year': '1998年' }, ['秋风', '第5首']],
      [{ 'by-singer': '甲', 'by-year': '2005年' }, ['缺席', '夏夜']],
      [{ 'by-style': '轻音乐', 'by-singer': '乙' }, [HOSTILE_NAME]],
      [{ 'by-style': '民族' }, ['冬雪']],
      [{ 'by-type': '音乐', 'by-region': '中国内地', 'by-year': '1998年' }, []],
    ];
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      await page.click('#ondemand');
      assert.equal(await page.locator('#ondemand-panel').isVisible(), true);
      // Each list offers every value once, after "all".
      assert.deepEqual(
        await page.evaluate(() =>
          [...document.querySelectorAll('#by-region option, #by-year option')].map((o) => [o.value, o.text])
        ),
        [
          ['', '全部'],
          ['中国内地', '中国内地'],
          ['港澳台地区', '港澳台地区'],
          ['', '全部'],
          ['1998年', '1998年'],
          ['2005年', '2005年'],
        ]
      );
      for (const [conditions, names] of cases) {
        await choose(page, conditions);
        const listed = await matchList(page);
        assert.deepEqual(
          listed.map((row) => row.name),
          names,
          JSON.stringify(conditions)
        );
        assert.equal(await text(page, '#match-count'), `符合点播条件的曲目：${names.length}首`);
      }
      assert.equal(await page.locator('#matches img').count(), 0);
      await page.click('#ondemand-close');
      assert.equal(await page.locator('#ondemand-panel').isVisible(), false);
    });
  });

  test('on demand: the chosen tracks play alone, a missing one passed over, their ticks kept across conditions; dropping them plays all again', async () => {
    await withAlbum(browser, album, {}, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      await page.click('#ondemand');
      assert.equal(await page.locator('#play-chosen').isDisabled(), true);
      await choose(page, { 'by-type': '歌曲', 'by-region': '港澳台地区', 'by-year': '1998年' });
      await tick(page, '秋风');
      await tick(page, '第5首');
      assert.equal(await text(page, '#chosen-count'), '已选择将播放的曲目：2首');

      await choose(page, { 'by-type': '歌曲' });
      assert.deepEqual(await matchList(page), [
        { name: '春天', ticked: false },
        { name: '秋风', ticked: true },
        { name: '冬雪', ticked: false },
        { name: '第5首', ticked: true },
        { name: '缺席', ticked: false },
      ]);
      assert.equal(await text(page, '#chosen-count'), '已选择将播放的曲目：2首');
      // The missing track too: it is passed over when its turn comes.
      await tick(page, '缺席');
      assert.equal(await text(page, '#chosen-count'), '已选择将播放的曲目：3首');

      await page.click('#play-chosen');
      assert.equal(await page.locator('#ondemand-panel').isVisible(), false);
      await waitForPlaying(session, 'Data/m3.wav');
      const chosen = await waitForPlayed(session, 3);
      assert.deepEqual(chosen.files, ['Data/m3.wav', 'Data/m5.wav', 'Data/m3.wav']);
      assert.deepEqual(chosen.positions, ['1 / 3', '2 / 3', '1 / 3']);

      await page.click('#ondemand');
      await page.click('#drop-chosen');
      // The first track started from the whole list is its first.
      const whole = await until(page, 'a track of the whole list', () =>
        window.__played.find((track) => track.position.endsWith(' / 7'))
      );
      assert.deepEqual([albumPath(album, whole.src), whole.position], ['Data/m1.wav', '1 / 7']);
      await page.click('#ondemand');
      assert.equal(await text(page, '#chosen-count'), '已选择将播放的曲目：0首');
      assert.equal(await page.locator('#play-chosen').isDisabled(), true);
    });
  });

  test('repeat one plays the same track again; the buttons show which mode is on', async () => {
    await withAlbum(browser, album, {}, async (session) => {
      const { page } = session;
      await waitForPicture(page, 1, COUNT);
      const modes = () =>
        page.evaluate(() => [
          document.getElementById('repeat-one').getAttribute('aria-pressed'),
          document.getElementById('repeat-all').getAttribute('aria-pressed'),
          !document.getElementById('repeat-note').hidden,
        ]);
      assert.deepEqual(await modes(), ['false', 'true', false]);

      await page.click('#repeat-one');
      assert.deepEqual(await modes(), ['true', 'false', true]);
      await page.click('#start');
      assert.deepEqual((await waitForPlayed(session, 2)).files, ['Data/m1.wav', 'Data/m1.wav']);
      // The next button moves on, and the new track repeats in turn.
      await page.click('#music-next');
      await waitForPlaying(session, 'Data/m2.wav');
      const first = (await played(session)).files.indexOf('Data/m2.wav');
      const repeated = await waitForPlayed(session, first + 2);
      assert.deepEqual(repeated.files.slice(first), ['Data/m2.wav', 'Data/m2.wav']);

      await page.click('#repeat-one');
      assert.deepEqual(await modes(), ['false', 'false', false]);
      await page.click('#repeat-all');
      assert.deepEqual(await modes(), ['false', 'true', false]);
    });
  });

  test('the notice of a missing track covers no button', async () => {
    await withAlbum(browser, album, {}, async ({ page }) => {
      await waitForPicture(page, 1, COUNT);
      assert.equal(await page.locator('#notice').isVisible(), true);
      assert.deepEqual(await coveredButtons(page, 'button'), []);
    });
  });
});
