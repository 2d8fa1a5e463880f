// What the page's tests share: their settings from the environment, and the page opened fresh
// with whatever goes wrong in it noted.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { join } from 'node:path';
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

// varnop's lines on `image` as a terminal shows them, both streams in the order printed, run
// in a folder of its own under `scratch`.
export function varnopLines(image, scratch) {
  const dir = mkdtempSync(join(scratch, 'cut-'));
  const run = spawnSync('/bin/sh', ['-c', '"$0" "$1" 2>&1', env('VARNOP'), image], { cwd: dir });
  return run.stdout.toString().split('\n').filter((l) => l !== '');
}

// How the Japanese page words each of varnop's `lines`, read from what varnop says: the
// test's own reading, kept apart from the page's, which words them from the cut's account.
export function japaneseCutLog(lines) {
  const marks = {
    'an ID CRC error': 'ID CRC エラー', 'a data CRC error': 'データ CRC エラー',
    'no address mark': 'アドレスマークなし', 'no data mark': 'データマークなし',
  };
  const grouped = (n) => Number(n).toLocaleString('en');
  return lines.map((line) => {
    let m = /^cutting \.\.\. (.*)$/.exec(line);
    if (m) return `${m[1]} を切り出しています`;
    m = /^varnop: (.*): only (\d+) of (\d+) bytes found in the image$/.exec(line);
    if (m) return `${m[1]}: イメージには ${grouped(m[3])} バイト中 ${grouped(m[2])} バイトしかありません`;
    m = /^varnop: (.*): track (\d+) sector (\d+) is marked in the image as (.*)$/.exec(line);
    if (m && marks[m[4]]) return `${m[1]}: トラック ${m[2]} のセクタ ${m[3]} はイメージで「${marks[m[4]]}」の印が付いています`;
    throw new Error(`a line of varnop's the test cannot read: ${line}`);
  });
}

// The words of two Latin letters or more in the page's text, titles and accessible names, but
// those of `allowed` and the lower-case codes: English that a Japanese page shows. Left out
// are the bytes, the language's own name, what the image names (disk and file names), the
// file names of `names` and what lies under a selector of `exact` (the program's own lines,
// where the user asked for them). Runs in the page: pass it to evaluate.
export function englishWords({ allowed, names, exact }) {
  const ok = new Set(allowed);
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const skipped = ['script', 'style', '#dump', 'select#lang', '.disk-name', 'a.file-link', ...exact].join(', ');
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement.closest(skipped)) continue;
    texts.push(node.textContent);
  }
  for (const e of document.querySelectorAll('[aria-label], [title]')) {
    if (!e.closest(skipped)) texts.push(e.getAttribute('aria-label') || e.getAttribute('title'));
  }
  let all = texts.join(' ');
  for (const name of names) all = all.split(name).join(' ');
  const words = all.replace(/0x[0-9A-F]+|\\x[0-9A-F]{2}/g, '').match(/[A-Za-z][A-Za-z0-9_]*(-[A-Za-z0-9]+)*/g) || [];
  return [...new Set(words.filter((w) => /[A-Za-z].*[A-Za-z]/.test(w) && !ok.has(w) && !/^(MUS|PCM)0\d$/.test(w) &&
    !/^[a-z]+(-[a-z]+)+$/.test(w)))];
}

// The words of a Japanese page that are not English: names, codes and abbreviations.
export const kJapaneseAllowed = ['varnop', 'D88', 'DAMAGED', 'JSON', 'zip', 'ID', 'CRC', 'FM', 'Shift_JIS', 'ASCII',
  'MiB', 'English', 'Enter', 'DRIVER', 'C', 'H', 'R', 'N', 'FDI', 'IMD', 'HFE'];

// WCAG's contrast ratio of two colours given as CSS rgb() values.
export function contrast(a, b) {
  const luminance = (colour) => {
    const [r, g, b_] = colour.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b_;
  };
  const [dark, light] = [luminance(a), luminance(b)].sort((x, y) => x - y);
  return (light + 0.05) / (dark + 0.05);
}

