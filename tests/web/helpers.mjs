// What the browser tests share: a static server for the built site on
// 127.0.0.1, Chromium through puppeteer-core, the headless host's dumps of
// the same state, and a pixel comparison of the page's canvas with them.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const site = process.env.QUIB_WEB_SITE;
export const binaryDir = process.env.QUIB_BINARY_DIR;
export const chromium = process.env.QUIB_CHROMIUM || '/usr/bin/chromium';

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves `site` at / and `dumps` (the headless host's files) at /dumps/.
export async function serve(dumps) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    let root = site;
    if (name.startsWith('/dumps/')) {
      root = dumps;
      name = name.substring('/dumps'.length);
    }
    if (name.endsWith('/')) {
      name += 'index.html';
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
}

// A page that records console errors and uncaught exceptions.
export async function open(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') {
      page.errors.push(m.text());
    }
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setViewport({ width: 1000, height: 720 });
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `test` (run in the page) until it holds; fails naming `what`.
export async function until(page, what, test, arg, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(test, arg)) {
      return;
    }
    if (Date.now() > end) {
      throw new Error('timed out waiting for ' + what);
    }
    await sleep(50);
  }
}

// Until the program waits for a key with the same PC state for a while,
// and the canvas has drawn every frame given to it: the screen at rest. A
// blinking cursor goes on giving frames; nothing else may.
export async function atRest(page, what) {
  let last = null;
  const end = Date.now() + 30000;
  for (;;) {
    const s = await page.evaluate(() => {
      const pc = window.quibTest.state();
      const blinking = pc !== null && pc.cursor.visible;
      if (pc !== null) {
        delete pc.frames;
        delete pc.time_ms;
      }
      return {
        waiting: window.quibTest.waitingForKey() || window.quibTest.stats.ended,
        pc: JSON.stringify(pc),
        frames: blinking ? 'blinking' : window.quibTest.stats.framesGiven,
        drawn: window.quibTest.stats.framesDrawn,
      };
    });
    const sample = JSON.stringify([s.pc, s.frames]);
    if (s.waiting && sample === last && s.drawn > 0) {
      return;
    }
    last = s.waiting ? sample : null;
    if (Date.now() > end) {
      throw new Error(`the screen never came to rest: ${what} (${JSON.stringify(s)})`);
    }
    await sleep(400);
  }
}

export async function press(page, key, times = 1) {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    await sleep(30);
  }
}

// A fresh copy of the demo drive and an empty D:, for the headless host.
export function drivesLike() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'quib-web-'));
  const c = path.join(top, 'c');
  fs.mkdirSync(c);
  fs.mkdirSync(path.join(top, 'd'));
  for (const name of JSON.parse(fs.readFileSync(path.join(site, 'demo', 'index.json')))) {
    fs.copyFileSync(path.join(site, 'demo', name), path.join(c, name));
  }
  return top;
}

// Runs `program` on the headless host in `drives` (from `folder`, c or d)
// with the script's lines; the dumps land in `drives`.
export function headless(drives, lines, { program = 'quibview', folder = 'c' } = {}) {
  const script = path.join(drives, 'script');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const run = spawnSync(path.join(binaryDir, program), [], {
    cwd: path.join(drives, folder),
    env: {
      ...process.env,
      QUIB_DISPLAY: 'headless',
      QUIB_SCRIPT: script,
      QUIB_DRIVES: `C=${path.join(drives, 'c')};D=${path.join(drives, 'd')}`,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  // 0: the program ended; 3: the script ran out while it still ran.
  if (run.status !== 0 && run.status !== 3) {
    throw new Error(`headless ${program} ended with ${run.status}: ${run.stderr}`);
  }
}

// How many of the canvas's pixels differ from the PNG at `url`, and the
// first; `ignore` ({x, y, width, height}) leaves a box out (a blinking
// cursor's cell).
export async function canvasAgainstPng(page, url, ignore = null) {
  return page.evaluate(async (pngUrl, box) => {
    const img = new Image();
    img.src = pngUrl;
    await img.decode();
    const scratch = document.createElement('canvas');
    scratch.width = img.width;
    scratch.height = img.height;
    const sc = scratch.getContext('2d');
    sc.drawImage(img, 0, 0);
    const want = sc.getImageData(0, 0, img.width, img.height).data;
    const shown = document.getElementById('canvas');
    const got = shown.getContext('2d').getImageData(0, 0, shown.width, shown.height).data;
    if (want.length !== got.length) {
      return { differ: -1, size: `${img.width}x${img.height}` };
    }
    let differ = 0;
    let first = null;
    for (let i = 0; i < want.length; i += 4) {
      const x = (i / 4) % shown.width;
      const y = Math.floor(i / 4 / shown.width);
      if (box !== null && x >= box.x && x < box.x + box.width && y >= box.y &&
          y < box.y + box.height) {
        continue;
      }
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        if (first === null) {
          first = { x, y };
        }
        differ++;
      }
    }
    return { differ, first };
  }, url, ignore);
}

// The text cell of the cursor in a headless `state` dump, as a box of pixels.
export function cursorCell(stateFile) {
  const s = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  return { x: (s.cursor.col - 1) * 9, y: (s.cursor.row - 1) * s.char_height, width: 9,
           height: s.char_height };
}

export function state(page) {
  return page.evaluate(() => window.quibTest.state());
}

// The canvas comes to equal the PNG at `url` and stays so: polled for a
// while, since "at rest" is judged from outside and a last frame may still
// be on its way. Returns the last comparison.
export async function canvasSettlesOn(page, url, ignore = null, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const seen = await canvasAgainstPng(page, url, ignore);
    if (seen.differ === 0 || Date.now() > end) {
      return seen;
    }
    await sleep(100);
  }
}
