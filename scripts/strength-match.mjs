// The match runner of scripts/strength, for machines without cutechess-cli or
// fastchess: plays ENGINE against OPPONENT over the opening lines, each line
// twice with the colours swapped, under a clock with increment, and referees
// every game with chess.js (legal moves, mate, stalemate, threefold
// repetition, the fifty-move rule, insufficient material).
//
//   node scripts/strength-match.mjs --modules DIR --engine PATH --opponent PATH
//        --openings FILE --games N --tc BASE+INC --level L [--margin MS]
//        [--max-plies N] [--opponent-option NAME=VALUE ...] [--pgn FILE]
//        [--engine-option NAME=VALUE ...] [--ponder engine|opponent|both]
//
// ENGINE and OPPONENT are programs, or commands whose words are separated by
// spaces (--engine "wine build-windows/vantroc.exe").
// An opening line is "moves | fen" (the FEN optional, checked), or "fen FEN"
// to start from that position. DIR holds node_modules/chess.js. For every
// game it prints one record on standard output:
//   game LEVEL INDEX COLOUR SCORE REASON FAULT PLIES
// COLOUR is the engine's (w or b), SCORE the engine's (1, 0.5 or 0), REASON
// how the game ended (mate, stalemate, threefold, fifty, material, cap, time,
// illegal, crash), FAULT who lost by a fault (engine, opponent or -). Before
// the games it prints "name engine ..." and "name opponent ..." with the id
// names. Progress goes to standard error. A faulty engine loses the game:
//   - illegal: its bestmove is not a legal move of the position;
//   - time: its bestmove came after its clock plus the margin had run out;
//   - crash: its process ended, or it gave no bestmove even after stop.
// A faulty engine is restarted for the next game.
// With --ponder, the named side(s) get "setoption name Ponder value true" and
// ponder as a GUI has them do: after "bestmove M ponder R" the runner sends
// the position after R with "go ponder" and the clocks, then "ponderhit" when
// the opponent plays R (the clock runs from there) or "stop" (its bestmove
// discarded) and a new go when it does not. A bestmove before ponderhit or
// stop is a fault ("premature", a loss). At the end it prints
//   ponder LEVEL PONDERS HITS PREMATURE
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { appendFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';

// Milliseconds an engine has to answer uci and isready.
const HANDSHAKE_MS = 10000;
// Milliseconds an engine whose flag fell has to answer stop before it counts as hung.
const STOP_MS = 2000;

function fail(message) {
  process.stderr.write(`strength-match: ${message}\n`);
  process.exit(1);
}

function parseArguments(argv) {
  const single = {};
  const options = [];
  const engineOptions = [];
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i];
    const value = argv[i + 1];
    if (!name.startsWith('--') || value === undefined) fail(`bad argument ${name}`);
    if (name === '--opponent-option') options.push(value);
    else if (name === '--engine-option') engineOptions.push(value);
    else single[name.slice(2)] = value;
  }
  for (const needed of ['modules', 'engine', 'opponent', 'openings', 'games', 'tc', 'level'])
    if (single[needed] === undefined) fail(`--${needed} is missing`);
  const tc = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(single.tc);
  if (!tc) fail(`--tc must be BASE+INC in seconds, not ${single.tc}`);
  const games = Number(single.games);
  if (!Number.isInteger(games) || games < 1) fail('--games must be a positive whole number');
  return {
    ...single,
    games,
    baseMs: Math.round(Number(tc[1]) * 1000),
    incMs: Math.round(Number(tc[2]) * 1000),
    margin: Number(single.margin ?? 100),
    maxPlies: Number(single['max-plies'] ?? 600),
    opponentOptions: options,
    engineOptions,
    ponder: single.ponder ?? 'none',
  };
}

const config = parseArguments(process.argv.slice(2));
const { Chess } = createRequire(resolve(config.modules, 'package.json'))('chess.js');

// The opening lines: "moves | fen", comments after #. The moves must lead to
// the FEN. A line "fen FEN" starts the games from that position instead.
// Each opening is { fen, moves }, fen null for the start position.
function readOpenings(file) {
  const openings = [];
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    if (line.startsWith('fen ')) {
      const fen = line.slice(4).trim();
      try {
        new Chess(fen);
      } catch (error) {
        fail(`opening "${line}": ${error.message}`);
      }
      openings.push({ fen, moves: [] });
      continue;
    }
    const [moves, fen] = line.split('|').map(s => s.trim());
    const board = new Chess();
    for (const move of moves.split(/\s+/))
      if (!playText(board, move)) fail(`opening "${moves}": ${move} is not legal`);
    if (fen && board.fen() !== fen) fail(`opening "${moves}" leads to ${board.fen()}, not ${fen}`);
    openings.push({ fen: null, moves: moves.split(/\s+/) });
  }
  if (openings.length === 0) fail(`no opening lines in ${file}`);
  return openings;
}

