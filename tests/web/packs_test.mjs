// A pack put on D: opens as a folder, as in the native programs: the page's
// pack reader (libarchive.js in a worker) lists it and reads its members,
// in every format the native tests make, a pack inside it opens too, a
// member past the bound reads as far as natively, and a damaged pack or a
// reader that never answers gives a message, not a hang.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './helpers.mjs';

let browser;
let drives;
let server;

// Packs of our own making, with pictures that carry SAUCE titles, made by
// Python's zipfile: ART.ZIP holds PACKED.ANS and INNER.ZIP (NESTED.ANS);
// BROKEN.ZIP is a pack of three cut short in its second member.
const kMakePacks = String.raw`
import io, struct, sys, zipfile
def picture(title):
    body = ('\x1b[0;1;33m' + title + ' \x1b[0;36mfrom a pack\x1b[0m\r\n').encode('latin1')
    field = lambda text, width: text.ljust(width)[:width].encode('latin1')
    numbers = struct.pack('<IBBHH', len(body), 1, 1, 80, 1) + bytes(6)
    return (body + b'\x1aSAUCE00' + field(title, 35) + field('tester', 20) +
            field('quibview', 20) + field('20261224', 8) + numbers + bytes(22))
def member(z, name, data):
    z.writestr(zipfile.ZipInfo(name, (1995, 5, 6, 7, 8, 10)), data, zipfile.ZIP_DEFLATED)
out = sys.argv[1]
inner = io.BytesIO()
with zipfile.ZipFile(inner, 'w') as z:
    member(z, 'NESTED.ANS', picture('Nested picture'))
with zipfile.ZipFile(out + '/ART.ZIP', 'w') as z:
    member(z, 'PACKED.ANS', picture('Packed picture'))
    member(z, 'INNER.ZIP', inner.getvalue())
whole = io.BytesIO()
with zipfile.ZipFile(whole, 'w') as z:
    member(z, 'FIRST.ANS', picture('Before the damage'))
    member(z, 'SECOND.ANS', picture('Cut short') * 40)
    member(z, 'THIRD.ANS', picture('Never reached'))
data = whole.getvalue()
cut = data.index(b'PK\x03\x04', 30) + 80
open(out + '/BROKEN.ZIP', 'wb').write(data[:cut])
`;

// One pack of each format the native tests' pack maker writes, each with a
// member named for it, one with a UTF-8 name (LZH: ASCII only, whose names
// the native reader takes as code page 437) and a folder; PACK8.ZIP holds a
// picture longer than a member is held.
const kFormats = ['zip', 'zip-stored', '7z', 'tar', 'tgz', 'tbz', 'txz', 'iso', 'lzh'];

function makeFormatPacks() {
  const made = [];
  const file = (name, data) => {
    const at = path.join(drives, name);
    fs.writeFileSync(at, data);
    return at;
  };
  kFormats.forEach((format, i) => {
    const extension = format === 'zip-stored' ? 'ZIP' : format.toUpperCase();
    const out = path.join(drives, `PACK${i}.${extension}`);
    const members = [`${extension}.ANS`, file(`m${i}.ans`, `\x1b[1;33m${format} member\r\n`),
                     'SUB/DEEP.ANS', file('deep.ans', 'deep\r\n')];
    if (format !== 'lzh') {
      members.push('caf\u00e9.ans', file('cafe.ans', 'caf\u00e9\r\n'));
    }
    const run = spawnSync(path.join(h.binaryDir, 'quib_make_pack'),
                          [format, out, format === 'lzh' ? '0' : '1', ...members]);
    assert.equal(run.status, 0, `${format}: ${run.stderr}`);
    made.push(out);
  });
  const big = file('big.ans', Buffer.concat([Buffer.from('\x1b[1;36mA long picture\r\n\x1a'),
                                             Buffer.alloc(5 << 20)]));
  const out = path.join(drives, `PACK${kFormats.length}.ZIP`);
  const run = spawnSync(path.join(h.binaryDir, 'quib_make_pack'), ['zip', out, '0', 'BIG.ANS', big]);
  assert.equal(run.status, 0, `the long member: ${run.stderr}`);
  made.push(out);
  return made;
}

// Into each pack in turn from the top of D:, its list, the list scrolled
// to its end, and back; into the last pack's long member in the viewer.
function formatSteps() {
  const steps = [];
  for (let i = 0; i <= kFormats.length; i++) {
    steps.push(...Array(i).fill('Down'), 'Enter', `pack${i}a.png`);
    if (i < kFormats.length) {
      steps.push('Down', 'Down', 'Down', `pack${i}b.png`, 'Up', 'Up', 'Up', 'Enter');
    }
  }
  steps.push('Down', 'Enter', 'long.png');
  return steps;
}

function dump(name) {
  return `png ${path.join(drives, name)}`;
}

