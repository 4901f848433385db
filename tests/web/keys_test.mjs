// Keys reach the program as in the window host: the list, the viewer and
// its scroll, F1's help, Esc to the exit picture, and the page's restart.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './helpers.mjs';

let browser;
let drives;
let server;

before(async () => {
  drives = h.drivesLike();
  h.headless(drives, [
    'idle', 'key F1', 'idle', `png ${path.join(drives, 'help.png')}`,
    'key Esc', 'idle', 'key Esc', 'idle', `png ${path.join(drives, 'exit.png')}`,
    `state ${path.join(drives, 'exit.json')}`,
  ]);
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

test('Down and Enter open the tall picture, whose scroll moves the start address', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  // APPCLOSE.ANS is first; QUIBVIEW.CFG, which the first run wrote, comes
  // before TALL.ANS.
  await h.press(page, 'ArrowDown', 7);
  await h.press(page, 'Enter');
  await h.until(page, 'the start address to move in the viewer', () => {
    const s = window.quibTest.state();
    return s.crtc_start > 0;
  });
  const early = await h.state(page);
  await h.press(page, 'ArrowDown', 10);
  await h.sleep(500);
  const later = await h.state(page);
  assert.notEqual(later.crtc_start * 16 + later.preset_row_scan,
                  early.crtc_start * 16 + early.preset_row_scan, 'the picture moved on');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('F1 shows the help and Esc twice the exit picture, as the headless host draws them', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  await h.press(page, 'F1');
  await h.sleep(200);
  await h.atRest(page, 'the help');
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/help.png'),
                   { differ: 0, first: null }, 'the help');
  await h.press(page, 'Escape');
  await h.sleep(200);
  await h.atRest(page, 'the browser again');
  await h.press(page, 'Escape');
  await h.until(page, 'the program to end', () => window.quibTest.stats.ended);
  await h.until(page, 'the last frame drawn',
                () => window.quibTest.stats.framesDrawn > 0 &&
                      !document.getElementById('restart').hidden);
  await h.sleep(100);
  // The DOS cursor blinks below the picture: its phase is the moment's.
  const cursor = h.cursorCell(path.join(drives, 'exit.json'));
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/exit.png', cursor),
                   { differ: 0, first: null }, 'the exit picture stays');
  // Start again: a fresh run on the same drives.
  await page.click('#restart');
  await h.until(page, 'a second run', () => window.quibTest.stats.starts === 2 &&
                                            !window.quibTest.stats.ended);
  await h.atRest(page, 'the browser after the restart');
  assert.equal((await h.state(page)).cwd, 'C:\\');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('F-keys and Alt combinations are kept from the browser', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const kept = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const out = {};
    for (const [name, init] of [['F5', { key: 'F5', code: 'F5' }],
                                ['Alt-F', { key: 'f', code: 'KeyF', altKey: true }],
                                ['F11', { key: 'F11', code: 'F11' }]]) {
      const e = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      canvas.dispatchEvent(e);
      out[name] = e.defaultPrevented;
    }
    return out;
  });
  // F11 stays the browser's own full screen.
  assert.deepEqual(kept, { 'F5': true, 'Alt-F': true, 'F11': false });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('keys by the ten thousand cost the program nothing it keeps', async () => {
  // Each key passes its strings on the C stack while the program sleeps;
  // all of it must be given back at once, not when the program ends.
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    for (let i = 0; i < 20000; i++) {
      canvas.dispatchEvent(new KeyboardEvent('keydown',
        { key: 'Shift', code: 'ShiftLeft', shiftKey: true, bubbles: true, cancelable: true }));
    }
  });
  await h.press(page, 'F1');
  await h.sleep(200);
  await h.atRest(page, 'the help');
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/help.png'),
                   { differ: 0, first: null }, 'the help, after all those keys');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('in full screen Esc goes to the program, and the button leaves full screen', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  await page.click('#fullscreen');
  await h.until(page, 'full screen', () => document.fullscreenElement !== null);
  await h.press(page, 'Escape');
  await h.until(page, 'the program to end', () => window.quibTest.stats.ended);
  assert.equal(await page.evaluate(() => document.fullscreenElement.tagName), 'MAIN',
               'Esc left the full screen alone');
  await page.click('#fullscreen');
  await h.until(page, 'the window again', () => document.fullscreenElement === null);
  assert.deepEqual(page.errors, []);
  await page.close();
});
