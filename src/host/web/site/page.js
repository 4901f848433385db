// The page around the program: the canvas and its scaling, keys, sound, the
// two drives, the configuration in localStorage, downloads and restarts.
// The program's side is src/host/web/web_host.cpp; it reaches this file
// through the `quibPage` object each module instance is given.
'use strict';

(function () {
  const program = document.body.dataset.program;  // "quibview" or "quib-app"
  const kWidth = 720;
  const kHeight = 400;
  const kDriveBytes = 32 << 20;  // what D: holds in all: files dropped on the page
  const kDriveFiles = 1000;
  const kConfigName = 'quibview.cfg';
  const kStoragePrefix = 'quibview.drive.';  // + "C" or "D": that drive's \quibview.cfg

  const canvas = document.getElementById('canvas');
  // Full screen shows the screen with the hint and the buttons below it, so
  // that the page's button can leave it again.
  const fullScreenPart = document.querySelector('main');
  const message = document.getElementById('message');
  const downloads = document.getElementById('downloads');
  const restartButton = document.getElementById('restart');
  const aspectBox = document.getElementById('aspect');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(kWidth, kHeight);

  // What the tests and benchmarks read (window.quibTest).
  const stats = { firstFrameMs: null, framesDrawn: 0, framesGiven: 0, starts: 0, ended: false };

  let current = null;        // the running module instance
  let framePending = false;
  let restartWanted = false;  // files came while the program was busy: start again at its next key wait
  const drives = { C: new Map(), D: new Map() };  // name -> Uint8Array, kept across instances
  const arrived = new Map();  // files for D: that the next run gets
  let written = [];           // files the program finished writing, looked at once it waits

  function say(text, isError) {
    message.textContent = text;
    message.classList.toggle('error', !!isError);
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser runs no WebAssembly (or it is turned off here), which ' + program +
        ' needs: try a current Firefox, Chromium or Safari.', true);
    return;
  }

  // ---- the screen ------------------------------------------------------------

  function draw() {
    framePending = false;
    context.putImageData(image, 0, 0);
    stats.framesDrawn++;
    if (stats.firstFrameMs === null) {
      stats.firstFrameMs = performance.now();
    }
  }

  // Whole factors that fit, as the window host scales; the 4:3 shape makes
  // the 400 lines 540 high.
  function layout() {
    const full = document.fullscreenElement === fullScreenPart;
    const shapeHeight = aspectBox.checked ? kWidth * 3 / 4 : kHeight;
    const roomWidth = full ? window.innerWidth : document.documentElement.clientWidth - 24;
    const roomHeight = window.innerHeight - (full ? 90 : 150);
    const factor = Math.max(1, Math.floor(Math.min(roomWidth / kWidth, roomHeight / shapeHeight)));
    canvas.style.width = factor * kWidth + 'px';
    canvas.style.height = factor * shapeHeight + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', () => {
    layout();
    if (document.fullscreenElement !== fullScreenPart && navigator.keyboard &&
        navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
    canvas.focus();
  });
  aspectBox.addEventListener('change', () => {
    localStorage.setItem('quibview.aspect', aspectBox.checked ? '4:3' : '1:1');
    layout();
    canvas.focus();
  });
  aspectBox.checked = localStorage.getItem('quibview.aspect') === '4:3';
  layout();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    fullScreenPart.requestFullscreen().then(() => {
      // Esc goes to the program in full screen; the button or F11 leaves it.
      if (navigator.keyboard && navigator.keyboard.lock) {
        navigator.keyboard.lock(['Escape']).catch(() => {});
      }
    }).catch(() => say('The browser refused full screen here.', true));
  }
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullScreen();
    canvas.focus();
  });

  // ---- sound -----------------------------------------------------------------

  // Browsers start audio only after a user gesture: the first key press.
  const speaker = { audio: null, oscillator: null, gain: null, hz: 0, recent: [] };

  function startSound() {
    if (speaker.audio !== null || typeof AudioContext !== 'function') {
      return;
    }
    speaker.audio = new AudioContext();
    speaker.oscillator = speaker.audio.createOscillator();
    speaker.oscillator.type = 'square';
    speaker.gain = speaker.audio.createGain();
    speaker.gain.gain.value = 0;
    speaker.oscillator.connect(speaker.gain).connect(speaker.audio.destination);
    speaker.oscillator.start();
    tone(speaker.hz);
  }

  function tone(hz) {
    speaker.hz = hz;
    speaker.recent = speaker.recent.concat([hz]).slice(-16);
    if (speaker.audio === null) {
      return;
    }
    const now = speaker.audio.currentTime;
    if (hz > 0 && hz < speaker.audio.sampleRate / 2) {
      speaker.oscillator.frequency.setValueAtTime(hz, now);
      speaker.gain.gain.setValueAtTime(0.06, now);
    } else {
      speaker.gain.gain.setValueAtTime(0, now);
    }
  }

  // ---- keys ------------------------------------------------------------------

  // bios_keys' modifier bits.
  function modifiers(e) {
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    let m = 0;
    if (e.shiftKey) m |= 1;
    if (e.ctrlKey && !altGr) m |= 2;
    if (e.altKey && !altGr) m |= 4;
    if (e.metaKey) m |= 8;
    if (e.getModifierState && e.getModifierState('NumLock')) m |= 16;
    return m;
  }

  // Hands one keydown to the program, its two strings on the C stack for the
  // call. Not through ccall: while the program sleeps in a wait, ccall would
  // put off giving the stack back until the program ends.
  function keyDown(m, code, key, mods) {
    const top = m.stackSave();
    try {
      const text = (value) => {
        const size = value.length * 4 + 1;
        const at = m.stackAlloc(size);
        m.stringToUTF8(value, at, size);
        return at;
      };
      m._QuibKeyDown(text(code.substring(0, 32)), text(key.substring(0, 32)), mods);
    } finally {
      m.stackRestore(top);
    }
  }

  canvas.addEventListener('keydown', (e) => {
    // F11 stays the browser's full screen, F12 its tools; every other key
    // is the program's, F1-F10 and Alt combinations included.
    if (e.key === 'F11' || e.key === 'F12') {
      return;
    }
    e.preventDefault();
    startSound();
    if (current !== null && current.calledRun && !stats.ended) {
      keyDown(current, e.code, e.key, modifiers(e));
    }
  });
  // A lone Alt released would open the browser's menu in some browsers.
  canvas.addEventListener('keyup', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', () => canvas.focus());

  // ---- drives ----------------------------------------------------------------

  function bytesToBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function base64ToBytes(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) {
      bytes[i] = raw.charCodeAt(i);
    }
    return bytes;
  }

  // A drive's \quibview.cfg from the last visit, under the name the program gave it.
  function storedConfig(letter) {
    try {
      const saved = JSON.parse(localStorage.getItem(kStoragePrefix + letter) || 'null');
      if (saved && typeof saved.name === 'string' && typeof saved.data === 'string' &&
          saved.name.toLowerCase() === kConfigName && saved.data.length < 4096) {
        return { name: saved.name, data: base64ToBytes(saved.data) };
      }
    } catch (error) {
      // Damaged or foreign: as if there were none; the program writes a fresh one.
    }
    return null;
  }

  function driveBytes(letter) {
    let total = 0;
    for (const data of drives[letter].values()) {
      total += data.length;
    }
    return total;
  }

  function fill(m, letter) {
    const folder = '/' + letter.toLowerCase();
    m.FS.mkdir(folder);
    const config = storedConfig(letter);
    for (const [name, data] of drives[letter]) {
      if (config === null || name.toLowerCase() !== kConfigName) {
        m.FS.writeFile(folder + '/' + name, data);
      }
    }
    if (config !== null) {
      m.FS.writeFile(folder + '/' + config.name, config.data);
    }
  }

  // The files of a drive's top folder as the program left them (it may have
  // deleted some), for the next instance.
  function keep(m, letter) {
    const folder = '/' + letter.toLowerCase();
    const kept = new Map();
    try {
      for (const name of m.FS.readdir(folder)) {
        const path = folder + '/' + name;
        if (name !== '.' && name !== '..' && m.FS.isFile(m.FS.stat(path).mode)) {
          kept.set(name, m.FS.readFile(path));
        }
      }
      drives[letter] = kept;
    } catch (error) {
      // The instance never got as far as its drives: what there was stays.
    }
  }

  // ---- packs -----------------------------------------------------------------

  // The program's pack reader (dos_pack_web.cpp) hands a pack's bytes here;
  // pack-worker.js reads them with libarchive.js. One pass at a time; a
  // pass that takes too long ends the worker, so that a pack no reader gets
  // through answers as one that cannot be read, and the program goes on.
  const kPackPassMs = 20000;
  const packs = { worker: null, queue: Promise.resolve(), nextId: 1 };

  function packWorker() {
    if (packs.worker === null) {
      const worker = new Worker('pack-worker.js', { type: 'module' });
      worker.pending = new Map();  // id -> the pass's end
      worker.onmessage = (e) => {
        const end = worker.pending.get(e.data.id);
        if (end) {
          end(e.data);
        }
      };
      worker.retire = () => {
        if (packs.worker === worker) {
          packs.worker = null;
        }
        worker.terminate();
      };
      const broken = (text) => {
        worker.retire();
        for (const end of [...worker.pending.values()]) {
          end({ status: 'failed', error: text, stop: null, entries: [] });
        }
      };
      worker.onerror = (e) => {
        e.preventDefault();
        broken('the pack reader did not load');
      };
      worker.onmessageerror = () => broken('the pack reader gave an answer that could not be read');
      worker.broken = broken;
      packs.worker = worker;
    }
    return packs.worker;
  }

  function packPass(request) {
    return new Promise((resolve) => {
      let worker;
      try {
        worker = packWorker();
      } catch (error) {
        resolve({ status: 'failed', error: 'this browser runs no pack reader here', stop: null,
                  entries: [] });
        return;
      }
      const id = packs.nextId++;
      const timer = setTimeout(() => worker.broken('reading it took longer than ' +
                                                   kPackPassMs / 1000 + ' s'), kPackPassMs);
      worker.pending.set(id, (answer) => {
        clearTimeout(timer);
        worker.pending.delete(id);
        // libarchive.js keeps what a failed read had taken: a fresh worker
        // starts with all its memory.
        if (answer.status === 'failed' || answer.stop) {
          worker.retire();
        }
        resolve(answer);
      });
      worker.postMessage({ id, ...request }, [request.bytes.buffer]);
    });
  }

  function readPack(request) {
    const done = packs.queue.then(() => packPass(request));
    packs.queue = done;
    return done.then((answer) => {
      // A pack that could not be read, or whose listing ended early, is
      // told: its folder shows what was read, or it stays a plain file.
      if (request.target < 0 && answer.status === 'failed') {
        say(request.name + ' cannot be read here: ' + answer.error + '.', true);
      } else if (request.target === -1 && answer.stop) {
        say(request.name + ' is damaged or too large (' + answer.stop +
            '): its folder lists what could be read.', true);
      }
      return answer;
    });
  }

  // ---- the program -----------------------------------------------------------

  const quibPage = {
    frame(pixels, width, height) {
      if (width !== kWidth || height !== kHeight) {
        return;
      }
      image.data.set(pixels);
      stats.framesGiven++;
      if (!framePending) {
        framePending = true;
        requestAnimationFrame(draw);
      }
    },
    tone,
    toggleFullScreen,
    readPack,
    fileWritten(m, path) {
      if (m !== current) {
        return;
      }
      written.push(path);
    },
    waitingForKey(m) {
      if (m !== current) {
        return;
      }
      if (written.length > 0) {
        takeWritten(m);
      }
      if (restartWanted) {
        restartWanted = false;
        setTimeout(() => start('/d'), 0);
      }
    },
    ended(m) {
      if (m !== current) {
        return;
      }
      takeWritten(m);
      stats.ended = true;
      tone(0);
      restartButton.hidden = false;
      say(program + ' has ended.');
    },
  };

  // The files the program wrote, once it waits (a file written under a
  // temporary name is renamed by then, and only its final name is there).
  function takeWritten(m) {
    const paths = written;
    written = [];
    for (const path of new Set(paths)) {
      let data;
      try {
        data = m.FS.readFile(path);
      } catch (error) {
        continue;
      }
      const slash = path.lastIndexOf('/');
      const folder = path.substring(0, slash);
      const name = path.substring(slash + 1);
      const letter = folder === '/c' ? 'C' : folder === '/d' ? 'D' : null;
      if (letter !== null && name.toLowerCase() === kConfigName) {
        try {
          localStorage.setItem(kStoragePrefix + letter,
                               JSON.stringify({ name, data: bytesToBase64(data) }));
        } catch (error) {
          say('The browser keeps no settings for this page: they last until it closes.', true);
        }
      } else {
        offerDownload(name, data);
      }
    }
  }

  // F6's answer file and anything else the program writes: the user takes it from here.
  function offerDownload(name, data) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = 'download ' + name;
    downloads.appendChild(link);
    say(name + ' was written: the link below saves it.');
  }

  // A fresh module instance for each run: nothing of the last run's state
  // needs resetting. The old instance, asleep in its wait, is let go.
  function start(folder) {
    if (current !== null) {
      keep(current, 'C');
      keep(current, 'D');
      current.quibPage = null;
      current.quibStopped = true;
    }
    for (const [name, data] of arrived) {
      drives.D.set(name, data);
    }
    arrived.clear();
    current = null;
    stats.ended = false;
    restartButton.hidden = true;
    written = [];
    stats.starts++;
    const options = {
      quibPage,
      noInitialRun: false,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [(m) => {
        fill(m, 'C');
        fill(m, 'D');
        m.ENV.QUIB_DRIVES = 'C=/c;D=/d';
        m.FS.chdir(folder);
      }],
    };
    const made = window.QuibProgram(options);
    // The instance is known before its main runs (the promise settles after).
    current = options;
    made.then((m) => {
      current = m;
    }, (error) => say('The program could not start: ' + error, true));
  }

  restartButton.addEventListener('click', () => {
    start('/c');
    canvas.focus();
  });

  // ---- dropped files ---------------------------------------------------------

  // Files go to D:'s top folder under their own names (DOS shows long ones by
  // an alias). A pack (ZIP and the like) goes there whole, and the program's
  // pack directories show it as a folder.
  function addFiles(files) {
    if (program !== 'quibview' || files.length === 0) {
      return;
    }
    let room = kDriveBytes - driveBytes('D');
    for (const data of arrived.values()) {
      room -= data.length;
    }
    const taken = [];
    const left = [];
    for (const file of files) {
      if (file.size > room || drives.D.size + arrived.size + taken.length >= kDriveFiles ||
          file.name.includes('/') || file.name === '.' || file.name === '..') {
        left.push(file.name);
        continue;
      }
      room -= file.size;
      taken.push(file);
    }
    Promise.all(taken.map((file) => file.arrayBuffer().then(
      (buffer) => arrived.set(file.name, new Uint8Array(buffer)),
      () => left.push(file.name)))).then(() => {
      const added = taken.length - left.filter((name) => taken.some((f) => f.name === name)).length;
      say(left.length > 0
        ? 'D: holds at most 32 MiB and 1000 files: ' + left.join(', ') + ' left out.'
        : added + ' file' + (added === 1 ? '' : 's') + ' put on D:.', left.length > 0);
      if (arrived.size === 0) {
        return;
      }
      if (current === null || stats.ended || current.quibWaitingForKey) {
        start('/d');
      } else {
        restartWanted = true;
      }
      canvas.focus();
    });
  }

  const fileButton = document.getElementById('files');
  const fileInput = document.getElementById('file-input');
  if (fileButton !== null) {
    fileButton.addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', () => {
      addFiles(Array.from(fileInput.files));
      fileInput.value = '';
    });
    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      document.body.classList.remove('dragging');
      addFiles(Array.from(e.dataTransfer.files));
    });
  }

  // ---- power on --------------------------------------------------------------

  window.quibTest = {
    stats,
    // The PC's state as the headless host's `state` dump writes it.
    state() {
      if (current === null || !current.calledRun) {
        return null;  // not running yet
      }
      return JSON.parse(current.UTF8ToString(current._QuibStateJson()));
    },
    // Whether the Web Audio speaker runs, and the last tones given to it.
    sound() {
      return { running: speaker.audio !== null && speaker.audio.state === 'running',
               recent: speaker.recent.slice() };
    },
    // In a keyboard read: the program's rest.
    waitingForKey() {
      return current !== null && current.quibWaitingForKey === true;
    },
    // What the program waits for now: "key", "poll" (testing for a key in
    // a loop), "retrace", "timer", or null while it runs or before it starts.
    waitReason() {
      return current !== null && current.quibWaitReason ? current.quibWaitReason : null;
    },
  };

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(src + ' did not load'));
      document.head.appendChild(script);
    });
  }

  // Drive C: holds the demo pictures; its index names them.
  function loadDemo() {
    return fetch('demo/index.json').then((r) => r.json()).then((names) =>
      Promise.all(names.map((name) => fetch('demo/' + encodeURIComponent(name))
        .then((r) => r.arrayBuffer())
        .then((buffer) => drives.C.set(name, new Uint8Array(buffer))))));
  }

  Promise.all([loadScript(program + '.js'), loadDemo()])
    .then(() => {
      start('/c');
      canvas.focus();
    })
    .catch((error) => say('The page could not load: ' + error.message, true));
})();
