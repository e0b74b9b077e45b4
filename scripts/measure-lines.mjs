// Measures the lines the engine shows, as a GUI reads them (run through
// scripts/measure-lines, which finds the engine and chess.js):
//
//   node scripts/measure-lines.mjs --modules DIR --engine PATH --set NAME=FILE ...
//        [--depth N] [--ponder-searches N] [--seed N] [--games N]
//
// For every set (one FEN a line, # comments) it searches each position to
// the depth twice in one process, after Clear Hash: the first search is the
// one a fresh process makes, the second finds the table of the first. Of
// the last line (multipv 1) before bestmove it counts how many are full (at
// least the depth in moves), end in mate, end in a draw (stalemate, the
// fifty-move rule, too little material, or the line stops where its next
// move would repeat a position of the line), or are short; one-move lines
// whose position after the move is neither over nor has a single reply; and
// second lines shorter than the first. Over every line printed it counts the
// mate scores: "score mate N" lines whose line ends in that mate with N from
// its length, those that do not, and mates left as "score cp +-30000".
// Then, with Ponder true, it runs the random searches (clocks, a 500-node
// search, depth 1, movetime 50 in turn, positions from the sets and from
// random play) and counts the bestmoves that name a ponder move among those
// after which the game goes on. Figures go to standard output; the lines
// that fall short go to standard error.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

function fail(message) {
  process.stderr.write(`measure-lines: ${message}\n`);
  process.exit(1);
}

function parseArguments(argv) {
  const args = { depth: 9, ponderSearches: 200, seed: 1, games: 6, sets: [] };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (value === undefined) fail(`${name} needs a value`);
    if (name === '--set') {
      const eq = value.indexOf('=');
      if (eq < 1) fail('--set takes NAME=FILE');
      args.sets.push({ name: value.slice(0, eq), file: value.slice(eq + 1) });
    } else if (name === '--modules') args.modules = value;
    else if (name === '--engine') args.engine = value;
    else if (name === '--depth') args.depth = Number(value);
    else if (name === '--ponder-searches') args.ponderSearches = Number(value);
    else if (name === '--seed') args.seed = Number(value);
    else if (name === '--games') args.games = Number(value);
    else fail(`unknown argument ${name}`);
  }
  if (!args.modules || !args.engine || args.sets.length === 0) fail('--modules, --engine and --set are needed');
  return args;
}

const args = parseArguments(process.argv.slice(2));
const require = createRequire(resolve(args.modules) + '/');
const { Chess } = require('chess.js');

// The engine as a child process, read line by line.
class Engine {
  constructor(path) {
    this.child = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.lines = [];
    this.waiter = null;
    this.child.stdout.on('data', (data) => {
      this.buffer += data.toString();
      let at;
      while ((at = this.buffer.indexOf('\n')) >= 0) {
        this.lines.push(this.buffer.slice(0, at));
        this.buffer = this.buffer.slice(at + 1);
      }
      if (this.waiter) this.waiter();
    });
    this.child.on('exit', () => {
      this.exited = true;
      if (this.waiter) this.waiter();
    });
  }

  send(line) {
    this.child.stdin.write(line + '\n');
  }

  // Every line up to and including the first that `done` accepts.
  async readUntil(done) {
    const out = [];
    for (;;) {
      while (this.lines.length > 0) {
        const line = this.lines.shift();
        out.push(line);
        if (done(line)) return out;
      }
      if (this.exited) fail(`the engine ended; last lines:\n${out.slice(-5).join('\n')}`);
      await new Promise((wake) => {
        this.waiter = wake;
      });
      this.waiter = null;
    }
  }

  async sync() {
    this.send('isready');
    await this.readUntil((l) => l === 'readyok');
  }

  async quit() {
    this.send('quit');
    if (!this.exited) await new Promise((wake) => this.child.on('exit', wake));
  }
}

