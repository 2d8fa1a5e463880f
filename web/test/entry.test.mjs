// The module's entry points, called as the page calls them, against the native programs on
// the same images: a disk's map with its record table, d88diff's JSON, d88merge's JSON and
// image, a disk written alone.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { env } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const fixture = (name) => join(env('FIXTURES'), name);
const imageNames = ['clean-2d.d88', 'dump1.d88', 'dump2.d88', 'dump3.d88', 'damaged.d88', '2hd.d88'];
const scratch = mkdtempSync(join(tmpdir(), 'varnop-entry-'));
for (const name of imageNames) copyFileSync(fixture(name), join(scratch, name));

// A native program run in the scratch folder, where the images have the names the module's
// image folder gives them.
function native(program, args) {
  const run = spawnSync(env(program), args, { cwd: scratch });
  return { status: run.status, out: run.stdout.toString(), err: run.stderr.toString() };
}

let browser;
let page;
before(async () => {
  browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  page = await browser.newPage();
  await page.setContent('<p>entry points</p>');
  await page.addScriptTag({ content: readFileSync(env('MODULE_JS'), 'utf8') });
  const images = Object.fromEntries(imageNames.map((n) => [n, readFileSync(fixture(n)).toString('base64')]));
  await page.evaluate(async ({ wasm, names, images }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const said = [];
    const heard = (line) => { said.push(line); };
    const module = await createVarnop({ wasmBinary: bytes(wasm), print: heard, printErr: heard });
    // Each image in the slot of its place in `order`, held by the page as the page holds it.
    module.pageImages = [];
    window.reorder = (order) => {
      for (const [slot, name] of order.entries()) {
        module.pageImages[slot] = bytes(images[name]);
        module.ccall('varnopPageImage', 'number', ['number', 'string', 'number'], [slot, name, module.pageImages[slot].length]);
      }
    };
    window.reorder(names);
    const copied = (at, size) => module.HEAPU8.slice(at, at + size);
    const base64 = (data) => {
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(s);
    };
    // As the page calls an entry point: its status, result, what it wrote and what went wrong.
    window.call = (name, types, args) => {
      said.length = 0;
      const status = module.ccall(name, 'number', types, args);
      return {
        status,
        out: new TextDecoder().decode(copied(module._varnopResult(), module._varnopResultSize())),
        written: base64(copied(module._varnopWritten(), module._varnopWrittenSize())),
        failures: JSON.parse(module.UTF8ToString(module._varnopFailures())),
        said: [...said],
      };
    };
  }, { wasm: readFileSync(env('MODULE_WASM')).toString('base64'), names: imageNames, images });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const call = async (name, types, args) => {
  const run = await page.evaluate(([n, t, a]) => window.call(n, t, a), [name, types, args]);
  return { ...run, written: Buffer.from(run.written, 'base64') };
};
const slot = (name) => imageNames.indexOf(name);

// The disk maps of d88info --map IMAGE, each from its <svg class="disk-map"> to its end.
const nativeDiskMaps = (image) => native('D88INFO', ['--map', image]).out.split('<svg class="disk-map"').slice(1)
  .map((map) => map.slice(0, map.indexOf('</svg>\n') + 7));
// A drawing from its first row on: what a disk's map draws, whatever its own <svg> says.
const fromFirstRow = (map) => map.slice(map.indexOf('<g class="track'));
const kLeftOut = / data-(c|h|n|status|size|offset)="(\d+)"/g;
const kOutlines = /<g class="file" [^>]*>.*?<\/g>|<text class="file-name"[^>]*>[^<]*<\/text>/g;

test('varnopMap with varnopRecords gives each disk d88info --map draws, field for field', async () => {
  for (const image of ['damaged.d88', 'dump1.d88']) {
    const maps = nativeDiskMaps(image);
    assert.ok(maps.length >= 1);
    for (const [k, theirs] of maps.entries()) {
      const ours = await call('varnopMap', ['number', 'number'], [slot(image), k]);
      assert.equal(ours.status, 0);
      // The same drawing but for the fields the cells leave out, and for the outlines of the
      // files, which d88info draws on disk 0 alone and the page on every disk...
      const drawn = k === 0 ? ours.out : ours.out.replace(kOutlines, '');
      assert.equal(fromFirstRow(drawn), fromFirstRow(theirs).replace(kLeftOut, ''));
      assert.doesNotMatch(ours.out, kLeftOut);
      // ... which the table gives, in the cells' order, track by track of the table.
      const table = JSON.parse((await call('varnopRecords', ['number', 'number'], [slot(image), k])).out);
      const rows = fromFirstRow(theirs).split('<g class="track').slice(1);
      assert.equal(table.length, rows.length);
      for (const [t, row] of rows.entries()) {
        const cells = row.split('<rect class="sector"').slice(1);
        const fields = cells.flatMap((cell) => {
          const got = Object.fromEntries(Array.from(cell.slice(0, cell.indexOf('/>')).matchAll(kLeftOut), (m) => [m[1], Number(m[2])]));
          const r = Number(/ data-r="(\d+)"/.exec(cell)[1]);
          return [got.c, got.h, r, got.n, got.status, got.size, got.offset];
        });
        assert.deepEqual(table[t], fields, `${image} disk ${k} track ${t}`);
      }
    }
    const none = await call('varnopRecords', ['number', 'number'], [slot(image), maps.length]);
    assert.equal(none.status, 1);
    assert.equal(none.out, '');
  }
});

test('varnopDiff gives what d88diff --json prints', async () => {
  for (const [a, b, status] of [['clean-2d.d88', 'dump1.d88', 1], ['dump2.d88', 'dump2.d88', 0]]) {
    const ours = await call('varnopDiff', ['number', 'number'], [slot(a), slot(b)]);
    const theirs = native('D88DIFF', ['--json', a, b]);
    assert.equal(ours.status, status);
    assert.equal(ours.status, theirs.status);
    assert.equal(ours.out, theirs.out);
    assert.deepEqual(ours.failures, []);
  }
});

test('what went wrong comes as codes, each of them one the module lists', async () => {
  const codes = JSON.parse((await call('varnopCodes', [], [])).out);
  // An empty slot holds no disk: the comparison says so of it, by its slot.
  const empty = imageNames.length;
  await page.evaluate((s) => window.call('varnopImageRoom', ['number', 'string', 'number'], [s, 'empty.d88', 0]), empty);
  const missing = await call('varnopDiff', ['number', 'number'], [slot('clean-2d.d88'), empty]);
  assert.equal(missing.status, 2);
  assert.equal(missing.out, '');
  assert.deepEqual(missing.failures, [{ code: 'no-disk-image', image: empty, detail: 'no disk image found', numbers: [] }]);
  const summary = await call('varnopSummary', ['number'], [empty]);
  assert.equal(summary.status, 1);
  assert.deepEqual(summary.failures.map((f) => f.code), ['no-disk-image']);
  // Dumps of other disks: the merge refuses the one that is not, in d88merge's words.
  const refused = await call('varnopMerge', ['string', 'number', 'string'], ['merged.d88', imageNames.length, '']);
  assert.equal(refused.status, 1);
  assert.equal(refused.written.length, 0);
  for (const f of [...missing.failures, ...summary.failures, ...refused.failures]) {
    assert.ok(codes.failures.includes(f.code), f.code);
  }
  assert.ok(refused.failures.length > 0);
  const theirs = native('D88MERGE', ['-o', 'merged.d88', ...imageNames]);
  assert.equal(theirs.status, 1);
  assert.equal(refused.failures.map((f) => `d88merge: ${imageNames[f.image]}: ${f.detail}\n`).join(''), theirs.err);
});

test('varnopMerge writes the image d88merge writes and gives its JSON', async () => {
  const dumps = ['dump1.d88', 'dump2.d88', 'dump3.d88'];
  const theirs = native('D88MERGE', ['--json', '-o', 'merged.d88', ...dumps]);
  // The merge takes the first slots: the dumps go there, the others after.
  const order = [...dumps, ...imageNames.filter((n) => !dumps.includes(n))];
  await page.evaluate((names) => window.reorder(names), order);
  const ours = await call('varnopMerge', ['string', 'number', 'string'], ['merged.d88', dumps.length, '']);
  assert.equal(ours.status, 0, JSON.stringify(ours.failures));
  assert.equal(ours.out, theirs.out);
  assert.ok(ours.written.equals(readFileSync(join(scratch, 'merged.d88'))));
  assert.ok(ours.written.equals(readFileSync(fixture('clean-2d.d88'))), 'the three dumps give the clean disk back');

  // The user's choices travel as d88merge's --take.
  const takes = ['0:0:0,0,1,1=3', '0:1:0,1,2,1=2'];
  const chosen = await call('varnopMerge', ['string', 'number', 'string'], ['chosen.d88', dumps.length, `${takes.join('\n')}\n`]);
  const asked = native('D88MERGE', ['--json', ...takes.flatMap((t) => ['--take', t]), '-o', 'chosen.d88', ...dumps]);
  assert.equal(chosen.out, asked.out);
  assert.match(chosen.out, /"sector":"0:0:0,0,1,1","disk":0,"track":0,"c":0,"h":0,"r":1,"n":1,"occurrence":1,"code":"chosen","input":3/);
  assert.ok(chosen.written.equals(readFileSync(join(scratch, 'chosen.d88'))));
  const badTake = await call('varnopMerge', ['string', 'number', 'string'], ['chosen.d88', dumps.length, 'nonsense\n']);
  assert.equal(badTake.status, 1);
  assert.deepEqual(badTake.failures.map((f) => f.code), ['not-a-take']);
  // A choice of a copy that no input holds: the input it names among the failure's numbers.
  const unmet = await call('varnopMerge', ['string', 'number', 'string'], ['chosen.d88', dumps.length, '0:0:9,9,9,1=2\n']);
  assert.equal(unmet.status, 1);
  assert.deepEqual(unmet.failures.map((f) => [f.code, f.numbers]), [['take-not-met', [2]]]);
  await page.evaluate((names) => window.reorder(names), imageNames);
  const one = await call('varnopMerge', ['string', 'number', 'string'], ['other.d88', 1, '']);
  assert.equal(one.status, 1);
  assert.equal(one.written.length, 0);
});

test('varnopSplitDisk writes one disk as a file of its own', async () => {
  const ours = await call('varnopSplitDisk', ['number', 'number'], [slot('clean-2d.d88'), 0]);
  assert.equal(ours.status, 0, JSON.stringify(ours.failures));
  assert.ok(ours.written.equals(readFileSync(fixture('clean-2d.d88'))));
  const none = await call('varnopSplitDisk', ['number', 'number'], [slot('clean-2d.d88'), 1]);
  assert.equal(none.status, 1);
  assert.equal(none.written.length, 0);
  assert.deepEqual(none.failures, [{ code: 'no-such-disk', image: slot('clean-2d.d88'), detail: 'no disk 1', numbers: [] }]);
});

// The keys of the page's table `table`, language `lang`: the quoted names that open its lines.
function pageTableKeys(table, lang) {
  return Array.from(pageTableBody(table, lang).matchAll(/^ {6}'([a-z0-9-]+)':/gm), (m) => m[1]);
}
// The source of the page's table `table`, language `lang`.
function pageTableBody(table, lang) {
  const source = readFileSync(new URL('../page.js', import.meta.url), 'utf8');
  const start = source.indexOf(`const ${table} = {`);
  const body = source.slice(source.indexOf(`${lang}: {`, start));
  return body.slice(0, body.indexOf('\n    },'));
}

test("the page's Japanese words cover every code the module gives", async () => {
  const codes = JSON.parse((await call('varnopCodes', [], [])).out);
  assert.ok(codes.failures.includes('not-same-disk') && codes.problems.includes('data-crc-error'));
  assert.deepEqual(pageTableKeys('failureWords', 'ja').sort(), [...codes.failures].sort());
  assert.deepEqual(pageTableKeys('problemWords', 'ja').sort(), [...codes.problems].sort());
  assert.ok(codes.losses.includes('deleted-mark'));
  assert.deepEqual(pageTableKeys('lossWords', 'ja').sort(), [...codes.losses].sort());
  // The cut's lines, and the marks they name, which the legend's words say.
  assert.ok(codes.cutLines.includes('marked') && codes.marks.includes('no-data-mark'));
  assert.deepEqual(pageTableKeys('cutLineWords', 'ja').sort(), [...codes.cutLines].sort());
  const legend = pageTableBody('legendWords', 'ja');
  assert.deepEqual(codes.marks.filter((mark) => !legend.includes(`'${mark}':`)), []);
  // The comparison's and the merge's lines, in both languages where the page words them.
  assert.ok(codes.differences.includes('deleted-mark') && codes.mergeSectors.includes('left-out'));
  assert.deepEqual(pageTableKeys('differenceWords', 'ja').sort(), [...codes.differences].sort());
  for (const lang of ['en', 'ja']) {
    assert.deepEqual(pageTableKeys('mergeSectorWords', lang).sort(), [...codes.mergeSectors].sort(), lang);
    assert.deepEqual(pageTableKeys('mergeDiskWords', lang).sort(), [...codes.mergeDisks].sort(), lang);
  }
});
