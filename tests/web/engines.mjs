// One way for the browser tests to drive a page as a person does, in the three
// engines people open albums with:
//   chromium  Debian's chromium through playwright-core; touch through the
//             DevTools protocol's Input.dispatchTouchEvent, so several fingers
//             are down at once;
//   firefox   Debian's firefox-esr, headless, through our own WebDriver BiDi
//             connection; touch through input.performActions with pointer
//             sources of type "touch", one per finger;
//   webkit    WebKitGTK's MiniBrowser under its own Xvfb, through
//             WebKitWebDriver (W3C WebDriver over HTTP). Its driver turns touch
//             sources into the mouse, so it takes mouse gestures only.
//
//   const engine = await startEngine('firefox');
//   const page = await engine.open(url, { width: 390, height: 844, touch: true });
//   await page.tap(100, 200);
//   await page.until('the controls', () => !document.getElementById('bar').hidden);
//   const { requests, consoleErrors, pageErrors } = await page.report();
//   await page.close();
//   await engine.close();
//
// Every engine's page also gathers what it can of uncaught script errors,
// console errors and the files the page loaded; `can` says how (see CAN).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// What each engine's automation can do, known before it starts, so that a test
// can be skipped with the reason at the place it is declared:
//   touch       touch pointers arrive as pointerType "touch" and touch events
//   multiTouch  two fingers are down at once (a pinch)
//   touchDevice the page is told it runs on a touch screen (maxTouchPoints,
//               `pointer: coarse`) when opened with { touch: true }
//   requests    'observed': every file the browser fetched; 'referenced': only
//               what the page's elements point to (img, script, link, media),
//               watched from inside the page
//   earlyErrors errors and console lines from before and during the load are
//               seen too, not only those after the page is open
//   errorText   an uncaught error is told with its message; WebKit tells only
//               "Script error." for the scripts of a file:// page
//   shiftTab    Shift+Tab arrives as the key Tab with Shift held, and moves
//               the focus back
export const CAN = {
  chromium: { touch: true, multiTouch: true, touchDevice: true, requests: 'observed', earlyErrors: true, errorText: true, shiftTab: true },
  firefox: { touch: true, multiTouch: true, touchDevice: false, requests: 'referenced', earlyErrors: true, errorText: true, shiftTab: true },
  webkit: { touch: false, multiTouch: false, touchDevice: false, requests: 'referenced', earlyErrors: false, errorText: false, shiftTab: false },
};

export const WHY_NOT = {
  touch: {
    webkit: 'WebKitGTK\'s WebDriver delivers touch pointer sources as the mouse (pointerType "mouse", one pointer)',
  },
  multiTouch: {
    webkit: 'WebKitGTK\'s WebDriver has a single mouse pointer and no touch input',
  },
  shiftTab: {
    webkit: 'WebKitGTK\'s WebDriver gives Shift+Tab to the page as the key "Unidentified", and the focus stays',
  },
  errorText: {
    webkit: 'WebKit mutes the uncaught errors of a file:// page\'s scripts to "Script error."',
  },
  earlyErrors: {
    webkit: 'WebKitGTK\'s WebDriver shows no console and runs no script before the page\'s own',
  },
  touchDevice: {
    firefox: 'Firefox\'s WebDriver BiDi cannot make the page believe it has a touch screen',
    webkit: 'WebKitGTK cannot be told it has a touch screen',
  },
};

// Why `engine` cannot do `what`, or false when it can: made for test options,
// `{ skip: cannot('webkit', 'multiTouch') }`.
export function cannot(engine, what) {
  return CAN[engine][what] ? false : `${engine}: ${WHY_NOT[what]?.[engine] ?? `no ${what}`}`;
}

// The engines to run: all by default, or those named in ZELVORA_ENGINES
// ("firefox,webkit").
export function engines() {
  const wanted = (process.env.ZELVORA_ENGINES || '').split(/[\s,]+/).filter(Boolean);
  for (const name of wanted) {
    if (!ENGINES.includes(name)) throw new Error(`ZELVORA_ENGINES names ${name}; known: ${ENGINES.join(', ')}`);
  }
  return wanted.length ? ENGINES.filter((name) => wanted.includes(name)) : ENGINES.slice();
}

export class UnsupportedInput extends Error {}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page opened at `url` and kept in `pages` until it closes; one that fails
// to open is closed again.
async function started(pages, page, url) {
  try {
    await page.start(url);
  } catch (error) {
    await page.close();
    throw error;
  }
  pages.add(page);
  page.closed = () => pages.delete(page);
  return page;
}