// Plays a move given in long algebraic form if it is exactly one of the
// legal moves (promotion letter included); returns whether it was.
function playText(board, text) {
  if (!/^[a-h][1-8][a-h][1-8][nbrq]?$/.test(text)) return false;
  const moves = board.moves({ square: text.slice(0, 2), verbose: true });
  const move = moves.find(m => m.from + m.to + (m.promotion ?? '') === text);
  if (!move) return false;
  board.move(move);
  return true;
}

// One engine process and the lines it writes.
class Engine {
  constructor(path, options) {
    this.path = path;
    this.options = options;
    this.process = null;
    this.waiter = null;
    this.name = path;
  }

  alive() {
    return this.process !== null && !this.spawnError && this.process.exitCode === null &&
      this.process.signalCode === null;
  }

  // Starts the process and waits for uciok and readyok.
  async start() {
    const [program, ...args] = existsSync(this.path) ? [this.path] : this.path.split(/\s+/);
    const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    this.process = child;
    this.spawnError = null;
    this.stderr = '';
    let pending = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', chunk => {
      pending += chunk;
      let end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, end).replace(/\r$/, '');
        pending = pending.slice(end + 1);
        if (this.waiter && this.process === child) this.waiter.line(line);
      }
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', chunk => { this.stderr = (this.stderr + chunk).slice(-2000); });
    child.stdin.on('error', () => {});
    child.on('error', error => {
      this.spawnError = error.message;
      if (this.waiter && this.process === child) this.waiter.exit();
    });
    child.on('exit', () => { if (this.waiter && this.process === child) this.waiter.exit(); });
    this.send('uci');
    const reply = await this.expect(line => line === 'uciok', HANDSHAKE_MS);
    if (!reply.ok) throw new Error(`${this.path} gave no uciok (${this.describe(reply)})`);
    for (const line of reply.lines) if (line.startsWith('id name ')) this.name = line.slice(8).trim();
    for (const option of this.options) {
      const [name, value] = option.split('=');
      if (!reply.lines.some(line => line.startsWith(`option name ${name} type`)))
        throw new Error(`${this.name} has no option ${name}`);
      this.send(`setoption name ${name} value ${value}`);
    }
    if (!(await this.ready())) throw new Error(`${this.path} gave no readyok`);
  }

  send(line) {
    if (this.alive()) this.process.stdin.write(line + '\n');
  }

  // Collects lines until one satisfies the test, the process ends, or ms pass.
  expect(test, ms) {
    return new Promise(resolve => {
      const lines = [];
      const finish = result => {
        clearTimeout(timer);
        this.waiter = null;
        resolve({ ...result, lines });
      };
      const timer = setTimeout(() => finish({ ok: false, timeout: true }), ms);
      this.waiter = {
        line: line => {
          lines.push(line);
          if (test(line)) finish({ ok: true, line });
        },
        exit: () => finish({ ok: false, exited: true }),
      };
      if (!this.alive()) finish({ ok: false, exited: true });
    });
  }

  async ready() {
    this.send('isready');
    return (await this.expect(line => line === 'readyok', HANDSHAKE_MS)).ok;
  }

  describe(reply) {
    if (reply.exited) {
      const status = this.process.exitCode ?? this.process.signalCode ?? this.spawnError;
      const tail = this.stderr.trim().split('\n').slice(-2).join(' / ');
      return `process ended (${status})${tail ? ': ' + tail : ''}`;
    }
    return 'no answer';
  }

  // Ends the process: quit, then a kill if it is still there.
  async close() {
    if (!this.alive()) return;
    const child = this.process;
    const ended = new Promise(resolve => child.once('exit', resolve));
    this.send('quit');
    const timer = setTimeout(() => child.kill('SIGKILL'), 1000);
    await ended;
    clearTimeout(timer);
  }
}

// Counts the last info line with a pv before a bestmove (the line a GUI
// shows) when its pv is not a line of legal moves from the position.
function checkPv(fen, lines, stats) {
  const line = lines.findLast(l => l.startsWith('info') && / pv /.test(l));
  if (!line) return;
  stats.pvLines++;
  const board = new Chess(fen);
  for (const move of / pv (.*)$/.exec(line)[1].trim().split(/\s+/)) {
    if (!playText(board, move)) {
      stats.badPv++;
      if (stats.badPv <= 3) process.stderr.write(`  illegal pv move ${move} in "${line}" (${fen})\n`);
      return;
    }
  }
}

