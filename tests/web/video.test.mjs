// The album's video as a phone or a chat app's preview opens it: a <video>
// element playing the file from the album folder, with no server.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { browserName, launchBrowser, runFixture, temporaryFolder } from './support.mjs';

let root;
let album;
let browser;
before(async () => {
  root = temporaryFolder();
  album = runFixture('--video', root);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test(`${browserName} plays the album's video with its pictures and sound`, async () => {
  assert.equal(path.basename(album.video), '家庭.mp4');
  const page = await browser.newPage();
  try {
    const html = path.join(album.folder, 'video-check.html');
    fs.writeFileSync(html, '<!doctype html><meta charset="utf-8"><video src="家庭.mp4" muted playsinline></video>');
    await page.goto(pathToFileURL(html).href);
    const meta = await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const video = document.querySelector('video');
          video.addEventListener('error', () => reject(new Error(`media error ${video.error?.code}`)));
          const ready = () =>
            resolve({ width: video.videoWidth, height: video.videoHeight, duration: video.duration });
          if (video.readyState >= 1) ready();
          else video.addEventListener('loadedmetadata', ready);
        }),
    );
    assert.deepEqual([meta.width, meta.height], [1280, 720]);
    // A title card of 3 s and 5 s for each of the two pictures.
    assert.ok(Math.abs(meta.duration - 13) < 0.1, `lasts ${meta.duration} s`);

    // It plays on its own, and its sound is decoded as it goes.
    await page.evaluate(() => document.querySelector('video').play());
    let played;
    for (let tries = 0; tries < 100; tries += 1) {
      played = await page.evaluate(() => {
        const video = document.querySelector('video');
        return {
          time: video.currentTime,
          sound: video.mozHasAudio ?? (video.webkitAudioDecodedByteCount ?? 0) > 0,
        };
      });
      if (played.time > 1) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await page.evaluate(() => document.querySelector('video').pause());
    assert.ok(played.time > 1, `played ${played.time} s`);
    assert.equal(played.sound, true, 'no sound decoded');

    // The middle of the first picture's time shows the picture, not black,
    // and its caption band is darker than the picture above it. Chromium
    // counts every file:// page an origin of its own and keeps the frame's
    // pixels from the page; there the frames it drew are counted instead.
    const light = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const video = document.querySelector('video');
          video.addEventListener(
            'seeked',
            () => {
              const canvas = document.createElement('canvas');
              canvas.width = 1280;
              canvas.height = 720;
              const context = canvas.getContext('2d');
              context.drawImage(video, 0, 0);
              try {
                context.getImageData(0, 0, 1, 1);
              } catch {
                resolve({ frames: video.getVideoPlaybackQuality().totalVideoFrames });
                return;
              }
              const mean = (y0, y1) => {
                const data = context.getImageData(0, y0, 1280, y1 - y0).data;
                let sum = 0;
                for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
                return sum / (data.length / 4) / 3;
              };
              resolve({ picture: mean(200, 500), band: mean(650, 720) });
            },
            { once: true },
          );
          video.currentTime = 5.5;
        }),
    );
    if (light.frames !== undefined) {
      assert.equal(browserName, 'chromium');
      assert.ok(light.frames > 20, `${light.frames} frames drawn`);
    } else {
      assert.ok(light.picture > 40, `picture area mean ${light.picture}`);
      assert.ok(light.band < light.picture, `band ${light.band}, picture ${light.picture}`);
    }
  } finally {
    await page.close();
  }
});
