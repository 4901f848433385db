// Files chosen with the button or dropped on the page go to D:, and the
// program starts again in D:\ to list them; the configuration outlives a
// reload.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './helpers.mjs';

let browser;
let drives;
let server;

// A small picture of our own with a SAUCE title the browser lists.
function picture(title) {
  const body = Buffer.from('\x1b[0;1;33m' + title + ' \x1b[0;36mfrom the web test\x1b[0m\r\n', 'latin1');
  const field = (text, width) => Buffer.from(text.padEnd(width, ' ').substring(0, width), 'latin1');
  const numbers = Buffer.alloc(16);
  numbers.writeUInt32LE(body.length, 0);
  numbers.writeUInt8(1, 4);  // character data
  numbers.writeUInt8(1, 5);  // ANSi
  numbers.writeUInt16LE(80, 6);
  numbers.writeUInt16LE(1, 8);
  return Buffer.concat([body, Buffer.from('\x1aSAUCE00', 'latin1'), field(title, 35),
                        field('tester', 20), field('quibview', 20), field('20261224', 8),
                        numbers, Buffer.alloc(22)]);
}

before(async () => {
  drives = h.drivesLike();
  fs.writeFileSync(path.join(drives, 'FIRST.ANS'), picture('First dropped picture'));
  fs.writeFileSync(path.join(drives, 'SECOND.ANS'), picture('Second dropped picture'));
  // D: with the first file, then with both, as the page's restarts show it.
  fs.copyFileSync(path.join(drives, 'FIRST.ANS'), path.join(drives, 'd', 'FIRST.ANS'));
  h.headless(drives, ['idle', `png ${path.join(drives, 'd1.png')}`], { folder: 'd' });
  fs.copyFileSync(path.join(drives, 'SECOND.ANS'), path.join(drives, 'd', 'SECOND.ANS'));
  h.headless(drives, ['idle', `png ${path.join(drives, 'd2.png')}`], { folder: 'd' });
  // C: after F3 (bouncy off) in one run, as the next run shows it.
  h.headless(drives, ['idle', 'key F3', 'idle']);
  h.headless(drives, ['idle', `png ${path.join(drives, 'bouncy.png')}`]);
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

test('a file chosen with the button, then one dropped, land on D: and are listed there', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#files')]);
  await chooser.accept([path.join(drives, 'FIRST.ANS')]);
  await h.until(page, 'a run in D:\\', () => window.quibTest.stats.starts === 2);
  await h.atRest(page, 'the list of D:');
  assert.equal((await h.state(page)).cwd, 'D:\\');
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/d1.png'),
                   { differ: 0, first: null }, 'D: with the chosen file');

  // A drop of Files, as a desktop's file manager gives them.
  const bytes = [...fs.readFileSync(path.join(drives, 'SECOND.ANS'))];
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'SECOND.ANS'));
    document.getElementById('canvas').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await h.until(page, 'a third run', () => window.quibTest.stats.starts === 3);
  await h.atRest(page, 'the list of D: with both');
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/d2.png'),
                   { differ: 0, first: null }, 'D: with both files');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('more than D: holds is left out with a message', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(33 << 20)], 'HUGE.BIN'));
    document.body.dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await h.until(page, 'the message', () =>
    document.getElementById('message').textContent.includes('HUGE.BIN'));
  assert.match(await page.$eval('#message', (m) => m.textContent), /at most 32 MiB/);
  assert.equal(await page.evaluate(() => window.quibTest.stats.starts), 1, 'no restart for nothing');
  await page.close();
});

test('the configuration survives a reload', async () => {
  const context = await browser.createBrowserContext();
  const page = await h.open(context, server.url);
  await h.atRest(page, 'the browser screen');
  await h.press(page, 'F3');
  await h.sleep(200);
  await h.atRest(page, 'the browser after F3');
  await h.until(page, 'the configuration stored', () =>
    localStorage.getItem('quibview.drive.C') !== null);
  await page.reload({ waitUntil: 'load' });
  await h.atRest(page, 'the browser after the reload');
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/bouncy.png'),
                   { differ: 0, first: null }, 'bouncy off after the reload');
  assert.deepEqual(page.errors, []);
  await context.close();
});
