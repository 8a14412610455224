// What the browser tests of the web album share: albums written by the program's
// own writer (the fixture program), headless Chromium, and a page session that
// records every request, console error, uncaught error and dialog, so that each
// test can end by checking the page stayed inside its album and quiet.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { PAGE_WATCH } from './engines.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// ZELVORA_BROWSER chooses the engine: chromium (the default) or firefox.
export const browserName = process.env.ZELVORA_BROWSER || 'chromium';

async function loadBrowserType() {
  let playwright;
  try {
    playwright = await import('playwright-core');
  } catch (error) {
    throw new Error(
      `playwright-core cannot be loaded from ${path.join(here, 'node_modules')}: ` +
        `run "npm ci" in tests/web first (tools/zelvora.sh test does). ${error.message}`
    );
  }
  if (!['chromium', 'firefox'].includes(browserName)) throw new Error(`ZELVORA_BROWSER=${browserName}: chromium or firefox`);
  return playwright[browserName];
}

const browserType = await loadBrowserType();

function fixtureProgram() {
  const program = process.env.ZELVORA_WEB_FIXTURE;
  if (!program) {
    throw new Error('ZELVORA_WEB_FIXTURE must name the built web_album_fixture program (ctest sets it)');
  }
  return program;
}

export function temporaryFolder(prefix = 'zelvora-web-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Runs the fixture program; it prints what it wrote as JSON.
export function runFixture(...args) {
  return JSON.parse(execFileSync(fixtureProgram(), args, { encoding: 'utf8' }));
}

// The standard album and the music collection, in a new temporary folder.
export function writeAlbums() {
  const root = temporaryFolder();
  return { root, ...runFixture(root) };
}

export function removeAlbums(albums) {
  if (albums) fs.rmSync(albums.root, { recursive: true, force: true });
}

// Each test file's albums and browser: written and started before its tests,
// closed and removed after them. `use` is given the album of `kind` and the
// browser once they are there.
export function useAlbum(kind, use) {
  let albums;
  let browser;
  before(async () => {
    albums = writeAlbums();
    browser = await launchBrowser();
    use(albums[kind], browser);
  });
  after(async () => {
    await browser?.close();
    removeAlbums(albums);
  });
}

// `scripts: false` starts a browser that runs no page script at all, for
// Firefox, whose contexts cannot be told so one by one.
export function launchBrowser({ scripts = true } = {}) {
  if (browserName === 'firefox') {
    // Debian's Firefox, over WebDriver BiDi, with a temporary profile.
    return browserType.launch({
      executablePath: process.env.ZELVORA_FIREFOX || '/usr/bin/firefox-esr',
      channel: 'moz-firefox',
      headless: true,
      // Machines without a sound card still play the tracks, into nothing.
      firefoxUserPrefs: { 'media.cubeb.force_mock_context': true, 'javascript.enabled': scripts },
    });
  }
  // Without userDataDir Playwright gives the browser a temporary profile of its
  // own and removes it on close. CI runs as root, where Chromium's sandbox
  // cannot start; there is no GPU either.
  return browserType.launch({
    executablePath: process.env.ZELVORA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
}

export function folderUrl(album) {
  return pathToFileURL(album.folder).href + '/';
}

// A file of the album by its path inside the folder ("Data/p1.jpg"), or null
// for a URL outside the folder.
export function albumPath(album, url) {
  const base = folderUrl(album);
  return url.startsWith(base) ? decodeURIComponent(url.slice(base.length)) : null;
}

// How the page shows a text field: a placeholder the catalogue keeps for a
// field nobody filled in shows as a dash.
export function shown(text) {
  return !text || text === '未输入' || text === '0000年00月00日' ? '—' : text;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls from Node, in real time, so that it works while the page's own clock
// is stopped. Returns the first truthy value of `probe(page)`.
export async function until(page, what, probe, arg, timeout = 15000) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await page.evaluate(probe, arg);
    if (last) return last;
    if (Date.now() > deadline) assert.fail(`waited ${timeout} ms for ${what}; last saw ${JSON.stringify(last)}`);
    await sleep(50);
  }
}

// The picture as a person sees it: its position, title, and whether the image
// is loaded and shown, or the line that stands for a missing one.
export function shownPicture(page) {
  return page.evaluate(() => {
    const photo = document.getElementById('photo');
    const missing = document.getElementById('photo-missing');
    const visible = (element) => !element.hidden && element.getClientRects().length > 0;
    return {
      position: document.getElementById('position').textContent,
      title: document.getElementById('title').textContent,
      src: photo.getAttribute('src'),
      loaded: visible(photo) && photo.complete && photo.naturalWidth > 0,
      missingLine: visible(missing) ? missing.textContent : null,
    };
  });
}

// Waits until picture `n` (1-based) of `count` is the one shown and has loaded,
// or shows its missing line.
export async function waitForPicture(page, n, count) {
  await until(
    page,
    `picture ${n} of ${count}`,
    ({ n, count }) => {
      const photo = document.getElementById('photo');
      const position = document.getElementById('position').textContent;
      const settled =
        (photo.complete && photo.naturalWidth > 0 && !photo.hidden) ||
        !document.getElementById('photo-missing').hidden;
      return position === `${n} / ${count}` && photo.getAttribute('data-number') === String(n) && settled;
    },
    { n, count }
  ).catch(async (error) => {
    error.message += `\nshown: ${JSON.stringify(await shownPicture(page))}`;
    throw error;
  });
  return shownPicture(page);
}

const FILE_NOT_FOUND = 'Failed to load resource: net::ERR_FILE_NOT_FOUND';

// Opens an album's index.html in a fresh browser context, runs `body` with the
// session, and then checks what the page did: every request was for a file of
// the album (one it holds, or one it lists as missing); the console's only
// errors are Chromium's own lines for those missing files; no script error, no
// dialog, no new window, and no flag set by a hostile text's handler.
export async function withAlbum(browser, album, options, body) {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 720 },
    hasTouch: !!options.touch,
    isMobile: !!options.touch,
    javaScriptEnabled: options.javaScript ?? true,
  });
  const seen = { requests: [], consoleErrors: [], pageErrors: [], dialogs: [], popups: 0 };
  try {
    // Every track that starts to play, in order: the audio element's URL, and
    // the name and place in the list the page shows for it then. A track that
    // stalls on a busy machine fires 'playing' again as it goes on: only a track
    // that ended or was loaded since it last played starts again.
    await context.addInitScript(() => {
      window.__played = [];
      for (const done of ['ended', 'emptied', 'loadstart']) {
        document.addEventListener(
          done,
          (event) => {
            event.target.__started = null;
          },
          true
        );
      }
      document.addEventListener(
        'playing',
        (event) => {
          if (event.target.__started === event.target.currentSrc) return;
          event.target.__started = event.target.currentSrc;
          const shown = (id) => (document.getElementById(id) || {}).textContent;
          window.__played.push({
            src: event.target.currentSrc,
            name: shown('track'),
            position: shown('track-position'),
          });
        },
        true
      );
    });
    // Firefox tells no requests for file:// pages nor their missing files: the
    // page's own elements are watched instead (see engines.mjs).
    if (browserName === 'firefox') await context.addInitScript(PAGE_WATCH);
    const page = await context.newPage();
    page.on('request', (request) => seen.requests.push(request.url()));
    page.on('console', (message) => {
      if (message.type() === 'error') {
        seen.consoleErrors.push({ text: message.text(), url: message.location().url });
      }
    });
    page.on('pageerror', (error) => seen.pageErrors.push(error.message));
    page.on('dialog', (dialog) => {
      seen.dialogs.push(dialog.message());
      dialog.dismiss().catch(() => {});
    });
    context.on('page', (other) => {
      if (other !== page) seen.popups++;
    });
    if (options.clock) await page.clock.install({ time: CLOCK_START });
    await page.goto(folderUrl(album) + 'index.html' + (options.hash ?? ''));
    const session = { page, album, seen };
    await body(session);
    await checkQuiet(session);
  } finally {
    await context.close();
  }
}

