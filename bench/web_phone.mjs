// The web album on a phone (Chromium at 390 × 844 with touch), three figures:
//   1. the first picture of a 1000-picture album against a 10-picture one, from
//      navigation to the first frame that shows it (goal: median ratio ≤ 1.2);
//   2. the renderer's memory after 100 steps through camera-sized photos against
//      its memory once the first picture shows (goal: ≤ 1.3), for this page and,
//      beside it, the page as it was at OLD_PAGE (the commit before pictures
//      sized for screens); and the same once Chromium is told that memory runs
//      short, when it drops its cache of pictures no longer shown;
//   3. the bytes the page reads until the first picture shows and the page is
//      idle, this page against the page at OLD_PAGE (goal: ≤ 1/4).
// Each pair is measured in alternating order, round by round, and the median of
// the per-round ratios is given.
//
//   node bench/web_phone.mjs [rounds] [first|bytes|memory]
//
// Needs the built fixture program (ZELVORA_WEB_FIXTURE, default
// build/tests/web_album_fixture), the browser tests' Node package (npm ci in
// tests/web), Chromium (ZELVORA_CHROMIUM, default /usr/bin/chromium) and git,
// for the old page's files.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const rounds = Number(process.argv[2] || 7);
const fixture = process.env.ZELVORA_WEB_FIXTURE || path.join(root, 'build/tests/web_album_fixture');
const OLD_PAGE = process.env.OLD_PAGE || '947ebc6';
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const STEPS = 100;

function writeAlbum(folder, pictures, photo) {
  fs.mkdirSync(folder, { recursive: true });
  const args = ['--pictures', String(pictures), ...(photo ? ['--photo', photo] : []), folder];
  return JSON.parse(execFileSync(fixture, args, { encoding: 'utf8', maxBuffer: 1 << 28 })).folder;
}

// A copy of the album's page files as they were at OLD_PAGE, beside the same
// Data: the old page reads the album.js of today, whose keys it has.
function withOldPage(folder) {
  const old = `${folder}-old`;
  fs.mkdirSync(path.join(old, 'Web'), { recursive: true });
  fs.symlinkSync(path.join(folder, 'Data'), path.join(old, 'Data'));
  fs.copyFileSync(path.join(folder, 'Web/album.js'), path.join(old, 'Web/album.js'));
  const file = (name) => execFileSync('git', ['-C', root, 'show', `${OLD_PAGE}:album/web/${name}`]);
  for (const name of ['album.css', 'page.js', 'standard.js']) fs.writeFileSync(path.join(old, 'Web', name), file(name));
  const head = file('head.html').toString();
  fs.writeFileSync(path.join(old, 'index.html'), file('standard.html').toString().replace('<head>\n', `<head>\n${head}`));
  return old;
}

const url = (folder) => pathToFileURL(path.join(folder, 'index.html')).href;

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
        if (photo.naturalWidth > 0 && box.width > 0 && window.__firstPicture === null) {
          window.__firstPicture = performance.now();
        }
      });
    },
    true
  );
}

async function onPhone(browser, address, work) {
  const context = await browser.newContext(PHONE);
  try {
    await context.addInitScript(watchFirstPicture);
    const page = await context.newPage();
    const files = new Set();
    page.on('request', (request) => files.add(request.url()));
    await page.goto(address, { waitUntil: 'commit' });
    await (await page.waitForFunction(() => window.__firstPicture, null, { timeout: 60000 })).jsonValue();
    return await work(page, files);
  } finally {
    await context.close();
  }
}

const firstPicture = (browser, address) =>
  onPhone(browser, address, (page) => page.evaluate(() => window.__firstPicture));

// The bytes of every file the page asked for once it is idle after its first picture.
const firstBytes = (browser, address) =>
  onPhone(browser, address, async (page, files) => {
    await page.waitForLoadState('networkidle');
    await page.waitForTimeout(500);
    let bytes = 0;
    for (const file of files) bytes += fs.statSync(fileURLToPath(file)).size;
    return bytes;
  });

