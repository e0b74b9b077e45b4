// The npm package as a user gets it: the tarball installed into an empty
// folder, its vantroc command answering uci, and one whole game played
// through its Node API (the engine on both sides), every move checked by
// chess.js.
//   node tests/web/package-game.mjs TARBALL MODULES   (MODULES holds node_modules/chess.js)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [tarball, modules] = process.argv.slice(2).map((path) => resolve(path));
const { Chess } = createRequire(join(modules, 'package.json'))('chess.js');
const folder = mkdtempSync(join(tmpdir(), 'vantroc-package-'));
const fail = (message) => {
  console.error(`package-game: ${message}`);
  process.exit(1);
};

try {
  // 1. Installed from the tarball alone, offline: the package needs nothing else.
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball],
               { cwd: folder, stdio: 'inherit' });
  const reply = execFileSync(join(folder, 'node_modules/.bin/vantroc'), { input: 'uci\nisready\nquit\n' }).toString();
  if (!/^uciok$/m.test(reply) || !/^readyok$/m.test(reply)) fail(`no uciok and readyok from the command:\n${reply}`);

  // 2. A game through the API: white at the lowest level, black at full
  // strength, 40 ms a move, until the game ends or 300 plies.
  const { startEngine } = createRequire(join(folder, 'package.json'))('vantroc');
  const engine = startEngine();
  const waiting = [];
  engine.onLine((line) => {
    const next = waiting[0];
    if (next && next.pattern.test(line)) {
      waiting.shift();
      next.resolve(line);
    }
  });
  const until = (pattern) => new Promise((resolve) => waiting.push({ pattern, resolve }));
  engine.send('uci');
  await until(/^uciok$/);
  const game = new Chess();
  const moves = [];
  while (!game.isGameOver() && moves.length < 300) {
    const level = game.turn() === 'w' ? 'true' : 'false';
    engine.send(`setoption name UCI_LimitStrength value ${level}`);
    engine.send(`position startpos moves ${moves.join(' ')}`);
    engine.send('go movetime 40');
    const move = (await until(/^bestmove /)).split(' ')[1];
    try {
      game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    } catch {
      fail(`illegal move ${move} after ${moves.join(' ')}`);
    }
    moves.push(move);
  }
  const status = await engine.quit();
  if (status !== 0) fail(`the engine ended with status ${status}`);
  const end = game.isCheckmate() ? 'mate' : game.isStalemate() ? 'stalemate' : game.isThreefoldRepetition() ? 'threefold'
      : game.isInsufficientMaterial() ? 'material' : game.isDraw() ? 'fifty' : 'cap';
  console.log(`package-game: ${tarball.split('/').pop()} installed; a game of ${moves.length} plies, ended by ${end}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