export const CLOCK_START = new Date('2024-05-01T08:00:00Z').getTime();

// Stops the page's clock a minute after it was installed; timers then run only
// when a test moves the clock on.
export async function stopClock(page) {
  await page.clock.pauseAt(CLOCK_START + 60000);
}

async function checkQuiet({ page, album, seen }) {
  if (browserName === 'firefox') {
    const watched = await page.evaluate(() => {
      const own = window.__engineSeen.collect();
      return { urls: own.urls, failed: own.console.filter((line) => line.text === 'failed to load') };
    });
    seen.requests.push(...watched.urls);
    seen.consoleErrors.push(...watched.failed.map((line) => ({ text: FILE_NOT_FOUND, url: line.url })));
  }
  const listedMissing = new Set(album.missing);
  const outside = seen.requests.filter((url) => {
    const file = albumPath(album, url);
    return file === null || !(listedMissing.has(file) || fs.existsSync(path.join(album.folder, file)));
  });
  assert.deepEqual(outside, [], 'requests for anything but the album\'s own files');
  const unexpected = seen.consoleErrors.filter(
    (error) => !(error.text === FILE_NOT_FOUND && listedMissing.has(albumPath(album, error.url)))
  );
  assert.deepEqual(unexpected, [], 'console errors other than the album\'s missing files');
  assert.deepEqual(seen.pageErrors, [], 'uncaught script errors');
  assert.deepEqual(seen.dialogs, [], 'dialogs');
  assert.equal(seen.popups, 0, 'windows opened');
  assert.equal(await page.evaluate(() => window.__hostile), undefined, 'a hostile text\'s handler ran');
}

