// What the page holds after a large file, in Debian's chromium (headless, through
// playwright-core): the renderer's memory once the next file is chosen, against a fresh
// page's. The DevTools protocol gives the renderers' process ids; their resident memory is
// read from /proc, since the heap figures it gives (Runtime.getHeapUsage) leave the module's
// WebAssembly memory out.
import assert from 'node:assert/strict';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, ftruncateSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { createRequire } from 'node:module';
import { env, openPage } from './support.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const kLargeBytes = 500 << 20;

// The sample disk followed by zero bytes up to 500 MiB: a file the page reads whole and
// shows (a disk and a problem for the bytes after it). The module reads it where the page
// keeps it, so what must be let go when the next file is chosen is the page's own hold on
// those bytes and everything made from them.
function largeImage(folder) {
  const path = join(folder, 'large.d88');
  const fd = openSync(path, 'w');
  writeSync(fd, readFileSync(env('SAMPLE')));
  ftruncateSync(fd, kLargeBytes);
  closeSync(fd);
  return path;
}

// Resident bytes of each renderer process, by process id.
async function renderers(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const held = new Map();
  for (const p of processInfo.filter((q) => q.type === 'renderer')) {
    try {
      held.set(p.id, Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${p.id}/status`, 'utf8'))[1]) * 1024);
    } catch { /* gone since */ }
  }
  return held;
}

test('after a 500 MiB file, the next file leaves the renderer within 1.5 times a fresh page', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'varnop-memory-'));
  const browser = await chromium.launch({ executablePath: env('CHROMIUM'), headless: true });
  try {
    const large = largeImage(folder);
    const browserSession = await browser.newBrowserCDPSession();
    const { page, trouble, context } = await openPage(browser);
    const session = await context.newCDPSession(page);
    const settled = async () => {
      await session.send('HeapProfiler.collectGarbage');
      return renderers(browserSession);
    };
    // The fresh page, its module started.
    await page.waitForTimeout(500);
    const fresh = await settled();

    await page.setInputFiles('input#image', large);
    await page.waitForSelector('svg.disk-map rect.sector', { timeout: 60000 });
    assert.match(await page.textContent('#file-info'), /^large\.d88 · 524,288,000 bytes/);
    // The page's renderer is the one that holds the file while it is shown.
    const shown = await settled();
    const [pid, holding] = [...shown].sort((a, b) => b[1] - a[1])[0];
    assert.ok(holding > kLargeBytes, `the renderer holds ${holding} bytes while the file is shown`);
    assert.ok(fresh.has(pid), 'the same renderer as the fresh page\'s');

    await page.setInputFiles('input#image', join(env('FIXTURES'), 'damaged.d88'));
    await page.waitForFunction(() => document.querySelector('#file-info').textContent.startsWith('damaged.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    const after = (await settled()).get(pid);
    assert.ok(after <= 1.5 * fresh.get(pid),
      `${Math.round(after / 2 ** 20)} MiB held after the next file, against ${Math.round(fresh.get(pid) / 2 ** 20)} MiB fresh`);
    // The page works as before on the next file.
    assert.equal(await page.locator('#verdict li').count(), 15);
    assert.deepEqual(trouble, []);
    await context.close();
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
