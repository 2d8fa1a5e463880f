// The page in a real browser (Debian's chromium, headless, through playwright-core), loaded
// from file:// as a user opens it: its map, problems and cut against the native d88info and
// varnop on the same images, its bad-input messages, hostile names, and that it neither sends
// a request nor logs an error.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const { unzipSync } = require('../vendor/fflate/fflate.js');

const env = (name) => {
  assert.ok(process.env[name], `${name} is set`);
  return process.env[name];
};
const PAGE = pathToFileURL(env('PAGE')).href;
const fixture = (name) => join(env('FIXTURES'), name);
const scratch = mkdtempSync(join(tmpdir(), 'varnop-page-'));

function d88infoJson(image) {
  const run = spawnSync(env('D88INFO'), ['--json', image], { maxBuffer: 1 << 30 });
  return JSON.parse(run.stdout.toString());
}
// varnop's lines as a terminal shows them, both streams in the order printed.
function varnopLines(image) {
  const dir = mkdtempSync(join(scratch, 'cut-'));
  const run = spawnSync('/bin/sh', ['-c', '"$0" "$1" 2>&1', env('VARNOP'), image], { cwd: dir });
  return run.stdout.toString().split('\n').filter((l) => l !== '');
}

let browser;
const problemsSeen = [];
before(async () => {
  browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page that notes every request but the page's own load, every error and every
// console error.
async function openPage(options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  const trouble = [];
  page.on('request', (r) => { if (r.url() !== PAGE && !r.url().startsWith('blob:')) trouble.push(`request ${r.url()}`); });
  page.on('pageerror', (e) => trouble.push(`page error ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') trouble.push(`console ${m.text()}`); });
  await page.goto(PAGE);
  return { page, trouble, context };
}
async function choose(page, path) {
  await page.setInputFiles('input#image', path);
}
async function cells(page, disk) {
  return page.$$eval(`section.disk[data-disk="${disk}"] svg.disk-map rect.sector`,
    (rects) => rects.map((r) => [Number(r.dataset.track), Number(r.dataset.r), Number(r.dataset.status)]));
}
const jsonCells = (disk) => disk.tracks.flatMap((t) => t.sectors.map((s) => [t.track, s.r, s.status]));
const jsonCodes = (report) => [
  ...report.problems, ...report.disks.flatMap((d) => [
    ...d.problems, ...d.tracks.flatMap((t) => [...t.problems, ...t.sectors.flatMap((s) => s.problems)])]),
].map((p) => p.code).sort();

async function cutAndCompare(page, image) {
  await page.click('button#cut');
  await page.waitForSelector('a#download-zip:not([hidden])');
  const log = (await page.textContent('#cut-log')).split('\n');
  assert.deepEqual(log, varnopLines(image));
}

describe('the page', () => {
  test('shows the sample, cuts its fifteen files and zips the same bytes as varnop', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 900 } });
    await choose(page, env('SAMPLE'));
    await page.waitForSelector('svg.disk-map rect.sector');
    const report = d88infoJson(env('SAMPLE'));
    assert.deepEqual(await cells(page, 0), jsonCells(report.disks[0]));
    assert.equal(await page.locator('#problems [data-code]').count(), 0);
    assert.equal(await page.locator('section.disk').count(), 1);
    assert.match(await page.textContent('footer'), /varnop \d+\.\d+\.\d+/);
    // Every file outlined, around whole rows: the sample holds every sector.
    const outlined = await page.$$eval('g.file', (gs) => gs.map((g) => [g.dataset.file, g.querySelectorAll('rect').length, g.querySelectorAll(':not(rect)').length]));
    assert.equal(outlined.length, 15);
    for (const [name, outlines, others] of outlined) {
      assert.ok(outlines >= 1, name);
      assert.equal(others, 0, name);
    }
    await cutAndCompare(page, env('SAMPLE'));
    const zipLink = page.locator('a#download-zip');
    assert.equal(await zipLink.getAttribute('download'), 'sample-files.zip');
    assert.match(await zipLink.getAttribute('href'), /^blob:/);
    const [download] = await Promise.all([page.waitForEvent('download'), zipLink.click()]);
    const zipPath = join(scratch, 'sample-files.zip');
    await download.saveAs(zipPath);
    const files = unzipSync(readFileSync(zipPath));
    const digests = readFileSync(env('DIGESTS'), 'utf8').split('\n').filter((l) => /^[0-9a-f]{64} /.test(l))
      .map((l) => l.split(/\s+/));
    assert.equal(Object.keys(files).length, 15);
    for (const [digest, name] of digests) {
      assert.equal(createHash('sha256').update(files[name]).digest('hex'), digest, name);
    }
    assert.equal(await page.locator('#cut-files tbody tr').count(), 15);
    // d88info's text report, as the native program prints it.
    const [text] = await Promise.all([page.waitForEvent('download'), page.click('a#download-text')]);
    const textPath = join(scratch, 'sample.txt');
    await text.saveAs(textPath);
    assert.equal(text.suggestedFilename(), 'sample-d88info.txt');
    assert.deepEqual(readFileSync(textPath), spawnSync(env('D88INFO'), [env('SAMPLE')]).stdout);
    assert.equal(await page.locator('#cut-files a.file-link[download="PCM08"]').count(), 1);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('draws a damaged image and a second disk as d88info reports them', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 900 } });
    const image = fixture('damaged.d88');
    await choose(page, image);
    await page.waitForSelector('svg.disk-map rect.sector');
    const report = d88infoJson(image);
    assert.deepEqual(await cells(page, 0), jsonCells(report.disks[0]));
    // Disk 1 waits in its details element, its map empty until opened.
    assert.equal(await page.locator('section.disk[data-disk="1"] svg.disk-map *').count(), 0);
    await page.click('section.disk[data-disk="1"] summary');
    await page.waitForSelector('section.disk[data-disk="1"] svg.disk-map rect.sector');
    assert.deepEqual(await cells(page, 1), jsonCells(report.disks[1]));
    assert.equal(await page.textContent('section.disk[data-disk="1"] .disk-name'), 'テスト');
    assert.equal(await page.getAttribute('section.disk[data-disk="1"] .disk-name', 'title'), '\\x83\\x65\\x83\\x58\\x83\\x67');
    const codes = await page.$$eval('#problems [data-code]', (ps) => ps.map((p) => p.dataset.code).sort());
    assert.deepEqual(codes, jsonCodes(report));
    // Choosing a problem of track 4 highlights that row.
    await page.locator('#problems [data-code="data-crc-error"] button').click();
    assert.equal(await page.getAttribute('g.track.highlight', 'data-track'), '4');
    // MUS01 starts on absent track 36: an empty outline group.
    assert.equal(await page.locator('g.file[data-file="MUS01"] > *').count(), 0);
    // A cell's bytes as a hex dump, from the record at that position.
    const cell = page.locator('section.disk[data-disk="0"] rect.sector[data-track="4"][data-index="0"]');
    await cell.click();
    const size = Number(await cell.getAttribute('data-size'));
    const dump = (await page.textContent('#dump')).split('\n');
    assert.equal(dump.length, Math.ceil(size / 16));
    const offset = Number(await cell.getAttribute('data-offset'));
    const expected = readFileSync(image).subarray(offset, offset + 16);
    assert.ok(dump[0].startsWith(`0000  ${Array.from(expected, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ')}`));
    // Keyboard: focus moves with the arrow keys and Enter shows the bytes.
    await cell.focus();
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '1');
    await cutAndCompare(page, image);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(env('SHOTS'), 'page-1280.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    // At a phone's width the map scrolls in its box, and the page itself does not.
    const wide = await page.evaluate(() => Array.from(document.querySelectorAll('body *'))
      .filter((e) => e.getBoundingClientRect().right > 390 && !e.closest('.map-scroll, #legend, pre'))
      .map((e) => e.tagName + '#' + e.id + '.' + e.className));
    assert.deepEqual(wide, []);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
    await page.screenshot({ path: join(env('SHOTS'), 'page-390.png'), });
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test("hands the cut's account to the page as data that agrees with varnop's lines", async () => {
    const { page, trouble, context } = await openPage();
    const image = fixture('damaged.d88');
    const bytes = Array.from(readFileSync(image));
    // A module of its own, started as the page starts its one.
    const [account, missing] = await page.evaluate(async (imageBytes) => {
      const out = [];
      const module = await createVarnop({
        wasmBinary: Uint8Array.from(atob(varnopWasm), (c) => c.charCodeAt(0)),
        print: (line) => out.push(line), printErr() {},
      });
      module.FS.mkdir('/image');
      module.FS.writeFile('/image/damaged.d88', Uint8Array.from(imageBytes));
      const call = (k) => {
        out.length = 0;
        const status = module.ccall('varnopCutAccount', 'number', ['string', 'number'], ['damaged.d88', k]);
        return { status, json: JSON.parse(out.join('\n')) };
      };
      return [call(0), call(7)];
    }, bytes);
    assert.equal(account.status, 0);
    assert.deepEqual(missing, { status: 1, json: { disk: 7, files: [] } });
    const { json } = account;
    assert.equal(json.disk, 0);
    assert.deepEqual(json.files.map((f) => f.name), ['DRIVER', 'MUS00', 'MUS01', 'MUS02', 'MUS03', 'MUS04',
      'PCM00', 'PCM01', 'PCM02', 'PCM03', 'PCM04', 'PCM05', 'PCM06', 'PCM07', 'PCM08']);
    // Every shortfall and every marked sector as varnop says them, and none it does not say.
    const lines = varnopLines(image);
    for (const file of json.files) {
      const short = `varnop: ${file.name}: only ${file.held} of ${file.asked} bytes found in the image`;
      assert.equal(lines.includes(short), file.held < file.asked, short);
      const marked = lines.filter((l) => l.startsWith(`varnop: ${file.name}: track `));
      assert.equal(marked.length, file.marked, file.name);
      assert.equal(file.stop === 'complete', file.held === file.asked, file.name);
    }
    // DRIVER: track 4 whole, then sectors 1 and 2 of track 5, whose sector 3 is missing.
    const driver = json.files[0];
    assert.equal(driver.track, 4);
    assert.equal(driver.stop, 'sector-missing');
    assert.equal(driver.marked, 4, 'data CRC, ID CRC, no address mark, no data mark');
    assert.equal(driver.sectors.length, 18);
    assert.deepEqual(Object.keys(driver.sectors[0]), ['track', 'position', 'c', 'h', 'r', 'n', 'status']);
    assert.deepEqual(driver.sectors.slice(16).map((s) => [s.track, s.c, s.h, s.r, s.n]), [[5, 2, 1, 1, 1], [5, 2, 1, 2, 1]]);
    const report = d88infoJson(image);
    const track4 = report.disks[0].tracks.find((t) => t.track === 4);
    for (const s of driver.sectors.slice(0, 16)) {
      assert.equal(s.status, track4.sectors[s.position].status);
      assert.equal(s.r, track4.sectors[s.position].r);
    }
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('draws only disk 0 of a 64-disk file until another is opened', async () => {
    const { page, trouble, context } = await openPage();
    const started = Date.now();
    await choose(page, fixture('disks64.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.equal(await page.locator('section.disk').count(), 64);
    assert.equal(await page.locator('section.disk details').count(), 63);
    assert.equal(await page.locator('svg.disk-map:has(rect.sector)').count(), 1);
    assert.ok(Date.now() - started < 10000, 'shown within ten seconds');
    await page.click('section.disk[data-disk="63"] summary');
    await page.waitForSelector('section.disk[data-disk="63"] svg.disk-map rect.sector');
    assert.equal(await page.locator('svg.disk-map:has(rect.sector)').count(), 2);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('says why an input cannot be shown, and the next file still works', async () => {
    const big = join(scratch, 'big.d88');
    writeFileSync(big, '');
    truncateSync(big, 536870913);
    const atLimit = join(scratch, 'limit.d88');
    writeFileSync(atLimit, '');
    truncateSync(atLimit, 536870912);
    const cases = [
      [fixture('empty.d88'), 'empty.d88: no disk image found'],
      [fixture('short.d88'), 'short.d88: no disk image found'],
      [fixture('random.bin'), 'random.bin: not a D88 image'],
      [big, 'big.d88: larger than 512 MiB; not read'],
      [fixture('unformatted.d88'), ''],
      [fixture('quarter-wrong.d88'), ''],
      [fixture('over-quarter-wrong.d88'), 'over-quarter-wrong.d88: not a D88 image'],
      [fixture('hostile-name.d88'), ''],
    ];
    const { page, trouble, context } = await openPage();
    for (const [path, message] of cases) {
      await choose(page, path);
      await page.waitForFunction(() => document.querySelector('#file-info').textContent !== '');
      await page.waitForFunction((m) => document.querySelector('#message').textContent === m || m === '', message);
      if (message === '') await page.waitForSelector('svg.disk-map g.track');
      assert.equal(await page.textContent('#message'), message, path);
      await choose(page, env('SAMPLE'));
      await page.waitForSelector('svg.disk-map rect.sector');
      assert.equal(await page.textContent('#message'), '');
    }
    // An all-zero table is an unformatted D88 disk: every row drawn absent, no cells.
    await choose(page, fixture('unformatted.d88'));
    await page.waitForSelector('svg.disk-map g.track.absent');
    assert.equal(await page.locator('svg.disk-map rect.sector').count(), 0);
    assert.equal(await page.locator('svg.disk-map g.track.absent').count(), 164);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('shows hostile names as text and runs nothing they hold', async () => {
    const hostile = join(scratch, '<img src onerror=z()>.d88');
    copyFileSync(fixture('hostile-name.d88'), hostile);
    const { page, trouble, context } = await openPage();
    await page.evaluate(() => { window.z = () => { window.ran = true; }; });
    await choose(page, hostile);
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.equal(await page.textContent('section.disk .disk-name'), '<svg onload=z()>');
    assert.ok((await page.textContent('#file-info')).startsWith('<img src onerror=z()>.d88'));
    assert.equal(await page.locator('img').count(), 0);
    assert.equal(await page.locator('svg[onload]').count(), 0);
    assert.equal(await page.textContent('svg.disk-map text.disk-title'), 'disk 0 "<svg onload=z()>"');
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.getAttribute('a#download-zip', 'download'), '<img src onerror=z()>-files.zip');
    assert.equal(await page.evaluate(() => window.ran), undefined);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('speaks Japanese to a Japanese browser and switches', async () => {
    const { page, trouble, context } = await openPage({ locale: 'ja-JP' });
    assert.equal(await page.inputValue('select#lang'), 'ja');
    assert.equal(await page.textContent('button#cut'), '切り出す');
    await page.selectOption('select#lang', 'en');
    assert.equal(await page.textContent('button#cut'), 'Cut the files');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});
