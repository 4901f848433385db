// quib-app's own page: the questionnaire's answer file comes as a download.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './helpers.mjs';

let browser;
let drives;
let server;
const kFields = 16;

before(async () => {
  drives = h.drivesLike();
  const lines = ['idle', 'key Enter', 'idle'];
  for (let i = 1; i <= kFields; i++) {
    lines.push(`type ab${i}`, 'key Enter', 'idle');
  }
  lines.push('wait 2000', 'key Enter', 'idle');
  h.headless(drives, lines, { program: 'quib-app' });
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

test('the answers written by quib-app are offered as a download', async () => {
  const want = fs.readFileSync(path.join(drives, 'c', 'AB_quib.app'));
  const page = await h.open(browser, server.url + 'quib-app.html');
  await h.atRest(page, 'the title picture');
  await h.press(page, 'Enter');
  for (let i = 1; i <= kFields; i++) {
    await h.atRest(page, `field ${i}`);
    await page.keyboard.type(`ab${i}`);
    await h.press(page, 'Enter');
  }
  // The closing picture's pausing prompt animates while it tests for a
  // key: a key until the program ends.
  for (let i = 0; i < 10 && !(await page.evaluate(() => window.quibTest.stats.ended)); i++) {
    await h.sleep(1000);
    await h.press(page, 'Enter');
  }
  await h.until(page, 'the download link', () => document.querySelector('#downloads a') !== null);
  const link = await page.$eval('#downloads a', async (a) => ({
    name: a.download,
    bytes: [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())],
  }));
  assert.equal(link.name, 'AB_quib.app');
  assert.deepEqual(Buffer.from(link.bytes), want, 'the file as the headless host wrote it');
  assert.deepEqual(page.errors, []);
  await page.close();
});