before(async () => {
  drives = h.drivesLike();
  const made = spawnSync('python3', ['-c', kMakePacks, drives], { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.equal(made.status, 0, `the packs could not be made: ${made.stderr}`);
  // The native programs on the same D:, step by step as the page is driven.
  fs.copyFileSync(path.join(drives, 'ART.ZIP'), path.join(drives, 'd', 'ART.ZIP'));
  h.headless(drives, [
    'idle', dump('list.png'),
    'key Enter', 'idle', dump('pack.png'),
    'key Down', 'key Down', 'key Enter', 'idle', dump('member.png'),
    'key Esc', 'idle', 'key Up', 'key Enter', 'idle', dump('inner.png'),
    'key Down', 'key Enter', 'idle', dump('nested.png'),
  ], { folder: 'd' });
  fs.rmSync(path.join(drives, 'd', 'ART.ZIP'));
  fs.copyFileSync(path.join(drives, 'BROKEN.ZIP'), path.join(drives, 'd', 'BROKEN.ZIP'));
  h.headless(drives, ['idle', 'key Enter', 'idle', dump('broken.png')], { folder: 'd' });
  // A file of a pack's name that is none: what a pack the reader gave up on shows as.
  fs.rmSync(path.join(drives, 'd', 'BROKEN.ZIP'));
  fs.writeFileSync(path.join(drives, 'd', 'ART.ZIP'), 'no pack at all\r\n');
  h.headless(drives, ['idle', dump('plain.png')], { folder: 'd' });
  fs.rmSync(path.join(drives, 'd', 'ART.ZIP'));
  const packs = makeFormatPacks();
  for (const pack of packs) {
    fs.copyFileSync(pack, path.join(drives, 'd', path.basename(pack)));
  }
  h.headless(drives, ['idle', ...formatSteps().map((step) =>
    step.endsWith('.png') ? `idle\n${dump(step)}` : `key ${step}`)], { folder: 'd' });
  server = await h.serve(drives);
  browser = await h.launch();
});

after(async () => {
  await browser.close();
  server.close();
  fs.rmSync(drives, { recursive: true, force: true });
});

async function same(page, what, png) {
  await h.atRest(page, what);
  assert.deepEqual(await h.canvasSettlesOn(page, server.url + 'dumps/' + png),
                   { differ: 0, first: null }, what);
}

test('a ZIP chosen with the button is a folder on D:, its pictures view, and a pack inside opens', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#files')]);
  await chooser.accept([path.join(drives, 'ART.ZIP')]);
  await h.until(page, 'a run in D:\\', () => window.quibTest.stats.starts === 2);
  await same(page, 'D: with the pack as a folder', 'list.png');
  await h.press(page, 'Enter');
  await same(page, 'the pack\'s members with their SAUCE titles', 'pack.png');
  await h.press(page, 'ArrowDown', 2);
  await h.press(page, 'Enter');
  await same(page, 'the member picture in the viewer', 'member.png');
  await h.press(page, 'Escape');
  await h.sleep(200);
  await h.atRest(page, 'back in the pack');
  await h.press(page, 'ArrowUp');
  await h.press(page, 'Enter');
  await same(page, 'the pack inside the pack', 'inner.png');
  await h.press(page, 'ArrowDown');
  await h.press(page, 'Enter');
  await same(page, 'the picture in the pack inside', 'nested.png');
  assert.equal(await page.$eval('#message', (m) => m.classList.contains('error')), false,
               await page.$eval('#message', (m) => m.textContent));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('packs of every format list as natively, and a long member reads as far', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#files')]);
  await chooser.accept(kFormats.map((f, i) => path.join(drives, `PACK${i}.${f === 'zip-stored' ? 'ZIP' : f.toUpperCase()}`))
    .concat([path.join(drives, `PACK${kFormats.length}.ZIP`)]));
  await h.until(page, 'a run in D:\\', () => window.quibTest.stats.starts === 2);
  await h.atRest(page, 'D: with the packs');
  const keys = { Down: 'ArrowDown', Up: 'ArrowUp', Enter: 'Enter' };
  for (const step of formatSteps()) {
    if (step.endsWith('.png')) {
      await same(page, step, step);
    } else {
      await h.press(page, keys[step]);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a damaged pack dropped on the page lists what could be read, with a message', async () => {
  const page = await h.open(browser, server.url);
  await h.atRest(page, 'the browser screen');
  const bytes = [...fs.readFileSync(path.join(drives, 'BROKEN.ZIP'))];
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'BROKEN.ZIP'));
    document.body.dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await h.until(page, 'a run in D:\\', () => window.quibTest.stats.starts === 2);
  await h.atRest(page, 'D: with the damaged pack');
  await h.press(page, 'Enter');
  await same(page, 'what came before the damage', 'broken.png');
  const message = await page.$eval('#message', (m) => m.textContent);
  assert.match(message, /BROKEN\.ZIP is damaged or too large \(.+\)/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a pack reader that never answers is given up on: the pack stays a file', async () => {
  // A worker that takes every request and answers none.
  const page = await h.open(browser, server.url, {
    beforeLoad: () => {
      window.Worker = class {
        postMessage() {}
        terminate() {}
      };
    },
  });
  await h.atRest(page, 'the browser screen');
  const bytes = [...fs.readFileSync(path.join(drives, 'ART.ZIP'))];
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'ART.ZIP'));
    document.body.dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await h.until(page, 'the message of a reader given up on', () =>
    document.getElementById('message').textContent.includes('took longer than'), null, 40000);
  assert.match(await page.$eval('#message', (m) => m.textContent),
               /^ART\.ZIP cannot be read here: reading it took longer than 20 s/);
  await same(page, 'D: with the pack as a plain file', 'plain.png');
  await page.close();
});
