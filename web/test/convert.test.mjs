// The page on images of other formats than D88, in chromium: an IMD made by d88conv from a
// builder image is shown as d88info shows it, and a disk downloaded as another format holds
// d88conv's bytes, with d88conv's words for what that format does not keep.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { cellFacts, env, openPage } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const scratch = mkdtempSync(join(tmpdir(), 'varnop-convert-'));
// d88conv's exit status and its lines of what was not kept.
function d88conv(args) {
  const run = spawnSync(env('D88CONV'), args);
  return { status: run.status, lines: run.stdout.toString().split('\n').filter((l) => l.startsWith('not kept: ')) };
}
const cellsOf = (report) => report.disks[0].tracks.flatMap((t) => t.sectors.map((s) => [t.track, s.c, s.h, s.r, s.n, s.status, s.dataSize]));

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

test('opens an IMD image, downloads its disk as HFE and says why raw is refused', async () => {
  const imd = join(scratch, 'damaged.imd');
  // Disk 0 of the damaged image, its marks that IMD keeps and the rest forced away.
  assert.equal(d88conv(['--force', '--disk', '0', join(env('FIXTURES'), 'damaged.d88'), imd]).status, 2);
  const { page, trouble, context } = await openPage(browser, { acceptDownloads: true });
  await page.setInputFiles('input#image', imd);
  await page.waitForSelector('section.disk[data-disk="0"] svg.disk-map rect.sector');
  // The disk as d88info reads the IMD, and said to be a converted image.
  const report = JSON.parse(spawnSync(env('D88INFO'), ['--json', imd], { maxBuffer: 1 << 30 }).stdout.toString());
  const shown = await page.$$eval('section.disk[data-disk="0"] svg.disk-map rect.sector', cellFacts);
  assert.deepEqual(shown.map((f) => [f.track, f.c, f.h, f.r, f.n, f.status, f.size]), cellsOf(report));
  assert.match(await page.textContent('#file-info'), /read as IMD and converted to D88/);

  const control = page.locator('section.disk[data-disk="0"] .convert');
  const select = control.locator('select');
  const said = () => control.locator('.convert-losses li').allTextContents();
  // HFE keeps every sector and mark but the disk's name: written as d88conv writes it.
  const hfe = join(scratch, 'theirs.hfe');
  const toHfe = d88conv([imd, hfe]);
  assert.equal(toHfe.status, 2);
  await select.selectOption('hfe');
  assert.deepEqual(await said(), toHfe.lines);
  const [download] = await Promise.all([page.waitForEvent('download'), control.locator('a.convert-download').click()]);
  assert.equal(download.suggestedFilename(), 'damaged.0.hfe');
  const ours = readFileSync(await download.path());
  assert.ok(ours.equals(readFileSync(hfe)), `${ours.length} bytes, d88conv's ${readFileSync(hfe).length}`);
  // A raw image would lose sector data: the losses and the refusal are said, nothing offered.
  const toRaw = d88conv([imd, join(scratch, 'theirs.img')]);
  assert.equal(toRaw.status, 1);
  await select.selectOption('raw');
  assert.deepEqual(await said(), [...toRaw.lines, 'not offered: it would lose sector data']);
  assert.equal(await control.locator('a.convert-download').isHidden(), true);
  // Back to a format that keeps all: nothing lost as D88.
  await select.selectOption('d88');
  assert.deepEqual(await said(), ['nothing is lost']);
  // In Japanese, the losses in the page's own words.
  await page.selectOption('select#lang', 'ja');
  await control.locator('select').selectOption('raw');
  const ja = await said();
  assert.equal(ja.length, toRaw.lines.length + 1);
  assert.ok(ja.slice(0, -1).every((l) => l.startsWith('保存されないもの: ')), ja.join('\n'));
  assert.ok(ja.includes('保存されないもの: 欠けたセクタ 33 個 (0xE5 で埋めます)'), ja.join('\n'));
  assert.deepEqual(trouble, []);
  await context.close();
});
