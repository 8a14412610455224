// The test machinery itself, in each engine: every gesture and key reaches a
// page of our own (pages/input.html records what it gets) as the input a
// person's finger, mouse or keyboard gives; the page's errors and loads are
// gathered; axe checks a page, and an album written by the program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { checkAccessibility } from './accessibility.mjs';
import { cannot, engines, sleep, startEngine, UnsupportedInput } from './engines.mjs';
import { removeAlbums, temporaryFolder, writeAlbums } from './support.mjs';

const pageUrl = (name) => pathToFileURL(path.join(import.meta.dirname, 'pages', name)).href;

const events = (page, ...types) =>
  page.eval((types) => window.__events.filter((event) => types.includes(event.type)), types);

// Pointer events as "type id x,y", the ids numbered from 1 in order of first
// appearance, as each engine numbers them its own way.
function pointerTrace(list) {
  const ids = new Map();
  return list.map((event) => {
    if (!ids.has(event.id)) ids.set(event.id, ids.size + 1);
    return `${event.type} ${ids.get(event.id)} ${Math.round(event.x)},${Math.round(event.y)}`;
  });
}

for (const name of engines()) {
  describe(name, () => {
    let engine;
    let page;
    before(async () => {
      engine = await startEngine(name);
      page = await engine.open(pageUrl('input.html'), { width: 390, height: 844, touch: true });
    });
    after(async () => {
      await engine?.close();
    });
    beforeEach(async () => {
      await page.eval(() => {
        window.__events.length = 0;
        document.activeElement?.blur();
      });
    });

    test('a page opens with the viewport asked for, a phone upright and on its side', async () => {
      for (const [width, height] of [
        [390, 844],
        [844, 390],
      ]) {
        const other = await engine.open(pageUrl('input.html'), { width, height, touch: true });
        try {
          assert.deepEqual(await other.eval(() => [innerWidth, innerHeight]), [width, height]);
          assert.equal(await other.eval(() => document.title), 'Input recorder');
        } finally {
          await other.close();
        }
      }
    });

    test('a tap is one touch pointer down and up at the point', { skip: cannot(name, 'touch') }, async () => {
      await page.tap(200, 300);
      const pointers = await events(page, 'pointerdown', 'pointermove', 'pointerup', 'pointercancel');
      assert.deepEqual(pointerTrace(pointers), ['pointerdown 1 200,300', 'pointerup 1 200,300']);
      assert.ok(pointers.every((event) => event.pointerType === 'touch' && event.primary));
      const touches = await events(page, 'touchstart', 'touchend');
      assert.deepEqual(
        touches.map((event) => [event.type, event.touches.length]),
        [
          ['touchstart', 1],
          ['touchend', 0],
        ]
      );
      // The browser makes a click of it, as it does for a finger.
      assert.deepEqual(
        (await events(page, 'click')).map((event) => [event.x, event.y]),
        [[200, 300]]
      );
    });

    test('a double tap is two taps at the point, with two clicks', { skip: cannot(name, 'touch') }, async () => {
      await page.doubleTap(120, 500);
      const pointers = await events(page, 'pointerdown', 'pointerup');
      assert.deepEqual(pointerTrace(pointers).map((line) => line.replace(/ \d+ /, ' ')), [
        'pointerdown 120,500',
        'pointerup 120,500',
        'pointerdown 120,500',
        'pointerup 120,500',
      ]);
      assert.ok(pointers.every((event) => event.pointerType === 'touch'));
      assert.equal((await events(page, 'click')).length, 2);
    });

    test('a swipe is a touch pointer that moves step by step from start to end', { skip: cannot(name, 'touch') }, async () => {
      await page.swipe({ x: 300, y: 400 }, { x: 60, y: 420 }, { steps: 8 });
      const pointers = await events(page, 'pointerdown', 'pointermove', 'pointerup', 'pointercancel');
      assert.ok(pointers.every((event) => event.pointerType === 'touch'));
      assert.equal(new Set(pointers.map((event) => event.id)).size, 1, 'one finger');
      const trace = pointerTrace(pointers);
      assert.equal(trace[0], 'pointerdown 1 300,400');
      assert.equal(trace.at(-1), 'pointerup 1 60,420');
      const moves = pointers.filter((event) => event.type === 'pointermove');
      assert.ok(moves.length >= 4, `${moves.length} moves`);
      for (let i = 1; i < moves.length; i++) assert.ok(moves[i].x < moves[i - 1].x, 'each move goes on to the left');
      assert.equal((await events(page, 'touchmove')).length >= 4, true);
    });

    test('a pinch is two touch pointers down together, moving apart', { skip: cannot(name, 'multiTouch') }, async () => {
      await page.pinch({ x: 195, y: 420 }, 60, 260, { steps: 6 });
      const pointers = await events(page, 'pointerdown', 'pointermove', 'pointerup', 'pointercancel');
      assert.ok(pointers.every((event) => event.pointerType === 'touch'));
      const trace = pointerTrace(pointers);
      assert.deepEqual(trace.slice(0, 2).sort(), ['pointerdown 1 165,420', 'pointerdown 2 225,420']);
      assert.deepEqual(trace.slice(-2).sort(), ['pointerup 1 65,420', 'pointerup 2 325,420']);
      // Both fingers are down while either moves, and they only move apart.
      const down = new Set();
      const at = new Map();
      for (const event of pointers) {
        if (event.type === 'pointerdown') down.add(event.id);
        if (event.type === 'pointerup') down.delete(event.id);
        if (event.type === 'pointermove') assert.equal(down.size, 2, 'two fingers down during the moves');
        if (event.type === 'pointermove' && at.has(event.id)) {
          const before = at.get(event.id);
          assert.ok(Math.abs(event.x - 195) >= Math.abs(before - 195), 'each finger moves away from the centre');
        }
        at.set(event.id, event.x);
      }
      const touchMoves = await events(page, 'touchmove');
      assert.ok(touchMoves.length > 0 && touchMoves.every((event) => event.touches.length === 2), 'touch events carry both fingers');
      assert.equal((await events(page, 'click')).length, 0, 'a pinch clicks nothing');
    });

    test('an engine says what it cannot do instead of doing something else', { skip: !cannot(name, 'touch') && 'has touch' }, async () => {
      await assert.rejects(page.tap(10, 10), UnsupportedInput);
      await assert.rejects(page.pinch({ x: 100, y: 100 }, 10, 50), UnsupportedInput);
      await assert.rejects(page.swipe({ x: 10, y: 10 }, { x: 50, y: 10 }), UnsupportedInput);
      assert.deepEqual(await events(page, 'pointerdown'), []);
      if (cannot(name, 'shiftTab')) await assert.rejects(page.press('Shift+Tab'), UnsupportedInput);
    });

    test('mouse gestures: a tap is a click, a swipe is a drag with the button held', async () => {
      await page.tap(200, 300, { pointer: 'mouse' });
      await page.swipe({ x: 300, y: 400 }, { x: 100, y: 400 }, { steps: 5, pointer: 'mouse' });
      const pointers = await events(page, 'pointerdown', 'pointerup');
      assert.ok(pointers.every((event) => event.pointerType === 'mouse'));
      assert.deepEqual(
        pointers.map((event) => `${event.type} ${event.x},${event.y}`),
        ['pointerdown 200,300', 'pointerup 200,300', 'pointerdown 300,400', 'pointerup 100,400']
      );
      const dragged = (await events(page, 'pointermove')).filter((event) => event.y === 400 && event.x < 300 && event.x > 100);
      assert.ok(dragged.length >= 2, `${dragged.length} moves between the ends`);
    });

    test('a click is a real mouse click at the centre of the element', async () => {
      await page.click('#button');
      const clicks = await events(page, 'pointerdown', 'mousedown', 'click');
      assert.deepEqual(
        clicks.map((event) => [event.type, event.target, event.x, event.y]),
        [
          ['pointerdown', 'button', 100, 64],
          ['mousedown', 'button', 100, 64],
          ['click', 'button', 100, 64],
        ]
      );
      assert.equal(clicks[0].pointerType, 'mouse');
      assert.equal(await page.eval(() => document.activeElement.id), 'button');
    });

    test('keys arrive with their names, modifiers held around them', async () => {
      await page.click('#button');
      const keys = ['ArrowRight', 'ArrowLeft', ' ', 'Enter', 'Escape', 'Home', 'End', 'PageDown', 'Tab', 'Shift+a', 'a'];
      for (const key of keys) {
        await page.eval(() => {
          document.getElementById('button').focus();
        });
        await page.press(key);
      }
      const downs = await events(page, 'keydown');
      assert.deepEqual(
        downs.filter((event) => event.key !== 'Shift').map((event) => (event.shift ? `Shift+${event.key.toLowerCase()}` : event.key)),
        keys
      );
      assert.deepEqual(
        (await events(page, 'keyup')).filter((event) => event.key === 'Shift').map((event) => event.shift),
        [false],
        'Shift is let go at the end'
      );
    });

    test('Tab and Shift+Tab move the focus forward and back', { skip: cannot(name, 'shiftTab') }, async () => {
      await page.click('#button');
      await page.press('Tab');
      assert.equal(await page.eval(() => document.activeElement.id), 'second');
      await page.press('Shift+Tab');
      assert.equal(await page.eval(() => document.activeElement.id), 'button');
      assert.deepEqual(
        (await events(page, 'keydown')).map((event) => `${event.shift ? 'Shift+' : ''}${event.key}`),
        ['Tab', 'Shift+Shift', 'Shift+Tab']
      );
    });

    test('a screenshot is a PNG of the viewport', async () => {
      const folder = temporaryFolder('zelvora-shot-');
      try {
        const file = path.join(folder, 'page.png');
        await page.screenshot(file);
        const png = fs.readFileSync(file);
        assert.equal(png.subarray(1, 4).toString(), 'PNG');
        assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [390, 844]);
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    test('the page\'s errors, console errors and loads are gathered', async () => {
      const other = await engine.open(pageUrl('report.html'), { width: 800, height: 600 });
      try {
        await other.eval(() => window.failLater());
        const wanted = ['report.js', 'dot.svg', 'nowhere.png'].map(pageUrl);
        // The late error comes with the next turn of the page's loop.
        const lateText = engine.can.errorText ? 'thrown later' : 'Script error.';
        const lateError = (report) => report.pageErrors.some((text) => text.includes(lateText));
        let report = await other.report();
        for (const deadline = Date.now() + 10000; !lateError(report) && Date.now() < deadline; ) {
          await sleep(50);
          report = await other.report();
        }
        for (const url of wanted.slice(1)) assert.ok(report.requests.includes(url), `${url} in ${report.requests}`);
        if (engine.can.requests === 'observed') assert.ok(report.requests.includes(wanted[0]));
        assert.ok(lateError(report), report.pageErrors.join('\n'));
        assert.ok(report.consoleErrors.some((line) => line.text.includes('said later')), JSON.stringify(report.consoleErrors));
        assert.ok(report.consoleErrors.some((line) => line.url === pageUrl('nowhere.png')), JSON.stringify(report.consoleErrors));
        if (engine.can.earlyErrors) {
          assert.ok(report.pageErrors.some((text) => text.includes('thrown while loading')), report.pageErrors.join('\n'));
          assert.ok(report.consoleErrors.some((line) => line.text.includes('said while loading')));
        }
      } finally {
        await other.close();
      }
    });

    describe('accessibility', () => {
      let albums;
      before(() => {
        albums = writeAlbums();
      });
      after(() => removeAlbums(albums));

      test('axe finds the faults of a page made with them', async () => {
        const other = await engine.open(pageUrl('unlabelled.html'), { width: 800, height: 600 });
        try {
          const found = await checkAccessibility(other);
          assert.deepEqual(found.map((rule) => rule.id).sort(), ['button-name', 'image-alt']);
          assert.deepEqual(found.find((rule) => rule.id === 'image-alt').nodes, ['img']);
        } finally {
          await other.close();
        }
      });

      for (const kind of ['standard', 'collection']) {
        test(`axe runs on the ${kind} album in spite of its Content-Security-Policy`, async (t) => {
          const folder = albums[kind].folder;
          const other = await engine.open(pathToFileURL(path.join(folder, 'index.html')).href, { width: 390, height: 844, touch: true });
          try {
            await other.until('the album to show', () => document.getElementById('position')?.textContent.includes('/'));
            const found = await checkAccessibility(other);
            t.diagnostic(`${name} ${kind}: ${found.map((rule) => `${rule.id} (${rule.impact}) at ${rule.nodes.join(', ')}`).join('; ') || 'no faults'}`);
            assert.ok(Array.isArray(found));
            // axe's own script got in only through the driver: the page's policy
            // still refuses anything it does not list.
            assert.equal(
              await other.eval(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]') !== null),
              true
            );
          } finally {
            await other.close();
          }
        });
      }
    });
  });
}