// The position command for the opening's start and the moves played since.
function positionCommand(opening, moves) {
  const start = opening.fen ? `fen ${opening.fen}` : 'startpos';
  return moves.length ? `position ${start} moves ${moves.join(' ')}` : `position ${start}`;
}

// Starts pondering for a player that has just played: the position after its
// expected reply, go ponder with the clocks as they stand. Lines that come
// before ponderhit or stop are kept in ponder.lines (a bestmove there is
// premature). Returns the ponder state, or null when there is nothing to ponder on.
function startPonder(player, opening, played, board, bestLine, clock, stats) {
  const reply = /\sponder\s+(\S+)/.exec(bestLine)?.[1];
  if (!reply || board.isGameOver()) return null;
  const after = new Chess(board.fen());
  if (!playText(after, reply)) return null;
  player.send(positionCommand(opening, [...played, reply]));
  player.send(`go ponder wtime ${Math.max(0, Math.round(clock[0]))} btime ${Math.max(0, Math.round(clock[1]))}` +
    ` winc ${config.incMs} binc ${config.incMs}`);
  stats.ponders++;
  const ponder = { reply, lines: [], premature: false };
  player.waiter = {
    line: line => {
      ponder.lines.push(line);
      if (line.startsWith('bestmove')) ponder.premature = true;
    },
    exit: () => {},
  };
  return ponder;
}

// Plays one game; returns the record fields from the engine's side.
async function playGame(index, engine, opponent, openings, stats) {
  const engineWhite = index % 2 === 0;
  const opening = openings[Math.floor(index / 2) % openings.length];
  const players = engineWhite ? [engine, opponent] : [opponent, engine];
  const board = opening.fen ? new Chess(opening.fen) : new Chess();
  const played = [];
  for (const move of opening.moves) {
    playText(board, move);
    played.push(move);
  }
  const finish = (reason, whiteScore, faulty) => {
    const score = engineWhite ? whiteScore : 1 - whiteScore;
    const fault = faulty === null ? '-' : faulty === engine ? 'engine' : 'opponent';
    return { score, reason, fault, board, played, opening };
  };

  for (const player of players) {
    try {
      if (!player.alive()) await player.start();
      player.send('ucinewgame');
      if (!(await player.ready())) throw new Error('no readyok');
    } catch (error) {
      process.stderr.write(`  ${player.name}: ${error.message}\n`);
      await player.close();
      return finish('crash', player === players[0] ? 0 : 1, player);
    }
  }

  const clock = [config.baseMs, config.baseMs];
  const pondering = [null, null];
  for (;;) {
    const side = board.turn() === 'w' ? 0 : 1;
    const player = players[side];
    const whiteLoses = side === 0 ? 0 : 1;
    const fen = board.fen();
    const ponder = pondering[side];
    pondering[side] = null;
    if (ponder?.premature) {
      process.stderr.write(`  ${player.name} gave a bestmove while pondering at ply ${played.length + 1}\n`);
      stats.premature++;
      await player.close();
      return finish('premature', whiteLoses, player);
    }
    const hit = ponder !== null && played[played.length - 1] === ponder.reply;
    if (ponder !== null && !hit) {
      // A miss: stop, and the bestmove of the ponder search is discarded.
      player.send('stop');
      const discarded = await player.expect(line => line.startsWith('bestmove'), STOP_MS);
      if (!discarded.ok) {
        process.stderr.write(`  ${player.name} gave no bestmove after stop while pondering\n`);
        await player.close();
        return finish('crash', whiteLoses, player);
      }
    }
    const start = process.hrtime.bigint();
    if (hit) {
      stats.hits++;
      player.send('ponderhit');
    } else {
      player.send(positionCommand(opening, played));
      player.send(`go wtime ${Math.max(0, Math.round(clock[0]))} btime ${Math.max(0, Math.round(clock[1]))}` +
        ` winc ${config.incMs} binc ${config.incMs}`);
    }
    let reply = await player.expect(line => line.startsWith('bestmove'), Math.max(0, clock[side]) + config.margin);
    const spent = Number(process.hrtime.bigint() - start) / 1e6;
    if (reply.exited) {
      process.stderr.write(`  ${player.name} ${player.describe(reply)} at ply ${played.length + 1}\n`);
      return finish('crash', whiteLoses, player);
    }
    if (!reply.ok) {
      // The flag fell: a late bestmove is a time loss, none at all a hang.
      player.send('stop');
      const late = await player.expect(line => line.startsWith('bestmove'), STOP_MS);
      if (!late.ok) {
        process.stderr.write(`  ${player.name} gave no bestmove even after stop at ply ${played.length + 1}\n`);
        await player.close();
        return finish('crash', whiteLoses, player);
      }
      process.stderr.write(`  ${player.name} lost on time at ply ${played.length + 1}\n`);
      await player.close();
      return finish('time', whiteLoses, player);
    }
    if (player === engine) checkPv(fen, reply.lines, stats);
    if (spent > clock[side] + config.margin) {
      process.stderr.write(`  ${player.name} lost on time at ply ${played.length + 1} (${spent.toFixed(0)} ms spent)\n`);
      await player.close();
      return finish('time', whiteLoses, player);
    }
    clock[side] = Math.max(0, clock[side] - spent) + config.incMs;
    const move = reply.line.split(/\s+/)[1] ?? '';
    if (!playText(board, move)) {
      process.stderr.write(`  ${player.name} played the illegal move "${move}" in ${fen}\n`);
      await player.close();
      return finish('illegal', whiteLoses, player);
    }
    played.push(move);
    if (player.ponders) pondering[side] = startPonder(player, opening, played, board, reply.line, clock, stats);
    if (board.isCheckmate()) return finish('mate', 1 - whiteLoses, null);
    if (board.isStalemate()) return finish('stalemate', 0.5, null);
    if (board.isInsufficientMaterial()) return finish('material', 0.5, null);
    if (board.isThreefoldRepetition()) return finish('threefold', 0.5, null);
    if (board.isDrawByFiftyMoves()) return finish('fifty', 0.5, null);
    if (played.length >= config.maxPlies) return finish('cap', 0.5, null);
  }
}

