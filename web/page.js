// The page: hands the chosen image to the module, calls the module's entry points (d88info's
// reports, the disk map, the cut's account, varnop's cut) and builds the page from what they
// write. Text from the image only ever reaches the page as text.
(() => {
  'use strict';

  const kMaxImageBytes = 536870912;  // 512 MiB: larger files are refused unread
  const kDiskHeaderSize = 688;
  const kSvg = 'http://www.w3.org/2000/svg';
  const kFileCount = 15;
  const kReadPiece = 8 << 20;
  const kReadWhole = 64 << 20;

  const words = {
    en: {
      pageTitle: 'varnop: D88 disk map and file cut',
      tagline: 'See a D88 floppy-disk image, its problems, and cut its fifteen files. Nothing leaves this page.',
      language: 'Language', choose: 'Choose or drop a disk image (.d88, .d77, .d68)',
      reports: 'Download the reports:', textReport: 'text', jsonReport: 'JSON',
      cutHeading: 'Cut the fifteen files', cut: 'Cut the files', fileName: 'File', length: 'Length',
      warning: 'Warning', zip: 'Download all fifteen as a zip', problems: 'Problems',
      legend: 'Legend', offline: 'works offline; the image never leaves your computer',
      bytes: 'bytes', byteCount: (n) => `${grouped(n)} ${n === 1 ? 'byte' : 'bytes'}`, disk: 'Disk', name: 'Name', storedBytes: 'stored bytes', media: 'Media type',
      writeProtect: 'Write protect', protectedYes: 'yes', protectedNo: 'no',
      trackTable: 'Track table', entries: 'entries', offset: 'Offset', size: 'Size',
      noProblems: 'No problems found.', fileProblems: 'The file', diskProblems: 'the disk',
      track: 'track', sector: 'sector', dumpOf: 'Bytes of', loading: 'Reading…',
      selectCell: 'Point at or focus a cell for its details; choose it for its bytes.',
      notShown: 'not drawn until opened', cutDisk: 'From disk', status: 'status', atOffset: 'offset',
      saveSector: 'Save this sector', saveTrack: "Save this track's sectors",
      orderNumber: 'in sector-number order', orderStored: 'in stored order', trackOrder: "Order of the track's sectors", copyHex: 'Copy as hex',
      copied: 'Copied.', mapDisk: 'disk', logExact: 'show as the program prints it',
      cutDone: (files, warned) => `${files === 1 ? '1 file' : `${files} files`} cut${warned ? `, ${warned === 1 ? '1 with a warning' : `${warned} with warnings`}` : ''}.`,
      openShifted: 'Open the file as if it started there',
      belowHeader: 'the reader takes it as below the header',
      tracksAbsent: (first, last) => `tracks ${first} to ${last}: absent`,
      trackRun: (first, last) => `tracks ${first}–${last}`,
      notListed: (n) => `${n} records not listed`,
      runOf: (count) => `(the first of ${count} tracks with this problem)`,
      skipMap: 'Skip the map, to the problems',
      mapName: (k) => `Map of disk ${k}`,
      mapHelp: 'Arrow keys move between cells; Enter or space shows the bytes of a cell.',
      fileDisks: (count, k) => (count === 1 ? `This file holds one disk; the cut takes disk ${k}.`
        : `This file holds ${count} disks; the cut takes disk ${k}. Choose another under “From disk”.`),
      fileMoreDisks: (k) => `This file holds more than 64 disks; disks 0 to 63 were read, and the cut takes disk ${k}. Choose another under “From disk”.`,
      shiftedView: (offset, name) => `${name}, read as if it started at file offset ${offset}.`,
      diskSummary: (size, tracks, problems) =>
        `${say('byteCount', size)} · ${tracks} ${tracks === 1 ? 'track' : 'tracks'} · ${problems === 0 ? 'no problems' : problems === 1 ? '1 problem' : `${problems} problems`}`,
      fileWhole: 'present and sound', filePresent: 'present', fileAbsent: 'absent', fileUnread: 'cannot be read',
      fileFiller: (value) => `only filler bytes (0x${value}): the disk seems not to hold this file`,
      stops: {
        'sector-missing': 'a sector is missing', 'sector-short': 'a sector is short',
        'disk-end': 'the disk ends first', 'file-end': 'the file ends first',
        'read-error': 'the image could not be read', 'no-disk': 'the disk has no such track',
      },
      filePartial: (held, asked) => `${held} of ${asked} bytes`,
      fileMarked: (marked) => (marked === 1 ? '1 sector marked damaged' : `${marked} sectors marked damaged`),
      verdictAllWhole: 'Every sector of the fifteen files is present and sound.',
      verdictAllFiller: 'Every sector of the fifteen files is present, but each file holds only filler bytes: the disk seems not to hold them.',
      verdictNone: 'No file found: this disk does not hold them.',
      verdictUnreadable: (reason) => `The image cannot be read where the files lie: ${reason}.`,
      verdictNoDisk: (k) => `There is no disk ${k} in this file.`,
      verdictSome: (c, marked) => {
        const parts = [`${c.sound} of 15 files present and sound`];
        if (c.damaged) parts.push(`${c.damaged} present with sectors marked damaged`);
        if (c.partial) parts.push(`${c.partial} partial`);
        if (c.absent) parts.push(`${c.absent} absent`);
        if (c.filler) parts.push(`${c.filler} only filler bytes`);
        let text = parts.join(', ');
        if (marked) text += `; ${marked === 1 ? '1 sector' : `${marked} sectors`} the image marks as damaged`;
        return `${text}.`;
      },
      warnShort: (held, asked) => `only ${held} of ${asked} bytes found in the image`,
      warnMarked: (marked) => `${marked === 1 ? '1 sector' : `${marked} sectors`} marked in the image as damaged`,
      notD88: (name) => `${name}: not a D88 image`,
      tooLarge: (name) => `${name}: larger than 512 MiB; not read`,
      zerosOnly: (name) => `${name}: holds only zero bytes; not a D88 image`,
      compareHeading: 'Compare with other dumps of this disk', compareChoose: 'Choose one or more other dumps',
      legendDiffers: 'differs in another dump',
      comparePair: (a, b) => `A is ${a}, B is ${b}:`, legendRepairs: 'the merge takes it from another dump',
      merge: 'Merge: download the merged image', openMerged: 'Open the merged image to cut its files',
      downloadDisk: 'Download this disk as .d88',
      downloadAs: 'Download as', formatRaw: 'raw', convertNothingLost: 'nothing is lost',
      convertRefused: 'not offered: it would lose sector data',
      convertedFrom: (name, format) => `${name}, read as ${format} and converted to D88: offsets are the converted image's.`,
      filesHeading: 'Files on the disk',
      filesOfDisk: (k, system, variant, count, free) => `Disk ${k}: ${system} ${variant}, ${count === 1 ? '1 file' : `${count} files`}, ${free} bytes free`,
      fileName: 'Name', fileType: 'Type', fileSize: 'Size', fileState: 'State', filesZip: 'Download all of them as a zip',
      stateWhole: 'whole', stateDamaged: (ranges, n) => `damaged: bytes ${ranges} spoiled (${n === 1 ? '1 byte' : `${n} bytes`})`,
      statePartial: (n) => `partial: ${n} bytes found`, byteRange: (from, to) => (from === to ? from : `${from}–${to}`),
      cellInFile: (path, from, to) => `${path}, bytes ${from}–${to}`, cellRole: (role) => `file system: ${role}`,
      cellSpoiled: 'these bytes are spoiled', cellOfDamaged: (ranges) => `a damaged file: bytes ${ranges} spoiled`,
      cellOfPartial: (held) => `a partial file: its chain breaks after ${held === 1 ? '1 byte' : `${held} bytes`}`,
      damageKey: 'Hatched cells on the map hold a damaged or partial file; the darker ones hold its spoiled bytes. Choose the file to see them stand out.',
      holdsFiles: (system, variant, count) => `This disk holds none of the fifteen files: it holds a file system of its own, ${system} ${variant}, with ${count === 1 ? '1 file' : `${count} files`} (see “Files on the disk”).`,
      compared: (other, compared, differing, same) => (same ? `${other}: the same content (${compared} sectors compared).`
        : `${other}: ${differing} of ${compared} sectors compared differ.`),
      mergeSummary: (merged, repaired, filled, conflicts, stillBad, leftOut) =>
        `merged ${merged} sectors: ${repaired} repaired, ${filled} filled, ${conflicts} conflicts, ${stillBad} still bad, ${leftOut} left out`,
      mergeInputs: (names) => names.map((name, i) => `input ${i + 1}: ${name}`).join(' · '),
      legendConflict: 'sound copies differ: choose which to take',
      takeLabel: 'The merge takes this sector from', takeVote: 'the vote',
    },
    ja: {
      pageTitle: 'varnop: D88 ディスクのマップとファイルの切り出し',
      tagline: 'D88 フロッピーディスクイメージの中身と問題を見て、15 個のファイルを切り出します。データはこのページから外へ出ません。',
      language: '言語', choose: 'ディスクイメージを選ぶかドロップしてください (.d88, .d77, .d68)',
      reports: 'レポートをダウンロード:', textReport: 'テキスト', jsonReport: 'JSON',
      cutHeading: '15 個のファイルを切り出す', cut: '切り出す', fileName: 'ファイル', length: '長さ',
      warning: '警告', zip: '15 個まとめて zip でダウンロード', problems: '問題',
      legend: '凡例', offline: 'オフラインで動作し、イメージはお使いのコンピューターから出ません',
      bytes: 'バイト', byteCount: (n) => `${grouped(n)} バイト`, disk: 'ディスク', name: '名前', storedBytes: '格納バイト', media: 'メディア種別',
      writeProtect: '書き込み禁止', protectedYes: 'あり', protectedNo: 'なし',
      trackTable: 'トラックテーブル', entries: '項目', offset: 'オフセット', size: 'サイズ',
      noProblems: '問題は見つかりませんでした。', fileProblems: 'ファイル', diskProblems: 'ディスク',
      track: 'トラック', sector: 'セクタ', dumpOf: 'バイト列:', loading: '読み込み中…',
      selectCell: 'セルを指すかフォーカスすると詳細を、選ぶとバイト列を表示します。',
      notShown: '開くと描画します', cutDisk: '切り出すディスク', status: 'ステータス', atOffset: 'オフセット',
      saveSector: 'このセクタを保存', saveTrack: 'このトラックのセクタを保存',
      orderNumber: 'セクタ番号順', orderStored: '格納順', trackOrder: 'トラックのセクタの順序', copyHex: '16 進でコピー',
      copied: 'コピーしました。', mapDisk: 'ディスク', logExact: 'プログラムが出力するとおりに表示',
      cutDone: (files, warned) => `${files} 個のファイルを切り出しました${warned ? ` (警告のあるもの ${warned} 個)` : ''}。`,
      openShifted: 'ファイルがここから始まるものとして開く',
      belowHeader: '読み取りではヘッダより小さい値として扱われます',
      tracksAbsent: (first, last) => `トラック ${first}〜${last}: なし`,
      trackRun: (first, last) => `トラック ${first}〜${last}`,
      notListed: (n) => `一覧にないレコード ${n} 個`,
      runOf: (count) => `(この問題のある ${count} トラックの最初)`,
      skipMap: 'マップを飛ばして問題へ',
      mapName: (k) => `ディスク ${k} のマップ`,
      mapHelp: '矢印キーでセルを移動し、Enter またはスペースでセルのバイト列を表示します。',
      fileDisks: (count, k) => (count === 1 ? `このファイルにはディスクが 1 枚あり、ディスク ${k} から切り出します。`
        : `このファイルにはディスクが ${count} 枚あり、ディスク ${k} から切り出します。「切り出すディスク」で変えられます。`),
      fileMoreDisks: (k) => `このファイルにはディスクが 64 枚より多くあります。読んだのはディスク 0〜63 で、ディスク ${k} から切り出します。「切り出すディスク」で変えられます。`,
      shiftedView: (offset, name) => `${name} をファイルオフセット ${offset} から始まるものとして読んでいます。`,
      diskSummary: (size, tracks, problems) =>
        `${say('byteCount', size)} · ${tracks} トラック · ${problems === 0 ? '問題なし' : `問題 ${problems} 件`}`,
      fileWhole: 'すべてのセクタがあり正常', filePresent: 'すべてのセクタあり', fileAbsent: 'なし', fileUnread: '読めません',
      fileFiller: (value) => `埋め草のバイト (0x${value}) だけです。このディスクにはこのファイルがないようです`,
      stops: {
        'sector-missing': 'セクタがありません', 'sector-short': 'セクタが短すぎます',
        'disk-end': '先にディスクが終わります', 'file-end': '先にファイルが終わります',
        'read-error': 'イメージを読めません', 'no-disk': 'ディスクにそのトラックがありません',
      },
      filePartial: (held, asked) => `${asked} バイト中 ${held} バイト`,
      fileMarked: (marked) => `損傷の印が付いたセクタ ${marked} 個`,
      verdictAllWhole: '15 個のファイルのすべてのセクタがあり、損傷の印もありません。',
      verdictAllFiller: '15 個のファイルのすべてのセクタがありますが、どのファイルも埋め草のバイトだけです。このディスクにはファイルがないようです。',
      verdictNone: 'ファイルが見つかりません: このディスクには含まれていません。',
      verdictUnreadable: (reason) => `ファイルのある場所でイメージを読めません: ${reason}。`,
      verdictNoDisk: (k) => `このファイルにディスク ${k} はありません。`,
      verdictSome: (c, marked) => {
        const parts = [`15 個中 ${c.sound} 個のすべてのセクタがあり正常`];
        if (c.damaged) parts.push(`${c.damaged} 個は損傷の印のあるセクタを含む`);
        if (c.partial) parts.push(`${c.partial} 個が一部のみ`);
        if (c.absent) parts.push(`${c.absent} 個がなし`);
        if (c.filler) parts.push(`${c.filler} 個が埋め草のバイトだけ`);
        let text = parts.join('、');
        if (marked) text += `。イメージが損傷の印を付けたセクタ ${marked} 個`;
        return `${text}。`;
      },
      warnShort: (held, asked) => `イメージには ${asked} バイト中 ${held} バイトしかありません`,
      warnMarked: (marked) => `イメージで損傷の印が付いたセクタ ${marked} 個`,
      notD88: (name) => `${name}: D88 イメージではありません`,
      tooLarge: (name) => `${name}: 512 MiB を超えるため読み込みません`,
      zerosOnly: (name) => `${name}: 0 のバイトだけで、D88 イメージではありません`,
      compareHeading: '同じディスクの別のダンプと比べる', compareChoose: '別のダンプを 1 つ以上選んでください',
      legendDiffers: '別のダンプと異なる',
      comparePair: (a, b) => `A は ${a}、B は ${b}:`, legendRepairs: 'マージで別のダンプから取る',
      merge: 'マージ: マージしたイメージをダウンロード', openMerged: 'マージしたイメージを開いて切り出す',
      downloadDisk: 'このディスクを .d88 でダウンロード',
      downloadAs: '形式を選んでダウンロード', formatRaw: 'ベタ', convertNothingLost: '失われるものはありません',
      convertRefused: 'セクタのデータが失われるため変換できません',
      convertedFrom: (name, format) => `${name} を ${format} として読み、D88 に変換しました。オフセットは変換後のイメージのものです。`,
      filesHeading: 'ディスク上のファイル',
      filesOfDisk: (k, system, variant, count, free) => `ディスク ${k}: ${system} ${variant}、${count} ファイル、空き ${free} バイト`,
      fileName: '名前', fileType: '種類', fileSize: 'サイズ', fileState: '状態', filesZip: 'すべてを zip でダウンロード',
      stateWhole: '完全', stateDamaged: (ranges, n) => `損傷: ${ranges} バイト目が不正 (${n} バイト)`,
      statePartial: (n) => `不完全: ${n} バイトのみ`, byteRange: (from, to) => (from === to ? from : `${from}–${to}`),
      cellInFile: (path, from, to) => `${path} の ${from}–${to} バイト目`, cellRole: (role) => `ファイルシステムの${role}`,
      cellSpoiled: 'この部分は不正', cellOfDamaged: (ranges) => `損傷したファイル: ${ranges} バイト目が不正`,
      cellOfPartial: (held) => `不完全なファイル: チェーンが ${held} バイトで途切れています`,
      damageKey: 'マップの斜線のセルは損傷または不完全なファイルのもので、濃い斜線のセルに不正なバイトがあります。ファイルを選ぶと目立ちます。',
      holdsFiles: (system, variant, count) => `このディスクには 15 個のファイルはありません。独自のファイルシステム (${system} ${variant}) があり、ファイルは ${count} 個です (「ディスク上のファイル」を参照)。`,
      compared: (other, compared, differing, same) => (same ? `${other}: 内容は同じです (${compared} セクタを比較)。`
        : `${other}: 比較した ${compared} セクタ中 ${differing} セクタが異なります。`),
      mergeSummary: (merged, repaired, filled, conflicts, stillBad, leftOut) =>
        `${merged} セクタをマージ: 修復 ${repaired}、補充 ${filled}、食い違い ${conflicts}、損傷のまま ${stillBad}、除外 ${leftOut}`,
      mergeInputs: (names) => names.map((name, i) => `入力 ${i + 1}: ${name}`).join(' · '),
      legendConflict: '正常なコピーが食い違う: どれを取るか選んでください',
      takeLabel: 'マージでこのセクタを取る入力', takeVote: '多数決',
    },
  };
  const legendWords = {
    ja: {
      sound: '正常', deleted: '削除データ', 'single-density': '単密度 (FM)', 'id-crc-error': 'ID CRC エラー',
      'data-crc-error': 'データ CRC エラー', 'no-address-mark': 'アドレスマークなし',
      'no-data-mark': 'データマークなし', 'unknown-status': '不明なステータス', 'size-mismatch': 'サイズ不一致',
    },
  };

  // Every problem's words from its code and values, in the languages the module does not speak:
  // English is the module's own (each problem's detail).
  const statusHex = (status) => `0x${hex2(status)}`;
  const hex32 = (value) => `0x${(value >>> 0).toString(16).toUpperCase().padStart(8, '0')}`;
  const problemWords = {
    ja: {
      'trailing-bytes': (v) => `最後のディスクの後、ファイルオフセット ${v.fileOffset} から ${v.bytes} バイトが余っています`,
      'more-disks': (v) => `64 枚目のディスクの後、ファイルオフセット ${v.fileOffset} にも完全なディスクヘッダがあります。表示は 64 枚までです`,
      'misaligned-disk': (v) => `ディスク ${v.disk} があるはずの位置より ${v.shift} バイト後、ファイルオフセット ${v.fileOffset} に正常なディスクヘッダがあります`,
      'size-below-header': (v) => `ディスクサイズ ${v.size < 0 ? `${hex32(v.size)} (${v.size >>> 0}) は負の数 ${v.size} と読まれ、` : `${v.size} が`}ヘッダの 688 バイトより小さいため、トラックを読めず、その後にあるディスクも表示しません`,
      'past-file-end': (v) => `ディスクがファイルの終わり (${v.fileSize} バイト) より ${v.bytesBeyond} バイト先まで続いています`,
      'entry-in-header': (v) => `トラック ${v.track} の項目 ${v.entry} がヘッダの中を指しています`,
      'entry-past-disk-end': (v) => `トラック ${v.track} の項目 ${v.entry} がディスクの終わり (ディスクオフセット ${v.diskSize}) より先にあります`,
      'tracks-overlap': (v) => (v.bytes > 0 ? `トラック ${v.track} がトラック ${v.next} に ${v.bytes} バイト食い込んでいます`
        : `トラック ${v.track} とトラック ${v.next} が同じオフセットから始まっています`),
      'count-zero': (v) => `位置 ${v.position} のレコード (セクタ ${v.r}) のセクタ数が 0 です`,
      'count-mismatch': (v) => (v.form === 'record-disagrees'
        ? `セクタ ${v.r} のセクタ数は ${v.count}、最初のレコードでは ${v.firstCount} です`
        : `${v.form === 'fewer-before-disk-end' ? 'ディスクの終わり' : 'ファイルの終わり'}までにレコードが ${v.records} 個しかありませんが、セクタ数は ${v.firstCount} です`),
      'cut-short': (v) => (v.form === 'before-track' ? `トラックの最初のレコードより前、ファイルオフセット ${v.fileEnd} でファイルが終わっています`
        : `トラックの途中、ファイルオフセット ${v.fileEnd} でファイルが終わっています`),
      'past-disk-end': (v) => ({
        'no-record-fits': `ディスクの終わり (ディスクオフセット ${v.diskSize}) までに収まるレコードがありません`,
        'record-crosses': `レコードがディスクの終わり (ディスクオフセット ${v.diskSize}) をまたいでいます`,
        'data-crosses': `セクタ ${v.r} のデータがディスクの終わり (ディスクオフセット ${v.diskSize}) より ${v.bytesBeyond} バイト先まで続いています`,
        'unlisted-data-crosses': `一覧にない位置 ${v.position} のレコードのデータがディスクの終わり (ディスクオフセット ${v.diskSize}) より ${v.bytesBeyond} バイト先まで続いています`,
      }[v.form]),
      'duplicate-id': (v) => `セクタ ${v.r}: ID ${v.c},${v.h},${v.r},${v.n} を持つレコードが ${v.records} 個あります`,
      'id-mismatch': (v, t) => `${v.records} 個中 ${v.mismatched} 個のレコードがシリンダ・ヘッド ${t >> 1},${t & 1} と異なる値を持ちます。最初はセクタ ${v.r} で ${v.c},${v.h} です`,
      'missing-sector': (v) => (v.first === v.last ? `セクタ ${v.first} がありません` : `セクタ ${v.first}〜${v.last} がありません`),
      'size-mismatch': (v) => `セクタ ${v.r}: データサイズは ${v.dataSize} ですが、サイズコード ${v.n} ${v.n <= 23 ? `は ${2 ** (7 + v.n)} バイトを表します` : 'は範囲外です'}`,
      'id-crc-error': (v) => `セクタ ${v.r}: ステータス ${statusHex(v.status)}、ID CRC エラー`,
      'data-crc-error': (v) => `セクタ ${v.r}: ステータス ${statusHex(v.status)}、データ CRC エラー`,
      'no-address-mark': (v) => `セクタ ${v.r}: ステータス ${statusHex(v.status)}、アドレスマークなし`,
      'no-data-mark': (v) => `セクタ ${v.r}: ステータス ${statusHex(v.status)}、データマークなし`,
      'unknown-status': (v) => `セクタ ${v.r}: ステータス ${statusHex(v.status)}`,
    },
  };
  // What a format cannot keep of a disk, by the module's codes of the losses, with their
  // counts. English is the module's own (d88conv's lines).
  const lossWords = {
    ja: {
      'disk-name': (n) => `保存されないもの: ディスク名 ${n}`,
      'write-protect': (n) => `保存されないもの: 書き込み禁止の印 ${n}`,
      'media-type': (n) => `保存されないもの: メディアの種類 ${n}`,
      'single-density': (n) => `保存されないもの: 単密度 (FM) の印 ${n} 個`,
      'deleted-mark': (n) => `保存されないもの: 削除データの印 ${n} 個`,
      'data-crc-mark': (n) => `保存されないもの: データ CRC エラーの印 ${n} 個`,
      'id-crc-mark': (n) => `保存されないもの: ID CRC エラーの印 ${n} 個`,
      'no-address-mark': (n) => `保存されないもの: アドレスマークなしの印 ${n} 個`,
      'no-data-mark': (n) => `保存されないもの: データマークなしの印 ${n} 個`,
      'unknown-status': (n) => `保存されないもの: 不明なステータス ${n} 個`,
      'id-not-its-place': (n) => `保存されないもの: 位置と異なるセクタ ID ${n} 個`,
      'mixed-density': (n) => `保存されないもの: トラックの最初と密度が異なるセクタ ${n} 個 (その密度で書きます)`,
      'other-disks': (n) => `保存されないもの: ファイルの他のディスク ${n} 枚 (除外)`,
      'sector-missing': (n) => `保存されないもの: 欠けたセクタ ${n} 個 (0xE5 で埋めます)`,
      'sector-dropped': (n) => `保存されないもの: レイアウトに位置のないセクタ ${n} 個 (除外)`,
      'size-changed': (n) => `保存されないもの: サイズコードやレイアウトとデータサイズが異なるセクタ ${n} 個 (切り詰めまたは補充)`,
      'no-data-mark-data': (n) => `保存されないもの: データマークなしのセクタのデータ ${n} 個 (除外)`,
    },
  };
  // What went wrong, by the module's failure codes: each made of the file's name, the module's
  // English words, the other file they name and their numbers. English is the module's own.
  const failureWords = {
    ja: {
      'cannot-open': (n, d) => `${n}: 開けません (${d})`,
      'not-regular-file': (n) => `${n}: 通常のファイルではありません`,
      'read-error': (n, d) => `${n}: 読み込みエラー (${d})`,
      'no-disk-image': (n) => `${n}: ディスクイメージが見つかりません`,
      'header-unreadable': (n, d, o, disk) => `${n}: ディスク ${disk} のヘッダを読めなくなりました`,
      'file-shrank': (n) => `${n}: 読み込み中にファイルが短くなりました`,
      'not-d88': (n) => `${n}: D88 イメージではありません`,
      'not-a-disk': (n, d) => `${n}: ディスクではありません (${d})`,
      'stray-bytes': (n, d) => `${n}: ディスクに属さないバイトがあります (${d})`,
      'too-many-disks': (n, d, o, ...v) => (v.length === 2 ? `${n}: ディスク ${v[0]}: マージしたイメージのディスクが ${v[1]} 枚を超えます`
        : `${n}: ディスクが 64 枚を超えるため、最初の 64 枚だけを扱いました`),
      'trailing-bytes': (n, d) => `${n}: 最後のディスクの後にバイトがあります (${d})`,
      'left-from-earlier-split': (n) => `${n}: 以前の分割で残ったファイルで、このファイルのディスクではありません`,
      'name-too-long': (n, d) => `${n}: ファイル名が長すぎます (${d})`,
      'no-such-disk': (n, d) => `${n}: そのディスクはありません (${d})`,
      'too-many-records': (n, d, o, ...v) => (v.length === 3 ? `${n}: ディスク ${v[0]} のトラック ${v[1]} のレコードが ${v[2]} 個を超えます`
        : `${n}: ディスク ${v[0]} に、レコードが ${v[1]} 個を超えるトラックがあります`),
      'merged-track-too-large': (n, d, o, track, most) => `${n}: マージしたトラック ${track} のセクタが ${most} 個を超えます`,
      'not-same-disk': (n, d, first, compared, equal) => `${n}: ${first} と同じディスクのダンプではありません: 両方が正常に持つ ${compared} セクタのうち同じデータは ${equal} (半数を超える必要があります)`,
      'given-twice': (n, d) => `${n}: 同じファイルが二度指定されました (${d})`,
      'not-a-take': (n, d) => `${n}: --take として読めません (${d})`,
      'take-not-met': (n, d, o, input) => `${n}: マージにそのセクタがないか、入力 ${input} にそのコピーがありません`,
      'nothing-to-search-for': (n) => `${n}: 検索するものがありません`,
      'pattern-too-long': (n, d) => `${n}: 検索する内容が長すぎます (${d})`,
      'not-hex': (n, d) => `${n}: 16 進数の 2 桁の組ではありません (${d})`,
      'image-being-read': (n) => `${n}: 読み込み中のイメージのため置き換えません`,
      'folder-not-replaced': (n) => `${n}: フォルダのため置き換えません`,
      'not-regular-not-replaced': (n) => `${n}: 通常のファイルではないため置き換えません`,
      'no-free-temporary-name': (n, d) => `${n}: 一時ファイルの名前が空いていません (${d})`,
      'too-large-for-d88': (n) => `${n}: D88 イメージには大きすぎます (2 GiB 以上のディスク)`,
      'temporary-left': (n, d) => `${n}: 一時ファイルを削除できませんでした (${d})`,
      'not-written': (n, d) => `${n}: 書き込めません (${d})`,
      'unknown-option': (n) => `${n}: 不明なオプションです`,
      'bad-option-value': (n, d) => `${n}: オプションの値が正しくありません (${d})`,
      'no-file-system': (n, d) => `${n}: ファイルシステムが見つかりません (${d})`,
      'file-system-does-not-fit': (n, d) => `${n}: そのファイルシステムはディスクに合いません (${d})`,
      'no-such-file': (n, d) => `${n}: ディスクにそのファイルはありません (${d})`,
      'folder-not-made': (n, d) => `${n}: フォルダを作れません (${d})`,
      'file-damaged': (n, d) => `${n}: ファイルが損傷しています (${d})`,
      'unknown-format': (n, d) => `${n}: イメージの形式がわかりません (${d})`,
      'not-readable-image': (n, d) => `${n}: イメージを読めません (${d})`,
      'would-lose-data': (n, d) => `${n}: 変換するとデータが失われます (${d})`,
      'does-not-fit-format': (n, d) => `${n}: ディスクがその形式に収まりません (${d})`,
      'converted-image': (n, d) => `${n}: 別の形式のイメージを D88 に変換して読みます (${d})`,
    },
  };

  // What the cut says of each file, by the module's codes of its lines: each made of the
  // file's name and the line's values. English is varnop's own lines, as it prints them.
  const cutLineWords = {
    ja: {
      'cutting': (name) => `${name} を切り出しています`,
      'cannot-read': (name, v) => `${name}: イメージを読めません (エラー番号 ${v.error})`,
      'marked': (name, v) => `${name}: トラック ${v.track} のセクタ ${v.r} はイメージで「${legendWords.ja[v.mark]}」の印が付いています`,
      'short': (name, v) => `${name}: イメージには ${grouped(v.asked)} バイト中 ${grouped(v.held)} バイトしかありません`,
    },
  };

  // What differs between two dumps, by d88diff's codes, from each difference's numbers (and
  // the bytes of the names). English is d88diff's own words (each difference's detail).
  const bytesAB = (d) => `A は ${statusHex(d.a)}、B は ${statusHex(d.b)}`;
  const bothMarked = (d) => (d.bothMarked ? `。どちらも損傷の印があり、A は ${statusHex(d.statusA)}、B は ${statusHex(d.statusB)}` : '');
  const differenceWords = {
    ja: {
      'more-disks': (d) => `ディスクの枚数が異なります: A は ${d.a} 枚、B は ${d.b} 枚`,
      'name': (d) => `ディスク名が異なります: A は「${sjis.decode(nameBytes(d.nameHexA))}」、B は「${sjis.decode(nameBytes(d.nameHexB))}」`,
      'write-protect': (d) => `書き込み禁止の印が異なります: ${bytesAB(d)}`,
      'media-type': (d) => `メディア種別が異なります: ${bytesAB(d)}`,
      'track-only-in-a': (d) => `A にだけあるトラックです (${d.sectors} セクタ)`,
      'track-only-in-b': (d) => `B にだけあるトラックです (${d.sectors} セクタ)`,
      'sector-only-in-a': (d) => `A にだけあるセクタです (ステータス ${statusHex(d.status)}、${d.bytes} バイト)`,
      'sector-only-in-b': (d) => `B にだけあるセクタです (ステータス ${statusHex(d.status)}、${d.bytes} バイト)`,
      'data': (d) => `データが異なります: ${d.bytes} バイト中 ${d.differing} バイト、最初はバイト ${d.firstAt}${bothMarked(d)}`,
      'size': (d) => `データの長さが異なります: A は ${d.a} バイト、B は ${d.b} バイト${bothMarked(d)}`,
      'status': (d) => `ステータスが異なります: ${bytesAB(d)}`,
      'density': (d) => `密度の印が異なります: ${bytesAB(d)}`,
      'deleted-mark': (d) => `削除データの印が異なります: ${bytesAB(d)}`,
      'order': (d) => `セクタの格納順が異なります: セクタ ${d.c},${d.h},${d.r},${d.n} は両方にあるセクタのうち A では ${d.positionA} 番目、B では ${d.positionB} 番目です`,
      'tracks-overlap': (d) => `${d.a && d.b ? 'A と B' : d.a ? 'A' : 'B'} ではバイトが別のトラックと重なっているため比べません`,
    },
  };

  // What the merge says of each sector and disk, by d88merge's codes, from their fields: in
  // English d88merge's words, in Japanese the same fields in Japanese words.
  const escapedName = (v) => v.replace(/[\x00-\x1f\x7f]/g, (c) => `\\x${hex2(c.charCodeAt(0))}`);
  const copyOfEn = (s) => `input ${s.input}'s copy, which ${s.agreeing} of ${s.copies} agree on`;
  const copyOfJa = (s) => `入力 ${s.input} のコピー (${s.copies} 個中 ${s.agreeing} 個が一致)`;
  const mergeSectorWords = {
    en: {
      'repaired': (s) => `${s.sector} repaired: from input ${s.input}`,
      'filled': (s) => `${s.sector} filled: from input ${s.input}`,
      'taken': (s) => `${s.sector} taken: from input ${s.input}`,
      'conflict': (s) => `${s.sector} conflict: sound copies differ; ${copyOfEn(s)}`,
      'still-bad': (s) => `${s.sector} still-bad: ${s.byteVoters
        ? `no sound copy; data voted byte by byte among ${s.byteVoters} copies, the record input ${s.input}'s, status ${statusHex(s.status)}`
        : `no sound copy; ${copyOfEn(s)}, status ${statusHex(s.status)}`}`,
      'left-out': (s) => `${s.sector} left-out: held by input ${s.input} alone, ${s.reason === 'marked' ? `marked ${statusHex(s.status)}`
        : `cylinder and head ${s.c},${s.h} where the track's are ${s.trackC},${s.trackH}`}`,
      'chosen': (s) => `${s.sector} chosen: input ${s.input}'s copy, as --take asks`,
    },
    ja: {
      'repaired': (s) => `${s.sector} 修復: 入力 ${s.input} から`,
      'filled': (s) => `${s.sector} 補充: 入力 ${s.input} から`,
      'taken': (s) => `${s.sector} 取得: より多くのバイトを持つ入力 ${s.input} から`,
      'conflict': (s) => `${s.sector} 食い違い: 正常なコピーが異なります。${copyOfJa(s)}`,
      'still-bad': (s) => `${s.sector} 損傷のまま: 正常なコピーがありません。${s.byteVoters
        ? `データは ${s.byteVoters} 個のコピーのバイトごとの多数決、レコードは入力 ${s.input} のもの、ステータス ${statusHex(s.status)}`
        : `${copyOfJa(s)}、ステータス ${statusHex(s.status)}`}`,
      'left-out': (s) => `${s.sector} 除外: 入力 ${s.input} だけが持ち、${s.reason === 'marked' ? `印は ${statusHex(s.status)} です`
        : `シリンダ・ヘッドは ${s.c},${s.h} でトラックの ${s.trackC},${s.trackH} と異なります`}`,
      'chosen': (s) => `${s.sector} 選択: 選んだとおり入力 ${s.input} のコピー`,
    },
  };
  const headerValue = (d, v) => (d.code === 'name' ? `"${escapedName(v)}"` : statusHex(v));
  const headerFieldsJa = { 'name': 'ディスク名', 'write-protect': '書き込み禁止', 'media-type': 'メディア種別' };
  const headerLineEn = (d) => `disk ${d.disk} ${d.code}: ${headerValue(d, d.value)} in input ${d.input}; input ${d.keptFrom}'s ${headerValue(d, d.keptValue)} kept`;
  const headerLineJa = (d) => `ディスク ${d.disk} ${headerFieldsJa[d.code]}: 入力 ${d.input} では ${headerValue(d, d.value)}、入力 ${d.keptFrom} の ${headerValue(d, d.keptValue)} を残します`;
  const mergeDiskWords = {
    en: {
      'added-disk': (d) => `disk ${d.disk} added-disk: input ${d.input}'s disk ${d.inputDisk}, which input 1 does not hold`,
      'tracks-overlap': (d) => `disk ${d.disk} tracks-overlap: input ${d.input}: ${d.tracks} ${d.tracks === 1 ? 'track shares' : 'tracks share'} bytes with another of its tracks, the first track ${d.firstTrack}; not taken`,
      'name': headerLineEn,
      'write-protect': headerLineEn,
      'media-type': headerLineEn,
    },
    ja: {
      'added-disk': (d) => `ディスク ${d.disk} 追加: 入力 1 にない、入力 ${d.input} のディスク ${d.inputDisk}`,
      'tracks-overlap': (d) => `ディスク ${d.disk} トラックの重なり: 入力 ${d.input} では ${d.tracks} トラックのバイトが別のトラックと重なっているため取りません (最初はトラック ${d.firstTrack})`,
      'name': headerLineJa,
      'write-protect': headerLineJa,
      'media-type': headerLineJa,
    },
  };

  const $ = (id) => document.getElementById(id);
  // The language chosen last time, else the browser's.
  const kLanguageKey = 'varnop-language';
  const remembered = (() => {
    try { return localStorage.getItem(kLanguageKey); } catch { return null; }
  })();
  let lang = remembered === 'ja' || remembered === 'en' ? remembered
    : (navigator.language || 'en').toLowerCase().startsWith('ja') ? 'ja' : 'en';
  const say = (key, ...values) => {
    const text = words[lang][key] || words.en[key] || key;
    return typeof text === 'function' ? text(...values) : text;
  };
  const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
  // A problem in the page's language where it has words for it, else in the module's.
  const problemText = (p, track) => {
    const words_ = (problemWords[lang] || {})[p.code];
    return p.values && words_ ? words_(p.values, track) : p.detail;
  };

  // Texts made from values: made again when the language changes.
  let spoken = [];
  function speak(node, make) {
    node.textContent = make();
    spoken.push([node, make]);
    return node;
  }

  // An attribute made from values, made again when the language changes.
  let spokenAttributes = [];
  function speakAttribute(node, name, make) {
    node.setAttribute(name, make());
    spokenAttributes = spokenAttributes.filter(([n, a]) => n !== node || a !== name);
    spokenAttributes.push([node, name, make]);
  }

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
    document.title = say('pageTitle');
    $('track-order').setAttribute('aria-label', say('trackOrder'));
    $('lang').value = lang;
    for (const node of document.querySelectorAll('[data-i18n]')) node.textContent = say(node.dataset.i18n);
    for (const [node, make] of spoken) node.textContent = make();
    if ($('cut-log').textContent !== '') $('log-view').hidden = lang === 'en';
    spokenAttributes = spokenAttributes.filter(([node]) => node.isConnected);
    for (const [node, name, make] of spokenAttributes) node.setAttribute(name, make());
    for (const label of document.querySelectorAll('svg text.legend-label')) {
      if (!label.dataset.en) label.dataset.en = label.textContent;
      label.textContent = (legendWords[lang] || {})[label.closest('g.legend-item').dataset.kind] || label.dataset.en;
    }
  }

  // The module. It is handed each image as the page's own bytes in a slot (slot 0 the image
  // shown, 1 on the dumps it is compared with), which it copies from as it reads them, and
  // gives each call's result, what it wrote and what went wrong from its memory; what
  // varnop's cut says on standard output and standard error is caught line by line, in the
  // order said.
  let module = null;
  let readyModule = null;
  let said = [];
  // The module compiled once; each start is a fresh instance of it, with a memory of its own.
  let compiledModule = null;
  // The size of an instance's memory as it starts.
  let freshMemory = 0;
  async function startModule() {
    if (!compiledModule) compiledModule = WebAssembly.compile(Uint8Array.from(atob(varnopWasm), (c) => c.charCodeAt(0)));
    const compiled = await compiledModule;
    const heard = (line) => { said.push(line); };
    const instantiateWasm = (imports, take) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => take(instance, compiled));
      return {};
    };
    module = await createVarnop({ instantiateWasm, print: heard, printErr: heard });
    module.pageImages = [];
    freshMemory = module.HEAPU8.length;
  }
  // A WebAssembly memory never shrinks: once a file has grown the module's, the next file gets
  // a fresh instance, and the old one goes to the garbage collector with all the last file
  // left in it. A module still at its first size is kept.
  function releaseGrownModule() {
    if (!module || module.HEAPU8.length <= freshMemory) return;
    module = null;
    beginModule();
  }
  // Starts an instance, which readyModule() then waits for.
  function beginModule() {
    const starting = startModule();
    starting.catch((error) => showMessage(String(error)));
    readyModule = () => starting;
  }
  // Hands `bytes` to the module as the image of `slot`, which its messages call `name`: the
  // module reads them where they are, and they stay unchanged while the slot holds them.
  function placeImage(slot, name, bytes) {
    module.pageImages[slot] = bytes;
    module.ccall('varnopPageImage', 'number', ['number', 'string', 'number'], [slot, name, bytes.length]);
  }
  const kSlots = 16;
  function forgetImages() {
    for (let slot = 0; slot < kSlots; ++slot) placeImage(slot, '', new Uint8Array(0));
  }
  function joined(parts) {
    if (parts.length === 1) return parts[0];
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all;
  }
  // What the module holds at `at` (`size` bytes), copied out of its memory.
  const copied = (at, size) => module.HEAPU8.slice(at, at + size);
  // Calls an entry point: its status, its result's bytes, what it wrote, what went wrong
  // ([{code, image, detail}]) and the lines it said.
  function call(name, types, args) {
    said = [];
    const status = module.ccall(name, 'number', types, args);
    const out = copied(module._varnopResult(), module._varnopResultSize());
    const written = copied(module._varnopWritten(), module._varnopWrittenSize());
    const failures = JSON.parse(module.UTF8ToString(module._varnopFailures()));
    const log = said;
    said = [];
    return { status, out, written, failures, log };
  }
  // What went wrong, in the page's language where it has words for the code, else in the
  // module's: `names` gives the file's name for each slot.
  const failureText = (failures, names) => failures.map((f) => {
    const name = names[f.image] ?? '';
    const words = (failureWords[lang] || {})[f.code];
    return words ? words(name, f.detail, names[f.other] ?? '', ...f.numbers) : `${name}: ${f.detail}`;
  }).join('\n');
  // Whether the module holds an entry point: the comparison and the merge come with it.
  const has = (entry) => Boolean(module && typeof module[`_${entry}`] === 'function');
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
    spoken = [];
    spokenAttributes = [];
    $('log-view').hidden = true;
    for (const id of ['message', 'file-info', 'file-disks', 'cut-log', 'cut-status', 'cell-info', 'verdict-summary', 'copy-status']) $(id).textContent = '';
    $('files').replaceChildren();
    $('files-section').hidden = true;
    for (const id of ['reports', 'file-disks', 'cut-section', 'cut-files', 'download-zip', 'problems-section', 'skip-map',
      'legend-section', 'cell-section', 'dump-box', 'reading']) $(id).hidden = true;
    $('cut-files').tBodies[0].replaceChildren();
    $('download-zip').removeAttribute('href');
    $('problems').replaceChildren();
    $('verdict').replaceChildren();
    $('cut-disk').replaceChildren();
    $('disks').replaceChildren();
    $('dump').textContent = '';
    for (const id of ['compare-summary', 'merge-summary']) $(id).textContent = '';
    for (const id of ['compare-section', 'compare-legend']) $(id).hidden = true;
    $('differences').replaceChildren();
    $('merge').closest('p').hidden = true;
    $('side-home')?.append($('cell-section'));
    resetFind();
    // The module's images go with the view: nothing of the last image stays.
    if (module) forgetImages();
  }

  // A message that follows the language.
  function showMessage(make) {
    if (typeof make === 'string') $('message').textContent = make;
    else speak($('message'), make);
  }

  // The name the reports give the image: its own, where a path could hold it.
  const storedName = (name) => (name === '' || name === '.' || name === '..' || name.includes('/') ? 'image' : name);

  // The file's bytes, read in pieces with the progress shown.
  async function readWithProgress(file) {
    const bytes = new Uint8Array(file.size);
    const progress = $('progress');
    progress.max = file.size || 1;
    progress.value = 0;
    $('reading').hidden = false;
    // A file that reads in a moment is read whole, without a copy; a larger one in pieces of
    // some megabytes, each copied once, so that the progress moves.
    if (file.size <= kReadWhole) {
      progress.removeAttribute('value');
      const whole = new Uint8Array(await file.arrayBuffer());
      $('reading').hidden = true;
      return whole;
    }
    for (let at = 0; at < file.size; at += kReadPiece) {
      const piece = new Uint8Array(await file.slice(at, at + kReadPiece).arrayBuffer());
      bytes.set(piece.subarray(0, Math.max(0, Math.min(piece.length, bytes.length - at))), at);
      progress.value = Math.min(at + piece.length, file.size);
    }
    $('reading').hidden = true;
    return bytes;
  }


  // The file chosen and its size, in the page's language.
  function fileInfo(fileName, size) {
    speak($('file-info'), () => `${fileName} · ${say('byteCount', size)}`);
  }

  let opening = 0;
  async function openImage(file) {
    const mine = ++opening;
    clearAll();
    releaseGrownModule();
    const fileName = file.name;
    fileInfo(fileName, file.size);
    if (file.size > kMaxImageBytes) {
      showMessage(() => say('tooLarge', fileName));
      return;
    }
    const readyNow = readyModule();
    const bytes = await readWithProgress(file);
    await readyNow;
    if (mine !== opening) return;  // a later choice took over
    const name = storedName(fileName);
    placeImage(0, name, bytes);
    if (has('varnopOpenImage')) {
      const opened = call('varnopOpenImage', ['number'], [0]);
      if (opened.status !== 0) {
        showMessage(() => failureText(opened.failures, [fileName]));
        return;
      }
      const { format } = JSON.parse(utf8.decode(opened.out));
      if (format !== 'd88') {
        showImage({ name, fileName, bytes, shift: 0, converted: format });
        return;
      }
    }
    showImage({ name, fileName, bytes, shift: 0 });
  }

  function isAllZero(bytes) {
    for (let at = 0; at < bytes.length; at += 4096) {
      const end = Math.min(bytes.length, at + 4096);
      for (let i = at; i < end; ++i) if (bytes[i] !== 0) return false;
    }
    return true;
  }

  // Shows the image placed at /image/NAME: `shift` is where it starts in the file chosen.
  function showImage(view) {
    const { name, fileName } = view;
    const summary = call('varnopSummary', ['number'], [0]);
    if (summary.status !== 0) {
      showMessage(() => failureText(summary.failures, [fileName]));
      return;
    }
    if (call('varnopCheckHeader', ['number'], [0]).status === 1) {
      showMessage(() => say('notD88', fileName));
      return;
    }
    if (!view.converted && isAllZero(view.bytes)) {
      showMessage(() => say('zerosOnly', fileName));
      return;
    }
    const report = JSON.parse(utf8.decode(summary.out));
    const base = fileName.replace(/\.[^.]*$/, '') || fileName;
    // The reports are made when asked for: a link gets its address as it is followed.
    $('download-text').href = '#';
    $('download-text').download = `${base}-d88info.txt`;
    $('download-json').href = '#';
    $('download-json').download = `${base}-d88info.json`;
    $('reports').hidden = false;
    shown = { ...view, base, report, drawn: new Set(), records: new Map(), cutDisk: 0 };
    if (view.shift > 0) {
      speak($('file-info'), () => say('shiftedView', view.shift, fileName));
    }
    if (view.converted) {
      speak($('file-info'), () => say('convertedFrom', fileName, view.converted.toUpperCase()));
    }
    showLegend();
    showProblems(report);
    shown.files = new Map();
    shown.listed = new Set();
    report.disks.forEach(showDisk);
    showFiles(report);
    showCutDisks(report);
    $('cut-section').hidden = false;
    $('compare-section').hidden = !has('varnopDiff');
    showVerdict();
    $('find-section').hidden = false;
    applyLanguage();
  }

  // The files of each disk's own file system (varnopFiles), a table a disk: name, type, size
  // and state, each file a download under the name d88get gives it, all of a disk's as one
  // zip, both made when first followed; a file chosen outlines its sectors on the disk's map.
  // A disk's files are listed before its map is drawn (a disk of a file system draws its map
  // with them) and before its cut is judged; every other disk's once the first map is on the
  // screen, so that the first map does not wait for them.
  function showFiles(report) {
    const view = shown;
    const listRest = () => {
      if (shown !== view) return;
      for (const disk of report.disks) listFiles(disk.index);
    };
    requestAnimationFrame(() => setTimeout(listRest, 0));
  }

  // Lists the files of disk k, once: its table in disk order, its section marked.
  function listFiles(k) {
    if (shown.listed.has(k)) return;
    shown.listed.add(k);
    if (!has('varnopFiles')) return;
    const run = call('varnopFiles', ['number', 'number'], [0, k]);
    if (run.status !== 0) return;
    const listing = JSON.parse(utf8.decode(run.out));
    shown.files.set(k, listing);
    const later = Array.from($('files').children).find((block) => Number(block.dataset.disk) > k);
    $('files').insertBefore(filesOfDisk(k, listing), later || null);
    $('files-section').hidden = false;
    document.querySelector(`section.disk[data-disk="${k}"]`)?.classList.add('fs-disk');
  }

  function fileBytes(k, i) {
    return call('varnopFileBytes', ['number', 'number', 'number'], [0, k, i]).out;
  }

  // The words of a listing's codes: the file systems by the names their machines give them,
  // the files' types and the sectors' roles in the page's language (English: the codes
  // themselves where they read as words).
  const fsWords = {
    system: { 'n88-basic': 'N88-BASIC', 'hu-basic': 'Hu-BASIC', 'f-basic': 'F-BASIC', fat12: 'FAT12' },
    en: {
      type: {},
      role: { boot: 'boot sector', id: 'ID sector', table: 'allocation table', system: 'system area',
        leak: 'in use by no file (a leak)', 'cross-linked': 'in use by two files (cross-linked)' },
    },
    ja: {
      variant: { 'parameter block': 'BIOS パラメータブロック' },
      type: { basic: 'BASIC', ascii: 'ASCII テキスト', binary: 'バイナリ', data: 'データ', file: 'ファイル', directory: 'ディレクトリ' },
      role: { boot: 'ブートセクタ', id: 'ID セクタ', table: 'アロケーションテーブル', directory: 'ディレクトリ',
        system: 'システム領域', reserved: '予約領域', free: '空き領域', file: 'ファイル領域',
        leak: '使用中だがどのファイルも使っていない領域 (リーク)', 'cross-linked': '二つのファイルが使っている領域 (クロスリンク)' },
    },
  };
  const systemWord = (name) => fsWords.system[name] || name;
  const variantWord = (variant) => fsWords[lang].variant?.[variant] || variant;
  const typeWord = (type) => fsWords[lang].type[type] || type;
  const roleWord = (role) => fsWords[lang].role[role] || role;

  // The bytes of file f that no sound sector holds, as ranges of neighbouring sectors joined.
  function spoiledRanges(f) {
    const ranges = [];
    for (const s of f.sectors) {
      if (s.state === 'fine' || s.length === 0) continue;
      const last = ranges[ranges.length - 1];
      if (last && last[1] + 1 === s.from) last[1] = s.from + s.length - 1;
      else ranges.push([s.from, s.from + s.length - 1]);
    }
    return ranges;
  }
  const rangesText = (ranges) => ranges.map(([from, to]) => say('byteRange', grouped(from), grouped(to)))
    .join(lang === 'ja' ? '、' : ', ');

  function filesOfDisk(k, listing) {
    const block = el('div');
    block.className = 'files-disk';
    block.dataset.disk = k;
    const system = listing.fileSystem;
    block.append(speak(el('h3'), () => say('filesOfDisk', k, systemWord(system.name), variantWord(system.variant), listing.files.length,
      grouped(system.freeBytes))));
    const table = el('table');
    table.className = 'files-table';
    const head = el('tr');
    for (const key of ['fileName', 'fileType', 'fileSize', 'fileState']) head.append(el('th', undefined, key));
    table.createTHead().append(head);
    const body = table.createTBody();
    listing.files.forEach((f, i) => {
      const row = el('tr');
      row.dataset.file = f.path;
      row.dataset.state = f.state;
      if (f.state !== 'whole') row.classList.add('damaged');
      const nameCell = el('td');
      if (f.type === 'directory') {
        nameCell.append(el('span', f.path));
      } else {
        const link = el('a', f.path);
        link.className = 'fs-file';
        link.href = '#';
        link.download = f.hostPath.split('/').pop();
        link.addEventListener('click', () => {
          if (link.getAttribute('href') === '#') link.href = blobUrl(fileBytes(k, i), 'application/octet-stream');
        });
        nameCell.append(link);
      }
      const spoiled = spoiledRanges(f);
      const state = speak(el('td'), () => (f.state === 'damaged' ? say('stateDamaged', rangesText(spoiled), grouped(f.spoiledBytes))
        : f.state === 'partial' ? say('statePartial', grouped(f.heldBytes)) : say('stateWhole')));
      row.append(nameCell, speak(el('td'), () => typeWord(f.type)), el('td', grouped(f.size)), state);
      row.addEventListener('click', () => chooseFile(k, f.path));
      body.append(row);
    });
    const zipLink = el('a', undefined, 'filesZip');
    zipLink.className = 'files-zip';
    zipLink.href = '#';
    zipLink.download = `${shown.base}-disk${k}-files.zip`;
    zipLink.addEventListener('click', () => {
      if (zipLink.getAttribute('href') !== '#') return;
      const files = {};
      listing.files.forEach((f, i) => { if (f.type !== 'directory') files[f.hostPath] = fileBytes(k, i); });
      zipLink.href = blobUrl(fflate.zipSync(files, { level: 6, mtime: new Date(1980, 0, 1) }), 'application/zip');
    });
    const zipLine = el('p');
    zipLine.append(zipLink);
    block.append(table);
    // What the map's marks of a damaged file look like, beside a sample of them.
    if (listing.files.some((f) => f.state !== 'whole')) {
      const key = el('p');
      key.className = 'damage-key';
      const sample = document.createElementNS(kSvg, 'svg');
      sample.setAttribute('width', '28');
      sample.setAttribute('height', '14');
      sample.setAttribute('aria-hidden', 'true');
      // Over a sound cell's colour, as on the map, whatever the page's own colours.
      for (const [x, spoiledMark] of [[0, false], [15, true]]) {
        const box = { x, y: 0, width: 13, height: 14 };
        const cell = boxRect(box);
        cell.setAttribute('fill', '#5cb85c');
        sample.append(cell, damageMark(box, spoiledMark));
      }
      key.append(sample, ' ', speak(el('span'), () => say('damageKey')));
      block.append(key);
    }
    block.append(zipLine);
    return block;
  }

  function boxRect(box) {
    const rect = document.createElementNS(kSvg, 'rect');
    for (const name of ['x', 'y', 'width', 'height']) rect.setAttribute(name, String(box[name]));
    return rect;
  }
  // A hatched mark over a map's cell of a damaged file, darker where its bytes are spoiled.
  function damageMark(box, spoiledBytes) {
    const mark = boxRect(box);
    mark.setAttribute('class', spoiledBytes ? 'damage-mark spoiled' : 'damage-mark');
    mark.setAttribute('fill', 'url(#damage-hatch)');
    return mark;
  }

  // The cells of each damaged file of disk k's file system marked on its map: a layer of
  // hatched marks over their kind's colours, a group a file, which its choice makes darker;
  // the cells themselves carry the classes, and their words say it (heldBy).
  function markDamagedFiles(drawing, k) {
    const listing = shown.files && shown.files.get(k);
    if (!listing) return;
    const layer = document.createElementNS(kSvg, 'g');
    layer.setAttribute('class', 'damage-marks');
    layer.setAttribute('aria-hidden', 'true');
    for (const f of listing.files) {
      if (f.state === 'whole') continue;
      const group = document.createElementNS(kSvg, 'g');
      group.setAttribute('class', 'damaged-file');
      group.dataset.file = f.path;
      for (const s of f.sectors) {
        if (s.state === 'missing' || s.length === 0) continue;
        const cell = sectorCell(drawing, k, s.track, s);
        if (!cell) continue;
        cell.classList.add('in-damaged-file');
        if (s.state !== 'fine') cell.classList.add('spoils-file');
        const box = {};
        for (const name of ['x', 'y', 'width', 'height']) box[name] = cell.getAttribute(name);
        group.append(damageMark(box, s.state !== 'fine'));
      }
      if (group.firstChild) layer.append(group);
    }
    if (layer.firstChild) drawing.append(layer);
  }

  // The file's row, outline and marks chosen, the others not.
  function chooseFile(k, path) {
    const section = document.querySelector(`section.disk[data-disk="${k}"]`);
    for (const row of document.querySelectorAll(`div.files-disk[data-disk="${k}"] tr[data-file]`)) {
      row.classList.toggle('chosen', row.dataset.file === path);
    }
    const details = section && section.querySelector('details');
    if (details && !details.open) details.open = true;
    drawMap(k);
    const map = mapOf(k);
    if (!map) return;
    for (const group of map.querySelectorAll('g.file, g.damaged-file')) group.classList.toggle('chosen', group.dataset.file === path);
  }

  // Which file of disk k holds the record of `d` in `track`, and which of its bytes, and
  // whether they or the file are spoiled; or the file system's role of its sector.
  function heldBy(k, track, d) {
    const listing = shown.files && shown.files.get(k);
    if (!listing) return '';
    for (const f of listing.files) {
      for (const s of f.sectors) {
        if (s.track === track && s.c === d.c && s.h === d.h && s.r === d.r && s.length > 0) {
          const held = say('cellInFile', f.path, grouped(s.from), grouped(s.from + s.length - 1));
          if (s.state !== 'fine') return `${held} · ${say('cellSpoiled')}`;
          if (f.state === 'partial') return `${held} · ${say('cellOfPartial', grouped(f.heldBytes))}`;
          return f.state === 'damaged' ? `${held} · ${say('cellOfDamaged', rangesText(spoiledRanges(f)))}` : held;
        }
      }
    }
    const g = listing.geometry;
    const lsn = (d.c * g.sides + (g.sides === 2 ? d.h : 0)) * g.sectorsPerTrack + d.r - 1;
    const run = listing.roles.find((r) => lsn >= r.lsn && lsn < r.lsn + r.count);
    return run && run.role !== 'outside' ? say('cellRole', roleWord(run.role)) : '';
  }

  function showLegend() {
    if (!$('legend').firstChild) {
      $('legend').append(parseSvg(call('varnopLegend', [], []).out));
      for (const label of $('legend').querySelectorAll('text.legend-label')) label.dataset.en = label.textContent;
    }
    speak($('cell-info'), () => say('selectCell'));
    $('legend-section').hidden = false;
    $('cell-section').hidden = false;
  }

  // The module's SVG, parsed in a template: inert there (nothing in it runs or loads), and
  // twice as fast as an XML parse taken into the page. The module writes every text of the
  // image escaped, and the page's Content-Security-Policy would stop a handler or a load.
  // The XML declaration before the drawing becomes a comment there and stays behind with the
  // template, so the text is parsed as the module wrote it, without a copy cut from it.
  function parseSvg(bytes) {
    const holder = document.createElement('template');
    holder.innerHTML = utf8.decode(bytes);
    const svg = holder.content.querySelector('svg');
    // Not a stop of its own on the way through the page: a scroller would be one.
    svg.setAttribute('tabindex', '-1');
    return svg;
  }

  const nameBytes = (hex) => Uint8Array.from(hex.match(/../g) || [], (h) => parseInt(h, 16));
  const diskName = (disk) => sjis.decode(nameBytes(disk.nameHex));
  const numbers = new Intl.NumberFormat('en');
  const grouped = (n) => numbers.format(n);

  function fact(list, key, value) {
    list.append(el('dt', undefined, key), el('dd', value));
  }

  const problemCount = (disk) => disk.problems.length + disk.tracks.reduce((n, t) => n + t.problems.length, 0);

  // The size field as stored, unsigned, in hexadecimal beside it; the reader reads it as a
  // signed number, so from 0x80000000 on it takes the size as below the header.
  function sizeText(disk) {
    const size = disk.size;
    const unsigned = disk.sizeUnsigned;
    const text = `${grouped(unsigned)} (0x${unsigned.toString(16).toUpperCase()})`;
    return (size | 0) < kDiskHeaderSize && unsigned >= kDiskHeaderSize ? `${text}: ${say('belowHeader')}` : text;
  }

  function diskFacts(disk) {
    const facts = el('dl');
    facts.className = 'facts';
    fact(facts, 'media', `0x${hex2(disk.media)}`);
    const wp = el('dd', `0x${hex2(disk.writeProtect)} `);
    wp.append(el('span', undefined, disk.writeProtect === 0x10 ? 'protectedYes' : 'protectedNo'));
    facts.append(el('dt', undefined, 'writeProtect'), wp);
    const table = el('dd', `${disk.trackTable} `);
    table.append(el('span', undefined, 'entries'));
    facts.append(el('dt', undefined, 'trackTable'), table);
    fact(facts, 'offset', grouped(disk.offset + shown.shift));
    facts.append(el('dt', undefined, 'size'), speak(el('dd'), () => sizeText(disk)));
    if (has('varnopSplitDisk')) {
      const link = diskLink(disk);
      const dd = el('dd');
      dd.append(link);
      facts.append(el('dt'), dd);
    }
    if (has('varnopWriteDisk')) {
      const dd = el('dd');
      dd.append(conversionControl(disk));
      facts.append(el('dt', undefined, 'downloadAs'), dd);
    }
    return facts;
  }

  // The disk written in another image format: a choice of format, what that format would not
  // keep (d88conv's lines) said as soon as it is chosen, and the download, or why none is
  // offered.
  const kWriteFormats = [['d88', 'D88'], ['raw', null], ['fdi', 'FDI'], ['imd', 'IMD'], ['hfe', 'HFE']];
  const kFormatExtensions = { d88: 'd88', raw: 'img', fdi: 'fdi', imd: 'imd', hfe: 'hfe' };
  function lossLine(loss) {
    const words = (lossWords[lang] || {})[loss.code];
    return words ? words(loss.count) : loss.line;
  }
  function conversionControl(disk) {
    const box = el('div');
    box.className = 'convert';
    const choice = el('select');
    choice.className = 'convert-format';
    choice.append(el('option', '…'));
    for (const [code, title] of kWriteFormats) {
      const option = title ? el('option', title) : el('option', undefined, 'formatRaw');
      option.value = code;
      choice.append(option);
    }
    const losses = el('ul');
    losses.className = 'convert-losses';
    const link = el('a');
    link.className = 'convert-download';
    link.hidden = true;
    choice.addEventListener('change', () => {
      const format = choice.value;
      losses.replaceChildren();
      link.hidden = true;
      if (!kFormatExtensions[format]) return;
      const run = call('varnopWriteDisk', ['number', 'number', 'string'], [0, disk.index, format]);
      const said = run.status === 1 && run.out.length === 0 ? null : JSON.parse(utf8.decode(run.out));
      const items = said ? said.losses : [];
      for (const loss of items) losses.append(speak(el('li'), () => lossLine(loss)));
      if (run.status === 1) {
        const refused = items.length > 0 ? speak(el('li'), () => say('convertRefused'))
          : speak(el('li'), () => failureText(run.failures, [shown.fileName]));
        refused.className = 'convert-refused';
        losses.append(refused);
        return;
      }
      if (items.length === 0) losses.append(speak(el('li'), () => say('convertNothingLost')));
      link.textContent = `${shown.base}.${disk.index}.${kFormatExtensions[format]}`;
      link.download = link.textContent;
      link.href = blobUrl(run.written, 'application/octet-stream');
      link.hidden = false;
    });
    box.append(choice, losses, link);
    return box;
  }

  // The disk alone as a D88 file of its own, written when the link is followed, as d88split
  // writes it.
  function diskLink(disk) {
    const link = el('a', undefined, 'downloadDisk');
    link.className = 'download-disk';
    link.href = '#';
    link.download = `${shown.base}.${disk.index}.d88`;
    link.addEventListener('click', (event) => {
      if (link.href.startsWith('blob:')) return;
      const run = call('varnopSplitDisk', ['number', 'number'], [0, disk.index]);
      if (run.status !== 0) {
        event.preventDefault();
        showMessage(() => failureText(run.failures, [shown.fileName]));
        return;
      }
      link.href = blobUrl(run.written, 'application/octet-stream');
    });
    return link;
  }

  function showDisk(disk) {
    const section = el('section');
    section.className = disk.index === shown.cutDisk ? 'disk cut-disk' : 'disk';
    section.dataset.disk = disk.index;
    const stored = nameBytes(disk.nameHex);
    const title = el('h2');
    title.append(el('span', undefined, 'disk'), document.createTextNode(` ${disk.index}`));
    // A disk without a name is its number alone.
    if (stored.length > 0) {
      const nameText = el('span', sjis.decode(stored));
      nameText.className = 'disk-name';
      nameText.title = Array.from(stored, (b) => `\\x${hex2(b)}`).join('');
      title.append(document.createTextNode(': '), nameText);
    }
    const count = problemCount(disk);
    const summaryLine = speak(el('p'), () => say('diskSummary', disk.sizeUnsigned, disk.tracks.length, count));
    summaryLine.className = 'disk-summary';
    const scroll = el('div');
    scroll.className = 'map-scroll';
    const map = document.createElementNS(kSvg, 'svg');
    map.setAttribute('class', 'disk-map');
    map.dataset.disk = disk.index;
    scroll.append(map);
    if (disk.index === 0) {
      section.append(title, summaryLine, diskFacts(disk), scroll);
      $('disks').append(section);
      drawMap(disk.index);
    } else {
      // A closed disk shows its heading and summary; the rest is made when it is opened.
      const details = el('details');
      const summary = el('summary');
      summary.append(title, summaryLine);
      details.append(summary, scroll);
      let factsShown = false;
      details.addEventListener('toggle', () => {
        if (!details.open) return;
        if (!factsShown) scroll.before(diskFacts(disk));
        factsShown = true;
        drawMap(disk.index);
      });
      section.append(details);
      $('disks').append(section);
    }
  }

  function mapOf(k) { return document.querySelector(`section.disk[data-disk="${k}"] svg.disk-map`); }

  // What a cell's kind is called: the legend's own label in English.
  const kindWord = (kind) => (legendWords[lang] || {})[kind] ||
    document.querySelector(`#legend g.legend-item[data-kind="${kind}"] text.legend-label`)?.dataset.en || kind;

  function drawMap(k) {
    if (!shown || shown.drawn.has(k)) return;
    shown.drawn.add(k);
    const disk = shown.report.disks[k];
    listFiles(k);
    const entry = shown.files.has(k) ? 'varnopFileMap' : 'varnopMap';
    const drawing = parseSvg(call(entry, ['number', 'number'], [0, k]).out);
    drawing.dataset.disk = k;
    // A grid, named, whose instructions say how to move in it.
    drawing.setAttribute('role', 'grid');
    speakAttribute(drawing, 'aria-label', () => say('mapName', k));
    drawing.setAttribute('aria-describedby', 'map-help');
    // The map is one stop on the way through the page: its first cell; the arrow keys move on.
    const first = drawing.querySelector('rect.sector');
    if (first) makeStop(first);
    // The title names the disk as the heading does, the name's bytes decoded.
    const title = drawing.querySelector('text.disk-title');
    if (title) speak(title, () => (disk.nameHex ? `${say('mapDisk')} ${k} "${diskName(disk)}"` : `${say('mapDisk')} ${k}`));
    trimUnlisted(drawing, disk);
    titleRows(drawing, disk);
    markCells(drawing, k);
    markDamagedFiles(drawing, k);
    drawing.addEventListener('mouseover', onCell);
    drawing.addEventListener('focusin', onCell);
    drawing.addEventListener('click', onChoose);
    drawing.addEventListener('keydown', onKey);
    mapOf(k).replaceWith(drawing);
    markHits(k);
  }

  // Whether a problem of the disk names track t: a table entry's, or an overlap's two tracks.
  const namesTrack = (p, t) => (['entry-in-header', 'entry-past-disk-end'].includes(p.code) && p.values.track === t) ||
    (p.code === 'tracks-overlap' && (p.values.track === t || p.values.next === t));
  // A row label's title in the page's language: the module writes d88info's words, kept for
  // English; in another language the same lines are made from the problems' codes and values.
  function titleRows(drawing, disk) {
    const tracks = new Map(disk.tracks.map((t) => [t.track, t]));
    for (const title of drawing.querySelectorAll('text.track-label > title')) {
      const t = Number(title.closest('g.track').dataset.track);
      const english = title.textContent;
      const track = tracks.get(t);
      speak(title, () => {
        if (lang === 'en') return english;
        const said = [...(track ? track.problems : []), ...disk.problems.filter((p) => namesTrack(p, t))]
          .map((p) => `${p.code}: ${problemText(p, t)}`);
        if (track && track.sectorsNotListed) said.push(say('notListed', track.sectorsNotListed));
        return said.join('\n');
      });
    }
  }

  // Absent tracks after the last present one are drawn as one labelled line, not as a row each.
  function trimUnlisted(drawing, disk) {
    const last = disk.tracks.length ? disk.tracks[disk.tracks.length - 1].track : -1;
    const rows = Array.from(drawing.querySelectorAll('g.track')).filter((g) => Number(g.dataset.track) > last);
    if (last < 0 || rows.length < 2) return;
    const first = Number(rows[0].dataset.track);
    const top = Number(rows[0].querySelector('rect.absent-row, rect')?.getAttribute('y') || 0);
    for (const row of rows) row.remove();
    // Files' outlines and names on those rows go with them.
    for (const mark of drawing.querySelectorAll('g.file > *')) if (Number(mark.getAttribute('y')) >= top) mark.remove();
    const label = document.createElementNS(kSvg, 'text');
    label.setAttribute('class', 'tracks-not-listed');
    label.setAttribute('x', '8');
    label.setAttribute('y', String(top + 12));
    label.setAttribute('font-size', '11');
    label.setAttribute('fill', '#555');
    const lastRow = first + rows.length - 1;
    speak(label, () => say('tracksAbsent', first, lastRow));
    drawing.append(label);
    const height = top + 20;
    drawing.setAttribute('height', String(height));
    const box = drawing.getAttribute('viewBox').split(' ');
    box[3] = String(height);
    drawing.setAttribute('viewBox', box.join(' '));
  }

  // The fields of the records of disk k that its cells do not carry, by track and cell: the
  // map's drawing leaves them out, as parsing them took half the time of opening a disk, and
  // the module gives them when a cell is first looked at.
  function recordsOf(k) {
    if (!shown.records.has(k)) {
      const run = call('varnopRecords', ['number', 'number'], [0, k]);
      shown.records.set(k, run.status === 0 ? JSON.parse(utf8.decode(run.out)) : []);
    }
    return shown.records.get(k);
  }
  const kRecordFields = 7;
  function recordOf(k, track, index) {
    const fields = recordsOf(k)[track] || [];
    const at = index * kRecordFields;
    return { c: fields[at], h: fields[at + 1], r: fields[at + 2], n: fields[at + 3], status: fields[at + 4],
      size: fields[at + 5], offset: fields[at + 6] };
  }
  // The cell of the record at `index` in `track` of a drawing.
  const cellAt = (drawing, track, index) => drawing.querySelector(`rect.sector[data-track="${track}"][data-index="${index}"]`);

  function cellText(cell) {
    const { track, kind } = cell.dataset;
    const k = Number(cell.closest('svg.disk-map').dataset.disk);
    const d = recordOf(k, Number(track), Number(cell.dataset.index));
    const held = heldBy(k, Number(track), d);
    const mark = markWords(cell);
    return `${say('track')} ${track} · C ${d.c} H ${d.h} R ${d.r} N ${d.n} · ${kindWord(kind)} · ${say('status')} 0x${hex2(d.status)} · ` +
      `${say('byteCount', d.size)} · ${say('atOffset')} ${d.offset + shown.shift}${held ? ` · ${held}` : ''}${mark ? ` · ${mark}` : ''}`;
  }
  // What a comparison's mark on the cell says, in the legend's words: the one drawn, as the
  // styles draw one (a conflict over what the merge takes over a difference).
  function markWords(cell) {
    const mark = ['conflict', 'repairs', 'differs'].find((kind) => cell.classList.contains(kind));
    return mark ? say({ conflict: 'legendConflict', repairs: 'legendRepairs', differs: 'legendDiffers' }[mark]) : '';
  }
  function onCell(event) {
    const cell = event.target.closest('rect.sector');
    if (cell) {
      spoken = spoken.filter(([node]) => node !== $('cell-info'));
      speak($('cell-info'), () => cellText(cell));
    }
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
      // The bytes come with the focus; Escape there goes back to the cell.
      shown.dumpedFrom = cell;
      $('dump-title').focus({ preventScroll: true });
      return;
    } else return;
    event.preventDefault();
    if (next) {
      cell.setAttribute('tabindex', '-1');
      makeStop(next);
      next.focus();
    }
  }

  // The map's one Tab stop, named as it becomes it: naming every cell up front would cost
  // as much as drawing them.
  function makeStop(cell) {
    const d = cell.dataset;
    cell.setAttribute('tabindex', '0');
    cell.setAttribute('role', 'gridcell');
    cell.closest('g.track')?.setAttribute('role', 'row');
    // On a disk of a file system, also the file and bytes it holds, or its role.
    const k = Number(cell.closest('svg.disk-map')?.dataset.disk);
    const held = () => (shown && shown.files && shown.files.has(k) ? heldBy(k, Number(d.track), recordOf(k, Number(d.track), Number(d.index))) : '');
    speakAttribute(cell, 'aria-label', () => {
      const more = held();
      return `${say('track')} ${d.track} ${say('sector')} ${d.r}: ${kindWord(d.kind)}${more ? ` · ${more}` : ''}`;
    });
  }

  // The text column of a dump in Shift_JIS: a character is shown in the row its first byte
  // lies in, also when its second byte starts the next row (which then shows a space in its
  // place). Bytes that stand for no character shown (controls, 0x80, 0xA0, the lead bytes
  // 0xF0 to 0xFC of user-defined characters, 0xFD to 0xFF) are dots; half-width katakana stay.
  const isLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xef);
  const isTrail = (b) => b >= 0x40 && b <= 0xfc && b !== 0x7f;
  // A character starts at `boundary` (a hit's first byte) whatever the byte before it is.
  function textColumns(bytes, perRow, boundary = -1) {
    const rows = [];
    let row = '';
    let i = 0;
    const endRow = () => { rows.push(row); row = ''; };
    while (i < bytes.length) {
      if (i > 0 && i % perRow === 0 && rows.length < i / perRow) endRow();
      const b = bytes[i];
      if (isLead(b) && i + 1 < bytes.length && i + 1 !== boundary && isTrail(bytes[i + 1])) {
        const ch = sjis.decode(bytes.subarray(i, i + 2));
        if (ch.length === 1 && ch !== '\ufffd') {
          row += ch;
          i += 2;
          if (i % perRow === 1 && i < bytes.length) { endRow(); row = ' '; }
          continue;
        }
      }
      if ((b >= 0x20 && b < 0x7f) || (b >= 0xa1 && b <= 0xdf)) row += sjis.decode(bytes.subarray(i, i + 1));
      else row += '.';
      i += 1;
    }
    endRow();
    return rows;
  }

  const narrow = () => window.matchMedia('(max-width: 40rem)').matches;

  // A hex dump of the record's bytes as the reader reads them, with their Shift_JIS text.
  // The lines of a dump of `bytes`, the bytes from `from` to `to` (a hit's) marked.
  function dumpLines(bytes, from = -1, to = -1) {
    const perRow = narrow() ? 8 : 16;
    const text = textColumns(bytes, perRow, from);
    const lines = [];
    for (let at = 0, line = 0; at < bytes.length; at += perRow, ++line) {
      const row = [`${at.toString(16).padStart(4, '0')}  `];
      const end = Math.min(bytes.length, at + perRow);
      let plain = '';
      for (let i = at; i < end; ++i) {
        const sep = i + 1 < end ? ' ' : '';
        if (i >= from && i < to) {
          if (plain) row.push(plain);
          plain = '';
          const mark = el('mark', hex2(bytes[i]));
          mark.className = 'hit';
          row.push(mark, sep);
        } else plain += hex2(bytes[i]) + sep;
      }
      plain += ' '.repeat((perRow - (end - at)) * 3);
      row.push(`${plain}  ${text[line] || ''}`);
      if (line > 0) lines.push('\n');
      lines.push(...row);
    }
    return lines;
  }

  // Shows the bytes of `cell`'s record; `hit` marks a search hit's bytes, on into the sectors
  // after it in sector-number order where it runs on.
  function showDump(cell, hit = null) {
    const k = Number(cell.closest('svg.disk-map').dataset.disk);
    const d = cell.dataset;
    const bytes = sectorBytes(k, Number(d.track), Number(d.index));
    spoken = spoken.filter(([node]) => node !== $('dump-title'));
    speak($('dump-title'), () => `${say('dumpOf')} ${say('mapDisk')} ${k} · ${cellText(cell)}`);
    const parts = hit ? dumpLines(bytes, hit.dataOffset, hit.dataOffset + hit.length) : dumpLines(bytes);
    let left = hit ? hit.dataOffset + hit.length - bytes.length : 0;
    for (let r = Number(d.r) + 1; left > 0; ++r) {
      // The next sector of the track in sector-number order, as the hit runs on into it.
      const fields = recordsOf(k)[Number(d.track)] || [];
      let index = -1;
      for (let at = 0; at < fields.length && index < 0; at += kRecordFields) if (fields[at + 2] === r) index = at / kRecordFields;
      if (index < 0) break;
      const next = sectorBytes(k, Number(d.track), index);
      const heading = speak(el('span'), () => `\n${say('sector')} ${r}\n`);
      heading.className = 'next-sector';
      parts.push(heading, ...dumpLines(next, 0, Math.min(left, next.length)));
      left -= next.length;
    }
    $('dump').replaceChildren(...parts);
    $('dump-box').hidden = false;
    $('copy-status').textContent = '';
    spoken = spoken.filter(([node]) => node !== $('copy-status'));
    const stem = `${shown.base}-disk${k}-track${d.track}`;
    const sectorLink = $('save-sector');
    sectorLink.href = blobUrl(bytes, 'application/octet-stream');
    sectorLink.download = `${stem}-r${d.r}.bin`;
    const trackLink = $('save-track');
    trackLink.href = '#';
    trackLink.download = `${stem}.bin`;
    shown.dumped = { k, track: Number(d.track), bytes };
    // Beside the cell on a narrow screen; in view in the side column on a wide one.
    if (narrow()) cell.closest('section.disk').querySelector('.map-scroll').after($('cell-section'));
    else $('side-home').append($('cell-section'));
    offerTake(cell);
    $('dump-box').scrollIntoView({ block: 'nearest' });
  }

  function sectorBytes(k, track, index) {
    return call('varnopSector', ['number', 'number', 'number', 'number'], [0, k, track, index]).out;
  }

  function showProblems(report) {
    const box = $('problems');
    // `heading` makes the group's heading: only groups with problems have one.
    const group = (heading, list, track, onChoose, extra) => {
      if (list.length === 0) return;
      const part = el('div');
      part.append(heading());
      const ul = el('ul');
      for (const p of list) {
        const li = el('li');
        li.dataset.code = p.code;
        // Only what does something looks like it can be chosen.
        const choose = onChoose && onChoose(p);
        const item = el(choose ? 'button' : 'span');
        item.className = 'problem';
        speak(item, () => `${p.code}: ${problemText(p, track)}`);
        if (choose) {
          item.type = 'button';
          item.addEventListener('click', choose);
        }
        li.append(item);
        if (extra) extra(p, li);
        ul.append(li);
      }
      part.append(ul);
      box.append(part);
    };
    group(() => el('h3', undefined, 'fileProblems'), report.problems, -1, null, (p, li) => {
      if (p.code !== 'misaligned-disk' || !shown) return;
      const open = el('button', undefined, 'openShifted');
      open.type = 'button';
      open.className = 'open-shifted';
      open.addEventListener('click', guarded(() => openShifted(p.values.fileOffset)));
      li.append(' ', open);
    });
    for (const disk of report.disks) {
      const heading = (extra) => () => {
        const h = el('h3');
        h.append(el('span', undefined, 'disk'), document.createTextNode(` ${disk.index}`));
        h.append(document.createTextNode(' · '), ...extra());
        return h;
      };
      group(heading(() => [el('span', undefined, 'diskProblems')]), disk.problems, -1,
        () => () => showTrack(disk.index, null));
      const tracks = disk.tracks;
      for (let i = 0; i < tracks.length;) {
        const track = tracks[i];
        // A run of neighbouring tracks with one problem each, of one code, is one item: the
        // first track's, with how many tracks the run holds.
        let last = i;
        const alone = (t) => t.problems.length === 1 && t.problems[0].code === track.problems[0].code;
        while (track.problems.length === 1 && last + 1 < tracks.length && tracks[last + 1].track === tracks[last].track + 1 &&
          alone(tracks[last + 1])) ++last;
        if (last > i) {
          const first = track.track;
          const end = tracks[last].track;
          const count = last - i + 1;
          group(heading(() => [speak(el('span'), () => say('trackRun', first, end))]), track.problems, first,
            () => () => showTrack(disk.index, first), (p, li) => {
              li.dataset.tracks = `${first}-${end}`;
              li.dataset.count = String(count);
              const run = speak(el('span'), () => say('runOf', count));
              run.className = 'run';
              li.append(' ', run);
            });
        } else {
          group(heading(() => [el('span', undefined, 'track'), document.createTextNode(` ${track.track}`)]), track.problems, track.track,
            () => () => showTrack(disk.index, track.track));
        }
        i = last + 1;
      }
    }
    if (!box.firstChild) box.append(el('p', undefined, 'noProblems'));
    $('problems-section').hidden = false;
    $('skip-map').hidden = false;
  }

  // The file seen from `offset` on, as if it had been cut there: a view of the same bytes.
  function openShifted(offset) {
    const view = shown;
    const shift = view.shift + offset;
    const bytes = view.bytes.subarray(offset);
    const fileName = view.fileName;
    clearAll();
    fileInfo(fileName, view.bytes.length);
    const name = `${storedName(fileName)}@${shift}`.slice(-200);
    placeImage(0, name, bytes);
    showImage({ name, fileName, bytes, shift });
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

  function showCutDisks(report) {
    const select = $('cut-disk');
    for (const disk of report.disks) {
      const option = el('option');
      option.value = String(disk.index);
      speak(option, () => (disk.nameHex ? `${say('disk')} ${disk.index}: ${diskName(disk)}` : `${say('disk')} ${disk.index}`));
      select.append(option);
    }
    select.value = '0';
    select.disabled = report.disks.length < 2;
    const line = $('file-disks');
    const more = report.problems.some((p) => p.code === 'more-disks');
    speak(line, () => (more ? say('fileMoreDisks', shown ? shown.cutDisk : 0)
      : say('fileDisks', report.disks.length, shown ? shown.cutDisk : 0)));
    line.hidden = false;
  }

  // The cut's account of the chosen disk, before any cut: what each file will hold.
  function cutAccount(k) {
    const run = call('varnopCutAccount', ['number', 'number'], [0, k]);
    return JSON.parse(utf8.decode(run.out));
  }
  // A file's state: none of its bytes held, only filler bytes, some of them, or all.
  const fileState = (f) => (f.held === 0 ? 'absent' : f.filler >= 0 ? 'filler' : f.held < f.asked ? 'partial' : 'whole');
  // Runs that stop here stop for the image, not for a sector the disk lacks.
  const unreadableStops = new Set(['disk-end', 'file-end', 'read-error', 'no-disk']);

  // Why no file of disk k could be read, when that is so: a size field that leaves no track
  // to read; else the problem of the track where the first run that met the disk's or the
  // file's end stopped, or the disk's own first problem, or where the run stopped.
  function unreadableReason(k, files) {
    if (files.length === 0 || files.some((f) => f.held > 0)) return null;
    const disk = shown.report.disks[k];
    const noTracks = disk && disk.problems.find((p) => p.code === 'size-below-header');
    if (noTracks) return () => problemText(noTracks, -1);
    const stopped = files.find((f) => unreadableStops.has(f.stop));
    if (!stopped) return null;
    if (stopped.stop !== 'read-error') {
      const track = disk && disk.tracks.find((t) => t.track === stopped.stoppedAt);
      if (track && track.problems.length) return () => problemText(track.problems[0], track.track);
      if (disk && disk.problems.length) return () => problemText(disk.problems[0], -1);
    }
    return () => (words[lang].stops || words.en.stops)[stopped.stop];
  }

  // What the verdict says of one file; `unread` when the image cannot be read where it lies.
  function fileWords(f, unread) {
    if (unread) return say('fileUnread');
    const state = fileState(f);
    // Why a file is not whole: where the run of its sectors stopped.
    const why = (words[lang].stops || words.en.stops)[f.stop];
    const sep = lang === 'ja' ? '、' : ', ';
    const parts = [];
    if (state === 'absent') parts.push(why ? `${say('fileAbsent')} (${why})` : say('fileAbsent'));
    else if (f.held < f.asked) parts.push(`${say('filePartial', grouped(f.held), grouped(f.asked))}${why ? ` (${why})` : ''}`);
    else if (state !== 'filler') parts.push(say(f.marked > 0 ? 'filePresent' : 'fileWhole'));
    if (state === 'filler') parts.push(say('fileFiller', hex2(f.filler)));
    if (f.marked > 0) parts.push(say('fileMarked', f.marked));
    return parts.join(sep);
  }

  function showVerdict() {
    const k = shown.cutDisk;
    listFiles(k);
    const account = cutAccount(k);
    shown.account = account;
    const unreadable = unreadableReason(k, account.files);
    const list = $('verdict');
    list.replaceChildren();
    for (const f of account.files) {
      const item = el('li');
      const state = unreadable ? 'unreadable' : fileState(f);
      Object.assign(item.dataset, { file: f.name, state, bytes: String(f.held), marked: String(f.marked) });
      if (f.filler >= 0) item.dataset.filler = hex2(f.filler);
      // The file's name takes the map to the track it starts on.
      const at = el('button', f.name);
      at.type = 'button';
      at.className = 'file-at';
      at.addEventListener('click', () => showTrack(k, f.track));
      item.append(at);
      const what = speak(el('span'), () => fileWords(f, Boolean(unreadable)));
      what.className = 'state';
      item.append(what);
      list.append(item);
    }
    const counts = { sound: 0, damaged: 0, partial: 0, absent: 0, filler: 0 };
    let marked = 0;
    for (const f of account.files) {
      const state = fileState(f);
      counts[state === 'whole' ? (f.marked > 0 ? 'damaged' : 'sound') : state] += 1;
      marked += f.marked;
    }
    const summary = $('verdict-summary');
    // A disk of a file system of its own is not the disk the fifteen files come from.
    const verdict = account.files.length === 0 ? 'no-disk' : shown.files && shown.files.has(k) ? 'file-system'
      : unreadable ? 'unreadable' : counts.sound === kFileCount ? 'whole' : counts.filler === kFileCount ? 'filler'
        : counts.absent === kFileCount ? 'absent' : 'partial';
    summary.dataset.state = verdict;
    // What each of the fifteen files' sectors hold says nothing of a disk that holds none of
    // them: the summary says what it holds instead.
    list.hidden = verdict === 'file-system';
    spoken = spoken.filter(([node]) => node !== summary);
    speak(summary, () => {
      switch (verdict) {
        case 'no-disk': return say('verdictNoDisk', k);
        case 'file-system': {
          const listing = shown.files.get(k);
          return say('holdsFiles', systemWord(listing.fileSystem.name), variantWord(listing.fileSystem.variant), listing.files.length);
        }
        case 'unreadable': return say('verdictUnreadable', unreadable());
        case 'whole': return say('verdictAllWhole');
        case 'absent': return say('verdictNone');
        case 'filler': if (marked === 0 && account.files.every((f) => f.held === f.asked)) return say('verdictAllFiller');
        // falls through
        default: return say('verdictSome', counts, marked);
      }
    });
    $('cut').hidden = account.files.length === 0;
  }

  function chooseCutDisk() {
    if (!shown) return;
    shown.cutDisk = Number($('cut-disk').value);
    for (const section of document.querySelectorAll('section.disk')) {
      section.classList.toggle('cut-disk', Number(section.dataset.disk) === shown.cutDisk);
    }
    $('cut-log').textContent = '';
    $('log-view').hidden = true;
    $('cut-status').textContent = '';
    $('cut-files').hidden = true;
    $('cut-files').tBodies[0].replaceChildren();
    $('download-zip').hidden = true;
    showVerdict();
    for (const [node, make] of spoken) if (node === $('file-disks')) node.textContent = make();
  }

  // The other dumps chosen, compared with the image shown as d88diff compares them, and
  // merged with it as d88merge merges them; the map marks what differs and what the merge
  // takes from another dump.
  async function compareWith(files) {
    if (!shown || files.length === 0) return;
    for (let slot = 1; slot <= (shown.others || []).length; ++slot) placeImage(slot, '', new Uint8Array(0));
    shown.others = [];
    shown.marks = [];
    shown.merged = null;
    clearMarks();
    $('differences').replaceChildren();
    $('compare-summary').textContent = '';
    $('merge-summary').textContent = '';
    $('merge').closest('p').hidden = true;
    spoken = spoken.filter(([node]) => node.closest && !node.closest('#compare-section'));
    // The dumps take the slots after the image's, up to the most a merge takes.
    for (const file of Array.from(files).slice(0, kSlots - 1)) {
      const bytes = await readWithProgress(file);
      shown.others.push({ name: storedName(file.name), fileName: file.name });
      placeImage(shown.others.length, storedName(file.name), bytes);
    }
    const names = [shown.fileName, ...shown.others.map((o) => o.fileName)];
    const summary = $('compare-summary');
    const said = [];
    for (const [i, other] of shown.others.entries()) {
      const run = call('varnopDiff', ['number', 'number'], [0, i + 1]);
      if (run.out.length === 0) {
        said.push(() => failureText(run.failures, names));
        continue;
      }
      const diff = JSON.parse(utf8.decode(run.out));
      said.push(() => say('compared', other.fileName, diff.compared, diff.differing, diff.sameContent));
      // The differences of each dump under what A and B are; a line with a place takes the
      // map there, and a sector's line shows its bytes.
      const group = el('li');
      group.className = 'dump-group';
      const pair = speak(el('p'), () => say('comparePair', shown.fileName, other.fileName));
      pair.className = 'pair';
      const list = el('ul');
      for (const d of diff.differences) {
        const li = el('li');
        li.className = 'difference';
        li.dataset.code = d.code;
        if (d.disk !== undefined) li.dataset.disk = d.disk;
        if (d.track !== undefined) li.dataset.track = d.track;
        if (d.disk !== undefined && shown.report.disks[d.disk]) {
          const go = speak(el('button'), () => differenceLine(d));
          go.type = 'button';
          go.addEventListener('click', () => showDifference(d));
          li.append(go);
        } else speak(li, () => differenceLine(d));
        list.append(li);
        if (d.sector) shown.marks.push({ kind: 'differs', disk: d.disk, track: d.track, ...d.sector });
      }
      group.append(pair, list);
      $('differences').append(group);
    }
    speak(summary, () => said.map((make) => make()).join('\n'));
    shown.takes = new Map();
    runMerge();
    showMarks();
  }

  // The merge of them all, as d88merge merges them with the user's choices (--take), kept
  // for its link and for a cut of it.
  function runMerge() {
    const fileNames = [shown.fileName, ...shown.others.map((o) => o.fileName)];
    const takes = Array.from(shown.takes, ([sector, input]) => `${sector}=${input}\n`).join('');
    const run = call('varnopMerge', ['string', 'number', 'string'], [`${shown.base}-merged.d88`, fileNames.length, takes]);
    spoken = spoken.filter(([node]) => node !== $('merge-summary') && node !== $('merge-inputs'));
    shown.marks = shown.marks.filter((m) => m.kind === 'differs');
    shown.merged = null;
    $('merge-lines').replaceChildren();
    $('merge').closest('p').hidden = true;
    if (run.status !== 1 && run.out.length > 0) {
      const merge = JSON.parse(utf8.decode(run.out));
      shown.merged = run.written;
      for (const sector of merge.sectors) {
        // A sector written from another input than the first, or one the user is to decide.
        if (['repaired', 'filled', 'taken'].includes(sector.code)) shown.marks.push({ kind: 'repairs', ...sector });
        if (sector.code === 'conflict' || sector.code === 'chosen') shown.marks.push({ kind: 'conflict', ...sector });
      }
      for (const make of mergeLines(merge)) $('merge-lines').append(speak(el('li'), make));
      speak($('merge-inputs'), () => say('mergeInputs', fileNames));
      speak($('merge-summary'), () => say('mergeSummary', merge.merged, merge.repaired, merge.filled,
        merge.conflicts, merge.stillBad, merge.leftOut));
      const link = $('merge');
      link.href = blobUrl(shown.merged, 'application/octet-stream');
      link.download = `${shown.base}-merged.d88`;
      link.closest('p').hidden = false;
    } else {
      // What went wrong, with the files' names as the user chose them.
      $('merge-inputs').textContent = '';
      speak($('merge-summary'), () => failureText(run.failures, fileNames));
    }
  }

  // What d88merge says of each disk and sector, in the order it says them: a function a line
  // that makes its text in the page's language (in English, d88merge's words).
  function mergeLines(merge) {
    const said = [];
    let next = 0;
    const diskLine = (d) => () => mergeDiskWords[lang][d.code](d);
    for (const s of merge.sectors) {
      while (next < merge.disks.length && merge.disks[next].disk <= s.disk) said.push(diskLine(merge.disks[next++]));
      said.push(() => mergeSectorWords[lang][s.code](s));
    }
    while (next < merge.disks.length) said.push(diskLine(merge.disks[next++]));
    return said;
  }

  function showMarks() {
    clearMarks();
    $('compare-legend').hidden = shown.marks.length === 0;
    for (const svg of document.querySelectorAll('svg.disk-map[data-disk]')) markCells(svg, Number(svg.dataset.disk));
  }

  function clearMarks() {
    for (const node of document.querySelectorAll('rect.sector.differs, rect.sector.repairs, rect.sector.conflict')) {
      node.classList.remove('differs', 'repairs', 'conflict');
      delete node.dataset.mergeSector;
    }
  }

  // The choice of the copy a conflict's sector takes, beside its bytes: the vote, or one input.
  function offerTake(cell) {
    const box = $('take-box');
    const sector = cell.dataset.mergeSector;
    box.hidden = !sector || !shown.others || shown.others.length === 0;
    if (box.hidden) return;
    const choice = $('take');
    const names = [shown.fileName, ...shown.others.map((o) => o.fileName)];
    choice.replaceChildren(el('option', undefined, 'takeVote'), ...names.map((name, i) => el('option', `${i + 1}: ${name}`)));
    choice.options[0].value = '';
    names.forEach((_, i) => { choice.options[i + 1].value = String(i + 1); });
    choice.value = String(shown.takes.get(sector) || '');
    choice.onchange = () => {
      if (choice.value === '') shown.takes.delete(sector);
      else shown.takes.set(sector, Number(choice.value));
      runMerge();
      showMarks();
    };
  }

  // A difference in the page's language: in English as d88diff prints it, in Japanese from
  // its code, place and numbers.
  function differenceLine(d) {
    const { c, h, r, n, occurrence } = d.sector || {};
    const id = d.sector ? `${c},${h},${r},${n}${occurrence > 1 ? `#${occurrence}` : ''}` : '';
    if (lang === 'en') {
      let place = d.disk === undefined ? 'file' : `disk ${d.disk}`;
      if (d.track !== undefined) place += ` track ${d.track}`;
      if (d.sector) place += ` sector ${id}`;
      return `${place} ${d.code}: ${d.detail}`;
    }
    let place = d.disk === undefined ? 'ファイル' : `ディスク ${d.disk}`;
    if (d.track !== undefined) place += ` トラック ${d.track}`;
    if (d.sector) place += ` セクタ ${id}`;
    return `${place}: ${differenceWords[lang][d.code](d)}`;
  }

  // The cell of a sector a comparison names in a drawing of disk k: the sector's ID, the nth
  // record of its track to carry it.
  function sectorCell(drawing, k, track, m) {
    const fields = recordsOf(k)[track] || [];
    let seen = 0;
    for (let at = 0; at < fields.length; at += kRecordFields) {
      if (fields[at] !== m.c || fields[at + 1] !== m.h || fields[at + 2] !== m.r || fields[at + 3] !== m.n) continue;
      if (++seen >= (m.occurrence || 1)) return cellAt(drawing, track, at / kRecordFields);
    }
    return null;
  }

  // Marks the cell of each sector a comparison names.
  function markCells(drawing, k) {
    if (!shown || !shown.marks) return;
    for (const m of shown.marks) {
      if (m.disk !== k) continue;
      const cell = sectorCell(drawing, k, m.track, m);
      cell?.classList.add(m.kind);
      if (cell && m.kind === 'conflict') cell.dataset.mergeSector = m.sector;
    }
  }

  // A difference chosen: the map at its track, and the bytes of its sector where it names one.
  function showDifference(d) {
    showTrack(d.disk, d.track === undefined ? null : d.track);
    const cell = d.sector && d.track !== undefined ? sectorCell(mapOf(d.disk), d.disk, d.track, d.sector) : null;
    if (cell) showDump(cell);
  }

  function openMerged() {
    if (!shown || !shown.merged) return;
    const bytes = shown.merged;
    const fileName = `${shown.base}-merged.d88`;
    clearAll();
    fileInfo(fileName, bytes.length);
    const name = storedName(fileName);
    placeImage(0, name, bytes);
    showImage({ name, fileName, bytes, shift: 0 });
  }

  // The cut's log in the page's language, from the lines the cut's account gives each file
  // (`files`); in English, or when asked, the lines as varnop prints them (`programLines`).
  function showLog(programLines, files) {
    const worded = () => files.flatMap((f) => f.lines.map((line) => cutLineWords[lang][line.code](f.name, line)));
    spoken = spoken.filter(([node]) => node !== $('cut-log'));
    speak($('cut-log'), () => (lang === 'en' || $('log-exact').checked ? programLines : worded()).join('\n'));
    $('log-view').hidden = lang === 'en';
  }

  function cutFiles() {
    if (!shown) return;
    const k = shown.cutDisk;
    const run = call('varnopCutDisk', ['number', 'number'], [0, k]);
    const cut = new Map(JSON.parse(utf8.decode(run.out)).map((f) => [f.name, run.written.subarray(f.offset, f.offset + f.length)]));
    const account = cutAccount(k);
    showLog(run.log.filter((line) => line !== ''), account.files);
    const body = $('cut-files').tBodies[0];
    body.replaceChildren();
    const files = {};
    for (const f of account.files) {
      // A read error leaves the file unwritten.
      const bytes = f.stop !== 'read-error' ? cut.get(f.name) || null : null;
      const row = el('tr');
      row.dataset.file = f.name;
      const link = el('a', f.name);
      if (bytes) {
        files[f.name] = bytes;
        link.href = blobUrl(bytes, 'application/octet-stream');
        link.download = f.name;
        link.className = 'file-link';
      }
      const nameCell = el('td');
      nameCell.append(link);
      const warning = speak(el('td'), () => {
        const said = [];
        if (f.held < f.asked) said.push(say('warnShort', grouped(f.held), grouped(f.asked)));
        if (f.marked > 0) said.push(say('warnMarked', f.marked));
        if (f.filler >= 0) said.push(say('fileFiller', hex2(f.filler)));
        return said.join(lang === 'ja' ? '。' : '; ');
      });
      row.append(nameCell, el('td', bytes ? String(bytes.length) : '-'), warning);
      body.append(row);
    }
    $('cut-files').hidden = false;
    const zip = fflate.zipSync(files, { level: 6, mtime: new Date(1980, 0, 1) });
    const link = $('download-zip');
    link.href = blobUrl(zip, 'application/zip');
    link.download = k === 0 ? `${shown.base}-files.zip` : `${shown.base}-disk${k}-files.zip`;
    link.hidden = false;
    // The result comes to the user: said to a screen reader, and the zip in view with the focus.
    const warned = account.files.filter((f) => f.held < f.asked || f.marked > 0 || f.filler >= 0).length;
    spoken = spoken.filter(([node]) => node !== $('cut-status'));
    speak($('cut-status'), () => say('cutDone', Object.keys(files).length, warned));
    link.focus({ preventScroll: true });
    $('cut-result').scrollIntoView({ block: 'nearest' });
  }

  // ---- The search ----------------------------------------------------------------------
  // Text (as its Shift_JIS bytes) or hex bytes across the sector data of every disk, through
  // the module's varnopFind (the search d88info --find-hex makes); the hits listed in
  // #find-hits and their first sectors outlined on the maps, also on maps drawn later.
  const kMaxListedHits = 1000;
  Object.assign(words.en, {
    findHeading: 'Find in the sectors', findLabel: 'Text (ASCII or Japanese) or hex bytes',
    findButton: 'Find', findHex: 'hex bytes, as in 82 A0',
    findEitherCase: 'ignore case: ASCII letters match in upper or lower case',
    findHint: "Text is searched for as its Shift_JIS bytes. A hit may run on into the next sector of its track in sector-number order, as a file's bytes do.",
    hits: 'hits', hit: 'hit', noHits: 'Not found.', firstListed: 'the first 1,000 listed',
    inSector: 'byte in the sector', sectorsSpanned: 'sectors',
    findEmpty: 'Type something to find.', findTooLong: 'Longer than 1,024 bytes: too long to search for.',
    findNotHex: 'Not hex bytes: two hexadecimal digits a byte, spaces between bytes allowed (82 A0).',
    findNotSjis: 'Has no Shift_JIS bytes:', findReadError: 'A read of the image failed; the search stopped there.',
  });
  Object.assign(words.ja, {
    findHeading: 'セクタ内を検索', findLabel: 'テキスト (ASCII または日本語) または 16 進バイト列',
    findButton: '検索', findHex: '16 進バイト列 (例: 82 A0)',
    findEitherCase: '大文字と小文字を区別しない (ASCII の英字)',
    findHint: 'テキストは Shift_JIS のバイト列として検索します。ファイルのバイトと同じく、トラック内でセクタ番号が次のセクタへまたがるものも見つかります。',
    hits: '件', hit: '件', noHits: '見つかりませんでした。', firstListed: '最初の 1,000 件を表示',
    inSector: 'セクタ内のバイト位置', sectorsSpanned: 'セクタ',
    findEmpty: '検索する文字を入力してください。', findTooLong: '1,024 バイトを超えるため検索できません。',
    findNotHex: '16 進バイト列ではありません。1 バイトにつき 16 進 2 桁で、バイトの間には空白を入れられます (82 A0)。',
    findNotSjis: 'Shift_JIS にない文字があります:', findReadError: 'イメージの読み込みに失敗したため、検索はそこで止まりました。',
  });

  // Each character's Shift_JIS bytes, as the browser's own decoder reads them back; built on
  // first use. Where several byte pairs decode to one character, the encoder of the Encoding
  // Standard is followed: the first pair in byte order, leaving out lead bytes 0xED to 0xEF
  // (NEC's copy of IBM's extensions, whose characters also lie at 0xFA to 0xFC).
  let shiftJisBytes = null;
  function shiftJisTable() {
    if (shiftJisBytes) return shiftJisBytes;
    shiftJisBytes = new Map();
    const note = (bytes) => {
      const text = sjis.decode(Uint8Array.from(bytes));
      if (text.length > 0 && !text.includes('\ufffd') && [...text].length === 1 && !shiftJisBytes.has(text)) {
        shiftJisBytes.set(text, bytes);
      }
    };
    for (let b = 0; b < 0x80; b++) note([b]);
    for (let b = 0xa1; b <= 0xdf; b++) note([b]);
    for (let lead = 0x81; lead <= 0xfc; lead++) {
      if ((lead >= 0xa0 && lead < 0xe0) || (lead >= 0xed && lead <= 0xef)) continue;
      for (let trail = 0x40; trail <= 0xfc; trail++) if (trail !== 0x7f) note([lead, trail]);
    }
    // What the Encoding Standard's encoder adds: the yen sign and overline as 0x5C and 0x7E,
    // the minus sign as the full-width minus.
    shiftJisBytes.set('\u00a5', [0x5c]);
    shiftJisBytes.set('\u203e', [0x7e]);
    shiftJisBytes.set('\u2212', [0x81, 0x7c]);
    return shiftJisBytes;
  }
  // The text's Shift_JIS bytes as hex digits, or { missing } with the first character that
  // has none.
  function shiftJisHex(text) {
    const table = shiftJisTable();
    const hex = [];
    for (const c of text) {
      const bytes = table.get(c);
      if (!bytes) return { missing: c };
      hex.push(...bytes.map(hex2));
    }
    return { hex: hex.join('') };
  }

  // The hits of the last search, and the cells marked for them.
  let found = [];
  let foundLength = 0;  // bytes a hit spans
  function resetFind() {
    found = [];
    $('find-section').hidden = true;
    $('find-status').textContent = '';
    $('find-hits').replaceChildren();
  }

  function findStatus(...parts) {
    $('find-status').replaceChildren(...parts.map((p) => (typeof p === 'string' ? document.createTextNode(p) : p)));
  }

  function runFind() {
    if (!shown) return;
    for (const cell of document.querySelectorAll('rect.sector.find-hit, rect.sector.find-current')) {
      cell.classList.remove('find-hit', 'find-current');
    }
    found = [];
    $('find-hits').replaceChildren();
    let hex = $('find').value;
    // Letters in either case for text only: hex bytes are the bytes asked for.
    const eitherCase = !$('find-hex').checked && $('find-either-case').checked;
    if (!$('find-hex').checked) {
      const encoded = shiftJisHex(hex);
      if (encoded.missing !== undefined) {
        findStatus(el('span', undefined, 'findNotSjis'), ` ${encoded.missing}`);
        return;
      }
      hex = encoded.hex;
    }
    const run = call('varnopFind', ['number', 'string', 'number', 'number'], [0, hex, kMaxListedHits, eitherCase ? 1 : 0]);
    const answer = JSON.parse(utf8.decode(run.out));
    const refused = { empty: 'findEmpty', 'too-long': 'findTooLong', 'not-hex': 'findNotHex' }[answer.error];
    if (refused || answer.error === 'open') {
      findStatus(el('span', undefined, refused || 'findReadError'));
      return;
    }
    found = answer.hits;
    foundLength = hex.replace(/\s+/g, '').length >> 1;
    const status = [];
    if (answer.total === 0) status.push(el('span', undefined, 'noHits'));
    else status.push(`${answer.total.toLocaleString('en')} `, el('span', undefined, answer.total === 1 ? 'hit' : 'hits'));
    if (answer.total > found.length) status.push(' (', el('span', undefined, 'firstListed'), ')');
    if (answer.error === 'read') status.push(' ', el('span', undefined, 'findReadError'));
    findStatus(...status);
    const list = $('find-hits');
    for (const hit of found) {
      // Offsets in the file chosen, also in a view of it that starts further on.
      const offset = hit.offset + shown.shift;
      const item = el('li');
      item.dataset.disk = hit.disk;
      item.dataset.track = hit.track;
      item.dataset.r = hit.r;
      item.dataset.offset = offset;
      const button = el('button');
      button.type = 'button';
      button.append(el('span', undefined, 'disk'), ` ${hit.disk} · `, el('span', undefined, 'track'), ` ${hit.track} · `,
        el('span', undefined, 'sector'), ` ${hit.c},${hit.h},${hit.r},${hit.n} · `, el('span', undefined, 'offset'),
        ` ${offset} (`, el('span', undefined, 'inSector'), ` ${hit.dataOffset})`);
      if (hit.sectors > 1) button.append(` · ${hit.sectors} `, el('span', undefined, 'sectorsSpanned'));
      button.addEventListener('click', () => showHit(hit));
      item.append(button);
      list.append(item);
    }
    for (const k of shown.drawn) markHits(k);
  }

  // The map cell of the record a hit starts in; none when the map is not drawn or does not
  // list the record.
  function hitCell(hit) {
    const map = mapOf(hit.disk);
    return map && cellAt(map, hit.track, hit.record);
  }
  function markHits(k) {
    for (const hit of found) {
      if (hit.disk !== k) continue;
      const cell = hitCell(hit);
      if (cell) cell.classList.add('find-hit');
    }
  }
  function showHit(hit) {
    showTrack(hit.disk, hit.track);
    for (const cell of document.querySelectorAll('rect.sector.find-current')) cell.classList.remove('find-current');
    const cell = hitCell(hit);
    if (!cell) return;
    cell.classList.add('find-current');
    showDump(cell, { dataOffset: hit.dataOffset, length: foundLength });
  }

  // The case of letters is a rule of text: not offered for hex bytes.
  const offerEitherCase = () => { $('find-either-case').disabled = $('find-hex').checked; };
  $('find-hex').addEventListener('change', offerEitherCase);
  offerEitherCase();
  $('find-form').addEventListener('submit', (event) => {
    event.preventDefault();
    guarded(runFind)();
  });
  // ---- End of the search ---------------------------------------------------------------

  // Every handler reports what went wrong in #message rather than leaving it uncaught.
  const guarded = (work) => async (...args) => {
    try {
      await work(...args);
    } catch (error) {
      showMessage(String(error && error.message ? error.message : error));
    }
  };

  // Hex of the dumped sector, 16 bytes a line, for the clipboard.
  function copyHex() {
    if (!shown || !shown.dumped) return;
    const bytes = shown.dumped.bytes;
    const rows = [];
    for (let at = 0; at < bytes.length; at += 16) rows.push(Array.from(bytes.subarray(at, at + 16), hex2).join(' '));
    const text = rows.join('\n');
    const done = () => {
      $('copy-hex').dataset.copied = 'yes';
      spoken = spoken.filter(([node]) => node !== $('copy-status'));
      speak($('copy-status'), () => say('copied'));
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(done, () => copyByHand(text, done));
    } else copyByHand(text, done);
  }
  function copyByHand(text, done) {
    const area = el('textarea', text);
    document.body.append(area);
    area.select();
    if (document.execCommand('copy')) done();
    area.remove();
  }

  $('image').addEventListener('change', guarded(async () => {
    const input = $('image');
    const file = input.files[0];
    // Cleared, so that choosing the same file again is a change too.
    input.value = '';
    if (file) await openImage(file);
  }));
  // A file dropped anywhere on the page is taken.
  const drop = $('drop');
  document.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  document.addEventListener('dragleave', (event) => { if (!event.relatedTarget) drop.classList.remove('over'); });
  document.addEventListener('drop', guarded(async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) await openImage(file);
  }));
  $('cut').addEventListener('click', guarded(cutFiles));
  $('cut-disk').addEventListener('change', guarded(chooseCutDisk));
  $('compare').addEventListener('change', guarded(async () => {
    const input = $('compare');
    const files = Array.from(input.files);
    input.value = '';
    await compareWith(files);
  }));
  $('open-merged').addEventListener('click', guarded(openMerged));
  $('copy-hex').addEventListener('click', guarded(copyHex));
  $('log-exact').addEventListener('change', () => {
    for (const [node, make] of spoken) if (node === $('cut-log')) node.textContent = make();
  });
  $('skip-map').addEventListener('click', (event) => {
    event.preventDefault();
    $('problems-section').focus({ preventScroll: true });
    $('problems-section').scrollIntoView({ block: 'start' });
  });
  $('dump-box').addEventListener('keydown', (event) => {
    const cell = shown && shown.dumpedFrom;
    if (event.key !== 'Escape' || !cell || !cell.isConnected) return;
    event.preventDefault();
    cell.focus();
  });
  for (const [id, json, type] of [['download-text', 0, 'text/plain'], ['download-json', 1, 'application/json']]) {
    $(id).addEventListener('click', (event) => {
      const link = event.currentTarget;
      if (!shown || link.href.startsWith('blob:')) return;
      link.href = blobUrl(call('varnopReport', ['number', 'number'], [0, json]).out, type);
    });
  }
  $('save-track').addEventListener('click', (event) => {
    const link = event.currentTarget;
    if (!shown || !shown.dumped || link.href.startsWith('blob:')) return;
    const { k, track } = shown.dumped;
    const disk = shown.report.disks[k];
    const listed = disk.tracks.find((t) => t.track === track);
    // In sector-number order (records of one number in stored order), or as stored.
    const order = listed ? Array.from({ length: listed.records }, (_, i) => i) : [];
    const fields = recordsOf(k)[track] || [];
    if ($('track-order').value === 'number') order.sort((a, b) => fields[a * kRecordFields + 2] - fields[b * kRecordFields + 2] || a - b);
    const parts = order.map((i) => sectorBytes(k, track, i));
    link.href = blobUrl(joined(parts.length ? parts : [new Uint8Array(0)]), 'application/octet-stream');
  });
  $('track-order').addEventListener('change', () => { $('save-track').href = '#'; });
  $('lang').addEventListener('change', () => {
    lang = $('lang').value === 'ja' ? 'ja' : 'en';
    try { localStorage.setItem(kLanguageKey, lang); } catch { /* a page that may not keep it */ }
    applyLanguage();
  });
  // Where the chosen cell's section goes back to in the side column.
  const home = el('div');
  home.id = 'side-home';
  $('cell-section').before(home);
  home.append($('cell-section'));
  applyLanguage();
  // Ready before the first image arrives.
  beginModule();
})();
