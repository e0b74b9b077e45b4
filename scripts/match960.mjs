// Chess960 games between two UCI engines, refereed by chessops (a rules
// library that knows Chess960): each game starts from a random start
// position (every --double-th one with different back ranks for the two
// sides), both engines get UCI_Chess960, and every bestmove, ponder move and
// pv is checked against the rules. Castling is sent and read as the king
// taking its own rook.
//
//   node scripts/match960.mjs --engine CMD [--opponent CMD] [--games N]
//        [--movetime MS] [--seed N] [--double K] [--max-plies N]
//
// CMD is a program, or a command whose words are separated by spaces; the
// opponent defaults to the engine (self-play). Each game prints one line
//   game INDEX START-FEN RESULT REASON PLIES
// and the end a summary
//   games N illegal-moves A illegal-pvs B crashes C castlings D
// The status is 1 when A + B + C is not 0. chessops is looked for in
// build/match960/node_modules (scripts/install-deps with VANTROC_WITH_NODE=1
// puts it there) or in VANTROC_NODE_MODULES.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.VANTROC_NODE_MODULES || path.join(here, '..', 'build', 'match960', 'node_modules');
const chessops = (name) => import(pathToFileURL(path.join(modules, 'chessops', 'dist', 'esm', `${name}.js`)).href);
const { Chess } = await chessops('chess');
const { parseFen, makeFen } = await chessops('fen');
const { parseUci, makeUci } = await chessops('util');

function fail(message) {
  process.stderr.write(`match960: ${message}\n`);
  process.exit(2);
}

const args = {};
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i];
  if (!name.startsWith('--') || process.argv[i + 1] === undefined) fail(`bad argument ${name}`);
  args[name.slice(2)] = process.argv[i + 1];
}
if (!args.engine) fail('--engine is needed');
const games = Number(args.games ?? 10);
const movetime = Number(args.movetime ?? 20);
const maxPlies = Number(args['max-plies'] ?? 300);
const double = Number(args.double ?? 5);
let seed = Number(args.seed ?? 960) >>> 0 || 1;

// xorshift32: the same start positions for the same seed.
function random(n) {
  seed ^= seed << 13;
  seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  seed >>>= 0;
  return seed % n;
}

// The back rank of start position n (0..959) in the usual numbering (518 is RNBQKBNR).
function backRank(n) {
  const rank = Array(8).fill(null);
  rank[2 * (n % 4) + 1] = 'B';
  n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'B';
  n = Math.floor(n / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[free()[n % 6]] = 'Q';
  n = Math.floor(n / 6);
  const KNIGHTS = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];
  const f = free();
  for (const k of KNIGHTS[n]) rank[f[k]] = 'N';
  const rest = free();
  rank[rest[0]] = 'R';
  rank[rest[1]] = 'K';
  rank[rest[2]] = 'R';
  return rank.join('');
}

// A start position: White's back rank w, Black's b, rights as file letters.
function startFen(w, b) {
  const files = (r) => [r.lastIndexOf('R'), r.indexOf('R')].map((i) => String.fromCharCode(65 + i)).join('');
  return `${b.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${w} w ${files(w)}${files(b).toLowerCase()} - 0 1`;
}

