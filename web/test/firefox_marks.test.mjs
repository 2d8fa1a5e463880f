// The comparison's marks in Debian's firefox-esr, headless, driven through WebDriver BiDi
// (puppeteer-core), opened from file://: three dumps of one disk compared, the outline of what
// the merge takes from another dump is one that is seen at one device pixel a CSS px, on the
// red of a CRC error.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import { assertOutlineSeen, openPuppeteerPage, outlineLook } from './support.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

test('firefox draws the merge\'s outline so that it is seen', async () => {
  const fixture = (name) => join(process.env.FIXTURES, name);
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: process.env.FIREFOX, headless: true });
  try {
    const { page, trouble } = await openPuppeteerPage(browser, { width: 1280, height: 900, deviceScaleFactor: 1 });
    await (await page.$('input#image')).uploadFile(fixture('dump1.d88'));
    await page.waitForSelector('svg.disk-map rect.sector');
    await (await page.$('input#compare')).uploadFile(fixture('dump2.d88'), fixture('dump3.d88'));
    const repairs = 'section.disk[data-disk="0"] rect.sector.repairs';
    await page.waitForSelector(repairs);
    assert.equal(await page.$eval(repairs, (r) => r.dataset.kind), 'data-crc-error');
    assertOutlineSeen(await outlineLook(page, repairs, () => browser.newPage()), 'the merge takes it from another dump');
    assert.deepEqual(trouble, []);
  } finally {
    await browser.close();
  }
});