// A pv line: its multipv number (0: none), score kind and value, moves.
function parsePv(line) {
  const m = line.match(/^info (?:multipv (\d+) )?depth (\d+) .*?score (cp|mate) (-?\d+)(?: (?:lower|upper)bound)? .* pv (.*)$/);
  if (!m) return null;
  return {
    multipv: m[1] ? Number(m[1]) : 0,
    depth: Number(m[2]),
    kind: m[3],
    score: Number(m[4]),
    moves: m[5].trim().split(' '),
    text: line,
  };
}

// The position key without the move counters.
const keyOf = (board) => board.fen().split(' ').slice(0, 4).join(' ');

// Plays the moves (long algebraic) on a board set to fen; null when one is illegal.
function play(fen, moves) {
  const board = new Chess(fen);
  const keys = [keyOf(board)];
  for (const move of moves) {
    try {
      board.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
    } catch {
      return null;
    }
    keys.push(keyOf(board));
  }
  return { board, keys };
}

// How a line ends: 'mate', 'draw' (stalemate, fifty moves, material, or its
// next move would repeat a position of the line), or 'open'.
function lineEnd(fen, moves) {
  const played = play(fen, moves);
  if (!played) return 'illegal';
  const { board, keys } = played;
  if (board.isCheckmate()) return 'mate';
  if (board.isStalemate() || board.isInsufficientMaterial() || board.isDrawByFiftyMoves()) return 'draw';
  for (const move of board.moves({ verbose: true })) {
    board.move(move);
    const repeats = keys.includes(keyOf(board));
    board.undo();
    if (repeats) return 'draw';
  }
  return 'open';
}

// Whether the position after the line's one move is over or has one reply.
function oneMoveExcused(fen, moves) {
  const played = play(fen, moves);
  return !played || played.board.isGameOver() || played.board.moves().length === 1;
}

// Reads every line of one search up to bestmove.
async function search(engine, fen, go) {
  engine.send(`position fen ${fen}`);
  engine.send(go);
  return engine.readUntil((l) => l.startsWith('bestmove'));
}

// The last line numbered 1 (or unnumbered) before bestmove.
function finalLine(lines) {
  let last = null;
  for (const line of lines) {
    const pv = parsePv(line);
    if (pv && pv.multipv <= 1) last = pv;
  }
  return last;
}

// No evaluation reaches this many centipawns: a score beyond it is a mate
// or a window's edge, never one to show.
const EVAL_SCORE_MAX = 12800;

// Whether the line, played after the game's positions (keys), passes a
// position that repeats an earlier one of the game or of the line: it may
// end on the repeated position, never go on after it.
function passesRepetition(fen, moves, gameKeys) {
  const played = play(fen, moves);
  if (!played) return false;
  const seen = new Set(gameKeys.slice(0, -1));
  const keys = played.keys;
  for (let i = 0; i < keys.length - 1; ++i) {
    if (seen.has(keys[i]) && i > 0) return true;
    seen.add(keys[i]);
  }
  return false;
}

// Counts the scores out of the evaluation's range and the lines through a
// repetition of every pv line into tally.
function tallyTruth(fen, lines, tally, gameKeys = []) {
  for (const line of lines) {
    const pv = parsePv(line);
    if (!pv) continue;
    ++tally.lines;
    const bounded = / (lower|upper)bound /.test(line);
    if (pv.kind === 'cp' && Math.abs(pv.score) > EVAL_SCORE_MAX) {
      ++tally[bounded ? 'boundOutOfRange' : 'exactOutOfRange'];
      process.stderr.write(`score out of range: ${fen} | ${line}\n`);
    }
    if (passesRepetition(fen, pv.moves, gameKeys.length ? gameKeys : [keyOf(new Chess(fen))])) {
      ++tally.throughRepetition;
      process.stderr.write(`line through a repetition: ${fen} | ${line}\n`);
    }
  }
}