// One engine process, spoken to line by line.
class Engine {
  constructor(command) {
    const words = command.split(' ').filter((w) => w);
    this.proc = spawn(words[0], words.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiting = null;
    this.dead = false;
    let partial = '';
    this.proc.stdout.on('data', (d) => {
      partial += d;
      const parts = partial.split('\n');
      partial = parts.pop();
      for (const line of parts) this.lines.push(line.trim());
      this.wake();
    });
    this.proc.on('exit', () => {
      this.dead = true;
      this.wake();
    });
    this.proc.stdin.on('error', () => {});
  }
  send(line) {
    if (!this.dead) this.proc.stdin.write(line + '\n');
  }
  wake() {
    if (this.waiting) this.waiting();
  }
  // The lines up to and including the first that starts with `word`; null
  // when the process ends or the time runs out first.
  async until(word, ms) {
    const collected = [];
    const deadline = Date.now() + ms;
    for (;;) {
      while (this.lines.length) {
        const line = this.lines.shift();
        collected.push(line);
        if (line.split(' ')[0] === word) return collected;
      }
      if (this.dead || Date.now() > deadline) return null;
      await new Promise((resolve) => {
        this.waiting = resolve;
        setTimeout(resolve, 50);
      });
      this.waiting = null;
    }
  }
  async start() {
    this.send('uci');
    if (!(await this.until('uciok', 10000))) return false;
    this.send('setoption name UCI_Chess960 value true');
    this.send('isready');
    return (await this.until('readyok', 10000)) !== null;
  }
}

// Whether m is legal in p and written as Chess960 asks: chessops also takes
// a king's two-file step for a castling, which here must be the king taking
// its own rook.
function legal(p, m) {
  if (!m || !p.isLegal(m)) return false;
  const piece = p.board.get(m.from);
  if (piece?.role !== 'king' || Math.abs((m.to & 7) - (m.from & 7)) < 2) return true;
  const target = p.board.get(m.to);
  return target?.role === 'rook' && target.color === piece.color;
}

// Whether every move of the line is legal, played in turn from pos.
function lineLegal(pos, words) {
  const p = pos.clone();
  for (const w of words) {
    const m = parseUci(w);
    if (!legal(p, m)) return false;
    p.play(m);
  }
  return true;
}

// The repetition key of a position: placement, side, rights and en passant.
function repetitionKey(pos) {
  return makeFen(pos.toSetup()).split(' ').slice(0, 4).join(' ');
}

const totals = { games: 0, illegalMoves: 0, illegalPvs: 0, crashes: 0, castlings: 0 };

async function playGame(index, engines) {
  const w = backRank(random(960));
  const b = index % double === double - 1 ? backRank(random(960)) : w;
  const fen = startFen(w, b);
  const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
  const moves = [];
  const seen = new Map();
  for (const e of engines) e.send('ucinewgame');
  let result = '*';
  let reason = 'cap';
  while (moves.length < maxPlies) {
    const key = repetitionKey(pos);
    seen.set(key, (seen.get(key) ?? 0) + 1);
    if (pos.isEnd()) {
      const outcome = pos.outcome();
      result = outcome.winner === 'white' ? '1-0' : outcome.winner === 'black' ? '0-1' : '1/2-1/2';
      reason = pos.isCheckmate() ? 'mate' : pos.isStalemate() ? 'stalemate' : 'material';
      break;
    }
    if (seen.get(key) >= 3) {
      result = '1/2-1/2';
      reason = 'threefold';
      break;
    }
    if (pos.halfmoves >= 100) {
      result = '1/2-1/2';
      reason = 'fifty';
      break;
    }
    const engine = engines[(moves.length + index) % 2];
    engine.send(`position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
    engine.send(`go movetime ${movetime}`);
    const lines = await engine.until('bestmove', movetime + 10000);
    const loser = pos.turn === 'white' ? '0-1' : '1-0';
    if (!lines) {
      totals.crashes++;
      result = loser;
      reason = 'crash';
      break;
    }
    for (const line of lines) {
      const at = line.indexOf(' pv ');
      if (!line.startsWith('info') || at < 0) continue;
      const pv = line.slice(at + 4).trim().split(/\s+/);
      if (!lineLegal(pos, pv)) {
        totals.illegalPvs++;
        process.stderr.write(`illegal pv in game ${index} after ${moves.join(' ')}: ${line}\n`);
      }
    }
    const words = lines[lines.length - 1].split(' ');
    const best = words[1];
    const m = parseUci(best ?? '');
    if (!legal(pos, m)) {
      totals.illegalMoves++;
      process.stderr.write(`illegal bestmove in game ${index} after ${moves.join(' ')}: ${best}\n`);
      result = loser;
      reason = 'illegal';
      break;
    }
    if (words[2] === 'ponder' && !lineLegal(pos, [best, words[3]])) {
      totals.illegalPvs++;
      process.stderr.write(`illegal ponder move in game ${index}: ${lines[lines.length - 1]}\n`);
    }
    const target = pos.board.get(m.to);
    if (pos.board.king.has(m.from) && target?.role === 'rook' && target.color === pos.turn) totals.castlings++;
    // chessops writes castling as the king taking its rook, as sent.
    moves.push(makeUci(m));
    pos.play(m);
  }
  totals.games++;
  process.stdout.write(`game ${index} ${fen} ${result} ${reason} ${moves.length}\n`);
}

async function main() {
  const engines = [new Engine(args.engine), new Engine(args.opponent ?? args.engine)];
  for (const e of engines) if (!(await e.start())) fail('an engine did not start');
  for (let i = 0; i < games; i++) {
    await playGame(i, engines);
    for (let k = 0; k < 2; k++)
      if (engines[k].dead) {
        engines[k] = new Engine(k === 0 ? args.engine : (args.opponent ?? args.engine));
        if (!(await engines[k].start())) fail('an engine did not restart');
      }
  }
  for (const e of engines) e.send('quit');
  process.stdout.write(
    `games ${totals.games} illegal-moves ${totals.illegalMoves} illegal-pvs ${totals.illegalPvs} crashes ${totals.crashes} castlings ${totals.castlings}\n`,
  );
  process.exit(totals.illegalMoves + totals.illegalPvs + totals.crashes ? 1 : 0);
}

main();
