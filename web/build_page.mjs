// Writes the one self-contained page: the template with the styles, the zip library's browser
// build, the WebAssembly module's loader (its wasm inside) and the page's script inline, and
// a Content-Security-Policy that admits exactly that script and those styles by their hashes.
// Usage: node build_page.mjs MODULE.js MODULE.wasm VERSION OUTPUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [modulePath, wasmPath, version, output] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');

// Inside a script element only "</script" could end it early.
const inline = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
const script = inline([
  read(join(here, 'vendor/fflate/fflate.js')),
  read(modulePath),
  // The module's wasm, which the page hands to the loader as bytes.
  `const varnopWasm = '${readFileSync(wasmPath).toString('base64')}';`,
  read(join(here, 'page.js')),
].join('\n;\n'));
const style = read(join(here, 'page.css'));
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
// WebAssembly needs 'wasm-unsafe-eval'; nothing is loaded from anywhere, not even the page's
// own folder.
const csp = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const page = read(join(here, 'page.html'))
  .replace('{{CSP}}', () => csp)
  .replace('{{VERSION}}', () => version)
  .replace('{{STYLE}}', () => style)
  .replace('{{SCRIPT}}', () => script);
writeFileSync(output, page);
