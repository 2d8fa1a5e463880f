// The page in Debian's firefox-esr, headless, driven through WebDriver BiDi (puppeteer-core),
// opened from file://: the damaged fixture's map has exactly d88info's records, the verdict
// says which files it holds and which hold filler bytes alone, the cut's result takes the
// focus, a screenshot is kept, and the Japanese page words the cut's log, the comparison's
// lines and the merge's in Japanese.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { cellFacts, englishWords, japaneseCutLog, kJapaneseAllowed, varnopLines } from './support.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

test('firefox draws the map of a damaged image', async () => {
  const image = join(process.env.FIXTURES, 'damaged.d88');
  const report = JSON.parse(spawnSync(process.env.D88INFO, ['--json', image]).stdout.toString());
  const scratch = mkdtempSync(join(tmpdir(), 'varnop-firefox-'));
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: process.env.FIREFOX, headless: true });
  try {
    const page = await browser.newPage();
    const trouble = [];
    page.on('pageerror', (e) => trouble.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') trouble.push(m.text()); });
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(pathToFileURL(process.env.PAGE).href);
    await (await page.$('input#image')).uploadFile(image);
    await page.waitForSelector('svg.disk-map rect.sector');
    const cells = await page.$$eval('section.disk[data-disk="0"] rect.sector', cellFacts);
    assert.deepEqual(cells.map((f) => [f.track, f.c, f.h, f.r, f.n, f.status, f.size, f.offset]),
      report.disks[0].tracks.flatMap((t) => t.sectors.map((s) => [t.track, s.c, s.h, s.r, s.n, s.status, s.dataSize, s.dataOffset])));
    // The verdict, before any cut.
    const verdict = await page.$$eval('#verdict [data-file]', (items) => items.map((i) => `${i.dataset.file}:${i.dataset.state}`));
    assert.equal(verdict.length, 15);
    assert.ok(verdict.includes('DRIVER:partial') && verdict.includes('MUS01:absent'), verdict.join(' '));
    // The cut's result takes the focus.
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download-zip');
    await page.screenshot({ path: join(process.env.SHOTS, 'page-firefox.png') });
    // A blank disk's files are every sector there but filler bytes alone.
    await (await page.$('input#image')).uploadFile(join(process.env.FIXTURES, 'blank.d88'));
    await page.waitForFunction(() => document.querySelector('#verdict-summary').dataset.state === 'filler');
    const blank = await page.$$eval('#verdict [data-file]', (items) => items.map((i) => `${i.dataset.state}:${i.dataset.filler}`));
    assert.deepEqual(new Set(blank), new Set(['filler:E5', 'filler:FF']));
    // In Japanese, the log of the damaged image is Japanese line for line; English only in
    // the program's own lines, when asked for.
    await page.select('select#lang', 'ja');
    await (await page.$('input#image')).uploadFile(image);
    await page.waitForSelector('svg.disk-map rect.sector');
    await page.click('button#cut');
    await page.waitForSelector('a#download-zip:not([hidden])');
    const lines = varnopLines(image, scratch);
    assert.deepEqual((await page.$eval('#cut-log', (e) => e.textContent)).split('\n'), japaneseCutLog(lines));
    const names = ['damaged.d88', 'damaged-files.zip'];
    assert.deepEqual(await page.evaluate(englishWords, { allowed: kJapaneseAllowed, names, exact: [] }), []);
    await page.click('#log-exact');
    assert.deepEqual((await page.$eval('#cut-log', (e) => e.textContent)).split('\n'), lines);
    // And a comparison and a merge of every kind of line, in Japanese words.
    await (await page.$('input#image')).uploadFile(join(process.env.FIXTURES, 'kinds-a.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    await (await page.$('input#compare')).uploadFile(join(process.env.FIXTURES, 'kinds-b.d88'));
    await page.waitForSelector('#merge-lines li');
    const kinds = { allowed: kJapaneseAllowed, names: ['kinds-a.d88', 'kinds-b.d88', 'ALPHA', 'BRAVO', 'DISK1'], exact: [] };
    assert.deepEqual(await page.evaluate(englishWords, kinds), []);
    const differences = await page.$$eval('#differences li.difference', (ls) => ls.map((l) => l.textContent));
    assert.ok(differences.includes('ディスク 0 トラック 3 セクタ 1,1,3,1: データの長さが異なります: A は 256 バイト、B は 128 バイト'),
      differences.join('\n'));
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
    rmSync(scratch, { recursive: true, force: true });
  }
});
