// The PC speaker through Web Audio, started by the first key press; and
// files dropped while the program is busy wait for its next key read.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import * as h from './helpers.mjs';

let browser;
let drives;
let server;

before(async () => {
  drives = h.drivesLike();
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

// Drops one file of our own on the page.
async function drop(page, name, text) {
  await page.evaluate((fileName, content) => {
    const transfer = new DataTransfer();
    const bytes = Uint8Array.from(content, (c) => c.charCodeAt(0));
    transfer.items.add(new File([bytes], fileName));
    document.body.dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, text);
}

test('files dropped during the start-up report wait for the first key read', async () => {
  const page = await h.open(browser, server.url);
  await h.until(page, 'the first frame', () => window.quibTest.stats.framesDrawn > 0);
  assert.notEqual(await page.evaluate(() => window.quibTest.waitReason()), 'key');
  await drop(page, 'EARLY.ANS', 'early\r\n');
  await h.sleep(300);
  assert.equal(await page.evaluate(() => window.quibTest.stats.starts), 1, 'not while it runs');
  await h.until(page, 'the start in D:', () => window.quibTest.stats.starts === 2);
  await h.atRest(page, 'the list of D:');
  assert.equal((await h.state(page)).cwd, 'D:\\');
  await page.close();
});

test('a bell in a picture sounds through Web Audio once a key has been pressed', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  assert.equal((await page.evaluate(() => window.quibTest.sound())).running, false,
               'no sound before a key');
  await drop(page, 'BELL.ANS', '\x1b[1;33mring\x07 the bell\x1b[0m\r\n');
  await h.until(page, 'the start in D:', () => window.quibTest.stats.starts === 2);
  await h.atRest(page, 'the list of D:');
  await h.press(page, 'Enter');  // BELL.ANS is first
  await h.until(page, 'a tone', () => window.quibTest.sound().recent.some((hz) => hz > 0));
  assert.equal((await page.evaluate(() => window.quibTest.sound())).running, true);
  assert.deepEqual(page.errors, []);
  await page.close();
});