export async function startEngine(name) {
  if (name === 'chromium') return startChromium();
  if (name === 'firefox') return startFirefox();
  if (name === 'webkit') return startWebKit();
  throw new Error(`no engine ${name}`);
}

// ---------------------------------------------------------------------------
// Helper processes: each in a process group of its own, so that everything it
// starts goes with it; all of them are ended when Node exits, however it exits.

const running = new Set();

function startProcess(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...options });
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

function stopProcess(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const gone = new Promise((resolve) => child.once('exit', resolve));
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }, 5000);
  return gone.finally(() => clearTimeout(timer));
}

// Folders made for a browser (a profile, a GTK style), removed on exit too.
const folders = new Set();

function temporaryFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  folders.add(folder);
  return folder;
}

function removeFolder(folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  folders.delete(folder);
}

function killAllNow() {
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
  for (const child of running) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}
process.once('exit', killAllNow);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    killAllNow();
    process.exit(128 + os.constants.signals[signal]);
  });
}

// Waits for a line of the child's output that `pattern` matches; fails with
// what it printed if it ends or takes longer than `timeout`.
function waitForOutput(child, pattern, what, timeout = 30000) {
  return new Promise((resolve, reject) => {
    let text = '';
    const look = (chunk) => {
      text += chunk;
      const match = text.match(pattern);
      if (match) finish(null, match);
    };
    const ended = (code) => finish(new Error(`${what} ended (${code}) before it was ready:\n${text.slice(-2000)}`));
    const timer = setTimeout(() => finish(new Error(`${what} not ready after ${timeout} ms:\n${text.slice(-2000)}`)), timeout);
    function finish(error, match) {
      clearTimeout(timer);
      child.stdout?.off('data', look);
      child.stderr?.off('data', look);
      child.off('exit', ended);
      if (error) reject(error);
      else resolve(match);
    }
    child.stdout?.on('data', look);
    child.stderr?.on('data', look);
    child.once('exit', ended);
  });
}

// Keeps reading a child's output so that it never blocks on a full pipe.
function drain(child) {
  child.stdout?.resume();
  child.stderr?.resume();
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// ---------------------------------------------------------------------------
// Gestures, written once: a gesture is a list of frames, each the fingers that
// are down then ({ id, x, y }) and how long it takes to get there from the frame
// before. A finger that is in a frame and not in the one before goes down; one
// that is no longer there lifts.

function tapFrames(x, y) {
  return [{ fingers: [{ id: 1, x, y }], ms: 0 }, { fingers: [], ms: 50 }];
}

function doubleTapFrames(x, y) {
  return [...tapFrames(x, y), { fingers: [{ id: 1, x, y }], ms: 100 }, { fingers: [], ms: 50 }];
}

function swipeFrames(from, to, { steps = 10, ms = 16 } = {}) {
  const frames = [{ fingers: [{ id: 1, x: from.x, y: from.y }], ms: 0 }];
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    frames.push({ fingers: [{ id: 1, x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }], ms });
  }
  frames.push({ fingers: [], ms: 0 });
  return frames;
}

// Two fingers on a horizontal line through `center`, `fromDistance` apart,
// moving to `toDistance` apart.
function pinchFrames(center, fromDistance, toDistance, { steps = 10, ms = 16 } = {}) {
  const at = (distance) => [
    { id: 1, x: center.x - distance / 2, y: center.y },
    { id: 2, x: center.x + distance / 2, y: center.y },
  ];
  const frames = [{ fingers: at(fromDistance), ms: 0 }];
  for (let i = 1; i <= steps; i++) {
    frames.push({ fingers: at(fromDistance + ((toDistance - fromDistance) * i) / steps), ms });
  }
  frames.push({ fingers: [], ms: 0 });
  return frames;
}

