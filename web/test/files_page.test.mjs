// The page's files of a disk's own file system, in chromium and firefox-esr: a builder disk of
// each kind lists every file as d88ls does, a file's download (and the zip of them all) holds
// d88get's bytes under d88get's name, the verdict says which file system the disk holds, a
// damaged file's row says the bytes d88get warns of and its cells are marked on the map, and
// the Japanese page says all of it in Japanese.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { pathToFileURL } from 'node:url';
import { brokenTexts, env } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const puppeteer = require('puppeteer-core');
const { unzipSync } = require('../vendor/fflate/fflate.js');

// Each builder disk, and the file system the page says it holds.
const disks = [
  ['files-n88.d88', 'N88-BASIC 2D'],
  ['files-hu.d88', 'Hu-BASIC 2D'],
  ['files-fbasic.d88', 'F-BASIC 2D'],
  ['files-fat12.d88', 'FAT12 parameter block'],
  // A file whose chain breaks.
  ['files-partial.d88', 'N88-BASIC 2D'],
];
const scratch = mkdtempSync(join(tmpdir(), 'varnop-files-page-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const number = (n) => n.toLocaleString('en-US');

// What d88ls lists of `name`, the files d88get writes of it by their host paths, the spoiled
// byte ranges d88get warns of, by host path, and the files it warns are broken.
function native(name) {
  const image = join(env('FIXTURES'), name);
  const listing = JSON.parse(spawnSync(env('D88LS'), ['--json', image]).stdout.toString());
  const out = mkdtempSync(join(scratch, `${name}-`));
  const get = spawnSync(env('D88GET'), ['-C', out, image]);
  const warned = new Map();
  const broken = new Set();
  for (const line of get.stderr.toString().split('\n')) {
    const m = /^d88get: (.+): warning: bytes (\d+)-(\d+) /.exec(line);
    if (m) warned.set(m[1], [...(warned.get(m[1]) || []), [Number(m[2]), Number(m[3])]]);
    const b = /^d88get: (.+): warning: its chain breaks/.exec(line);
    if (b) broken.add(b[1]);
  }
  return { listing, warned, broken, bytesOf: (hostPath) => readFileSync(join(out, hostPath)) };
}

// In the page: the rows of the files' table.
const rowsOf = () => Array.from(document.querySelectorAll('#files tr[data-file]'), (row) => ({
  path: row.dataset.file, state: row.dataset.state, type: row.cells[1].textContent,
  size: Number(row.cells[2].textContent.replace(/,/g, '')),
}));

function checkRows(rows, listing) {
  assert.deepEqual(rows, listing.files.map((f) => ({ path: f.path, state: f.state, type: f.type, size: f.size })));
}

// A sector of the listing as `track:R`, the cells' own names on the map.
const cellName = (s) => `${s.track}:${s.r}`;

// The map's marks of damaged files: the cells of each mark and of each class, as `track:R`.
const marksOf = (k) => {
  const map = document.querySelector(`section.disk[data-disk="${k}"] svg.disk-map`);
  const cells = Array.from(map.querySelectorAll('rect.sector'));
  const name = (c) => `${c.dataset.track}:${c.dataset.r}`;
  const under = (mark) => cells.find((c) => c.getAttribute('x') === mark.getAttribute('x') && c.getAttribute('y') === mark.getAttribute('y'));
  const marks = (selector) => Array.from(map.querySelectorAll(selector), (m) => (under(m) ? name(under(m)) : 'no cell')).sort();
  return {
    inFile: cells.filter((c) => c.classList.contains('in-damaged-file')).map(name).sort(),
    spoiling: cells.filter((c) => c.classList.contains('spoils-file')).map(name).sort(),
    marks: marks('g.damaged-file .damage-mark'),
    spoiledMarks: marks('g.damaged-file .damage-mark.spoiled'),
    chosen: Array.from(map.querySelectorAll('g.damaged-file.chosen'), (g) => g.dataset.file),
    fills: [...new Set(Array.from(map.querySelectorAll('.damage-mark'), (m) => m.getAttribute('fill')))],
  };
};

// What the page says of the cell `track:R` of disk k, pointed at: the words after its record's
// fields (the file and bytes it holds, or its role), and the same in its accessible name.
async function cellWords(page, k, cell) {
  const [track, r] = cell.split(':');
  const rect = page.locator(`section.disk[data-disk="${k}"] svg.disk-map rect.sector[data-track="${track}"][data-r="${r}"]`);
  await rect.hover();
  const info = (await page.textContent('#cell-info')).split(' · ').slice(6).join(' · ');
  return info;
}

test('chromium lists each disk\'s files, downloads them as d88get writes them, and marks the damaged', async () => {
  const browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  try {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
    const trouble = [];
    let damagedSeen = 0;
    for (const [name, system] of disks) {
      // A page of its own for each disk: chromium holds back a tab's downloads after its tenth
      // in a row, and each disk downloads four.
      const page = await context.newPage();
      page.on('pageerror', (e) => trouble.push(e.message));
      await page.goto(pathToFileURL(env('PAGE')).href);
      const { listing, warned, broken, bytesOf } = native(name);
      await page.setInputFiles('input#image', join(env('FIXTURES'), name));
      await page.waitForSelector('#files-section:not([hidden]) #files tr[data-file]');
      checkRows(await page.evaluate(rowsOf), listing);
      // Not "no file found": what the disk holds instead.
      assert.equal(await page.getAttribute('#verdict-summary', 'data-state'), 'file-system');
      assert.equal(await page.textContent('#verdict-summary'), 'This disk holds none of the fifteen files: it holds a file ' +
        `system of its own, ${system}, with ${listing.files.length} files (see “Files on the disk”).`);
      assert.equal(await page.isVisible('#verdict'), false);
      for (const f of listing.files) {
        if (f.type === 'directory') continue;
        const link = page.locator('#files a.fs-file', { hasText: f.path }).first();
        const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
        const saved = join(scratch, `${name}-download`);
        await download.saveAs(saved);
        assert.equal(download.suggestedFilename(), f.hostPath.split('/').pop());
        assert.ok(readFileSync(saved).equals(bytesOf(f.hostPath)), `${name}: ${f.path}`);
      }
      // All of them as one zip: d88get's paths and bytes.
      const [zip] = await Promise.all([page.waitForEvent('download'), page.click('#files a.files-zip')]);
      assert.equal(zip.suggestedFilename(), `${name.replace(/\.d88$/, '')}-disk0-files.zip`);
      const zipped = join(scratch, `${name}-zip`);
      await zip.saveAs(zipped);
      const entries = unzipSync(readFileSync(zipped));
      const stored = listing.files.filter((f) => f.type !== 'directory');
      assert.deepEqual(Object.keys(entries).sort(), stored.map((f) => f.hostPath).sort(), name);
      for (const f of stored) assert.ok(Buffer.from(entries[f.hostPath]).equals(bytesOf(f.hostPath)), `${name}: ${f.path} in the zip`);
      // A damaged file's row says the bytes d88get warns of, a partial one's those found of
      // a chain d88get says breaks; a whole file's says whole.
      for (const f of listing.files) {
        const state = await page.textContent(`#files tr[data-file="${f.path}"] td:last-child`);
        const ranges = warned.get(f.hostPath) || [];
        assert.equal(broken.has(f.hostPath), f.state === 'partial', f.path);
        if (f.state === 'whole') {
          assert.equal(state, 'whole');
          assert.deepEqual(ranges, [], f.path);
          continue;
        }
        if (f.state === 'partial') {
          assert.equal(state, `partial: ${number(f.heldBytes)} bytes found`);
          continue;
        }
        assert.ok(ranges.length > 0, f.path);
        assert.equal(state, `damaged: bytes ${ranges.map(([from, to]) => `${number(from)}–${number(to)}`).join(', ')} spoiled (${number(f.spoiledBytes)} bytes)`);
      }
      // A file chosen: its row, and its outline on the disk's map, which opens; the cells of a
      // damaged file hatched, those of its spoiled bytes darker, whole files' cells not at all.
      const damaged = listing.files.filter((f) => f.state !== 'whole');
      const chosen = damaged[0] || listing.files.find((f) => f.sectors.length > 0);
      await page.click(`#files tr[data-file="${chosen.path}"] td:nth-child(2)`);
      await page.waitForSelector(`section.disk[data-disk="0"] svg.disk-map g.file.chosen[data-file="${chosen.path}"]`);
      const held = damaged.flatMap((f) => f.sectors.filter((s) => s.state !== 'missing' && s.length > 0)).map(cellName).sort();
      const spoiling = damaged.flatMap((f) => f.sectors.filter((s) => s.state === 'marked')).map(cellName).sort();
      assert.deepEqual(await page.evaluate(marksOf, 0), {
        inFile: held, spoiling, marks: held, spoiledMarks: spoiling, chosen: damaged.length ? [chosen.path] : [],
        fills: damaged.length ? ['url(#damage-hatch)'] : [],
      });
      // Pointing at a cell says which file's bytes it holds and whether they are spoiled; its
      // accessible name says the same.
      const whole = listing.files.find((f) => f.state === 'whole' && f.sectors.length > 0);
      const s = whole.sectors[0];
      assert.equal(await cellWords(page, 0, cellName(s)), `${whole.path}, bytes ${number(s.from)}–${number(s.from + s.length - 1)}`);
      for (const f of damaged) {
        damagedSeen += 1;
        const said = f.state === 'partial' ? `a partial file: its chain breaks after ${number(f.heldBytes)} bytes`
          : `a damaged file: bytes ${warned.get(f.hostPath).map(([from, to]) => `${number(from)}–${number(to)}`).join(', ')} spoiled`;
        for (const d of f.sectors.filter((x) => x.state !== 'missing' && x.length > 0)) {
          const bytes = `${f.path}, bytes ${number(d.from)}–${number(d.from + d.length - 1)}`;
          assert.equal(await cellWords(page, 0, cellName(d)), d.state === 'fine' ? `${bytes} · ${said}` : `${bytes} · these bytes are spoiled`);
        }
      }
      if (damaged.length) {
        await page.locator('#files .damage-key').scrollIntoViewIfNeeded();
        await page.screenshot({ path: join(env('SHOTS'), `page-files-damaged-${name.replace(/\.d88$/, '')}.png`) });
      }
      // The map's one stop, moved along track 0 to a cell of a file or a role: its
      // accessible name says what pointing at it says.
      const stop = 'section.disk[data-disk="0"] svg.disk-map rect.sector[tabindex="0"]';
      await page.focus(stop);
      let firstWords = '';
      for (let moves = 0; moves < 16; moves += 1) {
        const cell = `${await page.getAttribute(stop, 'data-track')}:${await page.getAttribute(stop, 'data-r')}`;
        firstWords = await cellWords(page, 0, cell);
        if (firstWords) break;
        await page.keyboard.press('ArrowRight');
      }
      assert.notEqual(firstWords, '');
      assert.ok((await page.getAttribute(stop, 'aria-label')).endsWith(` · ${firstWords}`), firstWords);
      if (name === 'files-fat12.d88') assert.equal(await cellWords(page, 0, '0:1'), 'file system: boot sector');
      await page.close();
    }
    assert.ok(damagedSeen > 0, 'a builder disk holds a damaged file');
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});

test('firefox lists each disk\'s files and downloads one as d88get writes it', async () => {
  const downloads = mkdtempSync(join(scratch, 'firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: env('FIREFOX'), headless: true,
    // Downloads saved to that folder, unasked.
    extraPrefsFirefox: {
      'browser.download.folderList': 2, 'browser.download.dir': downloads, 'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream', 'browser.download.start_downloads_in_tmp_dir': false,
    },
  });
  try {
    const trouble = [];
    for (const [name] of disks) {
      const { listing, bytesOf } = native(name);
      const page = await browser.newPage();
      page.on('pageerror', (e) => trouble.push(e.message));
      await page.goto(pathToFileURL(env('PAGE')).href);
      await (await page.$('input#image')).uploadFile(join(env('FIXTURES'), name));
      await page.waitForSelector('#files-section:not([hidden]) #files tr[data-file]');
      checkRows(await page.evaluate(rowsOf), listing);
      // The largest file (the one in a subdirectory on FAT12), saved as firefox saves it.
      const files = listing.files.filter((f) => f.type !== 'directory');
      const file = files.find((f) => f.path.includes('/')) || files.reduce((a, b) => (b.size > a.size ? b : a));
      const expected = bytesOf(file.hostPath);
      // The link names the file as d88get does; firefox may change a character of it as it
      // saves (A%3AB as A_3AB), so the file is whichever it saved.
      const download = await page.evaluate((path) => {
        const link = Array.from(document.querySelectorAll('#files a.fs-file')).find((a) => a.textContent === path);
        link.click();
        return link.download;
      }, file.path);
      assert.equal(download, file.hostPath.split('/').pop());
      const savedFiles = () => readdirSync(downloads).filter((n) => !n.endsWith('.part'));
      for (let waited = 0; waited < 100; waited += 1) {
        const done = savedFiles().length === 1 && !readdirSync(downloads).some((n) => n.endsWith('.part')) &&
          readFileSync(join(downloads, savedFiles()[0])).length >= expected.length;
        if (done) break;
        await sleep(100);
      }
      assert.equal(savedFiles().length, 1, `${name}: ${file.path} saved`);
      const saved = join(downloads, savedFiles()[0]);
      assert.ok(readFileSync(saved).equals(expected), `${name}: ${file.path}`);
      rmSync(saved);
      await page.close();
    }
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});

test('the Japanese page says its files section in Japanese but for the stored names', async () => {
  const browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  try {
    const context = await browser.newContext({ locale: 'ja-JP', viewport: { width: 1280, height: 900 } });
    const trouble = [];
    for (const [name] of [disks[0], disks[3]]) {
      const { listing } = native(name);
      const page = await context.newPage();
      page.on('pageerror', (e) => trouble.push(e.message));
      await page.goto(pathToFileURL(env('PAGE')).href);
      await page.setInputFiles('input#image', join(env('FIXTURES'), name));
      await page.waitForSelector('#files-section:not([hidden]) #files tr[data-file]');
      const chosen = listing.files.find((f) => f.state !== 'whole') || listing.files.find((f) => f.sectors.length > 0);
      await page.click(`#files tr[data-file="${chosen.path}"] td:nth-child(2)`);
      await page.waitForSelector('section.disk[data-disk="0"] svg.disk-map g.file.chosen');
      // What the cells say: each file's first sectors, a spoiled one, and the first cell (a
      // role on FAT12).
      const cells = new Set(['0:1']);
      for (const f of listing.files) for (const s of f.sectors.filter((x) => x.length > 0).slice(0, 2)) cells.add(cellName(s));
      for (const f of listing.files) for (const s of f.sectors.filter((x) => x.state === 'marked')) cells.add(cellName(s));
      const said = [];
      for (const cell of cells) said.push(await cellWords(page, 0, cell));
      if (name === 'files-fat12.d88') assert.equal(said[0], 'ファイルシステムのブートセクタ');
      // Every text node, title and accessible name of the section, the verdict and what the
      // cells say: words of two Latin letters or more are the stored names, the file systems'
      // names and abbreviations only.
      const texts = await page.evaluate(() => {
        const out = [document.getElementById('verdict-summary').textContent];
        const section = document.getElementById('files-section');
        const walker = document.createTreeWalker(section, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) out.push(node.textContent);
        for (const e of section.querySelectorAll('[aria-label], [title]')) out.push(e.getAttribute('aria-label') || e.getAttribute('title'));
        out.push(document.querySelector('section.disk[data-disk="0"] svg.disk-map rect.sector[tabindex="0"]').getAttribute('aria-label'));
        return out;
      });
      const names = new Set(listing.files.flatMap((f) => f.path.split(/[^A-Za-z0-9]+/)));
      const allowed = new Set(['N88', 'BASIC', 'Hu', 'FAT12', 'BIOS', 'ASCII', 'ID', 'CRC', 'zip', '2D', '2HD']);
      const words = [...texts, ...said].join(' ').match(/[A-Za-z][A-Za-z0-9_]*/g) || [];
      assert.deepEqual([...new Set(words.filter((w) => /[A-Za-z].*[A-Za-z]/.test(w) && !allowed.has(w) && !names.has(w)))], [], name);
      assert.match(await page.textContent('#verdict-summary'), /^このディスクには 15 個のファイルはありません。/);
      if (chosen.state !== 'whole') {
        assert.match(await page.textContent(`#files tr[data-file="${chosen.path}"] td:last-child`), /^損傷: [\d,–、]+ バイト目が不正 \([\d,]+ バイト\)$/);
      }
      await page.locator('#files-section').scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(env('SHOTS'), `page-files-ja-${name.replace(/\.d88$/, '')}.png`) });
      // On a phone, beside the longer Japanese words, no file's name or size broken.
      await page.setViewportSize({ width: 390, height: 844 });
      assert.deepEqual(await page.$$eval('#files tr[data-file] td:is(:nth-child(1), :nth-child(3))', brokenTexts), []);
      await page.screenshot({ path: join(env('SHOTS'), `page-files-ja-390-${name.replace(/\.d88$/, '')}.png`) });
      await page.close();
    }
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});

// Disks of a file system among plain ones (disks 1 and 3 of files-among.d88), in both
// browsers: each listed as d88ls lists it, in disk order, and its section marked; disk 3,
// opened as soon as its section is there, draws its map with its files outlined.
const browsers = [
  ['chromium', () => chromium.launch({ executablePath: env('CHROMIUM'), headless: true }),
    (page, file) => page.setInputFiles('input#image', file)],
  ['firefox', () => puppeteer.launch({ browser: 'firefox', executablePath: env('FIREFOX'), headless: true }),
    async (page, file) => (await page.$('input#image')).uploadFile(file)],
];
for (const [name, launch, choose] of browsers) {
  test(`${name} lists the file systems of disks among plain ones in disk order`, async () => {
    const image = join(env('FIXTURES'), 'files-among.d88');
    const listings = [1, 3].map((k) => JSON.parse(spawnSync(env('D88LS'), ['--json', '--disk', String(k), image]).stdout.toString()));
    const browser = await launch();
    try {
      const page = await browser.newPage();
      const trouble = [];
      page.on('pageerror', (e) => trouble.push(e.message));
      await page.goto(pathToFileURL(env('PAGE')).href);
      await page.evaluate(() => {
        new MutationObserver((changes, observer) => {
          const details = document.querySelector('section.disk[data-disk="3"] details');
          if (!details) return;
          observer.disconnect();
          details.open = true;
        }).observe(document.getElementById('disks'), { childList: true, subtree: true });
      });
      await choose(page, image);
      const first = listings[1].files[0].path;
      await page.waitForSelector(`section.disk[data-disk="3"] svg.disk-map g.file[data-file="${first}"]`);
      await page.waitForSelector('#files div.files-disk[data-disk="1"]');
      const blocks = await page.evaluate(() => Array.from(document.querySelectorAll('#files div.files-disk'), (block) => ({
        disk: Number(block.dataset.disk),
        files: Array.from(block.querySelectorAll('tr[data-file]'), (row) => row.dataset.file),
      })));
      assert.deepEqual(blocks, [1, 3].map((disk, i) => ({ disk, files: listings[i].files.map((f) => f.path) })));
      const marked = await page.evaluate(() => Array.from(document.querySelectorAll('section.disk.fs-disk'), (s) => Number(s.dataset.disk)));
      assert.deepEqual(marked, [1, 3]);
      assert.deepEqual(trouble, []);
    } finally {
      await browser.close();
    }
  });
}

// The verdict of each disk of files-among.d88 as the cut is moved to it: a disk of a file
// system says which and shows no list of the fifteen files, a plain disk keeps that list.
test('chromium says, of each disk the cut takes, whether it holds a file system', async () => {
  const image = join(env('FIXTURES'), 'files-among.d88');
  const browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  try {
    const page = await browser.newPage();
    const trouble = [];
    page.on('pageerror', (e) => trouble.push(e.message));
    await page.goto(pathToFileURL(env('PAGE')).href);
    await page.setInputFiles('input#image', image);
    await page.waitForSelector('#verdict [data-file]');
    const holds = { 1: ['N88-BASIC 2D', 3], 3: ['Hu-BASIC 2D', 3] };
    for (const k of [3, 0, 1, 2]) {
      await page.selectOption('select#cut-disk', String(k));
      const state = await page.getAttribute('#verdict-summary', 'data-state');
      if (holds[k]) {
        assert.equal(state, 'file-system', `disk ${k}`);
        assert.equal(await page.textContent('#verdict-summary'), 'This disk holds none of the fifteen files: it holds a file ' +
          `system of its own, ${holds[k][0]}, with ${holds[k][1]} files (see “Files on the disk”).`);
      } else {
        assert.notEqual(state, 'file-system', `disk ${k}`);
      }
      assert.equal(await page.isVisible('#verdict'), !holds[k], `disk ${k}`);
    }
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});
