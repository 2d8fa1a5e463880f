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