// The frames as W3C pointer actions (WebDriver and WebDriver BiDi): one pointer
// source per finger, one tick per change, all fingers moving in the same tick.
function pointerActions(frames, pointerType) {
  const ids = [...new Set(frames.flatMap((frame) => frame.fingers.map((finger) => finger.id)))];
  const sources = new Map(
    ids.map((id) => [id, { type: 'pointer', id: `${pointerType}${id}`, parameters: { pointerType }, actions: [] }])
  );
  const tick = (perFinger, ms = 0) => {
    for (const id of ids) {
      const action = perFinger(id);
      sources.get(id).actions.push(action ?? { type: 'pause', duration: ms });
    }
  };
  const point = (n) => Math.round(n);
  let down = new Map();
  for (const frame of frames) {
    const now = new Map(frame.fingers.map((finger) => [finger.id, finger]));
    const lifting = [...down.keys()].filter((id) => !now.has(id));
    const landing = [...now.keys()].filter((id) => !down.has(id));
    const moving = [...now.keys()].filter((id) => down.has(id));
    if (moving.length) {
      tick(
        (id) =>
          moving.includes(id)
            ? { type: 'pointerMove', x: point(now.get(id).x), y: point(now.get(id).y), duration: frame.ms, origin: 'viewport' }
            : null,
        frame.ms
      );
    } else if (frame.ms) {
      tick(() => null, frame.ms);
    }
    if (lifting.length) tick((id) => (lifting.includes(id) ? { type: 'pointerUp', button: 0 } : null));
    if (landing.length) {
      tick((id) =>
        landing.includes(id) ? { type: 'pointerMove', x: point(now.get(id).x), y: point(now.get(id).y), duration: 0, origin: 'viewport' } : null
      );
      tick((id) => (landing.includes(id) ? { type: 'pointerDown', button: 0 } : null));
    }
    down = now;
  }
  return [...sources.values()];
}

// WebDriver's code points for the keys that are not characters.
const WEBDRIVER_KEYS = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Escape: '\uE00C', Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Delete: '\uE017',
  Meta: '\uE03D',
};

// "Shift+Tab" as key actions: the modifiers go down first and up last.
function keyActions(combination) {
  const parts = combination === '+' ? ['+'] : combination.split('+').map((part) => part || '+');
  const values = parts.map((part) => {
    if (WEBDRIVER_KEYS[part]) return WEBDRIVER_KEYS[part];
    if ([...part].length === 1) return part;
    throw new Error(`no WebDriver key for "${part}"`);
  });
  const actions = values.map((value) => ({ type: 'keyDown', value }));
  for (const value of values.slice().reverse()) actions.push({ type: 'keyUp', value });
  return [{ type: 'key', id: 'keyboard', actions }];
}

// What the page reports of itself, in every engine where the driver cannot see
// it: the files its elements pointed to (watched as they change, and looked up
// once more when asked), its uncaught errors, console.error lines, media and
// image files that failed, and what the Content-Security-Policy refused. Plain
// ES5: it runs in the page.
export const PAGE_WATCH = `(function () {
  if (window.__engineSeen) return;
  var seen = window.__engineSeen = { urls: [], errors: [], console: [] };
  var known = {};
  function url(value) {
    if (!value || typeof value !== 'string') return;
    var absolute;
    try { absolute = new URL(value, document.baseURI).href; } catch (e) { return; }
    if (!known[absolute]) { known[absolute] = true; seen.urls.push(absolute); }
  }
  function element(node) {
    if (!node || node.nodeType !== 1) return;
    var name = node.localName;
    if (name === 'img' || name === 'script' || name === 'audio' || name === 'video' || name === 'source' ||
        name === 'iframe' || name === 'embed' || name === 'track') url(node.getAttribute('src'));
    if (name === 'link') url(node.getAttribute('href'));
    if (name === 'object') url(node.getAttribute('data'));
    if (node.currentSrc) url(node.currentSrc);
  }
  function all() {
    var nodes = document.querySelectorAll('img,script,audio,video,source,iframe,embed,track,link,object');
    for (var i = 0; i < nodes.length; i++) element(nodes[i]);
    if (window.performance && performance.getEntriesByType) {
      var entries = performance.getEntriesByType('resource');
      for (i = 0; i < entries.length; i++) url(entries[i].name);
    }
  }
  var failed = {};
  function failure(source) {
    if (!source || failed[source]) return;
    failed[source] = true;
    seen.console.push({ text: 'failed to load', url: source });
  }
  // Files that failed before this watch began: broken images, media in error.
  function broken() {
    var nodes = document.querySelectorAll('img,audio,video');
    for (var i = 0; i < nodes.length; i++) {
      var node = nodes[i];
      var source = node.currentSrc || node.src;
      if (node.localName === 'img' ? node.complete && source && !node.naturalWidth : node.error) {
        failure(source);
      }
    }
  }
  seen.collect = function () { all(); broken(); return seen; };
  new MutationObserver(function (changes) {
    for (var i = 0; i < changes.length; i++) {
      var change = changes[i];
      if (change.type === 'attributes') element(change.target);
      for (var j = 0; j < change.addedNodes.length; j++) {
        element(change.addedNodes[j]);
        if (change.addedNodes[j].querySelectorAll) {
          var inner = change.addedNodes[j].querySelectorAll('*');
          for (var k = 0; k < inner.length; k++) element(inner[k]);
        }
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src', 'href', 'data'] });
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (target && target !== window && target.nodeType === 1) {
      var source = target.currentSrc || target.src || target.href || '';
      url(source);
      failure(source);
    } else {
      seen.errors.push(event.message || String(event.error));
    }
  }, true);
  window.addEventListener('unhandledrejection', function (event) {
    seen.errors.push('unhandled rejection: ' + (event.reason && event.reason.message || String(event.reason)));
  });
  document.addEventListener('securitypolicyviolation', function (event) {
    seen.console.push({ text: 'Content-Security-Policy refused ' + event.blockedURI + ' (' +
      event.violatedDirective + ')', url: event.sourceFile || '' });
  });
  var original = console.error;
  console.error = function () {
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(String(arguments[i]));
    seen.console.push({ text: parts.join(' '), url: '' });
    return original.apply(console, arguments);
  };
  all();
})();`;