// The tracks played so far: their files as paths inside the album, and the
// names and places in the list shown for them.
export async function played(session) {
  const tracks = await session.page.evaluate(() => window.__played.slice());
  return {
    files: tracks.map((track) => albumPath(session.album, track.src) ?? track.src),
    names: tracks.map((track) => track.name),
    positions: tracks.map((track) => track.position),
  };
}

// Waits until `count` tracks have started to play; returns them all.
export async function waitForPlayed(session, count, timeout = 20000) {
  await until(session.page, `${count} tracks to start`, (n) => window.__played.length >= n, count, timeout);
  return played(session);
}

// Waits until the audio element plays `file` and its time has moved past
// `seconds`, and then until its time moves on while the same track plays: a
// track that stops as soon as it starts is replaced first. The page itself
// looks at every change of the player, so no step is missed however late this
// side gets to look.
export async function waitForPlaying(session, file, seconds = 0.2, timeout = 15000) {
  const url = folderUrl(session.album) + file;
  const watching = session.page.evaluate(
    ({ url, seconds }) =>
      new Promise((resolve) => {
        const player = document.getElementById('player');
        const changes = ['timeupdate', 'playing', 'pause', 'ended', 'emptied', 'loadstart'];
        let first = null;
        const look = () => {
          const now = { src: player.currentSrc, time: player.currentTime, paused: player.paused };
          if (!first) {
            if (now.src === url && !now.paused && now.time > seconds) first = now;
          } else if (now.src !== url || now.time > first.time) {
            for (const change of changes) player.removeEventListener(change, look);
            resolve({ first, now });
          }
        };
        for (const change of changes) player.addEventListener(change, look);
        look();
      }),
    { url, seconds }
  );
  // Left waiting when the deadline comes first; it ends with the page.
  watching.catch(() => {});
  let timer;
  const deadline = new Promise((resolve) => {
    timer = setTimeout(resolve, timeout, null);
  });
  let seen;
  try {
    seen = await Promise.race([watching, deadline]);
  } finally {
    clearTimeout(timer);
  }
  if (!seen) {
    const shown = await session.page.evaluate(() => {
      const player = document.getElementById('player');
      return { src: player.currentSrc, time: player.currentTime, paused: player.paused };
    });
    assert.fail(`${file} did not play on past ${seconds} s; the player shows ${JSON.stringify(shown)}`);
  }
  assert.equal(seen.now.src, url, `${file} stopped playing at once, at ${seen.first.time} s`);
}

// Whether each visible button can be hit where it is drawn: what lies at its
// centre is the button itself or something inside it. Returns the covered ones.
export function coveredButtons(page, selector) {
  return page.evaluate((selector) => {
    const covered = [];
    for (const button of document.querySelectorAll(selector)) {
      const box = button.getBoundingClientRect();
      if (button.hidden || box.width === 0 || box.height === 0) continue;
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      if (!top || !button.contains(top)) {
        covered.push(`${button.id || button.textContent} under ${top ? top.id || top.tagName : 'nothing'}`);
      }
    }
    return covered;
  }, selector);
}
