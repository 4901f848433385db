// The web page's costs in Chromium: the site's size compressed, the time to
// the first frame, the CPU of the idle page and the frames a second of a
// scroll. A benchmark, not a test: it prints figures and judges nothing.
//
//   bench/web_run            (after scripts/build-web)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from '../tests/web/helpers.mjs';

function siteBytes(dir) {
  let raw = 0;
  let packed = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) {
      const data = fs.readFileSync(path.join(entry.parentPath ?? entry.path, entry.name));
      raw += data.length;
      packed += zlib.gzipSync(data, { level: 9 }).length;
    }
  }
  return { raw, packed };
}

function statFields(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.substring(stat.lastIndexOf(')') + 2).split(' ');  // from field 3 (state) on
}

function descendsFrom(pid, ancestor) {
  for (let p = pid, hops = 0; p > 1 && hops < 16; hops++) {
    if (p === ancestor) {
      return true;
    }
    p = Number(statFields(p)[1]);
  }
  return false;
}

// CPU seconds (user + system) of this browser's renderer processes, so that
// other browsers on the machine count for nothing.
function rendererCpuSeconds(browserPid) {
  const tick = 100;  // USER_HZ
  let total = 0;
  for (const name of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    const pid = Number(name);
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmd.includes('--type=renderer') && descendsFrom(pid, browserPid)) {
        const fields = statFields(pid);
        total += (Number(fields[11]) + Number(fields[12])) / tick;
      }
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  return total;
}

const size = siteBytes(h.site);
console.log(`site: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.packed / 1024).toFixed(0)} KiB with each file gzip -9'd (bound: 2048 KiB)`);

const server = await h.serve(h.site);
const browser = await h.launch();
const browserPid = browser.process().pid;

const firsts = [];
for (let i = 0; i < 5; i++) {
  const page = await h.open(browser, server.url);
  await h.until(page, 'the first frame', () => window.quibTest.stats.firstFrameMs !== null);
  firsts.push(await page.evaluate(() => window.quibTest.stats.firstFrameMs));
  await page.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame: ${firsts.map((t) => t.toFixed(0)).join(', ')} ms from navigation start (median ${firsts[2].toFixed(0)}; bound: 1000)`);

const page = await h.open(browser, server.url);
await h.atRest(page, 'the browser screen');
const idleSeconds = 10;
const cpu0 = rendererCpuSeconds(browserPid);
const task0 = (await page.metrics()).TaskDuration;
await h.sleep(idleSeconds * 1000);
const cpu1 = rendererCpuSeconds(browserPid);
const task1 = (await page.metrics()).TaskDuration;
console.log(`idle: ${((cpu1 - cpu0) / idleSeconds).toFixed(4)} CPU s per s in the renderer processes, ` +
            `${((task1 - task0) / idleSeconds).toFixed(4)} in the page's main thread (bound: 0.02)`);

// The display's refresh as the page sees it, then a scroll of the tall picture.
const refresh = await page.evaluate(() => new Promise((resolve) => {
  let n = 0;
  const start = performance.now();
  const step = () => {
    n++;
    if (performance.now() - start < 1000) {
      requestAnimationFrame(step);
    } else {
      resolve(n / ((performance.now() - start) / 1000));
    }
  };
  requestAnimationFrame(step);
}));
await h.press(page, 'ArrowDown', 7);
await h.press(page, 'Enter');
await h.until(page, 'the scroll', () => window.quibTest.state().crtc_start > 0);
const d0 = await page.evaluate(() => [window.quibTest.stats.framesDrawn, window.quibTest.stats.framesGiven, performance.now()]);
const c0 = rendererCpuSeconds(browserPid);
await h.sleep(2000);
const c1 = rendererCpuSeconds(browserPid);
const d1 = await page.evaluate(() => [window.quibTest.stats.framesDrawn, window.quibTest.stats.framesGiven, performance.now()]);
const seconds = (d1[2] - d0[2]) / 1000;
console.log(`scroll: ${((d1[0] - d0[0]) / seconds).toFixed(1)} frames drawn a second of ` +
            `${((d1[1] - d0[1]) / seconds).toFixed(1)} the PC gave, the display refreshing ` +
            `${refresh.toFixed(1)} times a second; ${((c1 - c0) / seconds).toFixed(3)} CPU s per s`);

await browser.close();
server.close();
