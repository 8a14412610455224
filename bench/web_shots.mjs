// The README's screenshots of the web album, from the sample albums that
// bench/sample_album writes (<folder>/standard and <folder>/music):
//   docs/web-standard.png, docs/web-music.png   a computer's window, 1280 × 800
//   docs/web-phone-standard.png                 a phone upright and on its side,
//   docs/web-phone-music.png                    its controls shown by a tap
//
//   node bench/web_shots.mjs <sample folder>
//
// Needs the browser tests' Node package (npm ci in tests/web) and Chromium
// (ZELVORA_CHROMIUM, default /usr/bin/chromium). The phone shots are taken at
// twice the pixels and put side by side with ImageMagick's convert.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const sample = process.argv[2];
if (!sample) {
  console.error('usage: node bench/web_shots.mjs <sample folder>');
  process.exit(2);
}
const docs = path.join(root, 'docs');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-web-shots-'));
const index = (album) => pathToFileURL(path.join(sample, album, 'index.html')).href;

const browser = await chromium.launch({
  executablePath: process.env.ZELVORA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});

async function shoot(address, file, options, act) {
  const context = await browser.newContext(options);
  try {
    const page = await context.newPage();
    await page.goto(address);
    await page.waitForFunction(() => {
      const photo = document.getElementById('photo');
      return photo.complete && photo.naturalWidth > 0;
    });
    if (act) await act(page);
    // Thumbnails and transitions settle.
    await page.waitForTimeout(800);
    await page.screenshot({ path: file });
  } finally {
    await context.close();
  }
}

// A tap beside the picture's start button shows the controls.
async function tapForControls(page) {
  const size = page.viewportSize();
  await page.touchscreen.tap(size.width / 2, size.height / 6);
  await page.waitForFunction(() => document.body.classList.contains('controls'));
}

const phone = (width, height) => ({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });

try {
  const desktop = { viewport: { width: 1280, height: 800 } };
  await shoot(`${index('standard')}#2`, path.join(docs, 'web-standard.png'), desktop);
  await shoot(index('music'), path.join(docs, 'web-music.png'), desktop);
  for (const [album, name] of [
    ['standard', 'web-phone-standard.png'],
    ['music', 'web-phone-music.png'],
  ]) {
    const upright = path.join(work, `${album}-upright.png`);
    const onItsSide = path.join(work, `${album}-side.png`);
    await shoot(`${index(album)}#2`, upright, phone(390, 844));
    await shoot(`${index(album)}#2`, onItsSide, phone(844, 390), tapForControls);
    execFileSync('convert', [
      upright, onItsSide, '-background', 'white', '-gravity', 'west', '-splice', '40x0',
      '-gravity', 'center', '+append', '-resize', '50%', path.join(docs, name),
    ]);
  }
  console.log(`written into ${docs}`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
