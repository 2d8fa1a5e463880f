// What the page's tests share: their settings from the environment, and the page opened fresh
// with whatever goes wrong in it noted.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';

// The setting `name`, which the test's runner (web/CMakeLists.txt) gives.
export const env = (name) => {
  assert.ok(process.env[name], `${name} is set`);
  return process.env[name];
};

// The built page, as a user opens it from the disk.
export const pageUrl = () => pathToFileURL(env('PAGE')).href;

// A fresh page in a context of its own (`options` for the context) that notes in `trouble`
// every request but the page's own load, every error and every console error or warning.
export async function openPage(browser, options = {}) {
  const url = pageUrl();
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  const trouble = [];
  page.on('request', (r) => { if (r.url() !== url && !r.url().startsWith('blob:')) trouble.push(`request ${r.url()}`); });
  page.on('pageerror', (e) => trouble.push(`page error ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') trouble.push(`console ${m.text()}`); });
  await page.goto(url);
  return { page, trouble, context };
}

// What the page says of each of `rects` (map cells) when the pointer is on it, read back from
// #cell-info: its place and the record's fields, as the person looking at the map sees them.
// Runs in the page: pass it to $$eval.
export function cellFacts(rects) {
  return rects.map((rect) => {
    rect.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    const text = document.getElementById('cell-info').textContent;
    const m = /^\S+ (\d+) · C (\d+) H (\d+) R (\d+) N (\d+) · .+ · \S+ 0x([0-9A-F]{2}) · (\d+) [^·]+ · \S+ (\d+)$/.exec(text);
    if (!m) throw new Error(`not a cell's details: ${text}`);
    const [track, c, h, r, n] = m.slice(1, 6).map(Number);
    return { track, index: Number(rect.dataset.index), c, h, r, n, status: parseInt(m[6], 16), size: Number(m[7]), offset: Number(m[8]) };
  });
}
