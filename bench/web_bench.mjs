// The page's speed, in one headless chromium run (Debian's, through playwright-core):
//   map: from choosing the sample image to its map laid out in the page, a fresh page started a
//        second before, against a bare page as fresh whose file input reads the same File and
//        sets the same drawing (d88info --map's) as innerHTML; target at most 2x. The same for
//        the 64-disk file, to its first disk's map (the bare page sets that disk's drawing).
//   open: each other disk of the 64-disk file opened one after another, from the click to its
//        map laid out; target: the longest within 100 ms.
//   json: the module's JSON report of the 64-disk file, its bytes in memory and its output into
//        memory, against the native d88info --json FILE >/dev/null; target at most 3x.
//   merge: the module's merge of two dumps of a 2D disk, the images in memory and the merged
//        image written there, against the native d88merge -o OUT of the same two; target at
//        most 3x.
// Usage: node bench/web_bench.mjs [BUILD]   (BUILD: the web build, default build/web)
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'web', 'package.json'));
const { chromium } = require('playwright-core');
const build = resolve(process.argv[2] || join(root, 'build', 'web'));
const sample = join(build, 'native', 'sample', 'sample.d88');
const disks64 = join(build, 'fixtures', 'disks64.d88');
const d88info = join(build, 'native', 'inspect', 'd88info');
const d88merge = join(build, 'native', 'merge', 'd88merge');
const dumps = ['dump1.d88', 'dump2.d88'];
const rounds = 7;
// Calls of the exported JSON report before its timed rounds (see moduleJson).
const warmUpCalls = 15;
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });

// How a person sees it: a fresh page, started a second before the file is chosen, from the
// input's change to the first map's cells laid out.
const settle = 1000;
const whenMapped = () => {
  window.benchDone = new Promise((done) => {
    const input = document.getElementById('image');
    let start = 0;
    input.addEventListener('change', () => { start = performance.now(); }, { capture: true, once: true });
    new MutationObserver((changes, observer) => {
      const cell = document.querySelector('svg.disk-map rect.sector');
      if (!cell) return;
      observer.disconnect();
      document.body.getBoundingClientRect();
      cell.getBoundingClientRect();
      done(performance.now() - start);
    }).observe(document.body, { childList: true, subtree: true });
  });
};

async function pageMap(image) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(build, 'varnop.html')).href);
    await page.waitForTimeout(settle);
    await page.evaluate(whenMapped);
    await page.setInputFiles('#image', image);
    times.push(await page.evaluate(() => window.benchDone));
    await page.close();
  }
  return median(times);
}

// Each disk of the 64-disk file opened one after another, from the click on its summary to
// its map's cells laid out: the longest.
async function pageOpenEach() {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(build, 'varnop.html')).href);
  await page.setInputFiles('#image', disks64);
  await page.waitForSelector('svg.disk-map rect.sector');
  await page.waitForTimeout(settle);
  const times = await page.evaluate(async () => {
    const out = [];
    for (const section of document.querySelectorAll('section.disk:has(details)')) {
      const drawn = new Promise((done) => {
        new MutationObserver((changes, observer) => {
          if (!section.querySelector('svg.disk-map rect.sector')) return;
          observer.disconnect();
          done();
        }).observe(section, { childList: true, subtree: true });
      });
      const start = performance.now();
      section.querySelector('summary').click();
      await drawn;
      document.body.getBoundingClientRect();
      section.querySelector('svg.disk-map rect.sector').getBoundingClientRect();
      out.push(performance.now() - start);
      await new Promise((next) => setTimeout(next, 50));
    }
    return out;
  });
  await page.close();
  return { longest: Math.max(...times), median: median(times), count: times.length };
}

// The floor: a bare page as fresh, whose file input reads the same File and sets the same
// drawing (d88info --map's, of the disk the page draws first) as innerHTML, laid out.
async function bareMap(image, svg) {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const page = await browser.newPage();
    await page.setContent('<input id="image" type="file"><div id="out"></div>');
    await page.evaluate((text) => { window.svgText = text; }, svg);
    await page.waitForTimeout(settle);
    await page.evaluate(() => {
      window.benchDone = new Promise((done) => {
        const input = document.getElementById('image');
        input.addEventListener('change', async () => {
          const start = performance.now();
          await input.files[0].arrayBuffer();
          document.getElementById('out').innerHTML = window.svgText;
          document.body.getBoundingClientRect();
          document.querySelector('rect.sector').getBoundingClientRect();
          done(performance.now() - start);
        }, { once: true });
      });
    });
    await page.setInputFiles('#image', image);
    times.push(await page.evaluate(() => window.benchDone));
    await page.close();
  }
  return median(times);
}

// d88info --map's drawing, the legend and the first disk only.
function firstDiskMap(image) {
  const svg = spawnSync(d88info, ['--map', image], { maxBuffer: 1 << 30 }).stdout.toString();
  const body = svg.replace(/^<\?xml[^>]*>\s*/, '');
  const second = body.indexOf('<svg class="disk-map"', body.indexOf('<svg class="disk-map"') + 1);
  return second < 0 ? body : `${body.slice(0, second)}</svg>`;
}

