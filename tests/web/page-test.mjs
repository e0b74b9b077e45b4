// The page in headless Chromium, as a user has it: the engine's worker
// answers uci; a whole game against level 800, our moves clicked and dragged
// on the board (chosen by the native engine), ends with its result shown and
// no illegal move; the analysis of a mate in 3 shows it; stalemate, the
// fifty-move rule, threefold repetition and mate are shown; 50 go/stop cycles
// leave one bestmove each; quit and terminate() end a worker; without
// cross-origin isolation the page says the engine needs it; nothing is
// written to the console as an error.
// Then the page's speed with 1 and 2 threads (printed, not checked).
//   node tests/web/page-test.mjs WASM_BUILD NODE_MODULES NATIVE_ENGINE
// NODE_MODULES holds puppeteer-core and chessops (the page's npm folder).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const [wasmBuild, nodeModules, native] = process.argv.slice(2).map((path) => resolve(path));
const require = createRequire(join(nodeModules, 'package.json'));
const puppeteer = require('puppeteer-core');
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const failures = [];
const check = (ok, message) => {
  if (!ok) failures.push(message);
  console.log(`page-test: ${ok ? 'ok' : 'FAILED'}: ${message}`);
};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// A process whose output lines are awaited one pattern at a time.
function start(command, args) {
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting[0];
    if (next && next.pattern.test(line)) {
      waiting.shift();
      next.resolve(line);
    }
  });
  child.until = (pattern) => new Promise((done) => waiting.push({ pattern, resolve: done }));
  return child;
}

const server = start('node', [join(root, 'web/serve.mjs'), wasmBuild, nodeModules, '0']);
const url = (await server.until(/^serving /)).split(' ')[1];
const profile = mkdtempSync(join(tmpdir(), 'vantroc-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${profile}`],
});
const opponent = start(native, []);

