// Writes the Chess960 perft table (tests/moves/perft960.epd) with the counts
// of a reference engine: every one of the 960 start positions to depth 4,
// every 16th to depth 5, and positions from random play (inner-file castling
// rights, double Fischer Random) to depth 4 or 5.
//
//   node scripts/perft960-table.mjs [ENGINE] > tests/moves/perft960.epd
//
// ENGINE (default stockfish) is a UCI engine with UCI_Chess960 and go perft.
// chessops (from npm, as scripts/match960.mjs uses it) plays the random moves.
import { spawn } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';

// chessops from the folder install-deps puts it in (VANTROC_NODE_MODULES
// names another node_modules folder).
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.VANTROC_NODE_MODULES || path.join(here, '..', 'build', 'match960', 'node_modules');
const chessops = (name) => import(pathToFileURL(path.join(modules, 'chessops', 'dist', 'esm', `${name}.js`)).href);
const { Chess } = await chessops('chess');
const { parseFen, makeFen } = await chessops('fen');

// The back rank of start position n (0..959) in the usual numbering: 518 is
// the standard RNBQKBNR.
export function backRank(n) {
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

// The FEN of a start position with White's back rank w and Black's b (both
// upper case); castling written as file letters (Shredder) or as KQkq.
export function startFen(w, b, shredder) {
  const files = (r) => [r.indexOf('R'), r.lastIndexOf('R')].map((i) => String.fromCharCode(65 + i));
  const rights = shredder
    ? files(w).reverse().join('') + files(b).reverse().join('').toLowerCase()
    : 'KQkq';
  return `${b.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${w} w ${rights} - 0 1`;
}

// A small deterministic generator (xorshift32), so the table is the same on every run.
let seed = 960;
function random(n) {
  seed ^= seed << 13;
  seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  seed >>>= 0;
  return seed % n;
}

// Plays `plies` random legal moves from the FEN; null when the game ends first.
function randomPlay(fen, plies) {
  const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
  for (let i = 0; i < plies; i++) {
    const moves = [];
    for (const [from, dests] of pos.allDests()) for (const to of dests) moves.push({ from, to });
    if (moves.length === 0) return null;
    const m = moves[random(moves.length)];
    const piece = pos.board.get(m.from);
    if (piece.role === 'pawn' && (m.to >> 3) % 7 === 0) m.promotion = 'queen';
    pos.play(m);
  }
  // The rights as file letters (Shredder-FEN), so that the rooks are named.
  const fields = makeFen(pos.toSetup()).split(' ');
  let rights = '';
  for (const color of ['white', 'black'])
    for (const side of ['h', 'a']) {
      const rook = pos.castles.rook[color][side];
      if (rook === undefined) continue;
      const letter = String.fromCharCode(97 + (rook & 7));
      rights += color === 'white' ? letter.toUpperCase() : letter;
    }
  fields[2] = rights || '-';
  return fields.join(' ');
}

// Whether a FEN keeps a castling right on a rook off the a- and h-files.
function innerRights(fen) {
  return /[B-Gb-g]/.test(fen.split(' ')[2]);
}

class Engine {
  constructor(command) {
    this.proc = spawn(command, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.waiters = [];
    this.proc.stdout.on('data', (d) => {
      this.buffer += d;
      this.wake();
    });
    this.send('uci');
    this.send('setoption name UCI_Chess960 value true');
  }
  send(line) {
    this.proc.stdin.write(line + '\n');
  }
  wake() {
    for (const w of [...this.waiters]) {
      const m = this.buffer.match(w.re);
      if (m) {
        this.buffer = this.buffer.slice(m.index + m[0].length);
        this.waiters.splice(this.waiters.indexOf(w), 1);
        w.resolve(m);
      }
    }
  }
  wait(re) {
    return new Promise((resolve) => {
      this.waiters.push({ re, resolve });
      this.wake();
    });
  }
  async perft(fen, depth) {
    this.send(`position fen ${fen}`);
    this.send(`go perft ${depth}`);
    const m = await this.wait(/Nodes searched: (\d+)/);
    return Number(m[1]);
  }
}

async function line(engine, fen, depth) {
  const counts = [];
  for (let d = 1; d <= depth; d++) counts.push(`;D${d} ${await engine.perft(fen, d)}`);
  return `${fen} ${counts.join(' ')}`;
}

async function main() {
  const engine = new Engine(process.argv[2] || 'stockfish');
  const out = { push: (line) => process.stdout.write(line + '\n') };
  out.push('# Chess960 perft counts: FEN ;D<depth> <leaf nodes> ...');
  out.push('# Made by: node scripts/perft960-table.mjs /usr/games/stockfish > tests/moves/perft960.epd');
  out.push('# (Debian\'s stockfish 15.1, setoption name UCI_Chess960 value true, go perft N).');
  out.push('# The 960 start positions in their usual order (518 is the standard one),');
  out.push('# castling rights alternately as file letters and as KQkq; every 16th to depth 5.');
  for (let n = 0; n < 960; n++) {
    const r = backRank(n);
    out.push(await line(engine, startFen(r, r, n % 2 === 1), n % 16 === 0 ? 5 : 4));
  }
  out.push('# Positions after random play with castling rights on inner files.');
  let found = 0;
  while (found < 40) {
    const r = backRank(random(960));
    const fen = randomPlay(startFen(r, r, true), 6 + random(24));
    if (!fen || !innerRights(fen)) continue;
    out.push(await line(engine, fen, found % 4 === 0 ? 5 : 4));
    found++;
  }
  out.push('# Double Fischer Random: the two sides start from different back ranks.');
  for (let k = 0; k < 40; k++) {
    const w = backRank(random(960));
    const b = backRank(random(960));
    const start = startFen(w, b, k % 2 === 0);
    const fen = k < 20 ? start : randomPlay(start, 4 + random(20));
    if (!fen) continue;
    out.push(await line(engine, fen, k % 5 === 0 ? 5 : 4));
  }
  engine.send('quit');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