// The module alone in a page, its result taken from its memory as the page takes it.
async function moduleJson() {
  const page = await browser.newPage();
  await page.setContent('<p>bench</p>');
  await page.addScriptTag({ content: readFileSync(join(build, 'web', 'varnop_module.js'), 'utf8') });
  const wasm = readFileSync(join(build, 'web', 'varnop_module.wasm')).toString('base64');
  const image = readFileSync(disks64).toString('base64');
  const ms = await page.evaluate(async ({ wasm, image, rounds, warmUpCalls }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const module = await createVarnop({ wasmBinary: bytes(wasm), print() {}, printErr() {} });
    const data = bytes(image);
    const at = module.ccall('varnopImageRoom', 'number', ['number', 'string', 'number'], [0, 'disks64.d88', data.length]);
    module.HEAPU8.set(data, at);
    const report = () => {
      const start = performance.now();
      module.ccall('varnopReport', 'number', ['number', 'number'], [0, 1]);
      // The page takes the document out of the module's memory.
      module.HEAPU8.slice(module._varnopResult(), module._varnopResult() + module._varnopResultSize());
      return performance.now() - start;
    };
    // The browser first runs the module's code as its baseline compiler made it and swaps in
    // optimized code for the hot functions over the next calls, in the background: the first
    // calls' times say when that happened more than what the code costs. The target holds the
    // code once optimized, as native code is; the first call is shown beside it.
    const first = report();
    for (let i = 1; i < warmUpCalls; ++i) report();
    const times = [];
    for (let i = 0; i < rounds; ++i) times.push(report());
    return { first, steady: times.sort((a, b) => a - b)[times.length >> 1] };
  }, { wasm, image, rounds, warmUpCalls });
  await page.close();
  return ms;
}

// The module's merge of two dumps, warmed up as the JSON report is.
async function moduleMerge() {
  const page = await browser.newPage();
  await page.setContent('<p>bench</p>');
  await page.addScriptTag({ content: readFileSync(join(build, 'web', 'varnop_module.js'), 'utf8') });
  const wasm = readFileSync(join(build, 'web', 'varnop_module.wasm')).toString('base64');
  const images = dumps.map((name) => readFileSync(join(build, 'fixtures', name)).toString('base64'));
  const ms = await page.evaluate(async ({ wasm, images, dumps, rounds, warmUpCalls }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const module = await createVarnop({ wasmBinary: bytes(wasm), print() {}, printErr() {} });
    dumps.forEach((name, i) => {
      const data = bytes(images[i]);
      const at = module.ccall('varnopImageRoom', 'number', ['number', 'string', 'number'], [i, name, data.length]);
      module.HEAPU8.set(data, at);
    });
    const merge = () => {
      const start = performance.now();
      module.ccall('varnopMerge', 'number', ['string', 'number', 'string'], ['merged.d88', dumps.length, '']);
      return performance.now() - start;
    };
    for (let i = 0; i < warmUpCalls; ++i) merge();
    const times = [];
    for (let i = 0; i < rounds; ++i) times.push(merge());
    return times.sort((a, b) => a - b)[times.length >> 1];
  }, { wasm, images, dumps, rounds, warmUpCalls });
  await page.close();
  return ms;
}

// The native merge of the same two, in a scratch folder.
function nativeMerge() {
  const dir = mkdtempSync(join(tmpdir(), 'web-bench-'));
  for (const name of dumps) copyFileSync(join(build, 'fixtures', name), join(dir, name));
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const run = spawnSync('/bin/sh', ['-c', 'start=$(date +%s%N); "$0" -o merged.d88 "$1" "$2" >/dev/null; end=$(date +%s%N); echo $(( (end - start) / 1000 ))', d88merge, ...dumps], { cwd: dir });
    times.push(Number(run.stdout.toString()) / 1000);
  }
  rmSync(dir, { recursive: true, force: true });
  return median(times);
}

function nativeJson() {
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    const run = spawnSync('/bin/sh', ['-c', 'start=$(date +%s%N); "$0" --json "$1" >/dev/null; end=$(date +%s%N); echo $(( (end - start) / 1000 ))', d88info, disks64]);
    times.push(Number(run.stdout.toString()) / 1000);
  }
  return median(times);
}

const sampleMap = firstDiskMap(sample);
const disksMap = firstDiskMap(disks64);
const page = await pageMap(sample);
const bare = await bareMap(sample, sampleMap);
const page64 = await pageMap(disks64);
const bare64 = await bareMap(disks64, disksMap);
const opened = await pageOpenEach();
const wasmJson = await moduleJson();
const native = nativeJson();
const wasmMerge = await moduleMerge();
const nativeMerged = nativeMerge();
await browser.close();
const row = (what, ours, theirs, target) => {
  const ratio = ours / theirs;
  console.log(`${what.padEnd(44)} ${ours.toFixed(1).padStart(8)} ms ${theirs.toFixed(1).padStart(8)} ms ${ratio.toFixed(2).padStart(6)}x  (at most ${target}x) ${ratio <= target ? 'ok' : 'OVER'}`);
  return ratio <= target;
};
const within = (what, ms, limit) => {
  console.log(`${what.padEnd(44)} ${ms.toFixed(1).padStart(8)} ms ${''.padStart(11)} ${''.padStart(7)}  (at most ${limit} ms) ${ms <= limit ? 'ok' : 'OVER'}`);
  return ms <= limit;
};
console.log(`${'measure'.padEnd(44)} ${'page'.padStart(11)} ${'bare/native'.padStart(11)}  ratio`);
const ok = [
  row('sample chosen to map laid out vs bare page', page, bare, 2),
  row('64 disks chosen to first map vs bare page', page64, bare64, 2),
  within(`64 disks: each of ${opened.count} opened, the longest`, opened.longest, 100),
  row('JSON of 64 disks: module vs native d88info', wasmJson.steady, native, 3),
  row('merge of two 2D dumps: module vs d88merge', wasmMerge, nativeMerged, 3),
].every(Boolean);
console.log(`${'  the median disk opened'.padEnd(44)} ${opened.median.toFixed(1).padStart(8)} ms`);
console.log(`${'  its first call, before the optimized code'.padEnd(44)} ${wasmJson.first.toFixed(1).padStart(8)} ms`);
process.exit(ok ? 0 : 1);