// The calls each engine's page shares; an engine gives evalSource, mouseClick,
// keys, gesture and screenshotData.
class Page {
  constructor(engineName, options) {
    this.engine = engineName;
    this.can = CAN[engineName];
    this.width = options.width;
    this.height = options.height;
  }

  // Runs `fn(arg)` in the page (awaiting a promise it returns) and gives back
  // its result as JSON would carry it.
  eval(fn, arg) {
    return this.evalSource(typeof fn === 'function' ? fn.toString() : `() => (${fn})`, arg);
  }

  // Polls `fn(arg)` in the page from Node until it gives something truthy, and
  // returns that; fails after `timeout` ms, telling what it last saw.
  async until(what, fn, arg, timeout = 15000) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.eval(fn, arg);
      if (value) return value;
      if (Date.now() > deadline) {
        throw new Error(`${this.engine}: waited ${timeout} ms for ${what}; last saw ${JSON.stringify(value)}`);
      }
      await sleep(50);
    }
  }

  // The centre of the element in viewport coordinates, scrolled into view first
  // when it is outside.
  async centre(selector) {
    const box = await this.eval((selector) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      let rect = element.getBoundingClientRect();
      if (rect.bottom < 0 || rect.right < 0 || rect.top > innerHeight || rect.left > innerWidth) {
        element.scrollIntoView({ block: 'center', inline: 'center' });
        rect = element.getBoundingClientRect();
      }
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, width: rect.width, height: rect.height };
    }, selector);
    if (!box) throw new Error(`${this.engine}: nothing matches ${selector}`);
    if (!box.width || !box.height) throw new Error(`${this.engine}: ${selector} is not shown`);
    return box;
  }

  // Runs a script's text in the page as a script of its own would run (the
  // page's Content-Security-Policy does not apply to it); `run(script)`.

  // A real mouse click at the centre of the element.
  async click(selector) {
    const { x, y } = await this.centre(selector);
    await this.mouseClick(x, y);
  }

  // A key as a person presses it: 'ArrowRight', ' ', 'Enter', 'Shift+Tab', 'a'.
  async press(key) {
    if (key === 'Shift+Tab' && !this.can.shiftTab) throw new UnsupportedInput(cannot(this.engine, 'shiftTab'));
    return this.keys(key);
  }

  // `pointer` is 'touch' (the default) or 'mouse'; a mouse gesture is the same
  // moves with the left button held.
  async tap(x, y, { pointer = 'touch' } = {}) {
    return this.gesture(tapFrames(x, y), pointer);
  }

  async doubleTap(x, y, { pointer = 'touch' } = {}) {
    return this.gesture(doubleTapFrames(x, y), pointer);
  }

  // A finger (or the mouse) pressed at `from`, moved to `to` in `steps` moves of
  // `ms` each, and lifted.
  async swipe(from, to, { steps = 10, ms = 16, pointer = 'touch' } = {}) {
    return this.gesture(swipeFrames(from, to, { steps, ms }), pointer);
  }

  // Two fingers `fromDistance` apart on a horizontal line through `center`,
  // moved together to `toDistance` apart, and lifted.
  async pinch(center, fromDistance, toDistance, { steps = 10, ms = 16 } = {}) {
    if (!this.can.multiTouch) throw new UnsupportedInput(cannot(this.engine, 'multiTouch'));
    return this.gesture(pinchFrames(center, fromDistance, toDistance, { steps, ms }), 'touch');
  }

  // Input through W3C actions, as the WebDriver engines take it; `perform`
  // sends a list of action sources. Chromium's page has its own.
  mouseClick(x, y) {
    return this.gesture(tapFrames(x, y), 'mouse');
  }

  keys(key) {
    return this.perform(keyActions(key));
  }

  gesture(frames, pointer) {
    this.checkPointer(pointer);
    return this.perform(pointerActions(frames, pointer));
  }

  checkPointer(pointer) {
    if (pointer !== 'touch' && pointer !== 'mouse') throw new Error(`no pointer "${pointer}"`);
    if (pointer === 'touch' && !this.can.touch) throw new UnsupportedInput(cannot(this.engine, 'touch'));
  }

  async screenshot(file) {
    fs.writeFileSync(file, await this.screenshotData());
  }

  // What the page did so far: { requests, consoleErrors: [{ text, url }],
  // pageErrors: [text] }. `requests` are URLs, observed or referenced as
  // `can.requests` says.
  async report() {
    const own = await this.eval(() => {
      const seen = window.__engineSeen;
      if (!seen) return null;
      seen.collect();
      return { urls: seen.urls, errors: seen.errors, console: seen.console };
    });
    return this.merge(own ?? { urls: [], errors: [], console: [] });
  }
}

