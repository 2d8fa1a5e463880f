// The page's search in a real browser (Debian's chromium, headless, through playwright-core):
// typed text as its Shift_JIS bytes and hex bytes give the hits that d88info --find-hex gives
// on the same image, listed and outlined on the maps, also on a disk opened later.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { env, openPage } from './support.mjs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const image = join(env('FIXTURES'), 'find.d88');

// d88info's hits as [disk, track, r, file offset].
function nativeHits(hex, file = image) {
  const run = spawnSync(env('D88INFO'), ['--find-hex', hex, file]);
  assert.equal(run.status, run.stdout.length > 0 ? 0 : 3, run.stderr.toString());
  return run.stdout.toString().split('\n').filter((l) => l !== '').map((line) => {
    const m = /^disk (\d+) track (\d+) id \d+,\d+,(\d+),\d+ record \d+ offset (\d+) /.exec(line);
    assert.ok(m, line);
    return m.slice(1).map(Number);
  });
}

let browser;
before(async () => { browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true }); });
after(async () => { await browser?.close(); });

test('finds text and hex bytes as d88info does, lists the hits and marks them', async () => {
  const { page, trouble, context } = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  assert.equal(await page.isVisible('input#find'), false, 'no search before an image');
  await page.setInputFiles('input#image', image);
  await page.waitForSelector('svg.disk-map rect.sector');

  const search = async (text, hex) => {
    await page.setChecked('input#find-hex', hex);
    await page.fill('input#find', text);
    await page.$eval('#find-status', (p) => { p.textContent = ''; });
    await page.press('input#find', 'Enter');
    await page.waitForSelector('#find-status:not(:empty)');
    return {
      status: await page.textContent('#find-status'),
      hits: await page.$$eval('#find-hits li', (items) => items.map((li) =>
        [li.dataset.disk, li.dataset.track, li.dataset.r, li.dataset.offset].map(Number))),
    };
  };
  const marked = (disk) => page.$$eval(`section.disk[data-disk="${disk}"] rect.sector.find-hit`,
    (cells) => cells.map((c) => [Number(c.dataset.track), Number(c.dataset.r)]));

  // ASCII, on both disks.
  const hello = await search('HELLO', false);
  assert.equal(hello.hits.length, 2);
  assert.deepEqual(hello.hits, nativeHits('48454C4C4F'));
  assert.equal(hello.status, '2 hits');
  assert.deepEqual(await marked(0), [[0, 3]]);
  // Disk 1 is drawn when opened, with its hit marked.
  assert.deepEqual(await marked(1), []);
  await page.click('section.disk[data-disk="1"] summary');
  await page.waitForSelector('section.disk[data-disk="1"] rect.sector');
  assert.deepEqual(await marked(1), [[1, 2]]);

  // Letters in either case when asked: d88info's hits of HELLO and of Hello, in its order,
  // each hit's own bytes marked in the dump.
  await page.setChecked('input#find-either-case', true);
  const either = await search('hello', false);
  const byPlace = (a, b) => a[0] - b[0] || a[3] - b[3];
  assert.deepEqual(either.hits, [...nativeHits('48454C4C4F'), ...nativeHits('48656C6C6F')].sort(byPlace));
  assert.equal(either.hits.length, 3);
  await page.click('#find-hits li[data-track="2"] button');
  assert.deepEqual(await page.$$eval('#dump mark.hit', (ms) => ms.map((m) => m.textContent)), ['48', '65', '6C', '6C', '6F']);
  // Not for hex bytes, which are the bytes asked for; and off again, the case counts.
  await page.setChecked('input#find-hex', true);
  assert.equal(await page.isDisabled('input#find-either-case'), true);
  assert.deepEqual((await search('68656C6C6F', true)).hits, nativeHits('68656C6C6F'));
  await page.setChecked('input#find-hex', false);
  await page.setChecked('input#find-either-case', false);
  assert.deepEqual((await search('Hello', false)).hits, nativeHits('48656C6C6F'));
  assert.equal((await search('hello', false)).status, 'Not found.');

  // Japanese typed as text is searched for as its Shift_JIS bytes; this one runs on from
  // sector 5 into sector 6, stored apart.
  const kana = await search('あいう', false);
  assert.deepEqual(kana.hits, nativeHits('82A082A282A4'));
  assert.equal(kana.hits.length, 1);
  assert.deepEqual(kana.hits[0].slice(0, 3), [0, 1, 5]);
  assert.match(await page.textContent('#find-hits li'), / · 2 sectors$/);
  assert.deepEqual(await marked(0), [[1, 5]], 'the last search\'s marks only');
  // Chosen, its bytes are marked in the dump, on into the next sector in sector-number order,
  // and its text column starts a character at the hit: あい at the end of sector 5, う after.
  await page.click('#find-hits li button');
  assert.deepEqual(await page.$$eval('#dump mark.hit', (ms) => ms.map((m) => m.textContent)), ['82', 'A0', '82', 'A2', '82', 'A4']);
  assert.equal(await page.textContent('#dump .next-sector'), '\nsector 6\n');
  const dumped = (await page.textContent('#dump')).split('\n');
  const sixAt = dumped.indexOf('sector 6');
  assert.ok(dumped[sixAt - 1].endsWith('あい'), dumped[sixAt - 1]);
  assert.ok(dumped[sixAt + 1].slice(6 + 16 * 3 + 1).startsWith('う'), dumped[sixAt + 1]);
  // Hits in a colour of their own, not the comparison's magenta.
  assert.equal(await page.$eval('rect.sector.find-hit', (r) => {
    r.classList.remove('find-current');
    const stroke = getComputedStyle(r).stroke;
    r.classList.add('find-current');
    return stroke;
  }), 'rgb(0, 139, 139)');

  // Hex bytes, with spaces and lower case, as d88info --find-hex reads them.
  const bytes = await search('82 a0 82', true);
  assert.deepEqual(bytes.hits, nativeHits('82A082'));
  assert.ok(bytes.hits.length >= 1);

  // A hit chosen: its disk's map shows its cell, its bytes are shown.
  await page.click('#find-hits li button');
  assert.equal(await page.locator('rect.sector.find-current').count(), 1);
  // Outlined also in the row the choice highlights.
  assert.equal(await page.$eval('rect.sector.find-current', (r) => getComputedStyle(r).stroke), 'rgb(255, 102, 0)');
  assert.equal(await page.isVisible('#dump-box'), true);

  // Nothing found, and what cannot be searched for.
  const none = await search('NOT ON THE DISK', false);
  assert.deepEqual([none.status, none.hits], ['Not found.', []]);
  assert.deepEqual(nativeHits('4E4F54204F4E20544845204449534B'), []);
  assert.match((await search('82A', true)).status, /^Not hex bytes/);
  assert.match((await search('', false)).status, /^Type something/);
  assert.match((await search('\u{1F600}', false)).status, /^Has no Shift_JIS bytes: \u{1F600}$/u);
  assert.equal(await page.locator('#find-hits li').count(), 0);

  // In Japanese.
  await search('HELLO', false);
  await page.selectOption('select#lang', 'ja');
  assert.equal(await page.textContent('#find-status'), '2 件');
  assert.match(await page.textContent('#find-hits li'), /^ディスク 0 · トラック 0 · セクタ 0,0,3,1 · /);
  assert.equal(await page.textContent('#file-info'), 'find.d88 · 27,488 バイト');
  await page.screenshot({ path: join(env('SHOTS'), 'page-find-ja.png'), fullPage: true });

  // The next image starts without the last one's hits.
  await page.setInputFiles('input#image', join(env('FIXTURES'), 'damaged.d88'));
  await page.waitForSelector('svg.disk-map rect.sector');
  assert.equal(await page.locator('#find-hits li').count(), 0);
  assert.equal(await page.textContent('#find-status'), '');
  assert.deepEqual(trouble, []);
  await context.close();
});

