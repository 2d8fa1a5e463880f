// The page's files of a disk's own file system, in chromium and firefox-esr: a builder disk of
// each kind lists every file as d88ls does, a file's download holds d88get's bytes under
// d88get's name, the verdict says the disk holds a file system, and a file chosen is outlined
// on the map.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { env } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const puppeteer = require('puppeteer-core');

const images = ['files-n88.d88', 'files-hu.d88', 'files-fbasic.d88', 'files-fat12.d88'];
const scratch = mkdtempSync(join(tmpdir(), 'varnop-files-page-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// What d88ls lists of `name` and the files d88get writes of it, by their host paths.
function native(name) {
  const image = join(env('FIXTURES'), name);
  const listing = JSON.parse(spawnSync(env('D88LS'), ['--json', image]).stdout.toString());
  const out = mkdtempSync(join(scratch, `${name}-`));
  spawnSync(env('D88GET'), ['-C', out, image]);
  return { listing, bytesOf: (hostPath) => readFileSync(join(out, hostPath)) };
}

// In the page: the rows of the files' table.
const rowsOf = () => Array.from(document.querySelectorAll('#files tr[data-file]'), (row) => ({
  path: row.dataset.file, state: row.dataset.state, type: row.cells[1].textContent,
  size: Number(row.cells[2].textContent.replace(/,/g, '')),
}));
// The file's link, once followed: the name it downloads under and whether it has an address.
function linkOf(path) {
  const link = Array.from(document.querySelectorAll('#files a.fs-file')).find((a) => a.textContent === path);
  link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: false }));
  return { name: link.download, blob: link.href.startsWith('blob:') };
}

function checkRows(rows, listing) {
  assert.deepEqual(rows, listing.files.map((f) => ({ path: f.path, state: f.state, type: f.type, size: f.size })));
}

test('chromium lists each disk\'s files and downloads them as d88get writes them', async () => {
  const browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const trouble = [];
    for (const name of images) {
      // A page of its own for each disk: chromium holds back a tab's downloads after its tenth
      // in a row, and each disk downloads three.
      const page = await context.newPage();
      page.on('pageerror', (e) => trouble.push(e.message));
      await page.goto(pathToFileURL(env('PAGE')).href);
      const { listing, bytesOf } = native(name);
      await page.setInputFiles('input#image', join(env('FIXTURES'), name));
      await page.waitForSelector('#files-section:not([hidden]) #files tr[data-file]');
      checkRows(await page.evaluate(rowsOf), listing);
      assert.equal(await page.getAttribute('#verdict-summary', 'data-state'), 'file-system');
      for (const f of listing.files) {
        if (f.type === 'directory') continue;
        const link = page.locator('#files a.fs-file', { hasText: f.path }).first();
        const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
        const saved = join(scratch, `${name}-download`);
        await download.saveAs(saved);
        assert.equal(download.suggestedFilename(), f.hostPath.split('/').pop());
        assert.ok(readFileSync(saved).equals(bytesOf(f.hostPath)), `${name}: ${f.path}`);
      }
      // A file chosen: its row, and its outline on the disk's map, which opens.
      const chosen = listing.files.find((f) => f.sectors.length > 0);
      await page.click(`#files tr[data-file="${chosen.path}"] td:nth-child(2)`);
      await page.waitForSelector(`section.disk[data-disk="0"] svg.disk-map g.file.chosen[data-file="${chosen.path}"]`);
      await page.close();
    }
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});

test('firefox lists the files of a FAT12 disk and downloads one as d88get writes it', async () => {
  const name = 'files-fat12.d88';
  const { listing, bytesOf } = native(name);
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: env('FIREFOX'), headless: true });
  try {
    const page = await browser.newPage();
    const trouble = [];
    page.on('pageerror', (e) => trouble.push(e.message));
    await page.goto(pathToFileURL(env('PAGE')).href);
    await (await page.$('input#image')).uploadFile(join(env('FIXTURES'), name));
    await page.waitForSelector('#files-section:not([hidden]) #files tr[data-file]');
    checkRows(await page.evaluate(rowsOf), listing);
    // Its link gets the bytes' address as it is followed, under d88get's name (chromium's test
    // compares the bytes themselves).
    const file = listing.files.find((f) => f.type !== 'directory' && f.path.includes('/'));
    assert.ok(bytesOf(file.hostPath).length > 0);
    assert.deepEqual(await page.evaluate(linkOf, file.path), { name: file.hostPath.split('/').pop(), blob: true });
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