// ---------------------------------------------------------------------------
// Chromium

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (error) {
    throw new Error(`playwright-core cannot be loaded: run "npm ci" in tests/web first. ${error.message}`);
  }
}

async function startChromium() {
  const { chromium } = await loadPlaywright();
  // CI runs as root, where Chromium's sandbox cannot start; there is no GPU.
  const browser = await chromium.launch({
    executablePath: process.env.ZELVORA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const pages = new Set();
  return {
    name: 'chromium',
    can: CAN.chromium,
    browser,
    async open(url, { width = 1280, height = 720, touch = false } = {}) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch });
      const page = new ChromiumPage(context, { width, height });
      try {
        await page.start(url);
      } catch (error) {
        await context.close();
        throw error;
      }
      pages.add(page);
      page.closed = () => pages.delete(page);
      return page;
    },
    async close() {
      for (const page of pages) await page.close();
      await browser.close();
    },
  };
}

class ChromiumPage extends Page {
  constructor(context, options) {
    super('chromium', options);
    this.context = context;
    this.seen = { requests: [], consoleErrors: [], pageErrors: [] };
  }

  async start(url) {
    this.page = await this.context.newPage();
    this.page.on('request', (request) => this.seen.requests.push(request.url()));
    this.page.on('console', (message) => {
      if (message.type() === 'error') this.seen.consoleErrors.push({ text: message.text(), url: message.location().url });
    });
    this.page.on('pageerror', (error) => this.seen.pageErrors.push(error.message));
    this.cdp = await this.context.newCDPSession(this.page);
    await this.page.goto(url);
  }

  eval(fn, arg) {
    return typeof fn === 'function' ? this.page.evaluate(fn, arg) : this.page.evaluate(fn);
  }

  async run(script) {
    await this.page.evaluate(script);
  }

  async mouseClick(x, y) {
    await this.page.mouse.click(x, y);
  }

  async keys(key) {
    await this.page.keyboard.press(key === ' ' ? 'Space' : key.replace(/\+ $/, '+Space'));
  }

