// Serves the page on 127.0.0.1 with the headers that give it threads
// (cross-origin isolation: SharedArrayBuffer for the engine's memory):
// the page's files from web/page, the engine's from the WebAssembly build
// and the board component and the rules from the page's npm folder.
//   node web/serve.mjs WASM_BUILD NODE_MODULES [PORT [plain]]   (PORT 0: any free one)
// It prints "serving http://127.0.0.1:PORT/" once it listens. "plain" leaves
// the isolation headers out, to see the page as a server without them has it.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [wasmBuild, nodeModules, port = '8360', plain] = process.argv.slice(2);
const page = join(dirname(fileURLToPath(import.meta.url)), 'page');
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.json': 'application/json',
};
const engineFiles = new Set(['/vantroc.js', '/vantroc.worker.js', '/vantroc.wasm']);

// The file a path names, or null outside the three folders.
function fileOf(path) {
  const clean = normalize(decodeURIComponent(path));
  if (clean.includes('..')) return null;
  if (engineFiles.has(clean)) return join(resolve(wasmBuild), clean);
  if (clean.startsWith('/vendor/')) return join(resolve(nodeModules), clean.slice('/vendor/'.length));
  return join(page, clean === '/' ? 'index.html' : clean);
}

const server = createServer(async (request, response) => {
  const headers = plain === 'plain' ? { 'Cache-Control': 'no-cache' } : {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-cache',
  };
  const file = fileOf(new URL(request.url, 'http://localhost').pathname);
  try {
    if (!file) throw new Error('outside');
    const body = await readFile(file);
    response.writeHead(200, { ...headers, 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' });
    response.end('not found\n');
  }
});
server.listen(Number(port), '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