// Counts the mate scores of every pv line into tally.
function tallyMates(fen, lines, tally) {
  tallyTruth(fen, lines, tally);
  for (const line of lines) {
    const pv = parsePv(line);
    if (!pv) continue;
    if (pv.kind === 'cp' && Math.abs(pv.score) === 30000) {
      ++tally.mateAsCp;
      process.stderr.write(`mate left as cp: ${fen} | ${line}\n`);
    }
    if (pv.kind !== 'mate') continue;
    const plies = pv.moves.length;
    const expected = plies % 2 === 1 ? (plies + 1) / 2 : -plies / 2;
    if (lineEnd(fen, pv.moves) === 'mate' && pv.score === expected) ++tally.mateShown;
    else {
      ++tally.mateWrong;
      process.stderr.write(`mate line wrong: ${fen} | ${line}\n`);
    }
  }
}

function readFens(file) {
  return readFileSync(file, 'utf8')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'));
}

// The bench positions, read from the header that holds them.
function benchFens(file) {
  return [...readFileSync(file, 'utf8').matchAll(/^\s*"([^"]+ [wb] [^"]+)",$/gm)].map((m) => m[1]);
}

async function measureSet(set, tally) {
  const fens = set.file.endsWith('.h') ? benchFens(set.file) : readFens(set.file);
  const engine = new Engine(args.engine);
  const counts = { positions: fens.length, full: 0, mate: 0, draw: 0, short: 0, oneMove: 0, shorterSecond: 0 };
  const lengths = [];
  for (const fen of fens) {
    engine.send('setoption name Clear Hash');
    let firstLength = 0;
    let firstText = '';
    for (let round = 0; round < 2; ++round) {
      const lines = await search(engine, fen, `go depth ${args.depth}`);
      tallyMates(fen, lines, tally);
      const last = finalLine(lines);
      if (!last) continue;
      const n = last.moves.length;
      const end = n >= args.depth ? 'full' : lineEnd(fen, last.moves);
      if (round === 0) {
        firstLength = n;
        firstText = last.text;
        lengths.push(n);
        ++counts[end === 'full' || end === 'mate' || end === 'draw' ? end : 'short'];
        if (end !== 'full' && end !== 'mate' && end !== 'draw')
          process.stderr.write(`short (${set.name}): ${fen} | ${last.text}\n`);
        if (n === 1 && !oneMoveExcused(fen, last.moves)) ++counts.oneMove;
      } else if (n < firstLength && end !== 'mate' && end !== 'draw') {
        ++counts.shorterSecond;
        process.stderr.write(`second line shorter: ${fen}\n  first:  ${firstText}\n  second: ${last.text}\n`);
      }
    }
  }
  await engine.quit();
  lengths.sort((a, b) => a - b);
  const share = (100 * (counts.full + counts.mate + counts.draw)) / counts.positions;
  console.log(
    `${set.name}: ${counts.positions} positions at depth ${args.depth}: ${counts.full} full, ${counts.mate} mate, ` +
      `${counts.draw} draw, ${counts.short} short (${share.toFixed(1)}% full or ended); ` +
      `one-move lines unexcused ${counts.oneMove}; second search shorter ${counts.shorterSecond}; ` +
      `length min ${lengths[0]} median ${lengths[lengths.length >> 1]} mean ${(lengths.reduce((a, b) => a + b, 0) / lengths.length).toFixed(2)}`,
  );
}

// A small seeded generator (xorshift32).
function random(state) {
  let x = state.value;
  x ^= x << 13;
  x >>>= 0;
  x ^= x >>> 17;
  x ^= x << 5;
  x >>>= 0;
  state.value = x;
  return x;
}

