// The module's entry points for the files of a disk's own file system, called as the page
// calls them, against d88ls and d88get on the same images: the listing of a disk of each
// kind, every file's bytes, and the map with each file outlined.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { env } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const fixture = (name) => join(env('FIXTURES'), name);
const imageNames = ['files-n88.d88', 'files-hu.d88', 'files-fbasic.d88', 'files-fat12.d88', 'blank.d88'];
const scratch = mkdtempSync(join(tmpdir(), 'varnop-files-'));
for (const name of imageNames) copyFileSync(fixture(name), join(scratch, name));

function native(program, args, cwd = scratch) {
  const run = spawnSync(env(program), args, { cwd });
  return { status: run.status, out: run.stdout, err: run.stderr.toString() };
}

let browser;
let page;
before(async () => {
  browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  page = await browser.newPage();
  await page.setContent('<p>files</p>');
  await page.addScriptTag({ content: readFileSync(env('MODULE_JS'), 'utf8') });
  const images = Object.fromEntries(imageNames.map((n) => [n, readFileSync(fixture(n)).toString('base64')]));
  await page.evaluate(async ({ wasm, names, images }) => {
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const module = await createVarnop({ wasmBinary: bytes(wasm), print() {}, printErr() {} });
    // Each image in the slot of its place in `names`, under its name.
    for (const [slot, name] of names.entries()) {
      const data = bytes(images[name]);
      const at = module.ccall('varnopImageRoom', 'number', ['number', 'string', 'number'], [slot, name, data.length]);
      module.HEAPU8.set(data, at);
    }
    const base64 = (data) => {
      let s = '';
      for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(s);
    };
    window.call = (name, types, args) => {
      const status = module.ccall(name, 'number', types, args);
      const at = module._varnopResult();
      return { status, out: base64(module.HEAPU8.slice(at, at + module._varnopResultSize())) };
    };
  }, { wasm: readFileSync(env('MODULE_WASM')).toString('base64'), names: imageNames, images });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const slot = (name) => imageNames.indexOf(name);
const call = async (name, types, args) => {
  const run = await page.evaluate(([n, t, a]) => window.call(n, t, a), [name, types, args]);
  return { status: run.status, out: Buffer.from(run.out, 'base64') };
};

for (const name of imageNames.slice(0, 4)) {
  test(`${name}: the listing is d88ls --json's and every file's bytes are d88get's`, async () => {
    const listed = await call('varnopFiles', ['number', 'number'], [slot(name), 0]);
    const ls = native('D88LS', ['--json', name]);
    assert.equal(listed.out.toString(), ls.out.toString());
    const json = JSON.parse(listed.out.toString());
    assert.ok(json.files.length >= 3);
    const out = join(scratch, `out-${name}`);
    mkdirSync(out);
    const got = native('D88GET', ['-C', out, name]);
    const hostPaths = got.out.toString().split('\n').filter(Boolean).map((line) => line.split('\t')[0]);
    assert.equal(hostPaths.length, json.files.length);
    for (let i = 0; i < json.files.length; ++i) {
      if (json.files[i].type === 'directory') continue;
      assert.equal(json.files[i].hostPath, hostPaths[i]);
      const bytes = await call('varnopFileBytes', ['number', 'number', 'number'], [slot(name), 0, i]);
      assert.equal(bytes.status, 0);
      assert.ok(bytes.out.equals(readFileSync(join(out, hostPaths[i]))), json.files[i].path);
    }
    const map = (await call('varnopFileMap', ['number', 'number'], [slot(name), 0])).out.toString();
    for (const file of json.files) {
      if (file.sectors.length > 0) assert.ok(map.includes(`data-file="${file.path.replace(/&/g, '&amp;')}"`), file.path);
    }
  });
}

test('a disk of no file system: 3, and the candidates alone', async () => {
  const listed = await call('varnopFiles', ['number', 'number'], [slot('blank.d88'), 0]);
  assert.equal(listed.status, 3);
  const json = JSON.parse(listed.out.toString());
  assert.equal(json.fileSystem, null);
  assert.equal(json.candidates.length, 4);
  assert.equal((await call('varnopFileMap', ['number', 'number'], [slot('blank.d88'), 0])).status, 1);
});