  // Touch frames as DevTools touch events: each event carries every finger that
  // is down, so two fingers move together.
  async gesture(frames, pointer) {
    this.checkPointer(pointer);
    if (pointer === 'mouse') return this.mouseGesture(frames);
    let down = new Map();
    for (const frame of frames) {
      if (frame.ms) await sleep(frame.ms);
      const now = new Map(frame.fingers.map((finger) => [finger.id, finger]));
      const points = (map) => [...map.values()].map(({ id, x, y }) => ({ id, x, y }));
      const lifted = [...down.keys()].filter((id) => !now.has(id));
      const landed = [...now.keys()].filter((id) => !down.has(id));
      const kept = new Map([...now].filter(([id]) => down.has(id)));
      if (kept.size) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(kept) });
      if (lifted.length) {
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: points(kept) });
      }
      if (landed.length) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(now) });
      down = now;
    }
  }

  async mouseGesture(frames) {
    let pressed = false;
    for (const frame of frames) {
      if (frame.ms) await sleep(frame.ms);
      const finger = frame.fingers[0];
      if (finger) {
        await this.page.mouse.move(finger.x, finger.y);
        if (!pressed) {
          // Playwright tells the browser each press's click count itself: a
          // second press soon after at the same place is a double click, as
          // the system would count it.
          const last = this.lastPress;
          const again = last && Date.now() - last.time < 500 && Math.hypot(finger.x - last.x, finger.y - last.y) < 4;
          const clickCount = again ? last.clickCount + 1 : 1;
          this.lastPress = { x: finger.x, y: finger.y, time: Date.now(), clickCount };
          await this.page.mouse.down({ clickCount });
          this.pressCount = clickCount;
        }
        pressed = true;
      } else if (pressed) {
        await this.page.mouse.up({ clickCount: this.pressCount });
        pressed = false;
      }
    }
  }

  screenshotData() {
    return this.page.screenshot();
  }

  async report() {
    return {
      requests: this.seen.requests.slice(),
      consoleErrors: this.seen.consoleErrors.slice(),
      pageErrors: this.seen.pageErrors.slice(),
    };
  }

  async close() {
    this.closed?.();
    await this.context.close();
  }
}

// ---------------------------------------------------------------------------
// Firefox, through a WebDriver BiDi connection of our own

async function loadWebSocket() {
  try {
    return (await import('ws')).default;
  } catch (error) {
    throw new Error(`the ws package cannot be loaded: run "npm ci" in tests/web first. ${error.message}`);
  }
}

