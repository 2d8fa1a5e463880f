// The page: moves the chosen image into the module's in-memory file system, calls the
// module's entry points (d88info's reports, the disk map, varnop's cut) and builds the page
// from what they write. Text from the image only ever reaches the page as text.
(() => {
  'use strict';

  const kMaxImageBytes = 536870912;  // 512 MiB: larger files are refused unread
  const kSvg = 'http://www.w3.org/2000/svg';
  const kOutDevice = '/dev/page-out';
  const kErrDevice = '/dev/page-err';

  const words = {
    en: {
      tagline: 'See a D88 floppy-disk image, its problems, and cut its fifteen files. Nothing leaves this page.',
      language: 'Language', choose: 'Choose or drop a disk image (.d88, .d77, .d68)',
      reports: "d88info's reports:", textReport: 'text', jsonReport: 'JSON',
      cutHeading: 'Cut the fifteen files', cut: 'Cut the files', fileName: 'File', length: 'Length',
      warning: 'Warning', zip: 'Download all fifteen as a zip', problems: 'Problems',
      legend: 'Legend', offline: 'works offline; the image never leaves your computer',
      bytes: 'bytes', disk: 'Disk', name: 'Name', storedBytes: 'stored bytes', media: 'Media type',
      writeProtect: 'Write protect', protectedYes: 'yes', protectedNo: 'no',
      trackTable: 'Track table', entries: 'entries', offset: 'Offset', size: 'Size',
      noProblems: 'No problems found.', fileProblems: 'The file', diskProblems: 'the disk',
      track: 'track', sector: 'sector', dumpOf: 'Bytes of', loading: 'Reading…',
      selectCell: 'Point at or focus a cell for its details; choose it for its bytes.',
      notShown: 'not drawn until opened',
    },
    ja: {
      tagline: 'D88 フロッピーディスクイメージの中身と問題を見て、15 個のファイルを切り出します。データはこのページから外へ出ません。',
      language: '言語', choose: 'ディスクイメージを選ぶかドロップしてください (.d88, .d77, .d68)',
      reports: 'd88info のレポート:', textReport: 'テキスト', jsonReport: 'JSON',
      cutHeading: '15 個のファイルを切り出す', cut: '切り出す', fileName: 'ファイル', length: '長さ',
      warning: '警告', zip: '15 個まとめて zip でダウンロード', problems: '問題',
      legend: '凡例', offline: 'オフラインで動作し、イメージはお使いのコンピューターから出ません',
      bytes: 'バイト', disk: 'ディスク', name: '名前', storedBytes: '格納バイト', media: 'メディア種別',
      writeProtect: '書き込み禁止', protectedYes: 'あり', protectedNo: 'なし',
      trackTable: 'トラックテーブル', entries: '項目', offset: 'オフセット', size: 'サイズ',
      noProblems: '問題は見つかりませんでした。', fileProblems: 'ファイル', diskProblems: 'ディスク',
      track: 'トラック', sector: 'セクタ', dumpOf: 'バイト列:', loading: '読み込み中…',
      selectCell: 'セルを指すかフォーカスすると詳細を、選ぶとバイト列を表示します。',
      notShown: '開くと描画します',
    },
  };
  const legendWords = {
    ja: {
      sound: '正常', deleted: '削除データ', 'single-density': '単密度 (FM)', 'id-crc-error': 'ID CRC エラー',
      'data-crc-error': 'データ CRC エラー', 'no-address-mark': 'アドレスマークなし',
      'no-data-mark': 'データマークなし', 'unknown-status': '不明なステータス', 'size-mismatch': 'サイズ不一致',
    },
  };

  const $ = (id) => document.getElementById(id);
  let lang = (navigator.language || 'en').toLowerCase().startsWith('ja') ? 'ja' : 'en';
  const say = (key) => words[lang][key] || words.en[key] || key;

  // An element with text; `key` marks text that follows the language.
  function el(tag, text, key) {
    const node = document.createElement(tag);
    if (key) {
      node.dataset.i18n = key;
      node.textContent = say(key);
    } else if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  function applyLanguage() {
    document.documentElement.lang = lang;
    $('lang').value = lang;
    for (const node of document.querySelectorAll('[data-i18n]')) node.textContent = say(node.dataset.i18n);
    for (const item of document.querySelectorAll('#legend g.legend-item')) {
      const label = item.querySelector('text.legend-label');
      if (!label.dataset.en) label.dataset.en = label.textContent;
      label.textContent = (legendWords[lang] || {})[item.dataset.kind] || label.dataset.en;
    }
  }

  // The module, with standard output and standard error caught in the order written.
  let module = null;
  let readyModule = null;
  let written = [];
  function captureDevice(FS, minor, fd) {
    const device = FS.makedev(64, minor);
    FS.registerDevice(device, {
      open() {}, close() {}, read() { return 0; }, llseek() { return 0; },
      write(stream, buffer, offset, length) {
        written.push({ fd, bytes: new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice() });
        return length;
      },
    });
    FS.mkdev(fd === 1 ? kOutDevice : kErrDevice, 0o666, device);
  }
  async function startModule() {
    const wasmBinary = Uint8Array.from(atob(varnopWasm), (c) => c.charCodeAt(0));
    module = await createVarnop({ wasmBinary, print() {}, printErr() {} });
    const FS = module.FS;
    captureDevice(FS, 1, 1);
    captureDevice(FS, 2, 2);
    FS.mkdir('/image');
    FS.mkdir('/cut');
  }
  function joined(parts) {
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all;
  }
  // Calls an entry point with fresh standard streams (d88info closes its standard output).
  function call(name, types, args) {
    const FS = module.FS;
    for (const fd of [1, 2]) if (FS.streams[fd]) FS.close(FS.streams[fd]);
    FS.open(kOutDevice, 'w');
    FS.open(kErrDevice, 'w');
    written = [];
    const status = module.ccall(name, 'number', types, args);
    const out = joined(written.filter((w) => w.fd === 1).map((w) => w.bytes));
    const err = joined(written.filter((w) => w.fd === 2).map((w) => w.bytes));
    const all = joined(written.map((w) => w.bytes));
    return { status, out, err, all };
  }
  const utf8 = new TextDecoder('utf-8');
  const sjis = new TextDecoder('shift_jis');
  const lines = (bytes) => utf8.decode(bytes).split('\n').filter((line) => line !== '');

  // What is shown for the image of the moment.
  let shown = null;
  const blobUrls = [];
  function blobUrl(bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    blobUrls.push(url);
    return url;
  }

  function clearAll() {
    while (blobUrls.length) URL.revokeObjectURL(blobUrls.pop());
    shown = null;
    $('message').textContent = '';
    $('file-info').textContent = '';
    $('reports').hidden = true;
    $('cut-section').hidden = true;
    $('cut-log').textContent = '';
    $('cut-files').hidden = true;
    $('cut-files').tBodies[0].replaceChildren();
    $('download-zip').hidden = true;
    $('download-zip').removeAttribute('href');
    $('problems-section').hidden = true;
    $('problems').replaceChildren();
    $('legend-section').hidden = true;
    $('cell-section').hidden = true;
    $('cell-info').textContent = '';
    $('dump-box').hidden = true;
    $('disks').replaceChildren();
    if (module) {
      const FS = module.FS;
      for (const folder of ['/image', '/cut']) {
        for (const entry of FS.readdir(folder)) if (entry !== '.' && entry !== '..') FS.unlink(`${folder}/${entry}`);
      }
    }
  }

  function showMessage(text) { $('message').textContent = text; }

  // The image's own name where the file system can hold it.
  const storedName = (name) => (name === '' || name === '.' || name === '..' || name.includes('/') ? 'image' : name);

  async function openImage(file) {
    clearAll();
    $('file-info').textContent = `${file.name} · ${file.size.toLocaleString('en')} ${say('bytes')}`;
    if (file.size > kMaxImageBytes) {
      showMessage(`${file.name}: larger than 512 MiB; not read`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await readyModule();
    const name = storedName(file.name);
    module.FS.writeFile(`/image/${name}`, bytes);
    const json = call('varnopReport', ['string', 'number'], [name, 1]);
    if (json.out.length === 0) {
      // d88info's own words, without its name: the page is not d88info.
      showMessage(lines(json.err).map((line) => line.replace(/^d88info: /, '')).join('\n'));
      return;
    }
    const report = JSON.parse(utf8.decode(json.out));
    if (call('varnopCheckHeader', ['string'], [name]).status === 1) showMessage(`${file.name}: not a D88 image`);
    const base = file.name.replace(/\.[^.]*$/, '') || file.name;
    // The text report is made when asked for: its link gets its address as it is followed.
    $('download-text').href = '#';
    $('download-text').download = `${base}-d88info.txt`;
    $('download-json').href = blobUrl(json.out, 'application/json');
    $('download-json').download = `${base}-d88info.json`;
    $('reports').hidden = false;
    shown = { name, fileName: file.name, base, report, drawn: new Set() };
    showLegend();
    showProblems(report);
    report.disks.forEach(showDisk);
    $('cut-section').hidden = false;
    applyLanguage();
  }

  function showLegend() {
    if (!$('legend').firstChild) $('legend').append(parseSvg(call('varnopLegend', [], []).out));
    $('cell-info').textContent = say('selectCell');
    $('legend-section').hidden = false;
    $('cell-section').hidden = false;
  }

  // The module's SVG, parsed as XML (nothing in it runs) and taken into the page.
  function parseSvg(bytes) {
    const doc = new DOMParser().parseFromString(utf8.decode(bytes), 'image/svg+xml');
    return document.importNode(doc.documentElement, true);
  }

  const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
  const nameBytes = (hex) => Uint8Array.from(hex.match(/../g) || [], (h) => parseInt(h, 16));

  function fact(list, key, value) {
    list.append(el('dt', undefined, key), el('dd', value));
  }

  function showDisk(disk) {
    const section = el('section');
    section.className = 'disk';
    section.dataset.disk = disk.index;
    const stored = nameBytes(disk.nameHex);
    const title = el('h2');
    title.append(el('span', undefined, 'disk'), document.createTextNode(` ${disk.index}: `));
    const nameText = el('span', sjis.decode(stored));
    nameText.className = 'disk-name';
    nameText.title = Array.from(stored, (b) => `\\x${hex2(b)}`).join('');
    title.append(nameText);
    const facts = el('dl');
    facts.className = 'facts';
    fact(facts, 'media', `0x${hex2(disk.media)}`);
    const wp = el('dd', `0x${hex2(disk.writeProtect)} `);
    wp.append(el('span', undefined, disk.writeProtect === 0x10 ? 'protectedYes' : 'protectedNo'));
    facts.append(el('dt', undefined, 'writeProtect'), wp);
    const table = el('dd', `${disk.trackTable} `);
    table.append(el('span', undefined, 'entries'));
    facts.append(el('dt', undefined, 'trackTable'), table);
    fact(facts, 'offset', String(disk.offset));
    fact(facts, 'size', String(disk.size));
    const problems = el('ul');
    problems.className = 'disk-problems';
    for (const p of disk.problems) problems.append(el('li', `${p.code}: ${p.detail}`));
    const scroll = el('div');
    scroll.className = 'map-scroll';
    const map = document.createElementNS(kSvg, 'svg');
    map.setAttribute('class', 'disk-map');
    map.dataset.disk = disk.index;
    scroll.append(map);
    if (disk.index === 0) {
      section.append(title, facts, problems, scroll);
      $('disks').append(section);
      drawMap(disk.index);
    } else {
      const details = el('details');
      const summary = el('summary');
      summary.append(title);
      details.append(summary, facts, problems, scroll);
      details.addEventListener('toggle', () => { if (details.open) drawMap(disk.index); });
      section.append(details);
      $('disks').append(section);
    }
  }

  function mapOf(k) { return document.querySelector(`section.disk[data-disk="${k}"] svg.disk-map`); }

  function drawMap(k) {
    if (!shown || shown.drawn.has(k)) return;
    shown.drawn.add(k);
    const drawing = parseSvg(call('varnopMap', ['string', 'number'], [shown.name, k]).out);
    drawing.dataset.disk = k;
    const first = drawing.querySelector('rect.sector');
    if (first) first.setAttribute('tabindex', '0');
    drawing.addEventListener('mouseover', onCell);
    drawing.addEventListener('focusin', onCell);
    drawing.addEventListener('click', onChoose);
    drawing.addEventListener('keydown', onKey);
    mapOf(k).replaceWith(drawing);
  }

  function cellText(cell) {
    const d = cell.dataset;
    return `${say('track')} ${d.track} · C ${d.c} H ${d.h} R ${d.r} N ${d.n} · status 0x${hex2(Number(d.status))} · ` +
      `${d.size} ${say('bytes')} · ${say('offset')} ${d.offset}`;
  }
  function onCell(event) {
    const cell = event.target.closest('rect.sector');
    if (cell) $('cell-info').textContent = cellText(cell);
  }
  function onChoose(event) {
    const cell = event.target.closest('rect.sector');
    if (cell) showDump(cell);
  }
  // Arrow keys move between cells, Enter or space shows the focused cell's bytes.
  function onKey(event) {
    const cell = event.target.closest('rect.sector');
    if (!cell) return;
    let next = null;
    const row = cell.closest('g.track');
    const cells = (g) => (g ? Array.from(g.querySelectorAll('rect.sector')) : []);
    const index = cells(row).indexOf(cell);
    const present = (g, step) => {
      for (let at = g; at; at = step > 0 ? at.nextElementSibling : at.previousElementSibling) {
        if (at !== g && at.matches('g.track') && at.querySelector('rect.sector')) return at;
      }
      return null;
    };
    if (event.key === 'ArrowRight') next = cells(row)[index + 1];
    else if (event.key === 'ArrowLeft') next = cells(row)[index - 1];
    else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      const other = cells(present(row, event.key === 'ArrowDown' ? 1 : -1));
      next = other[Math.min(index, other.length - 1)];
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      showDump(cell);
      return;
    } else return;
    event.preventDefault();
    if (next) {
      cell.setAttribute('tabindex', '-1');
      next.setAttribute('tabindex', '0');
      next.focus();
    }
  }

  // A hex dump of the record's bytes as the reader reads them, with their Shift_JIS text.
  function showDump(cell) {
    const k = Number(cell.closest('svg.disk-map').dataset.disk);
    const d = cell.dataset;
    const bytes = call('varnopSector', ['string', 'number', 'number', 'number'],
      [shown.name, k, Number(d.track), Number(d.index)]).out;
    const rows = [];
    for (let at = 0; at < bytes.length; at += 16) {
      const part = bytes.subarray(at, at + 16);
      const hex = Array.from(part, hex2).join(' ').padEnd(47, ' ');
      const text = sjis.decode(part).replace(/[\u0000-\u001f\u007f\ufffd]/g, '.');
      rows.push(`${at.toString(16).padStart(4, '0')}  ${hex}  ${text}`);
    }
    $('dump-title').textContent = `${say('dumpOf')} ${say('disk')} ${k} · ${cellText(cell)}`;
    $('dump').textContent = rows.join('\n');
    $('dump-box').hidden = false;
  }

  function showProblems(report) {
    const box = $('problems');
    const group = (heading, list, onChoose) => {
      if (list.length === 0) return;
      const part = el('div');
      part.append(heading);
      const ul = el('ul');
      for (const p of list) {
        const li = el('li');
        li.dataset.code = p.code;
        const button = el('button', `${p.code}: ${p.detail}`);
        button.type = 'button';
        button.className = 'problem';
        if (onChoose) button.addEventListener('click', onChoose);
        li.append(button);
        ul.append(li);
      }
      part.append(ul);
      box.append(part);
    };
    group(el('h3', undefined, 'fileProblems'), report.problems, null);
    for (const disk of report.disks) {
      const heading = (extra) => {
        const h = el('h3');
        h.append(el('span', undefined, 'disk'), document.createTextNode(` ${disk.index}`));
        if (extra) h.append(document.createTextNode(' · '), ...extra);
        return h;
      };
      group(heading([el('span', undefined, 'diskProblems')]), disk.problems,
        () => showTrack(disk.index, null));
      for (const track of disk.tracks) {
        const all = track.problems.concat(...track.sectors.map((s) => s.problems));
        group(heading([el('span', undefined, 'track'), document.createTextNode(` ${track.track}`)]), all,
          () => showTrack(disk.index, track.track));
      }
    }
    if (!box.firstChild) box.append(el('p', undefined, 'noProblems'));
    $('problems-section').hidden = false;
  }

  function showTrack(k, track) {
    const section = document.querySelector(`section.disk[data-disk="${k}"]`);
    const details = section.querySelector('details');
    if (details && !details.open) details.open = true;
    drawMap(k);
    for (const old of document.querySelectorAll('g.track.highlight')) old.classList.remove('highlight');
    const row = track === null ? null : mapOf(k).querySelector(`g.track[data-track="${track}"]`);
    if (row) row.classList.add('highlight');
    (row || section).scrollIntoView({ block: 'center' });
  }

  function cutFiles() {
    if (!shown) return;
    const FS = module.FS;
    for (const entry of FS.readdir('/cut')) if (entry !== '.' && entry !== '..') FS.unlink(`/cut/${entry}`);
    const run = call('varnopCut', ['string'], [shown.name]);
    const log = lines(run.all);
    $('cut-log').textContent = log.join('\n');
    // Which files the cut gave and their sizes, as data: its account, file by file.
    const account = JSON.parse(utf8.decode(call('varnopCutAccount', ['string', 'number'], [shown.name, 0]).out));
    const body = $('cut-files').tBodies[0];
    body.replaceChildren();
    const files = {};
    for (const file of account.files) {
      const fileName = file.name;
      const path = `/cut/${fileName}`;
      // A read error leaves the file unwritten.
      const written = file.stop !== 'read-error' && FS.analyzePath(path).exists;
      const bytes = written ? FS.readFile(path) : null;
      const warnings = log.filter((l) => l.startsWith(`varnop: ${fileName}: `)).map((l) => l.slice(`varnop: ${fileName}: `.length));
      const row = el('tr');
      const link = el('a', fileName);
      if (bytes) {
        files[fileName] = bytes;
        link.href = blobUrl(bytes, 'application/octet-stream');
        link.download = fileName;
        link.className = 'file-link';
      }
      const nameCell = el('td');
      nameCell.append(link);
      row.append(nameCell, el('td', bytes ? String(file.asked) : '-'), el('td', warnings.join('; ')));
      body.append(row);
    }
    $('cut-files').hidden = false;
    const zip = fflate.zipSync(files, { level: 6, mtime: new Date(1980, 0, 1) });
    const link = $('download-zip');
    link.href = blobUrl(zip, 'application/zip');
    link.download = `${shown.base}-files.zip`;
    link.hidden = false;
  }

  // Every handler reports what went wrong in #message rather than leaving it uncaught.
  const guarded = (work) => async (...args) => {
    try {
      await work(...args);
    } catch (error) {
      showMessage(String(error && error.message ? error.message : error));
    }
  };

  $('image').addEventListener('change', guarded(async () => {
    const file = $('image').files[0];
    if (file) await openImage(file);
  }));
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', guarded(async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) await openImage(file);
  }));
  $('cut').addEventListener('click', guarded(cutFiles));
  $('download-text').addEventListener('click', (event) => {
    const link = event.currentTarget;
    if (!shown || link.href.startsWith('blob:')) return;
    link.href = blobUrl(call('varnopReport', ['string', 'number'], [shown.name, 0]).out, 'text/plain');
  });
  $('lang').addEventListener('change', () => { lang = $('lang').value === 'ja' ? 'ja' : 'en'; applyLanguage(); });
  applyLanguage();
  // Ready before the first image arrives.
  const starting = startModule();
  starting.catch((error) => showMessage(String(error)));
  readyModule = () => starting;
})();
