// The page in a real browser (Debian's chromium, headless, through playwright-core), loaded
// from file:// as a user opens it: its map, problems and cut against the native d88info and
// varnop on the same images, its bad-input messages, hostile names, and that it neither sends
// a request nor logs an error.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  assertOutlineSeen, brokenTexts, cellFacts, englishWords, env, japaneseCutLog, kJapaneseAllowed, openPage as openPageIn, outlineLook, varnopLines as varnopLinesIn,
} from './support.mjs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const { unzipSync } = require('../vendor/fflate/fflate.js');

const fixture = (name) => join(env('FIXTURES'), name);
const scratch = mkdtempSync(join(tmpdir(), 'varnop-page-'));

function d88infoJson(image) {
  const run = spawnSync(env('D88INFO'), ['--json', image], { maxBuffer: 1 << 30 });
  return JSON.parse(run.stdout.toString());
}
const varnopLines = (image) => varnopLinesIn(image, scratch);

let browser;
const problemsSeen = [];
before(async () => {
  browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const openPage = (options) => openPageIn(browser, options);
async function choose(page, path) {
  await page.setInputFiles('input#image', path);
}
// The cells of a disk's map as [track, C, H, R, N, status, data size, data offset], from what
// the page says of each; and the records of a disk of d88info's JSON report the same way.
async function cells(page, disk) {
  const facts = await page.$$eval(`section.disk[data-disk="${disk}"] svg.disk-map rect.sector`, cellFacts);
  return facts.map((f) => [f.track, f.c, f.h, f.r, f.n, f.status, f.size, f.offset]);
}
// What the page says of the one cell `selector` finds.
const cellOf = async (page, selector) => (await page.$$eval(selector, cellFacts))[0];
const jsonCells = (disk) => disk.tracks.flatMap((t) => t.sectors.map((s) => [t.track, s.c, s.h, s.r, s.n, s.status, s.dataSize, s.dataOffset]));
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
    // The JSON report too, which comes out of the module in several pieces.
    const [json] = await Promise.all([page.waitForEvent('download'), page.click('a#download-json')]);
    const jsonPath = join(scratch, 'sample.json');
    await json.saveAs(jsonPath);
    assert.deepEqual(readFileSync(jsonPath), spawnSync(env('D88INFO'), ['--json', basename(env('SAMPLE'))],
      { cwd: dirname(env('SAMPLE')), maxBuffer: 1 << 30 }).stdout);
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
    const first = 'section.disk[data-disk="0"] rect.sector[data-track="4"][data-index="0"]';
    const cell = page.locator(first);
    await cell.click();
    const { size, offset } = await cellOf(page, first);
    const sector = report.disks[0].tracks.find((t) => t.track === 4).sectors[0];
    assert.deepEqual([size, offset], [sector.dataSize, sector.dataOffset]);
    const dump = (await page.textContent('#dump')).split('\n');
    assert.equal(dump.length, Math.ceil(size / 16));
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
      const module = await createVarnop({
        wasmBinary: Uint8Array.from(atob(varnopWasm), (c) => c.charCodeAt(0)),
        print() {}, printErr() {},
      });
      const at = module.ccall('varnopImageRoom', 'number', ['number', 'string', 'number'], [0, 'damaged.d88', imageBytes.length]);
      module.HEAPU8.set(Uint8Array.from(imageBytes), at);
      const call = (k) => {
        const status = module.ccall('varnopCutAccount', 'number', ['number', 'number'], [0, k]);
        const text = new TextDecoder().decode(module.HEAPU8.slice(module._varnopResult(), module._varnopResult() + module._varnopResultSize()));
        return { status, json: JSON.parse(text) };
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
    const zeros = join(scratch, 'zeros.d88');
    writeFileSync(zeros, '');
    truncateSync(zeros, 500 * 1000 * 1000);
    const cases = [
      [fixture('empty.d88'), 'empty.d88: no disk image found'],
      [fixture('short.d88'), 'short.d88: no disk image found'],
      [fixture('random.bin'), 'random.bin: not a D88 image'],
      [big, 'big.d88: larger than 512 MiB; not read'],
      [fixture('unformatted.d88'), ''],
      [fixture('quarter-wrong.d88'), ''],
      [fixture('over-quarter-wrong.d88'), 'over-quarter-wrong.d88: not a D88 image'],
      [fixture('hostile-name.d88'), ''],
      [zeros, 'zeros.d88: holds only zero bytes; not a D88 image'],
    ];
    const { page, trouble, context } = await openPage();
    // A large file shows how far it has been read.
    await page.evaluate(() => {
      window.progressSeen = [];
      new MutationObserver(() => window.progressSeen.push(Number(document.querySelector('#progress').value)))
        .observe(document.querySelector('#progress'), { attributes: true });
    });
    for (const [path, message] of cases) {
      await choose(page, path);
      await page.waitForFunction(() => document.querySelector('#file-info').textContent !== '');
      await page.waitForFunction((m) => document.querySelector('#message').textContent === m || m === '', message);
      if (message === '') await page.waitForSelector('svg.disk-map g.track');
      assert.equal(await page.textContent('#message'), message, path);
      if (message !== '') {
        // The message alone: nothing of a disk, no map, nothing to cut.
        assert.equal(await page.locator('section.disk').count(), 0, path);
        assert.equal(await page.locator('svg.disk-map').count(), 0, path);
        assert.equal(await page.locator('button#cut').isVisible(), false, path);
      }
      await choose(page, env('SAMPLE'));
      await page.waitForSelector('svg.disk-map rect.sector');
      assert.equal(await page.textContent('#message'), '');
    }
    const seen = await page.evaluate(() => window.progressSeen);
    assert.ok(seen.some((v) => v > 0 && v < 500 * 1000 * 1000), `progress shown while reading (${seen.length} steps)`);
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

// What varnop itself says of each file of disk 0: the bytes it found and the sectors it warns
// of as marked.
function varnopFiles(image) {
  const said = varnopLines(image);
  const names = said.filter((l) => l.startsWith('cutting ... ')).map((l) => l.slice('cutting ... '.length));
  return names.map((name) => {
    const only = said.map((l) => new RegExp(`^varnop: ${name}: only (\\d+) of (\\d+) bytes`).exec(l)).find(Boolean);
    const marked = said.filter((l) => l.startsWith(`varnop: ${name}: track `) && l.includes(' is marked in the image as ')).length;
    return { name, only, marked };
  });
}
async function verdict(page) {
  return page.$$eval('#verdict [data-file]', (items) => items.map((i) => ({ ...i.dataset })));
}
const fileBytes = (image, offset, length) => readFileSync(image).subarray(offset, offset + length);
const hexOf = (bytes) => Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0'));

describe('the verdict and the disk to cut', () => {
  test('says before any cut what each file will hold, as varnop finds it', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    const sizes = { DRIVER: 8192, MUS00: 4096, MUS01: 8192, MUS02: 4096, MUS03: 4096, MUS04: 8192 };
    const cases = [
      [env('SAMPLE'), 'Every sector of the fifteen files is present and sound.'],
      [fixture('damaged.d88'), '13 of 15 files present and sound, 1 partial, 1 absent; 4 sectors the image marks as damaged.'],
      [fixture('2hd.d88'), 'No file found: this disk does not hold them.'],
    ];
    for (const [image, summary] of cases) {
      await choose(page, image);
      await page.waitForSelector('#verdict [data-file]');
      assert.equal(await page.textContent('#verdict-summary'), summary, image);
      const shown = await verdict(page);
      const native = varnopFiles(image);
      assert.deepEqual(shown.map((f) => f.file), native.map((f) => f.name));
      for (const [i, f] of native.entries()) {
        const asked = f.only ? Number(f.only[2]) : Number(shown[i].bytes);
        const held = f.only ? Number(f.only[1]) : asked;
        if (!f.only && sizes[f.name]) assert.equal(held, sizes[f.name], f.name);
        const state = held === asked ? 'whole' : held === 0 ? 'absent' : 'partial';
        assert.deepEqual(shown[i], { file: f.name, state, bytes: String(held), marked: String(f.marked) }, `${image} ${f.name}`);
      }
      // Above the fold: the summary and the first file in view before anything is scrolled.
      for (const selector of ['#verdict-summary', '#verdict [data-file="DRIVER"]']) {
        const box = await page.locator(selector).boundingBox();
        assert.ok(box.y + box.height <= 800, `${selector} in view for ${image}`);
      }
      if (image.endsWith('damaged.d88')) await page.screenshot({ path: join(env('SHOTS'), 'page-en-1280.png') });
    }
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('says what it checked: a file of filler bytes, and an image that cannot be read there', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    const filler = (file) => (file === 'PCM00' ? 'FF' : 'E5');
    const cases = [
      // A blank disk: every sector there, every file one byte value.
      ['blank.d88', 0, 'Every sector of the fifteen files is present, but each file holds only filler bytes: the disk seems not to hold them.',
        (f) => ({ state: 'filler', filler: filler(f) })],
      // Its second disk holds data but in MUS00, all 0x00, and lacks a sector of DRIVER.
      ['blank.d88', 1, '13 of 15 files present and sound, 1 partial, 1 only filler bytes.',
        (f) => ({ MUS00: { state: 'filler', filler: '00' }, DRIVER: { state: 'partial' } }[f] || { state: 'whole' })],
      // A header alone, and a size field that leaves no track: not read, rather than absent.
      ['header-only.d88', 0, "The image cannot be read where the files lie: the file ends before the track's first record, at file offset 688.",
        () => ({ state: 'unreadable' })],
      ['huge-size.d88', 0, 'The image cannot be read where the files lie: disk size 0xA13A3A1F (2704947743) is read as negative, -1590019553, so it is below the header\'s 688 bytes: no track can be read, and the disks the scan finds after it are not shown.',
        () => ({ state: 'unreadable' })],
      // Sectors that are not there: the disk does not hold the files.
      ['2hd.d88', 0, 'No file found: this disk does not hold them.', () => ({ state: 'absent' })],
    ];
    for (const [name, k, summary, expected] of cases) {
      await choose(page, fixture(name));
      await page.waitForSelector('#verdict [data-file]');
      if (k > 0) await page.selectOption('select#cut-disk', String(k));
      assert.equal(await page.textContent('#verdict-summary'), summary, name);
      for (const f of await verdict(page)) {
        const want = expected(f.file);
        assert.deepEqual({ state: f.state, filler: f.filler }, { filler: undefined, ...want }, `${name} ${f.file}`);
      }
    }
    await choose(page, fixture('blank.d88'));
    await page.waitForSelector('#verdict [data-file]');
    await page.selectOption('select#cut-disk', '1');
    assert.equal(await page.textContent('#verdict [data-file="MUS00"] .state'), 'only filler bytes (0x00): the disk seems not to hold this file');
    // The cut's table says it too.
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.textContent('#cut-files tr[data-file="MUS00"] td:last-child'), 'only filler bytes (0x00): the disk seems not to hold this file');
    assert.equal(await page.textContent('#cut-files tr[data-file="MUS01"] td:last-child'), '');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('cuts the disk chosen, and says how many disks the file holds', async () => {
    const { page, trouble, context } = await openPage();
    const image = fixture('damaged.d88');
    await choose(page, image);
    await page.waitForSelector('#verdict [data-file]');
    assert.equal(await page.textContent('#file-disks'), 'This file holds 2 disks; the cut takes disk 0. Choose another under “From disk”.');
    assert.deepEqual(await page.$$eval('select#cut-disk option', (os) => os.map((o) => o.textContent)), ['Disk 0: DAMAGED', 'Disk 1: テスト']);
    // A collapsed disk says its size, tracks and problems.
    assert.equal(await page.textContent('section.disk[data-disk="1"] summary .disk-summary'), '18,096 bytes · 4 tracks · no problems');
    assert.equal(await page.textContent('section.disk[data-disk="0"] .disk-summary'), '252,776 bytes · 58 tracks · 7 problems');
    assert.equal(await page.locator('section.disk[data-disk="0"] g.file[data-file="DRIVER"]').isVisible(), true);
    // A file's name in the verdict takes the map to its first track.
    await page.click('#verdict [data-file="MUS04"] button.file-at');
    assert.equal(await page.getAttribute('section.disk[data-disk="0"] g.track.highlight', 'data-track'), '55');
    await page.selectOption('select#cut-disk', '1');
    assert.match(await page.textContent('#file-disks'), /the cut takes disk 1\./);
    // Disk 0's outlines of the files are not those of disk 1's cut.
    assert.equal(await page.locator('section.disk[data-disk="0"] g.file[data-file="DRIVER"]').isVisible(), false);
    assert.equal(await page.textContent('#verdict-summary'), 'No file found: this disk does not hold them.');
    assert.equal(await page.locator('#verdict [data-state="absent"]').count(), 15);
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.getAttribute('a#download-zip', 'download'), 'damaged-disk1-files.zip');
    const log = (await page.textContent('#cut-log')).split('\n');
    assert.ok(log.includes('varnop: DRIVER: only 0 of 8192 bytes found in the image'), log.join('\n'));
    assert.equal(await page.textContent('#cut-files tr[data-file="DRIVER"] td:last-child'), 'only 0 of 8,192 bytes found in the image');
    // Back to disk 0: the cut is varnop's own, line for line.
    await page.selectOption('select#cut-disk', '0');
    assert.equal(await page.locator('#cut-log').textContent(), '');
    await cutAndCompare(page, image);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test("outlines the files on the disk the cut takes, from that disk's own cut", async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    await choose(page, fixture('blank.d88'));
    await page.waitForSelector('#verdict [data-file]');
    await page.selectOption('select#cut-disk', '1');
    await page.click('section.disk[data-disk="1"] summary');
    await page.waitForSelector('section.disk[data-disk="1"] svg.disk-map rect.sector');
    const outlines = (k, file) => page.$$eval(`section.disk[data-disk="${k}"] g.file[data-file="${file}"] rect`,
      (rs) => rs.map((r) => [Number(r.getAttribute('y')), Number(r.getAttribute('width')), r.getBoundingClientRect().width > 0]));
    // Disk 1 lacks sector 3 of track 5: its DRIVER is track 4 whole and two sectors of
    // track 5; disk 0's is both tracks whole, and hidden while disk 1 is cut.
    const [whole, two] = await outlines(1, 'DRIVER');
    assert.ok(whole[2] && two[2], 'shown');
    assert.equal(two[0] - whole[0], 16, 'the next row');
    assert.equal(two[1] * 8, whole[1], 'two cells of sixteen');
    assert.deepEqual((await outlines(0, 'DRIVER')).map(([y, width, seen]) => [width, seen]), [[whole[1], false], [whole[1], false]]);
    assert.equal(await page.locator('section.disk[data-disk="1"] text.file-name').first().isVisible(), true);
    assert.equal(await page.locator('section.disk[data-disk="0"] text.file-name').first().isVisible(), false);
    // Back to disk 0: its outlines again, disk 1's hidden.
    await page.selectOption('select#cut-disk', '0');
    assert.equal((await outlines(0, 'DRIVER'))[0][2], true);
    assert.equal((await outlines(1, 'DRIVER'))[0][2], false);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('opens a disk found a few bytes off as if the file started there', async () => {
    const { page, trouble, context } = await openPage();
    const image = fixture('shifted.d88');
    await choose(page, image);
    await page.waitForSelector('#problems li[data-code="misaligned-disk"]');
    // A file's problem is text; only the button beside it does something.
    assert.equal(await page.locator('#problems li[data-code="misaligned-disk"] button.problem').count(), 0);
    await page.click('#problems li[data-code="misaligned-disk"] button.open-shifted');
    await page.waitForSelector('section.disk[data-disk="0"] svg.disk-map rect.sector');
    assert.equal(await page.textContent('section.disk[data-disk="0"] .disk-name'), 'SHIFTED');
    assert.equal(await page.textContent('#file-info'), 'shifted.d88, read as if it started at file offset 18101.');
    assert.equal(await page.textContent('#verdict-summary'), 'Every sector of the fifteen files is present and sound.');
    // Offsets are the file's: the bytes shown are those at that offset of the file chosen.
    const cell = page.locator('section.disk[data-disk="0"] rect.sector[data-track="4"][data-index="0"]');
    await cell.click();
    const offset = Number((/ offset (\d+)$/.exec(await page.textContent('#dump-title')))[1]);
    const cutThere = join(scratch, 'shifted-there.d88');
    writeFileSync(cutThere, readFileSync(image).subarray(18101));
    assert.equal(offset, 18101 + d88infoJson(cutThere).disks[0].tracks.find((t) => t.track === 4).sectors[0].dataOffset);
    const first = (await page.textContent('#dump')).split('\n')[0];
    assert.ok(first.startsWith(`0000  ${hexOf(fileBytes(image, offset, 16)).join(' ')}`), first);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('shows a size field of 0x80000000 or more unsigned, in hexadecimal', async () => {
    const { page, trouble, context } = await openPage();
    await choose(page, fixture('huge-size.d88'));
    await page.waitForSelector('section.disk');
    const size = await page.$$eval('section.disk dl.facts dt', (dts) => dts.find((dt) => dt.textContent === 'Size').nextElementSibling.textContent);
    assert.equal(size, '2,704,947,743 (0xA13A3A1F): the reader takes it as below the header');
    assert.match(await page.textContent('section.disk .disk-summary'), /^2,704,947,743 bytes/);
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe('the words', () => {
  test('words every problem from its values: English as d88info, Japanese throughout', async () => {
    const { page, trouble, context } = await openPage();
    for (const name of ['many-problems.d88', 'damaged.d88', 'shifted.d88', 'huge-size.d88']) {
      const image = fixture(name);
      const report = d88infoJson(image);
      const native = [...report.problems, ...report.disks.flatMap((d) => [
        ...d.problems, ...d.tracks.flatMap((t) => [...t.problems, ...t.sectors.flatMap((s) => s.problems)])])]
        .map((p) => `${p.code}: ${p.detail}`);
      await page.selectOption('select#lang', 'en');
      await choose(page, image);
      await page.waitForSelector('#problems [data-code]');
      // A run of tracks with one problem each, of one code, is one item in its first track's
      // words: the items stand for d88info's lines in order, a run for as many as it holds.
      const items = await page.$$eval('#problems li', (ls) => ls.map((l) => [l.querySelector('.problem').textContent, Number(l.dataset.count || 1)]));
      const english = items.map(([text]) => text);
      let at = 0;
      for (const [text, count] of items) {
        assert.equal(text, native[at], name);
        const code = native[at].split(':')[0];
        for (let i = at; i < at + count; ++i) assert.equal(native[i].split(':')[0], code, `${name}: ${native[i]}`);
        at += count;
      }
      assert.equal(at, native.length, name);
      await page.selectOption('select#lang', 'ja');
      const japanese = await page.$$eval('#problems .problem', (ps) => ps.map((p) => p.textContent));
      for (const [i, text] of japanese.entries()) {
        assert.notEqual(text, english[i]);
        assert.match(text, /[\u3040-\u30ff\u4e00-\u9fff]/, text);
      }
    }
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('speaks Japanese in messages, the verdict, the map and its cells', async () => {
    const { page, trouble, context } = await openPage({ locale: 'ja-JP', viewport: { width: 1280, height: 800 } });
    const messages = [
      [fixture('random.bin'), 'random.bin: D88 イメージではありません'],
      [fixture('empty.d88'), 'empty.d88: ディスクイメージが見つかりません'],
    ];
    for (const [image, message] of messages) {
      await choose(page, image);
      await page.waitForFunction((m) => document.querySelector('#message').textContent === m, message);
    }
    await choose(page, fixture('damaged.d88'));
    await page.waitForSelector('#verdict [data-file]');
    assert.equal(await page.textContent('#verdict-summary'), '15 個中 13 個のすべてのセクタがあり正常、1 個が一部のみ、1 個がなし。イメージが損傷の印を付けたセクタ 4 個。');
    assert.equal(await page.textContent('#verdict [data-file="MUS01"] .state'), 'なし (セクタがありません)');
    assert.equal(await page.textContent('#verdict [data-file="DRIVER"] .state'), '8,192 バイト中 4,608 バイト (セクタがありません)、損傷の印が付いたセクタ 4 個');
    assert.equal(await page.textContent('section.disk[data-disk="0"] svg text.disk-title'), 'ディスク 0 "DAMAGED"');
    await page.click('section.disk[data-disk="1"] summary');
    await page.waitForSelector('section.disk[data-disk="1"] svg.disk-map rect.sector');
    // The map's title decodes the name as the heading does.
    assert.equal(await page.textContent('section.disk[data-disk="1"] svg text.disk-title'), 'ディスク 1 "テスト"');
    await page.hover('section.disk[data-disk="0"] rect.sector[data-track="4"][data-index="0"]');
    assert.match(await page.textContent('#cell-info'), /^トラック 4 · C 2 H 0 R 10 N 1 · データ CRC エラー · ステータス 0xB0 · 256 バイト · オフセット \d+$/);
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.textContent('#cut-files tr[data-file="MUS01"] td:last-child'), 'イメージには 8,192 バイト中 0 バイトしかありません');
    // The log as varnop prints it, when asked.
    await page.check('#log-exact');
    assert.deepEqual((await page.textContent('#cut-log')).split('\n'), varnopLines(fixture('damaged.d88')));
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(env('SHOTS'), 'page-ja-1280.png') });
    await page.setViewportSize({ width: 390, height: 844 });
    // No file's name broken beside its longer Japanese words.
    assert.deepEqual(await page.$$eval('#verdict button.file-at', brokenTexts), []);
    await page.screenshot({ path: join(env('SHOTS'), 'page-ja-390.png') });
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('says one byte, a disk without a name, the reports, and a file of more than 64 disks', async () => {
    const { page, trouble, context } = await openPage();
    const oneByte = join(scratch, 'one.d88');
    writeFileSync(oneByte, Buffer.from([0x41]));
    await choose(page, oneByte);
    await page.waitForFunction(() => document.querySelector('#message').textContent !== '');
    assert.equal(await page.textContent('#file-info'), 'one.d88 · 1 byte');
    // unformatted.d88's disk has no name: its number alone, nowhere a colon left hanging.
    await choose(page, fixture('unformatted.d88'));
    await page.waitForSelector('svg.disk-map g.track');
    assert.equal(await page.textContent('section.disk h2'), 'Disk 0');
    assert.deepEqual(await page.$$eval('select#cut-disk option', (os) => os.map((o) => o.textContent)), ['Disk 0']);
    assert.equal(await page.textContent('svg.disk-map text.disk-title'), 'disk 0');
    assert.equal((await page.textContent('#reports')).replace(/\s+/g, ' '), 'Download the reports: text JSON');
    await choose(page, fixture('disks65.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.equal(await page.textContent('#file-disks'),
      'This file holds more than 64 disks; disks 0 to 63 were read, and the cut takes disk 0. Choose another under “From disk”.');
    assert.equal(await page.locator('select#cut-disk option').count(), 64);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('has no English in the Japanese page but the program\'s lines asked for, and remembers the language', async () => {
    const { page, trouble, context } = await openPage({ locale: 'en-US', viewport: { width: 1280, height: 800 } });
    // Chosen once, the language is the next visit's too.
    await page.selectOption('select#lang', 'ja');
    await page.reload();
    assert.equal(await page.inputValue('select#lang'), 'ja');
    assert.equal(await page.title(), 'varnop: D88 ディスクのマップとファイルの切り出し');
    await choose(page, fixture('damaged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    await page.click('section.disk[data-disk="1"] summary');
    await page.waitForSelector('section.disk[data-disk="1"] svg.disk-map rect.sector');
    await page.focus('section.disk[data-disk="0"] rect.sector[tabindex="0"]');
    await page.keyboard.press('Enter');
    // Every text node, title and accessible name but the bytes and what the image names:
    // words of two Latin letters or more are names, codes or abbreviations only.
    const names = ['damaged.d88', 'damaged-files.zip'];
    assert.deepEqual(await page.evaluate(englishWords, { allowed: kJapaneseAllowed, names, exact: [] }), []);
    // The log in Japanese, line for line what varnop says, every kind of line among them; and
    // as varnop prints it when asked, which alone may be English.
    const lines = varnopLines(fixture('damaged.d88'));
    for (const kind of ['cutting ...', ' bytes found in the image', 'an ID CRC error', 'a data CRC error', 'no address mark', 'no data mark']) {
      assert.ok(lines.some((line) => line.includes(kind)), kind);
    }
    assert.deepEqual((await page.textContent('#cut-log')).split('\n'), japaneseCutLog(lines));
    await page.check('#log-exact');
    assert.deepEqual((await page.textContent('#cut-log')).split('\n'), lines);
    assert.deepEqual(await page.evaluate(englishWords, { allowed: kJapaneseAllowed, names, exact: ['#cut-log'] }), []);
    // The map's row titles and accessible names follow the switch.
    await page.selectOption('select#lang', 'en');
    assert.equal(await page.getAttribute('section.disk[data-disk="0"] svg.disk-map', 'aria-label'), 'Map of disk 0');
    assert.match(await page.textContent('section.disk[data-disk="0"] g.track[data-track="5"] title'), /^missing-sector: sector 3 missing$/);
    assert.equal(await page.isVisible('#log-view'), false);
    await page.selectOption('select#lang', 'ja');
    assert.equal(await page.getAttribute('section.disk[data-disk="0"] svg.disk-map', 'aria-label'), 'ディスク 0 のマップ');
    assert.equal(await page.textContent('section.disk[data-disk="0"] g.track[data-track="5"] title'), 'missing-sector: セクタ 3 がありません');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('shows Shift_JIS text across row ends, with dots for what is no character', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    await choose(page, fixture('sjis.d88'));
    await page.click('section.disk[data-disk="0"] rect.sector[data-track="0"][data-r="1"]');
    const rows = (await page.textContent('#dump')).split('\n');
    const text = (row) => row.slice(6 + 16 * 3 + 1);
    assert.equal(text(rows[0]), 'ABCDEFGHIJKLMNOあ');
    assert.equal(text(rows[1]), ' x.y.@ｱｲｳテスト.');
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

describe('a phone, a keyboard and big files', () => {
  test('fits a phone: the bytes open by the cell tapped, nothing wider than the screen', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    await choose(page, fixture('damaged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.screenshot({ path: join(env('SHOTS'), 'page-390-top.png') });
    const cell = page.locator('section.disk[data-disk="0"] rect.sector[data-track="40"][data-index="3"]');
    await cell.scrollIntoViewIfNeeded();
    await cell.tap();
    await page.waitForSelector('#dump-box:not([hidden])');
    const box = await page.locator('#dump').boundingBox();
    assert.ok(box.y >= 0 && box.y < 844, `the bytes start in view (${box.y})`);
    // Nothing wider than the screen but a map, which scrolls sideways in its own box.
    const wide = await page.evaluate(() => Array.from(document.querySelectorAll('body *'))
      .filter((e) => e.getBoundingClientRect().right > 390.5 && e.getClientRects().length > 0 && !e.parentElement.closest('.map-scroll'))
      .map((e) => `${e.tagName}#${e.id}.${e.getAttribute('class')}`));
    assert.deepEqual(wide, []);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
    assert.equal(await page.evaluate(() => document.querySelector('#dump').scrollWidth <= document.querySelector('#dump').clientWidth), true);
    assert.ok(await page.$eval('.map-scroll', (m) => m.scrollWidth > m.clientWidth), 'the map scrolls in its box');
    await page.screenshot({ path: join(env('SHOTS'), 'page-390-bytes.png') });
    // Big enough to touch: the map's cells and the verdict's buttons, 24 by 24 at least.
    const small = async (selector) => (await page.$$eval(selector, (es) => es.map((e) => e.getBoundingClientRect())
      .map((r) => [Math.round(r.width * 10) / 10, Math.round(r.height * 10) / 10]))).filter(([w, h]) => w < 24 || h < 24);
    assert.deepEqual(await small('section.disk[data-disk="0"] rect.sector[data-index="0"]'), []);
    assert.deepEqual(await small('#verdict button.file-at'), []);
    // The cut's table breaks no word: a file's name and its length stand on one line each.
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    const broken = await page.$$eval('#cut-files th, #cut-files td:nth-child(-n+2)', brokenTexts);
    assert.deepEqual(broken, []);
    assert.ok(await page.$eval('#cut-files', (t) => t.getBoundingClientRect().right <= 390.5), 'the table fits');
    await page.locator('#cut-files').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(env('SHOTS'), 'page-390-cut.png') });
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('puts the map before the problems, with a skip link, a named grid and runs of problems as one', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    await choose(page, fixture('header-only.d88'));
    await page.waitForSelector('svg.disk-map g.track');
    // 80 tracks cut short, one item; the disk's own problem another.
    assert.deepEqual(await page.$$eval('#problems li', (ls) => ls.map((l) => [l.dataset.code, l.dataset.tracks])),
      [['past-file-end', undefined], ['cut-short', '0-79']]);
    assert.match(await page.textContent('#problems li[data-code="cut-short"]'), /^cut-short: the file ends before the track's first record, at file offset 688 \(the first of 80 tracks with this problem\)$/);
    assert.deepEqual(await page.$$eval('#problems h3', (hs) => hs.map((h) => h.textContent)), ['Disk 0 · the disk', 'Disk 0 · tracks 0–79']);
    await choose(page, fixture('damaged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    const map = page.locator('section.disk[data-disk="0"] svg.disk-map');
    assert.equal(await map.getAttribute('role'), 'grid');
    assert.equal(await map.getAttribute('aria-label'), 'Map of disk 0');
    assert.match(await page.textContent(`#${await map.getAttribute('aria-describedby')}`), /^Arrow keys move between cells/);
    assert.equal(await page.getAttribute('svg.disk-map rect.sector[tabindex="0"]', 'role'), 'gridcell');
    // Tab from the file's choice: the map's cell comes before any problem, the skip link
    // before it.
    await page.focus('input#image');
    const stops = [];
    for (let i = 0; i < 80 && !stops.includes('problem'); ++i) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => {
        const at = document.activeElement;
        return at.closest('svg.disk-map') ? 'map' : at.closest('#problems') ? 'problem' : at.id || at.tagName;
      }));
    }
    const mapAt = stops.indexOf('map');
    assert.ok(mapAt >= 0 && mapAt < stops.indexOf('problem'), stops.join(' '));
    assert.ok(stops.indexOf('skip-map') >= 0 && stops.indexOf('skip-map') < mapAt, stops.join(' '));
    await page.focus('#skip-map');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'problems-section');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('#problems'))), true);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('takes the map as one Tab stop with named cells, a drop anywhere, and dark mode', async () => {
    const { page, trouble, context } = await openPage({ colorScheme: 'dark' });
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor), 'rgb(22, 24, 27)');
    const bytes = Array.from(readFileSync(fixture('sjis.d88')));
    const dataTransfer = await page.evaluateHandle((b) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(b)], 'dropped.d88'));
      return transfer;
    }, bytes);
    await page.dispatchEvent('footer', 'drop', { dataTransfer });
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.match(await page.textContent('#file-info'), /^dropped\.d88/);
    // The cell that is the map's stop has a name, and so has the next it moves to.
    const stop = page.locator('svg.disk-map rect.sector[tabindex="0"]');
    assert.equal(await stop.count(), 1);
    assert.equal(await stop.getAttribute('aria-label'), 'track 0 sector 1: sound');
    await stop.focus();
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'track 1 sector 1: sound');
    // Tab reaches the map once, at one cell, and goes on past it.
    await page.focus('input#image');
    const stops = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => (document.activeElement.closest('svg.disk-map') ? 'map' : document.activeElement.tagName)));
    }
    const first = stops.indexOf('map');
    assert.ok(first >= 0, stops.join(' '));
    assert.notEqual(stops[first + 1], 'map', stops.join(' '));
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('frees the last file, takes the same file again, and opens 64 disks one at a time', async () => {
    const { page, trouble, context } = await openPage();
    await choose(page, fixture('disks64.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    const size = readFileSync(fixture('disks64.d88')).length;
    assert.equal(await page.isVisible('#reading'), false);
    assert.equal(await page.textContent('#file-disks'), 'This file holds 64 disks; the cut takes disk 0. Choose another under “From disk”.');
    assert.equal(await page.locator('select#cut-disk option').count(), 64);
    for (let k = 1; k < 64; ++k) {
      await page.click(`section.disk[data-disk="${k}"] summary`);
      await page.waitForSelector(`section.disk[data-disk="${k}"] svg.disk-map rect.sector`);
    }
    assert.equal(await page.locator('svg.disk-map:has(rect.sector)').count(), 64);
    // The next file chosen, the last one's bytes are gone: the module's in-memory file too.
    const cdp = await context.newCDPSession(page);
    const held = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).backingStorageSize;
    };
    assert.ok(await held() > size, 'the 64 disks are held while shown');
    await choose(page, fixture('damaged.d88'));
    await page.waitForFunction(() => document.querySelector('#file-info').textContent.startsWith('damaged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    const after = await held();
    assert.ok(after < size / 4, `${after} bytes held after the next file`);
    // The same file again is a new choice: the page starts over.
    await choose(page, env('SAMPLE'));
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    await choose(page, env('SAMPLE'));
    await page.waitForFunction(() => document.querySelector('#cut-log').textContent === '');
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('brings results to the user: the zip after a cut, the bytes after Enter', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    await choose(page, fixture('damaged.d88'));
    await page.waitForSelector('#verdict [data-file]');
    // The verdict is said to a screen reader; the cut's fifteen lines are not.
    assert.equal(await page.getAttribute('#verdict-summary', 'role'), 'status');
    assert.equal(await page.locator('[aria-live] #cut-log, #cut-log[aria-live]').count(), 0);
    await page.focus('button#cut');
    await page.keyboard.press('Enter');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download-zip');
    const zip = await page.locator('a#download-zip').boundingBox();
    assert.ok(zip.y >= 0 && zip.y + zip.height <= 800, `the zip in view (${zip.y})`);
    assert.equal(await page.textContent('#cut-status[role="status"]'), '15 files cut, 2 with warnings.');
    // Enter on a cell: the focus goes to its bytes, one Tab from saving them; Escape goes back.
    const cell = page.locator('section.disk[data-disk="0"] rect.sector[data-track="6"][data-index="2"]');
    await cell.focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'dump-title');
    assert.match(await page.textContent('#dump-title'), /^Bytes of disk 0 · track 6 · /);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'save-sector');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.dataset.track, document.activeElement.dataset.index]), ['6', '2']);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('exports a sector, a track and the bytes as hex', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const image = fixture('damaged.d88');
    await choose(page, image);
    // A cell's details name its kind as the legend does.
    await page.hover('section.disk[data-disk="0"] rect.sector[data-track="4"][data-index="0"]');
    assert.match(await page.textContent('#cell-info'), / · data CRC error · status 0xB0 · /);
    const chosen = 'section.disk[data-disk="0"] rect.sector[data-track="6"][data-index="2"]';
    const cell = page.locator(chosen);
    await cell.click();
    const { offset, size } = await cellOf(page, chosen);
    const saved = async (selector, name) => {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
      assert.equal(download.suggestedFilename(), name);
      const path = join(scratch, name);
      await download.saveAs(path);
      return readFileSync(path);
    };
    const r = await cell.getAttribute('data-r');
    assert.deepEqual(await saved('#save-sector', `damaged-disk0-track6-r${r}.bin`), fileBytes(image, offset, size));
    // A track's sectors in sector-number order, or as stored when asked.
    const track = d88infoJson(image).disks[0].tracks.find((t) => t.track === 6);
    const bytesOf = (sectors) => Buffer.concat(sectors.map((s) => fileBytes(image, s.dataOffset, s.dataSize)));
    const byNumber = [...track.sectors].sort((a, b) => a.r - b.r);
    assert.notDeepEqual(byNumber.map((s) => s.r), track.sectors.map((s) => s.r), 'stored out of order');
    assert.deepEqual(await saved('#save-track', 'damaged-disk0-track6.bin'), bytesOf(byNumber));
    await page.selectOption('#track-order', 'stored');
    assert.deepEqual(await saved('#save-track', 'damaged-disk0-track6.bin'), bytesOf(track.sectors));
    await page.click('#copy-hex');
    await page.waitForSelector('#copy-hex[data-copied]');
    assert.equal(await page.textContent('#copy-status[role="status"]'), 'Copied.');
    const hex = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(hex.split('\n')[0], hexOf(fileBytes(image, offset, 16)).join(' '));
    assert.equal(hex.split('\n').length, size / 16);
    assert.deepEqual(trouble, []);
    await context.close();
  });
});

// The dump programs beside d88info in the native build, where they are built.
const nativeProgram = (folder, name) => join(env('D88INFO'), '..', '..', folder, name);

describe('other dumps of one disk', () => {
  test('compares, marks the map, merges as d88merge and cuts the merged image', async (t) => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 });
    const dumps = ['dump1.d88', 'dump2.d88', 'dump3.d88'].map(fixture);
    if (!dumps.every((path) => existsSync(path))) {
      t.skip('no dumps of one disk among the fixtures');
      await context.close();
      return;
    }
    await choose(page, dumps[0]);
    await page.waitForSelector('svg.disk-map rect.sector');
    if (!(await page.isVisible('#compare-section'))) {
      t.skip('the module has no entry point for d88diff');
      await context.close();
      return;
    }
    // Nothing to merge before another dump is chosen.
    assert.equal(await page.isVisible('a#merge'), false);
    assert.equal(await page.isVisible('button#open-merged'), false);
    await page.setInputFiles('input#compare', dumps.slice(1));
    await page.waitForSelector('#merge-summary:not(:empty)');
    // The differences as d88diff prints them, the first dump against each other in turn.
    const work = mkdtempSync(join(scratch, 'dumps-'));
    const native = (program, args) => spawnSync(program, args, { cwd: work, maxBuffer: 1 << 28 });
    const expected = dumps.slice(1).flatMap((other) => native(nativeProgram('diff', 'd88diff'), [dumps[0], other])
      .stdout.toString().split('\n').filter((l) => l !== '').slice(0, -1));
    assert.deepEqual(await page.$$eval('#differences li.difference', (ls) => ls.map((l) => l.textContent)), expected);
    // Grouped by dump, each group saying what A and B are; a line takes the map to its sector
    // and shows its bytes.
    assert.deepEqual(await page.$$eval('#differences p.pair', (ps) => ps.map((p) => p.textContent)),
      ['A is dump1.d88, B is dump2.d88:', 'A is dump1.d88, B is dump3.d88:']);
    assert.equal(await page.locator('#differences li.dump-group').nth(1).locator('li.difference').first().textContent(),
      native(nativeProgram('diff', 'd88diff'), [dumps[0], dumps[2]]).stdout.toString().split('\n')[0]);
    const line = page.locator('#differences li.difference[data-track="1"] button').first();
    await line.click();
    assert.equal(await page.getAttribute('g.track.highlight', 'data-track'), '1');
    assert.match(await page.textContent('#dump-title'), /^Bytes of disk 0 · track 1 · C 0 H 1 R \d+ N 1 · /);
    const [, r] = /sector 0,1,(\d+),1/.exec(await line.textContent());
    assert.match(await page.textContent('#dump-title'), new RegExp(` R ${r} N 1 · `));
    // The merged image is d88merge's, byte for byte, and its account too.
    const mergedPath = join(work, 'merged.d88');
    const run = native(nativeProgram('merge', 'd88merge'), ['--json', '-o', mergedPath, ...dumps]);
    const merge = JSON.parse(run.stdout.toString());
    // In d88merge's words: its lines and its summary.
    const said = native(nativeProgram('merge', 'd88merge'), ['-o', join(work, 'text.d88'), ...dumps])
      .stdout.toString().split('\n').filter((l) => l !== '');
    assert.equal(await page.textContent('#merge-summary'), said[said.length - 1]);
    assert.deepEqual(await page.$$eval('#merge-lines li', (ls) => ls.map((l) => l.textContent)), said.slice(0, -1));
    assert.equal(await page.textContent('#merge-inputs'), 'input 1: dump1.d88 · input 2: dump2.d88 · input 3: dump3.d88');
    // Marked where the first dump holds the sector: one it lacks has no cell.
    const held = new Set(d88infoJson(dumps[0]).disks[0].tracks.flatMap((tr) => tr.sectors.map((s) => `${tr.track}:${s.c},${s.h},${s.r},${s.n}`)));
    const taken = merge.sectors.filter((s) => s.code === 'repaired' && s.disk === 0 && held.has(`${s.track}:${s.c},${s.h},${s.r},${s.n}`)).length;
    assert.ok(taken > 0 && taken === merge.repaired, `${taken} of ${merge.repaired}`);
    assert.equal(await page.locator('section.disk[data-disk="0"] rect.sector.repairs').count(), taken);
    assert.ok(await page.locator('rect.sector.differs').count() > 0);
    // Drawn at one device pixel a CSS px, each mark is an outline one sees, also on the red
    // of a CRC error (what the merge takes from another dump).
    const blank = () => context.newPage();
    const repairs = 'section.disk[data-disk="0"] rect.sector.repairs';
    assert.equal(await page.getAttribute(repairs, 'data-kind'), 'data-crc-error');
    assertOutlineSeen(await outlineLook(page, repairs, blank), 'the merge takes it from another dump');
    assertOutlineSeen(await outlineLook(page, 'section.disk[data-disk="0"] rect.sector.differs:not(.repairs)', blank),
      'differs in another dump');
    const repaired = page.locator(repairs).first();
    await repaired.hover();
    assert.match(await page.textContent('#cell-info'), / · the merge takes it from another dump$/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('a#merge')]);
    assert.equal(download.suggestedFilename(), 'dump1-merged.d88');
    const saved = join(work, 'page-merged.d88');
    await download.saveAs(saved);
    assert.deepEqual(readFileSync(saved), readFileSync(mergedPath));
    await page.screenshot({ path: join(env('SHOTS'), 'page-compare-1280.png') });
    // The fifteen files cut from the merged image are varnop's of it.
    await page.click('button#open-merged');
    await page.waitForFunction(() => document.querySelector('#file-info').textContent.startsWith('dump1-merged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    assert.equal(await page.textContent('#verdict-summary'), 'Every sector of the fifteen files is present and sound.');
    await cutAndCompare(page, mergedPath);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('says every kind of difference and of merge line: English as the programs print them, Japanese throughout', async () => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    const [a, b] = [fixture('kinds-a.d88'), fixture('kinds-b.d88')];
    await choose(page, a);
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.setInputFiles('input#compare', [b]);
    await page.waitForSelector('#merge-summary:not(:empty)');
    const work = mkdtempSync(join(scratch, 'kinds-'));
    const said = (program, args) => spawnSync(nativeProgram(program, `d88${program}`), args, { cwd: work })
      .stdout.toString().split('\n').filter((l) => l !== '').slice(0, -1);
    const texts = (selector) => page.$$eval(selector, (ls) => ls.map((l) => l.textContent));
    const differences = said('diff', [a, b]);
    const merged = said('merge', ['-o', 'merged.d88', a, b]);
    assert.deepEqual(await texts('#differences li.difference'), differences);
    assert.deepEqual(await texts('#merge-lines li'), merged);
    const codes = await page.$$eval('#differences li.difference', (ls) => ls.map((l) => l.dataset.code));
    assert.equal(new Set(codes).size, 15, 'every kind of difference');

    // In Japanese, every line from its fields: the values where they belong, no English.
    await page.selectOption('select#lang', 'ja');
    const names = ['kinds-a.d88', 'kinds-b.d88', 'ALPHA', 'BRAVO', 'DISK1'];
    assert.deepEqual(await page.evaluate(englishWords, { allowed: kJapaneseAllowed, names, exact: [] }), []);
    const ja = await texts('#differences li.difference');
    assert.equal(ja.length, differences.length);
    // Each of `lines` among `said`.
    const holds = (said, lines) => { for (const line of lines) assert.ok(said.includes(line), line); };
    holds(ja, [
      'ディスク 0: ディスク名が異なります: A は「ALPHA」、B は「BRAVO」',
      'ディスク 0 トラック 2 セクタ 1,0,9,1: B にだけあるセクタです (ステータス 0xB0、256 バイト)',
      'ディスク 0 トラック 3 セクタ 1,1,2,1: データが異なります: 256 バイト中 1 バイト、最初はバイト 5。どちらも損傷の印があり、A は 0xB0、B は 0xA0',
      'ディスク 0 トラック 3 セクタ 1,1,3,1: データの長さが異なります: A は 256 バイト、B は 128 バイト',
      'ディスク 0 トラック 4: セクタの格納順が異なります: セクタ 2,0,1,1 は両方にあるセクタのうち A では 1 番目、B では 8 番目です',
      'ディスク 0 トラック 8: B ではバイトが別のトラックと重なっているため比べません',
    ]);
    const jaMerged = await texts('#merge-lines li');
    assert.equal(jaMerged.length, merged.length);
    holds(jaMerged, [
      'ディスク 0 ディスク名: 入力 2 では "BRAVO"、入力 1 の "ALPHA" を残します',
      'ディスク 0 トラックの重なり: 入力 2 では 2 トラックのバイトが別のトラックと重なっているため取りません (最初はトラック 8)',
      '0:2:1,0,9,1 除外: 入力 2 だけが持ち、印は 0xB0 です',
      '0:2:30,0,10,1 除外: 入力 2 だけが持ち、シリンダ・ヘッドは 30,0 でトラックの 1,0 と異なります',
      '0:3:1,1,2,1 損傷のまま: 正常なコピーがありません。入力 1 のコピー (2 個中 1 個が一致)、ステータス 0xB0',
      'ディスク 2 追加: 入力 1 にない、入力 2 のディスク 2',
    ]);
    // The lines still take the map to their sectors.
    await page.locator('#differences li.difference[data-code="size"] button').click();
    assert.equal(await page.getAttribute('g.track.highlight', 'data-track'), '3');
    // A refusal too is Japanese, naming the file chosen.
    await page.setInputFiles('input#compare', [fixture('2hd.d88')]);
    await page.waitForFunction(() => document.querySelector('#merge-summary').textContent.startsWith('2hd.d88'));
    assert.deepEqual(await page.evaluate(englishWords, { allowed: kJapaneseAllowed, names: [...names, '2hd.d88', '2HD'], exact: [] }), []);
    // Back in English, the programs' lines again.
    await page.setInputFiles('input#compare', [b]);
    await page.waitForSelector('#merge-lines li');
    await page.selectOption('select#lang', 'en');
    assert.deepEqual(await texts('#differences li.difference'), differences);
    assert.deepEqual(await texts('#merge-lines li'), merged);
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('offers the choice the vote cannot make on a conflict\'s cell, and names the files chosen', async (t) => {
    const { page, trouble, context } = await openPage({ viewport: { width: 1280, height: 800 } });
    const clean = fixture('clean-2d.d88');
    const other = fixture('conflict.d88');
    if (!existsSync(other)) {
      t.skip('no conflicting dump among the fixtures');
      await context.close();
      return;
    }
    await choose(page, clean);
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.setInputFiles('input#compare', [other]);
    await page.waitForSelector('#merge-summary:not(:empty)');
    // One other dump is enough for the merge to be offered.
    assert.equal(await page.isVisible('a#merge'), true);
    const work = mkdtempSync(join(scratch, 'take-'));
    const d88merge = (args) => spawnSync(nativeProgram('merge', 'd88merge'), args, { cwd: work }).stdout.toString();
    assert.deepEqual(await page.$$eval('#merge-lines li', (ls) => ls.map((l) => l.textContent)),
      ['0:1:0,1,3,1 conflict: sound copies differ; input 1\'s copy, which 1 of 2 agree on']);
    assert.equal(await page.textContent('#merge-summary'),
      'merged 1280 sectors: 0 repaired, 0 filled, 1 conflicts, 0 still bad, 0 left out');
    // The conflict's cell, and on it the choice of the copy.
    const cell = page.locator('section.disk[data-disk="0"] rect.sector.conflict');
    assert.equal(await cell.count(), 1);
    assert.equal(await cell.getAttribute('data-track'), '1');
    assert.equal(await cell.getAttribute('data-r'), '3');
    // Named where it is pointed at, and seen at one device pixel a CSS px on a sound cell.
    await cell.hover();
    assert.match(await page.textContent('#cell-info'), /^track 1 · C 0 H 1 R 3 N 1 · .* · sound copies differ: choose which to take$/);
    assertOutlineSeen(await outlineLook(page, 'section.disk[data-disk="0"] rect.sector.conflict', () => context.newPage()), 'a conflict');
    await cell.click();
    assert.equal(await page.isVisible('#take-box'), true);
    assert.deepEqual(await page.$$eval('select#take option', (os) => os.map((o) => o.textContent)),
      ['the vote', '1: clean-2d.d88', '2: conflict.d88']);
    await page.selectOption('select#take', '2');
    await page.waitForFunction(() => document.querySelector('#merge-summary').textContent.includes(' 0 conflicts'));
    const asked = d88merge(['--take', '0:1:0,1,3,1=2', '-o', 'taken.d88', clean, other]).split('\n').filter((l) => l);
    assert.deepEqual(await page.$$eval('#merge-lines li', (ls) => ls.map((l) => l.textContent)), asked.slice(0, -1));
    assert.equal(await page.textContent('#merge-summary'), asked[asked.length - 1]);
    await page.selectOption('select#lang', 'ja');
    assert.deepEqual(await page.$$eval('#merge-lines li', (ls) => ls.map((l) => l.textContent)),
      ['0:1:0,1,3,1 選択: 選んだとおり入力 2 のコピー']);
    await page.selectOption('select#lang', 'en');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('a#merge')]);
    const saved = join(work, 'page-taken.d88');
    await download.saveAs(saved);
    assert.ok(readFileSync(saved).equals(readFileSync(join(work, 'taken.d88'))), 'the bytes d88merge --take writes');
    // Back to the vote.
    await page.selectOption('select#take', '');
    await page.waitForFunction(() => document.querySelector('#merge-summary').textContent.includes(' 1 conflicts'));

    // A refusal names the files as the user chose them, in the page's language too.
    await page.setInputFiles('input#compare', [fixture('2hd.d88')]);
    await page.waitForFunction(() => document.querySelector('#merge-summary').textContent.startsWith('2hd.d88'));
    assert.equal(await page.textContent('#merge-summary'),
      '2hd.d88: not a dump of the same disk as clean-2d.d88: of the 0 sectors both hold sound, 0 hold the same data (more than half must)');
    assert.equal(await page.locator('#merge-lines li').count(), 0);
    await page.selectOption('select#lang', 'ja');
    assert.equal(await page.textContent('#merge-summary'),
      '2hd.d88: clean-2d.d88 と同じディスクのダンプではありません: 両方が正常に持つ 0 セクタのうち同じデータは 0 (半数を超える必要があります)');
    assert.deepEqual(trouble, []);
    await context.close();
  });

  test('downloads one disk of a file as d88split writes it', async (t) => {
    const { page, trouble, context } = await openPage();
    const image = fixture('damaged.d88');
    await choose(page, image);
    await page.waitForSelector('svg.disk-map rect.sector');
    if (await page.locator('a.download-disk').count() === 0) {
      t.skip('the module has no entry point for d88split');
      await context.close();
      return;
    }
    await page.click('section.disk[data-disk="1"] summary');
    const link = page.locator('section.disk[data-disk="1"] a.download-disk');
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), 'damaged.1.d88');
    const work = mkdtempSync(join(scratch, 'split-'));
    const saved = join(work, 'page.d88');
    await download.saveAs(saved);
    copyFileSync(image, join(work, 'damaged.d88'));
    spawnSync(nativeProgram('split', 'd88split'), ['damaged.d88'], { cwd: work });
    assert.deepEqual(readFileSync(saved), readFileSync(join(work, 'damaged.1.d88')));
    assert.deepEqual(trouble, []);
    await context.close();
  });
});