async function measurePonder(fens) {
  const engine = new Engine(args.engine);
  engine.send('setoption name Ponder value true');
  const state = { value: args.seed >>> 0 || 1 };
  const kinds = ['clock', 'go nodes 500', 'go depth 1', 'go movetime 50'];
  const counts = { searches: 0, goesOn: 0, withPonder: 0, illegal: 0 };
  const byKind = Object.fromEntries(kinds.map((k) => [k, { goesOn: 0, withPonder: 0 }]));
  while (counts.searches < args.ponderSearches) {
    // A position from the sets, or the start, with up to 12 random moves after it.
    const pick = random(state) % (fens.length + 8);
    const board = new Chess(pick < fens.length ? fens[pick] : undefined);
    const extra = random(state) % 13;
    for (let i = 0; i < extra && !board.isGameOver(); ++i) {
      const moves = board.moves();
      board.move(moves[random(state) % moves.length]);
    }
    if (board.isGameOver()) continue;
    const fen = board.fen();
    const kind = kinds[counts.searches % kinds.length];
    const clock = 1000 + (random(state) % 60000);
    const go = kind === 'clock' ? `go wtime ${clock} btime ${clock} winc 100 binc 100` : kind;
    ++counts.searches;
    const lines = await search(engine, fen, go);
    const words = lines[lines.length - 1].split(' ');
    const best = words[1];
    const after = play(fen, [best]);
    if (!after) fail(`illegal bestmove ${best} in ${fen}`);
    if (after.board.isGameOver()) continue;
    ++counts.goesOn;
    ++byKind[kind].goesOn;
    if (words[2] === 'ponder') {
      if (!play(fen, [best, words[3]])) ++counts.illegal;
      else {
        ++counts.withPonder;
        ++byKind[kind].withPonder;
      }
    } else {
      process.stderr.write(`no ponder move (${kind}): ${fen} | ${lines[lines.length - 1]}\n`);
    }
  }
  await engine.quit();
  const detail = kinds.map((k) => `${k} ${byKind[k].withPonder}/${byKind[k].goesOn}`).join(', ');
  console.log(
    `ponder: ${counts.searches} searches, ${counts.withPonder} of ${counts.goesOn} bestmoves after which the game ` +
      `goes on name a ponder move (${detail}); illegal ponder moves ${counts.illegal}`,
  );
}

// MultiPV 3 searches of every position, and games the engine plays against
// itself from some of them, whose lines are read against the game's
// positions (a line may not go on through a position of the game).
async function measureMultiPvAndGames(fens, tally) {
  const engine = new Engine(args.engine);
  engine.send('setoption name MultiPV value 3');
  for (const fen of fens) {
    engine.send('setoption name Clear Hash');
    const lines = await search(engine, fen, `go depth ${Math.max(args.depth - 2, 1)}`);
    tallyTruth(fen, lines, tally);
  }
  engine.send('setoption name MultiPV value 1');
  for (let g = 0; g < args.games && g < fens.length; ++g) {
    const start = fens[(g * 7) % fens.length];
    const board = new Chess(start);
    const moves = [];
    engine.send('ucinewgame');
    while (!board.isGameOver() && moves.length < 120) {
      engine.send(`position fen ${start}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
      engine.send('go nodes 20000');
      const lines = await engine.readUntil((l) => l.startsWith('bestmove'));
      const replay = new Chess(start);
      const keys = [keyOf(replay)];
      for (const m of moves) {
        replay.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
        keys.push(keyOf(replay));
      }
      tallyTruth(replay.fen(), lines, tally, keys);
      const best = lines[lines.length - 1].split(' ')[1];
      board.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
      moves.push(best);
    }
  }
  await engine.quit();
}

const tally = { mateShown: 0, mateWrong: 0, mateAsCp: 0, lines: 0, exactOutOfRange: 0, boundOutOfRange: 0, throughRepetition: 0 };
const allFens = [];
for (const set of args.sets) {
  await measureSet(set, tally);
  allFens.push(...(set.file.endsWith('.h') ? benchFens(set.file) : readFens(set.file)));
}
console.log(
  `mate scores over every line: ${tally.mateShown} score mate lines end in their mate, ` +
    `${tally.mateWrong} do not, ${tally.mateAsCp} mates left as cp +-30000`,
);
if (args.games >= 0) await measureMultiPvAndGames(allFens, tally);
console.log(
  `over ${tally.lines} lines (depth ${args.depth} twice, MultiPV 3, ${args.games} games): ` +
    `${tally.exactOutOfRange} exact scores beyond +-${EVAL_SCORE_MAX} cp, ${tally.boundOutOfRange} bounds beyond it, ` +
    `${tally.throughRepetition} lines through a repeated position`,
);
if (args.ponderSearches > 0) await measurePonder(allFens);