try {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('requestfailed', (request) => errors.push(`${request.url()} failed`));
  await page.setViewport({ width: 920, height: 720 });

  // 1. The page loads and the worker answers uciok.
  await page.goto(url);
  await page.waitForFunction(() => window.vantrocLines && window.vantrocLines.includes('uciok'), { timeout: 60000 });
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  check(isolated, 'the page is cross-origin isolated and the worker answers uciok');
  await page.waitForSelector('#new-game:not([disabled])');

  // 2. The analysis of a mate in 3 (white to move) shows #3.
  await page.$eval('#fen', (input) => { input.value = 'r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1'; });
  await page.click('#set-fen');
  const mate = await page.waitForFunction(() => document.getElementById('eval').dataset.score === '#3',
                                          { timeout: 30000 }).then(() => true, () => false);
  const shown = await page.$eval('#analysis', (element) => element.innerText.replace(/\s+/g, ' '));
  check(mate, `the analysis of a mate in 3 shows #3 (${shown.slice(0, 80)})`);

  // 3. The ends of a game, reached by clicks in analysis: stalemate, the
  // fifty-move rule, threefold repetition and mate, each shown with its result.
  const box0 = await page.$eval('#board', (element) => {
    const rect = element.getBoundingClientRect();
    return { x: rect.left, y: rect.top, size: rect.width };
  });
  const clickSquare = (square) => page.mouse.click(box0.x + (square.charCodeAt(0) - 97 + 0.5) * box0.size / 8,
                                                   box0.y + (8 - Number(square[1]) + 0.5) * box0.size / 8);
  const endings = [
    ['7k/8/6K1/8/8/8/8/5Q2 w - - 0 1', ['f1f7'], 'Draw by stalemate (1/2-1/2)'],
    ['8/8/8/4k3/8/8/4K3/R7 w - - 99 80', ['a1a2'], 'Draw by the fifty-move rule (1/2-1/2)'],
    ['', ['g1f3', 'g8f6', 'f3g1', 'f6g8', 'g1f3', 'g8f6', 'f3g1', 'f6g8'], 'Draw by threefold repetition (1/2-1/2)'],
    ['6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', ['d1d8'], 'White wins by checkmate (1-0)'],
  ];
  for (const [fen, moves, expected] of endings) {
    await page.$eval('#fen', (input, text) => { input.value = text; }, fen);
    await page.click('#set-fen');
    for (const move of moves) {
      const before = await page.$eval('#board', (element) => element.dataset.fen);
      await clickSquare(move.slice(0, 2));
      await clickSquare(move.slice(2, 4));
      await page.waitForFunction((text) => document.getElementById('board').dataset.fen !== text,
                                 { timeout: 5000 }, before).catch(() => {});
    }
    const shownEnd = await page.$eval('#result', (element) => element.textContent);
    check(shownEnd === expected, `${moves.join(' ')} from ${fen || 'the start'} shows "${shownEnd}"`);
  }

  // 4. 50 go/stop cycles: Analyse clicked 50 times, each click stopping the
  // search before; a new game stops the last one. One bestmove each.
  const counts = () => page.evaluate(() => ({
    go: window.vantrocSent.filter((line) => line.startsWith('go ')).length,
    bestmove: window.vantrocLines.filter((line) => line.startsWith('bestmove ')).length,
  }));
  await page.click('#new-game');
  let before = await counts();
  for (let wait = 0; wait < 50 && before.go !== before.bestmove; wait += 1) {
    await sleep(100);
    before = await counts();
  }
  for (let cycle = 0; cycle < 50; cycle += 1) {
    await page.click('#analyse');
    await sleep(5 + (cycle * 7) % 40);
  }
  await page.click('#new-game');
  await sleep(500);
  let after = await counts();
  for (let wait = 0; wait < 50 && after.bestmove - before.bestmove < 50; wait += 1) {
    await sleep(100);
    after = await counts();
  }
  await sleep(1000);
  after = await counts();
  check(after.go - before.go === 50 && after.bestmove - before.bestmove === 50,
        `50 go/stop cycles: ${after.go - before.go} go, ${after.bestmove - before.bestmove} bestmove`);

  // 5. A whole game against level 800 at 5+3, white, our moves made on the
  // board: clicked (origin, then target) and dragged in turn.
  await page.select('#level', '800');
  await page.select('#colour', 'white');
  await page.select('#clock', '5+3');
  await page.click('#new-game');
  const box = await page.$eval('#board', (element) => {
    const rect = element.getBoundingClientRect();
    return { x: rect.left, y: rect.top, size: rect.width };
  });
  const centre = (square) => ({
    x: box.x + (square.charCodeAt(0) - 97 + 0.5) * box.size / 8,
    y: box.y + (8 - Number(square[1]) + 0.5) * box.size / 8,
  });
  let plies = 0;
  for (;;) {
    const state = await page.waitForFunction(() => {
      const result = document.getElementById('result').dataset.result;
      const board = document.getElementById('board').dataset;
      if (result) return { over: true };
      if (document.getElementById('engine-status').dataset.illegal) return { over: true };
      return board.turn === 'white' ? { fen: board.fen } : false;
    }, { timeout: 30000, polling: 50 }).then((handle) => handle.jsonValue());
    if (state.over) break;
    opponent.stdin.write(`position fen ${state.fen}\ngo nodes 20000\n`);
    const move = (await opponent.until(/^bestmove /)).split(' ')[1];
    const from = centre(move.slice(0, 2));
    const to = centre(move.slice(2, 4));
    if (plies % 4 === 2) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
      await page.mouse.move(to.x, to.y, { steps: 3 });
      await page.mouse.up();
    } else {
      await page.mouse.click(from.x, from.y);
      await page.mouse.click(to.x, to.y);
    }
    if (move.length === 5) {
      await page.waitForSelector('#promotion:not([hidden])', { timeout: 5000 });
      const role = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' }[move[4]];
      await page.click(`#promotion button[data-role="${role}"]`);
    }
    await page.waitForFunction((fen) => document.getElementById('board').dataset.fen !== fen ||
                                        document.getElementById('result').dataset.result,
                               { timeout: 5000 }, state.fen)
      .catch(() => { throw new Error(`the page did not take ${move} in ${state.fen}`); });
    plies += 2;
  }
  const result = await page.$eval('#result', (element) => element.textContent);
  const illegal = await page.$eval('#engine-status', (element) => element.dataset.illegal || '');
  await page.click('#export-pgn');
  const pgn = await page.$eval('#pgn', (element) => element.value);
  const moves = pgn.split('\n\n')[1] || '';
  check(result !== '' && illegal === '' && /(1-0|0-1|1\/2-1\/2)\s*$/.test(pgn),
        `a game against level 800 ended: ${result}, ${moves.split(/\s+/).filter((w) => !/\.$/.test(w)).length - 1} plies` +
        `${illegal ? `, illegal engine move ${illegal}` : ''}`);

  // 6. The page's speed: 8 s of analysis of the initial position with 1, then 2 threads.
  for (const threads of ['1', '2']) {
    const available = await page.$$eval('#threads option', (options) => options.map((option) => option.value));
    if (!available.includes(threads)) continue;
    await page.$eval('#fen', (input) => { input.value = ''; });
    await page.select('#threads', threads);
    await page.click('#set-fen');
    await sleep(8000);
    const nps = await page.evaluate(() => {
      const lines = window.vantrocLines.filter((line) => / nps /.test(line));
      const words = lines[lines.length - 1].split(' ');
      return Number(words[words.indexOf('nps') + 1]);
    });
    console.log(`page-test: speed with ${threads} thread(s): ${nps} nps`);
  }
  await page.click('#new-game');
  await sleep(300);

  // 7. A worker of its own ends on quit (it answers nothing after it) and
  // on terminate() during a search, without an error.
  const ended = await page.evaluate(async () => {
    const worker = new Worker('vantroc.js');
    const lines = [];
    let errors = 0;
    worker.onmessage = (event) => lines.push(event.data);
    worker.onerror = () => { errors += 1; };
    const wait = (ms) => new Promise((done) => setTimeout(done, ms));
    worker.postMessage('uci');
    for (let i = 0; i < 300 && !lines.includes('uciok'); i += 1) await wait(100);
    worker.postMessage('quit');
    await wait(1000);
    worker.postMessage('isready');
    await wait(1000);
    const second = new Worker('vantroc.js');
    second.onerror = () => { errors += 1; };
    second.postMessage('go infinite');
    await wait(2000);
    second.terminate();
    await wait(500);
    return { uciok: lines.includes('uciok'), readyok: lines.includes('readyok'), errors };
  });
  check(ended.uciok && !ended.readyok && ended.errors === 0,
        `quit ends a worker (uciok ${ended.uciok}, readyok after quit ${ended.readyok}), terminate() too (errors ${ended.errors})`);

  // 8. Without the isolation headers the worker says it needs them.
  const plainServer = start('node', [join(root, 'web/serve.mjs'), wasmBuild, nodeModules, '0', 'plain']);
  const plainUrl = (await plainServer.until(/^serving /)).split(' ')[1];
  const plainPage = await browser.newPage();
  await plainPage.goto(plainUrl);
  const refused = await plainPage.waitForFunction(
    () => document.getElementById('engine-status').textContent.includes('needs a cross-origin isolated page'),
    { timeout: 30000 }).then(() => true, () => false);
  check(refused, 'without cross-origin isolation the page says the engine needs it');
  await plainPage.close();
  plainServer.kill();

  // 9. No console error all along.
  check(errors.length === 0, `no console error${errors.length ? `: ${errors.join(' | ')}` : ''}`);
} catch (error) {
  if (process.env.VANTROC_PAGE_DEBUG) {
    const page = (await browser.pages()).at(-1);
    await page.screenshot({ path: process.env.VANTROC_PAGE_DEBUG });
    console.log(await page.evaluate(() => [...window.vantrocSent.slice(-8), '--', ...window.vantrocLines.slice(-8)].join('\n')));
  }
  failures.push(error.message);
  console.log(`page-test: FAILED: ${error.message}`);
} finally {
  await browser.close();
  server.kill();
  opponent.stdin.end('quit\n');
  rmSync(profile, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`page-test: ${failures.length} failure(s)`);
  process.exit(1);
}