class Bidi {
  constructor(socket) {
    this.socket = socket;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = new Set();
    socket.on('message', (data) => {
      const message = JSON.parse(data);
      if (message.id !== undefined && this.waiting.has(message.id)) {
        const { resolve, reject, method } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.type === 'error') reject(new Error(`firefox: ${method}: ${message.error}: ${message.message}`));
        else resolve(message.result);
      } else if (message.type === 'event') {
        for (const listener of this.listeners) listener(message);
      }
    });
    socket.on('close', () => {
      for (const { reject, method } of this.waiting.values()) reject(new Error(`firefox: connection closed during ${method}`));
      this.waiting.clear();
    });
  }

  send(method, params = {}) {
    return new Promise((resolve, reject) => {
      const id = this.next++;
      this.waiting.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }
}

async function startFirefox() {
  const WebSocket = await loadWebSocket();
  const profile = temporaryFolder('zelvora-firefox-');
  // Touch events on whatever the machine has, sound into nothing where there
  // is no sound card, no first-run pages.
  fs.writeFileSync(
    path.join(profile, 'user.js'),
    [
      'user_pref("dom.w3c_touch_events.enabled", 1);',
      'user_pref("browser.shell.checkDefaultBrowser", false);',
      'user_pref("browser.aboutwelcome.enabled", false);',
      'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
      'user_pref("media.autoplay.default", 0);',
      'user_pref("media.cubeb.force_mock_context", true);',
      '',
    ].join('\n')
  );
  const firefox = startProcess(
    process.env.ZELVORA_FIREFOX || '/usr/bin/firefox-esr',
    ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
    { env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' } }
  );
  const cleanUp = async () => {
    await stopProcess(firefox);
    removeFolder(profile);
  };
  let bidi;
  try {
    const [, address] = await waitForOutput(firefox, /WebDriver BiDi listening on (ws:\/\/\S+)/, 'firefox');
    drain(firefox);
    const socket = new WebSocket(`${address}/session`);
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    bidi = new Bidi(socket);
    await bidi.send('session.new', { capabilities: {} });
    await bidi.send('session.subscribe', { events: ['log.entryAdded'] });
  } catch (error) {
    await cleanUp();
    throw error;
  }
  const pages = new Set();
  return {
    name: 'firefox',
    can: CAN.firefox,
    bidi,
    open(url, { width = 1280, height = 720 } = {}) {
      return started(pages, new FirefoxPage(bidi, { width, height }), url);
    },
    async close() {
      for (const page of pages) await page.close();
      await bidi.send('session.end').catch(() => {});
      bidi.socket.close();
      await cleanUp();
    },
  };
}

class FirefoxPage extends Page {
  constructor(bidi, options) {
    super('firefox', options);
    this.bidi = bidi;
    this.seen = { consoleErrors: [], pageErrors: [] };
  }

  // Each page has a user context of its own (its own storage), a preload script
  // that watches it from its first line, and the given viewport.
  async start(url) {
    ({ userContext: this.userContext } = await this.bidi.send('browser.createUserContext'));
    await this.bidi.send('script.addPreloadScript', {
      functionDeclaration: `function () { ${PAGE_WATCH} }`,
      userContexts: [this.userContext],
    });
    ({ context: this.context } = await this.bidi.send('browsingContext.create', {
      type: 'tab',
      userContext: this.userContext,
    }));
    this.listener = (event) => {
      if (event.method !== 'log.entryAdded' || event.params.source?.context !== this.context) return;
      const entry = event.params;
      if (entry.type === 'javascript') this.seen.pageErrors.push(entry.text);
      else if (entry.level === 'error') {
        this.seen.consoleErrors.push({ text: entry.text, url: entry.stackTrace?.callFrames?.[0]?.url ?? '' });
      }
    };
    this.bidi.listeners.add(this.listener);
    await this.bidi.send('browsingContext.setViewport', {
      context: this.context,
      viewport: { width: this.width, height: this.height },
    });
    await this.bidi.send('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
  }

  async evalSource(source, arg) {
    const { result, exceptionDetails, type } = await this.bidi.send('script.callFunction', {
      functionDeclaration: `async function (json) {
        const value = await (${source})(json === undefined ? undefined : JSON.parse(json));
        return value === undefined ? undefined : JSON.stringify(value);
      }`,
      arguments: [arg === undefined ? { type: 'undefined' } : { type: 'string', value: JSON.stringify(arg) }],
      target: { context: this.context },
      awaitPromise: true,
    });
    if (type === 'exception') throw new Error(`firefox: ${exceptionDetails.text}`);
    return result.type === 'string' ? JSON.parse(result.value) : undefined;
  }

  async run(script) {
    const outcome = await this.bidi.send('script.evaluate', {
      expression: script,
      target: { context: this.context },
      awaitPromise: false,
    });
    if (outcome.type === 'exception') throw new Error(`firefox: ${outcome.exceptionDetails.text}`);
  }

  async perform(actions) {
    await this.bidi.send('input.performActions', { context: this.context, actions });
    await this.bidi.send('input.releaseActions', { context: this.context });
  }

  async screenshotData() {
    const { data } = await this.bidi.send('browsingContext.captureScreenshot', { context: this.context });
    return Buffer.from(data, 'base64');
  }

  merge(own) {
    return {
      requests: own.urls,
      consoleErrors: [...this.seen.consoleErrors, ...own.console.filter((line) => line.text === 'failed to load' || /^Content-Security-Policy/.test(line.text))],
      pageErrors: this.seen.pageErrors.slice(),
    };
  }

  async close() {
    this.closed?.();
    if (this.listener) this.bidi.listeners.delete(this.listener);
    if (this.context) await this.bidi.send('browsingContext.close', { context: this.context }).catch(() => {});
    if (this.userContext) {
      await this.bidi.send('browser.removeUserContext', { userContext: this.userContext }).catch(() => {});
    }
  }
}

// ---------------------------------------------------------------------------
// WebKit: MiniBrowser under an Xvfb of its own, driven by WebKitWebDriver

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Xvfb picks a free display itself and says which on the descriptor it is
// given, so tests that run side by side never meet.
async function startXvfb() {
  const xvfb = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb gave no display in 30 s')), 30000);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  drain(xvfb);
  return { xvfb, display };
}

// MiniBrowser's toolbar keeps its window at least 447 px wide; a GTK style of
// our own shrinks it to a sliver so the window can be as narrow as a phone.
// The page itself is not styled by GTK.
function gtkConfig() {
  const folder = temporaryFolder('zelvora-gtk-');
  fs.mkdirSync(path.join(folder, 'gtk-3.0'));
  fs.writeFileSync(
    path.join(folder, 'gtk-3.0', 'gtk.css'),
    '* { font-size: 1px; min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n'
  );
  fs.writeFileSync(
    path.join(folder, 'gtk-3.0', 'settings.ini'),
    '[Settings]\ngtk-icon-sizes = gtk-menu=1,1:gtk-button=1,1:gtk-small-toolbar=1,1:gtk-large-toolbar=1,1\n'
  );
  return folder;
}

async function startWebKit() {
  const config = gtkConfig();
  let xvfb;
  try {
    xvfb = await startXvfb();
  } catch (error) {
    removeFolder(config);
    throw error;
  }
  const env = { ...process.env, DISPLAY: xvfb.display, XDG_CONFIG_HOME: config, NO_AT_BRIDGE: '1' };
  const pages = new Set();
  return {
    name: 'webkit',
    can: CAN.webkit,
    display: xvfb.display,
    // The driver takes one session at a time: each page has a driver of its own.
    open(url, { width = 1280, height = 720 } = {}) {
      return started(pages, new WebKitPage(env, { width, height }), url);
    },
    async close() {
      for (const page of pages) await page.close();
      await stopProcess(xvfb.xvfb);
      removeFolder(config);
    },
  };
}

// A WebKitWebDriver on a free port. A free port can be taken by someone else
// before the driver gets it: another is tried then.
async function startWebKitDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const driver = startProcess(process.env.ZELVORA_WEBKITDRIVER || 'WebKitWebDriver', [`--port=${port}`], { env });
    drain(driver);
    const base = `http://127.0.0.1:${port}`;
    if (await driverReady(base, driver)) return { driver, base };
    await stopProcess(driver);
    if (attempt === 3) throw new Error('WebKitWebDriver did not start');
  }
}

async function driverReady(base, driver) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline && driver.exitCode === null) {
    try {
      const response = await fetch(`${base}/status`);
      if (response.ok) return true;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  return false;
}

async function webdriver(base, method, route, body) {
  const response = await fetch(base + route, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await response.json();
  if (!response.ok) throw new Error(`webkit: ${method} ${route}: ${value?.error}: ${value?.message}`);
  return value;
}

class WebKitPage extends Page {
  constructor(env, options) {
    super('webkit', options);
    this.env = env;
  }

  call(method, route, body) {
    return webdriver(this.base, method, `/session/${this.session}${route}`, body);
  }

  // A session, and so a MiniBrowser, of its own; the window sized so that the
  // page's viewport is the size asked for.
  async start(url) {
    ({ driver: this.driver, base: this.base } = await startWebKitDriver(this.env));
    const created = await webdriver(this.base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': {
            binary: process.env.ZELVORA_MINIBROWSER || MINIBROWSER,
            args: ['--automation', '--autoplay-policy=allow'],
          },
        },
      },
    });
    this.session = created.sessionId;
    await this.call('POST', '/url', { url: 'about:blank' });
    let size = { width: this.width, height: this.height };
    for (let i = 0; i < 3; i++) {
      await this.call('POST', '/window/rect', size);
      const inner = await this.evalSource('() => [innerWidth, innerHeight]');
      if (inner[0] === this.width && inner[1] === this.height) break;
      size = { width: size.width + this.width - inner[0], height: size.height + this.height - inner[1] };
    }
    await this.call('POST', '/url', { url });
    await this.call('POST', '/execute/sync', { script: PAGE_WATCH, args: [] });
  }

  async evalSource(source, arg) {
    const outcome = await this.call('POST', '/execute/async', {
      script: `var json = arguments[0], done = arguments[arguments.length - 1];
        Promise.resolve().then(function () {
          return (${source})(json === null ? undefined : JSON.parse(json));
        }).then(function (value) {
          done({ json: value === undefined ? null : JSON.stringify(value) });
        }, function (error) {
          done({ error: String(error && error.stack || error) });
        });`,
      args: [arg === undefined ? null : JSON.stringify(arg)],
    });
    if (outcome.error) throw new Error(`webkit: ${outcome.error}`);
    return outcome.json === null ? undefined : JSON.parse(outcome.json);
  }

  async run(script) {
    await this.call('POST', '/execute/sync', { script, args: [] });
  }

  async perform(actions) {
    await this.call('POST', '/actions', { actions });
    await this.call('DELETE', '/actions');
  }

  async screenshotData() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  merge(own) {
    return { requests: own.urls, consoleErrors: own.console, pageErrors: own.errors };
  }

  async close() {
    this.closed?.();
    if (this.session) await this.call('DELETE', '').catch(() => {});
    this.session = null;
    await stopProcess(this.driver);
  }
}