// How the outline of the first map cell `selector` finds looks as drawn at the page's scale:
// its stroke, the stroke's width in CSS px, its contrast with the cell's fill, and, from a
// screenshot of the cell, each edge's thickest run across it of pixels of the stroke's colour
// and the share of the edge's length they line (a dashed stroke lines part of it). For
// playwright's pages and puppeteer's alike: `blankPage` opens a page of the same browser,
// where the screenshot is decoded (the page's own policy loads no image from data).
export async function outlineLook(page, selector, blankPage) {
  const style = await page.$eval(selector, (r) => {
    r.scrollIntoView({ block: 'center', inline: 'center' });
    const s = getComputedStyle(r);
    const box = r.getBoundingClientRect();
    return { stroke: s.stroke, fill: s.fill, width: parseFloat(s.strokeWidth) * r.getScreenCTM().a,
      box: { x: box.x + window.scrollX, y: box.y + window.scrollY, width: box.width, height: box.height },
      scroll: { x: window.scrollX, y: window.scrollY } };
  });
  const margin = 4;
  // Playwright's clip counts from the view's corner, puppeteer's from the document's.
  const from = page.context ? style.scroll : { x: 0, y: 0 };
  const clip = { x: Math.floor(style.box.x - from.x) - margin, y: Math.floor(style.box.y - from.y) - margin,
    width: Math.ceil(style.box.width) + 2 * margin, height: Math.ceil(style.box.height) + 2 * margin };
  const png = Buffer.from(await page.screenshot({ clip }));
  const blank = await blankPage();
  const edges = await blank.evaluate(async ({ base64, stroke, margin: m }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    [canvas.width, canvas.height] = [image.width, image.height];
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, canvas.width, canvas.height);
    const [r, g, b] = stroke.match(/\d+/g).map(Number);
    const isStroke = (x, y) => {
      const i = (y * width + x) * 4;
      return Math.hypot(data[i] - r, data[i + 1] - g, data[i + 2] - b) < 80;
    };
    // Along each edge (its corners left out), across a band from `m` outside it to `m` inside.
    const edge = (length, at) => {
      let lined = 0;
      let thickest = 0;
      for (let s = m + 2; s < length - m - 2; ++s) {
        let across = 0;
        for (let t = 0; t < 2 * m; ++t) if (at(s, t)) across += 1;
        if (across > 0) lined += 1;
        thickest = Math.max(thickest, across);
      }
      return { thickest, lined: lined / (length - 2 * m - 4) };
    };
    return {
      top: edge(width, (s, t) => isStroke(s, t)),
      bottom: edge(width, (s, t) => isStroke(s, height - 1 - t)),
      left: edge(height, (s, t) => isStroke(t, s)),
      right: edge(height, (s, t) => isStroke(width - 1 - t, s)),
    };
  }, { base64: png.toString('base64'), stroke: style.stroke, margin });
  await blank.close();
  return { stroke: style.stroke, fill: style.fill, width: style.width, contrast: contrast(style.stroke, style.fill), edges };
}

// Whether `look` (outlineLook's) is an outline one sees at the scale it was drawn at: at least
// 2 CSS px wide, at least 3:1 against the cell's fill, and on every edge at least 2 px of its
// colour across, lining at least half of the edge.
export function assertOutlineSeen(look, what) {
  assert.ok(look.width >= 2, `${what}: ${look.width} px wide`);
  assert.ok(look.contrast >= 3, `${what}: ${look.stroke} on ${look.fill} is ${look.contrast.toFixed(2)}:1`);
  for (const [side, seen] of Object.entries(look.edges)) {
    assert.ok(seen.thickest >= 2 && seen.lined >= 0.5, `${what}: ${side} edge ${JSON.stringify(seen)}`);
  }
}

// The page opened fresh in `browser` (puppeteer's) at `viewport`, with every page error and
// console error noted in `trouble`.
export async function openPuppeteerPage(browser, viewport) {
  const page = await browser.newPage();
  const trouble = [];
  page.on('pageerror', (e) => trouble.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') trouble.push(m.text()); });
  await page.setViewport(viewport);
  await page.goto(pageUrl());
  return { page, trouble };
}

// The texts of those of `elements` that are broken across lines: a word wrapped inside it.
// Runs in the page: pass it to $$eval.
export function brokenTexts(elements) {
  return elements.filter((element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size > 1;
  }).map((element) => element.textContent);
}
