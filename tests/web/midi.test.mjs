// A MIDI track of the music collection: browsers cannot play MIDI, so the album
// carries a rendering of it, and the page plays that in the track's place.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  waitForPicture,
  waitForPlayed,
  waitForPlaying,
  useAlbum,
  withAlbum,
} from './support.mjs';

let album;
let browser;
useAlbum('collection', (a, b) => {
  album = a;
  browser = b;
});

test('a MIDI track plays through its rendering to its end and again', async () => {
  const midi = album.tracks.find((track) => track.midi);
  assert.equal(fs.existsSync(path.join(album.folder, midi.file + '.mp3')), true, 'the rendering is in the album');
  await withAlbum(browser, album, {}, async (session) => {
    const { page } = session;
    await waitForPicture(page, 1, 3);
    await page.click('#ondemand');
    await page.selectOption('#by-style', midi.style);
    await page.locator('#matches input').check();
    await page.click('#play-chosen');

    await waitForPlaying(session, midi.file + '.mp3');
    // A list of one plays round: the second start comes after the first end.
    const { files, names } = await waitForPlayed(session, 2);
    assert.deepEqual({ files, names }, {
      files: [midi.file + '.mp3', midi.file + '.mp3'],
      names: [midi.name, midi.name],
    });
    assert.equal(await page.locator('#notice').textContent(), '这本像册缺少或无法显示这些文件：Data/m6.wav');
  });
});