test('in a view of a file from a shifted disk on, offsets count in the file chosen', async () => {
  const shifted = join(env('FIXTURES'), 'shifted.d88');
  const report = JSON.parse(spawnSync(env('D88INFO'), ['--json', shifted]).stdout.toString());
  const shift = report.problems.find((p) => p.code === 'misaligned-disk').values.fileOffset;
  const scratch = mkdtempSync(join(tmpdir(), 'varnop-find-'));
  const cut = join(scratch, 'cut.d88');
  writeFileSync(cut, readFileSync(shifted).subarray(shift));
  // The first bytes of sector 3 of track 5 of the shifted disk, built as disk 1.
  const expected = nativeHits('010503', cut).map(([d, t, r, offset]) => [d, t, r, offset + shift]);
  rmSync(scratch, { recursive: true, force: true });
  assert.ok(expected.length >= 1);

  const { page, context } = await openPage(browser);
  await page.setInputFiles('input#image', shifted);
  await page.click('#problems li[data-code="misaligned-disk"] button.open-shifted');
  await page.waitForSelector('svg.disk-map rect.sector');
  await page.setChecked('input#find-hex', true);
  await page.fill('input#find', '010503');
  await page.press('input#find', 'Enter');
  await page.waitForSelector('#find-hits li');
  const hits = await page.$$eval('#find-hits li', (items) => items.map((li) =>
    [li.dataset.disk, li.dataset.track, li.dataset.r, li.dataset.offset].map(Number)));
  assert.deepEqual(hits, expected);
  await context.close();
});