// The proportional set size of every renderer process, in bytes.
async function rendererMemory(browser) {
  const cdp = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    let total = 0;
    for (const process of processInfo.filter((p) => p.type === 'renderer')) {
      const rollup = fs.readFileSync(`/proc/${process.id}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]) * 1024;
    }
    return total;
  } finally {
    await cdp.detach();
  }
}

// Memory once the first picture shows, and after STEPS pictures more, each
// shown (loaded and drawn) before the next step. Each in a browser of its own:
// one told that memory runs short stays sparing afterwards.
async function memoryGrowth(address) {
  const own = await launch();
  try {
    return await memoryIn(own, address);
  } finally {
    await own.close();
  }
}

const memoryIn = (browser, address) =>
  onPhone(browser, address, async (page) => {
    await page.waitForTimeout(1000);
    const first = await rendererMemory(browser);
    for (let step = 2; step <= STEPS + 1; step++) {
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(
        (n) => {
          const photo = document.getElementById('photo');
          const at = document.getElementById('position').textContent.split(' / ')[0];
          return at === String(n) && photo.complete && photo.naturalWidth > 0;
        },
        step,
        { timeout: 60000 }
      );
    }
    await page.waitForTimeout(1000);
    const after = await rendererMemory(browser);
    // What of it is the browser's cache of pictures no longer shown: Chromium
    // lets it go when the system runs short of memory.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
    await page.waitForTimeout(1500);
    return { first, after, pressed: await rendererMemory(browser) };
  });

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Runs `measure(a)` and `measure(b)` in alternating order for `count` rounds.
async function pair(label, count, measure, a, b, show, ratioOf) {
  const ratios = [];
  console.log(`\n${label}`);
  for (let round = 1; round <= count; round++) {
    let x;
    let y;
    if (round % 2) {
      x = await measure(a);
      y = await measure(b);
    } else {
      y = await measure(b);
      x = await measure(a);
    }
    const ratio = ratioOf(x, y);
    ratios.push(ratio);
    console.log(`  round ${round}: ${show(x)}  ${show(y)}  ratio ${ratio.toFixed(3)}`);
  }
  return median(ratios);
}

function launch() {
  return chromium.launch({
    executablePath: process.env.ZELVORA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
}

// `node bench/web_phone.mjs [rounds] [first|bytes|memory]` measures one figure alone.
const only = process.argv[3];
const wanted = (figure) => !only || only === figure;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-web-phone-'));
const browser = await launch();
try {
  const small = wanted('first') && writeAlbum(path.join(work, 'small'), 10, '1600x1200');
  const large = wanted('first') && writeAlbum(path.join(work, 'large'), 1000, '1600x1200');
  const photos = writeAlbum(path.join(work, 'photos'), STEPS + 1, '4000x3000');
  const old = withOldPage(photos);
  if (wanted('first')) for (const address of [small, large]) await firstPicture(browser, url(address));
  const ms = (value) => `${value.toFixed(1)} ms`;
  const mb = (value) => `${(value / 1048576).toFixed(1)} MB`;

  const first = wanted('first') && await pair(
    'first picture: 10 pictures, 1000 pictures',
    rounds,
    (folder) => firstPicture(browser, url(folder)),
    small,
    large,
    ms,
    (a, b) => b / a
  );
  const bytes = wanted('bytes') && await pair(
    'bytes read for the first picture: this page, the old page',
    rounds,
    (folder) => firstBytes(browser, url(folder)),
    photos,
    old,
    mb,
    (a, b) => a / b
  );
  const growthRounds = [];
  const growth = wanted('memory') && await pair(
    `renderer memory, first picture → after ${STEPS} steps: this page, the old page`,
    Math.min(rounds, 3),
    async (folder) => {
      const m = await memoryGrowth(url(folder));
      if (folder === photos) growthRounds.push(m);
      return m;
    },
    photos,
    old,
    (m) =>
      `${mb(m.first)} → ${mb(m.after)} (×${(m.after / m.first).toFixed(2)}), ` +
      `short of memory ${mb(m.pressed)} (×${(m.pressed / m.first).toFixed(2)})`,
    (a) => a.after / a.first
  );
  const kept = growth && median(growthRounds.map((m) => m.pressed / m.first));
  if (first) console.log(`\nfirst picture, 1000 against 10 pictures: median ratio ${first.toFixed(2)} (goal ≤ 1.2)`);
  if (bytes) console.log(`bytes for the first picture, against the old page: median ratio ${bytes.toFixed(3)} (goal ≤ 0.25)`);
  if (growth) console.log(`renderer memory after ${STEPS} steps against the first picture: median ×${growth.toFixed(2)} (goal ≤ 1.3)`);
  if (growth) console.log(`  the same once Chromium is told memory runs short: median ×${kept.toFixed(2)}`);
  console.log(`load: ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
