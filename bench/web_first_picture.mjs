// How long the standard web album takes, from navigation to its first picture
// shown, with 1000 pictures against 10: a thousand pictures should cost the
// first picture little (goal: median ratio at most 1.5).
//
//   node bench/web_first_picture.mjs [rounds]
//
// Needs the built fixture program (ZELVORA_WEB_FIXTURE, default
// build/tests/web_album_fixture), the browser tests' Node package (npm ci in
// tests/web) and Chromium (ZELVORA_CHROMIUM, default /usr/bin/chromium).
// Each round opens both albums in fresh browser contexts, the small one first
// in odd rounds and the large one first in even rounds, and times each in the
// page: performance.now() counts from the start of navigation. A picture counts
// as shown at the first frame after its load event, loaded and visible.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const rounds = Number(process.argv[2] || 9);
const fixture = process.env.ZELVORA_WEB_FIXTURE || path.join(root, 'build/tests/web_album_fixture');
const SMALL = 10;
const LARGE = 1000;

function writeAlbum(pictures, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const written = JSON.parse(execFileSync(fixture, ['--pictures', String(pictures), folder], { encoding: 'utf8' }));
  return pathToFileURL(path.join(written.folder, 'index.html')).href;
}

// Installed before the page's own scripts: notes the time of the first frame
// drawn after the photo has loaded.
function watchFirstPicture() {
  window.__firstPicture = null;
  document.addEventListener(
    'load',
    (event) => {
      const photo = event.target;
      if (photo.id !== 'photo' || window.__firstPicture !== null) return;
      requestAnimationFrame(() => {
        const box = photo.getBoundingClientRect();
        const shown = photo.naturalWidth > 0 && !photo.hidden && box.width > 0 && box.height > 0;
        if (shown && window.__firstPicture === null) window.__firstPicture = performance.now();
      });
    },
    true
  );
}

async function firstPicture(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  try {
    await context.addInitScript(watchFirstPicture);
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit' });
    const handle = await page.waitForFunction(() => window.__firstPicture, null, { timeout: 30000 });
    return await handle.jsonValue();
  } finally {
    await context.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-web-bench-'));
const browser = await chromium.launch({
  executablePath: process.env.ZELVORA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const small = writeAlbum(SMALL, path.join(work, 'small'));
  const large = writeAlbum(LARGE, path.join(work, 'large'));
  // One unmeasured pass of each warms the browser and the file cache.
  await firstPicture(browser, small);
  await firstPicture(browser, large);

  const ratios = [];
  console.log(`round  ${SMALL} pictures (ms)  ${LARGE} pictures (ms)  ratio`);
  for (let round = 1; round <= rounds; round++) {
    let a;
    let b;
    if (round % 2) {
      a = await firstPicture(browser, small);
      b = await firstPicture(browser, large);
    } else {
      b = await firstPicture(browser, large);
      a = await firstPicture(browser, small);
    }
    ratios.push(b / a);
    console.log(
      `${String(round).padStart(5)}  ${a.toFixed(1).padStart(18)}  ${b.toFixed(1).padStart(20)}  ${(b / a).toFixed(2)}`
    );
  }
  const verdict = median(ratios) <= 1.5 ? 'within' : 'over';
  console.log(`median ratio ${median(ratios).toFixed(2)} (goal at most 1.5: ${verdict})`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