function pgnText(game, index, engine, opponent) {
  const engineWhite = index % 2 === 0;
  const whiteScore = engineWhite ? game.score : 1 - game.score;
  const result = whiteScore === 1 ? '1-0' : whiteScore === 0 ? '0-1' : '1/2-1/2';
  const tags = [
    ['Event', `strength ladder, UCI_Elo ${config.level}`],
    ['Round', String(index + 1)],
    ['White', engineWhite ? engine.name : opponent.name],
    ['Black', engineWhite ? opponent.name : engine.name],
    ['Result', result],
    ['TimeControl', config.tc],
    ['Termination', game.reason],
    ['Opening', game.opening.fen ?? game.opening.moves.join(' ')],
  ];
  if (game.opening.fen) tags.push(['SetUp', '1'], ['FEN', game.opening.fen]);
  // chess.js ends the movetext with its own result, "*" without a Result header.
  const moves = game.board.pgn({ maxWidth: 80 }).replace(/^\[.*\]\n/gm, '').replace(/\s*\*$/, '').trim();
  return tags.map(([k, v]) => `[${k} "${v}"]`).join('\n') + `\n\n${moves} ${result}\n\n`;
}

async function main() {
  const openings = readOpenings(config.openings);
  const ponders = side => config.ponder === side || config.ponder === 'both';
  const engine = new Engine(config.engine, [...config.engineOptions, ...(ponders('engine') ? ['Ponder=true'] : [])]);
  const opponent = new Engine(config.opponent,
    [...config.opponentOptions, ...(ponders('opponent') ? ['Ponder=true'] : [])]);
  engine.ponders = ponders('engine');
  opponent.ponders = ponders('opponent');
  try {
    await engine.start();
    await opponent.start();
  } catch (error) {
    fail(error.message);
  }
  process.stdout.write(`name engine ${engine.name}\nname opponent ${opponent.name}\n`);
  if (config.pgn) writeFileSync(config.pgn, '');
  const stats = { pvLines: 0, badPv: 0, ponders: 0, hits: 0, premature: 0 };
  for (let index = 0; index < config.games; index++) {
    const game = await playGame(index, engine, opponent, openings, stats);
    const colour = index % 2 === 0 ? 'w' : 'b';
    process.stdout.write(`game ${config.level} ${index + 1} ${colour} ${game.score} ${game.reason} ${game.fault} ` +
      `${game.played.length}\n`);
    process.stderr.write(`UCI_Elo ${config.level} game ${index + 1}/${config.games}: ${engine.name} as ` +
      `${colour === 'w' ? 'White' : 'Black'} scores ${game.score} (${game.reason}, ${game.played.length} plies)\n`);
    if (config.pgn) appendFileSync(config.pgn, pgnText(game, index, engine, opponent));
  }
  process.stdout.write(`pv ${config.level} ${stats.pvLines} ${stats.badPv}\n`);
  if (config.ponder !== 'none')
    process.stdout.write(`ponder ${config.level} ${stats.ponders} ${stats.hits} ${stats.premature}\n`);
  await engine.close();
  await opponent.close();
}

main().catch(error => fail(error.stack ?? String(error)));
