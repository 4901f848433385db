// The page loads cleanly and shows what the headless host shows; without
// WebAssembly it says why it cannot run.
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
  h.headless(drives, ['idle', `png ${path.join(drives, 'browser.png')}`, `state ${path.join(drives, 'browser.json')}`]);
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

test('the page loads without a console error and shows the browser as the headless host draws it', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const seen = await h.canvasSettlesOn(page, server.url + 'dumps/browser.png');
  assert.deepEqual(seen, { differ: 0, first: null }, 'canvas pixels against the headless PNG');
  const s = await h.state(page);
  assert.equal(s.cwd, 'C:\\');
  assert.equal(s.mode, 3);
  assert.deepEqual(page.errors, [], 'console errors');
  // The canvas is shown at a whole factor of 720x400.
  const box = await page.$eval('#canvas', (c) => [c.clientWidth, c.clientHeight]);
  assert.equal(box[0] % 720, 0, `width ${box[0]}`);
  assert.equal(box[1] / box[0], 400 / 720, `shape ${box}`);
  await page.close();
});

test('the 4:3 option gives the screen the shape of the old monitors', async () => {
  const page = await h.open(browser, server.url);
  await page.click('#aspect');
  const box = await page.$eval('#canvas', (c) => [c.clientWidth, c.clientHeight]);
  assert.equal(box[1] * 4, box[0] * 3, `shape ${box}`);
  await page.close();
});

test('a browser without WebAssembly gets a clear message and no hang', async () => {
  const page = await h.open(browser, server.url, { beforeLoad: () => { delete window.WebAssembly; } });
  const text = await page.$eval('#message', (m) => m.textContent);
  assert.match(text, /WebAssembly/);
  assert.equal(await page.evaluate(() => window.quibTest === undefined), true);
  await page.close();
});
