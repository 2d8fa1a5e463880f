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
const imageNames = ['clean-2d.d88', 'dump1.d88', 'dump2.d88', 'dump3.d88', 'damaged.d88'];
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
  await page.evaluate(async ({ wasm, images }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const module = await createVarnop({ wasmBinary: bytes(wasm), print() {}, printErr() {} });
    const FS = module.FS;
    let written = [];
    for (const fd of [1, 2]) {
      const device = FS.makedev(64, fd);
      FS.registerDevice(device, {
        open() {}, close() {}, read() { return 0; }, llseek() { return 0; },
        write(stream, buffer, offset, length) {
          written.push({ fd, bytes: new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice() });
          return length;
        },
      });
      FS.mkdev(`/dev/entry-${fd}`, 0o666, device);
    }
    FS.mkdir('/image');
    for (const [name, b64] of Object.entries(images)) FS.writeFile(`/image/${name}`, bytes(b64));
    const text = (fd) => new TextDecoder().decode(new Uint8Array(
      written.filter((w) => w.fd === fd).flatMap((w) => Array.from(w.bytes))));
    // As the page calls an entry point: fresh standard streams, what it wrote caught.
    window.call = (name, types, args) => {
      for (const fd of [1, 2]) if (FS.streams[fd]) FS.close(FS.streams[fd]);
      FS.open('/dev/entry-1', 'w');
      FS.open('/dev/entry-2', 'w');
      written = [];
      const status = module.ccall(name, 'number', types, args);
      return { status, out: text(1), err: text(2) };
    };
    window.fileBase64 = (path) => {
      const data = FS.readFile(path);
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(s);
    };
  }, { wasm: readFileSync(env('MODULE_WASM')).toString('base64'), images });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const call = (name, types, args) => page.evaluate(([n, t, a]) => window.call(n, t, a), [name, types, args]);
const moduleFile = async (path) => Buffer.from(await page.evaluate((p) => window.fileBase64(p), path), 'base64');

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
      const ours = await call('varnopMap', ['string', 'number'], [image, k]);
      assert.equal(ours.status, 0);
      // The same drawing but for the fields the cells leave out, and for the outlines of the
      // files, which d88info draws on disk 0 alone and the page on every disk...
      const drawn = k === 0 ? ours.out : ours.out.replace(kOutlines, '');
      assert.equal(fromFirstRow(drawn), fromFirstRow(theirs).replace(kLeftOut, ''));
      assert.doesNotMatch(ours.out, kLeftOut);
      // ... which the table gives, in the cells' order, track by track of the table.
      const table = JSON.parse((await call('varnopRecords', ['string', 'number'], [image, k])).out);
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
    const none = await call('varnopRecords', ['string', 'number'], [image, maps.length]);
    assert.equal(none.status, 1);
    assert.equal(none.out, '');
  }
});

test('varnopDiff prints what d88diff --json prints', async () => {
  for (const [a, b, status] of [['clean-2d.d88', 'dump1.d88', 1], ['dump2.d88', 'dump2.d88', 0]]) {
    const ours = await call('varnopDiff', ['string', 'string'], [a, b]);
    const theirs = native('D88DIFF', ['--json', a, b]);
    assert.equal(ours.status, status);
    assert.equal(ours.status, theirs.status);
    assert.equal(ours.out, theirs.out);
    assert.equal(ours.err, '');
  }
  const missing = await call('varnopDiff', ['string', 'string'], ['clean-2d.d88', 'none.d88']);
  assert.equal(missing.status, 2);
  assert.equal(missing.out, '');
  assert.equal(missing.err, 'd88diff: none.d88: No such file or directory\n');
});

test('varnopMerge writes the image d88merge writes and prints its JSON', async () => {
  const ours = await call('varnopMerge', ['string', 'string', 'string'],
    ['merged.d88', 'dump1.d88\ndump2.d88\ndump3.d88\n', '']);
  const theirs = native('D88MERGE', ['--json', '-o', 'merged.d88', 'dump1.d88', 'dump2.d88', 'dump3.d88']);
  assert.equal(ours.status, 0, ours.err);
  assert.equal(ours.out, theirs.out);
  const merged = await moduleFile('/image/merged.d88');
  assert.ok(merged.equals(readFileSync(join(scratch, 'merged.d88'))));
  assert.ok(merged.equals(readFileSync(fixture('clean-2d.d88'))), 'the three dumps give the clean disk back');

  // The user's choices travel as d88merge's --take.
  const takes = ['0:0:0,0,1,1=3', '0:1:0,1,2,1=2'];
  const chosen = await call('varnopMerge', ['string', 'string', 'string'],
    ['chosen.d88', 'dump1.d88\ndump2.d88\ndump3.d88', `${takes.join('\n')}\n`]);
  const asked = native('D88MERGE', ['--json', ...takes.flatMap((t) => ['--take', t]), '-o', 'chosen.d88',
    'dump1.d88', 'dump2.d88', 'dump3.d88']);
  assert.equal(chosen.out, asked.out);
  assert.match(chosen.out, /"sector":"0:0:0,0,1,1","disk":0,"track":0,"c":0,"h":0,"r":1,"n":1,"occurrence":1,"code":"chosen","input":3/);
  assert.ok((await moduleFile('/image/chosen.d88')).equals(readFileSync(join(scratch, 'chosen.d88'))));

  const one = await call('varnopMerge', ['string', 'string', 'string'], ['other.d88', 'dump1.d88', '']);
  assert.equal(one.status, 1);
  assert.equal(one.err, 'usage: d88merge [--json] [--take DISK:TRACK:C,H,R,N[#M]=INPUT]... -o OUT IN1 IN2 [IN...]\n');
  const over = await call('varnopMerge', ['string', 'string', 'string'], ['dump1.d88', 'dump1.d88\ndump2.d88', '']);
  assert.equal(over.status, 1);
  assert.equal(over.err, 'd88merge: dump1.d88: is an image being read; not replaced\n');
});

test('varnopSplitDisk writes one disk as a file of its own', async () => {
  const ours = await call('varnopSplitDisk', ['string', 'number', 'string'], ['clean-2d.d88', 0, 'one.d88']);
  assert.equal(ours.status, 0, ours.err);
  assert.equal(ours.out, 'wrote one.d88\n');
  assert.ok((await moduleFile('/image/one.d88')).equals(readFileSync(fixture('clean-2d.d88'))));
  const none = await call('varnopSplitDisk', ['string', 'number', 'string'], ['clean-2d.d88', 1, 'two.d88']);
  assert.equal(none.status, 1);
  assert.equal(none.err, 'd88split: clean-2d.d88: no disk 1\n');
});
