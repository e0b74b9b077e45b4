// The page: a game against Vantroc at a chosen level, or the analysis of
// any position. Vantroc runs in a Web Worker (vantroc.js), talking UCI
// through messages; chessops keeps the rules, chessground draws the board.
import { Chessground } from 'chessground';
import { parseUci, makeUci, parseSquare, makeSquare, opposite } from 'chessops';
import { Chess, normalizeMove } from 'chessops/chess.js';
import { chessgroundDests } from 'chessops/compat.js';
import { makeFen, parseFen, INITIAL_FEN } from 'chessops/fen.js';
import { makeSanAndPlay } from 'chessops/san.js';

const $ = (id) => document.getElementById(id);

// ---- The engine: one worker, one search at a time -------------------------

const engine = { worker: new Worker('vantroc.js'), name: 'Vantroc', elo: null, ready: false };
// Searches whose bestmove is still to come; only the newest one's lines count.
let outstanding = 0;
let onInfo = null;
let onBest = null;
// Every line the engine wrote, for whoever wants to look (the tests do).
window.vantrocLines = [];

// Every command sent, likewise.
window.vantrocSent = [];

function send(line) {
  window.vantrocSent.push(line);
  engine.worker.postMessage(line);
}

// Starts a search after the given commands, stopping the one that runs.
function search(commands, go, info, best) {
  if (outstanding > 0) send('stop');
  for (const command of commands) send(command);
  send(go);
  outstanding += 1;
  onInfo = info;
  onBest = best;
}

// Stops the running search; its bestmove is not used.
function halt() {
  if (outstanding > 0) send('stop');
  onInfo = null;
  onBest = null;
}

engine.worker.onmessage = (event) => {
  const line = String(event.data);
  window.vantrocLines.push(line);
  const words = line.split(' ');
  if (words[0] === 'id' && words[1] === 'name') engine.name = words.slice(2).join(' ');
  else if (line.startsWith('option name UCI_Elo ')) {
    const field = (name) => Number(words[words.indexOf(name) + 1]);
    engine.elo = { min: field('min'), max: field('max'), default: field('default') };
  } else if (line === 'uciok') {
    engineReady();
  } else if (words[0] === 'bestmove') {
    outstanding -= 1;
    if (outstanding === 0 && onBest) {
      const best = onBest;
      onBest = null;
      onInfo = null;
      best(words[1]);
    }
  } else if (words[0] === 'info' && outstanding === 1 && onInfo) {
    onInfo(words);
  } else if (line.startsWith('info string Vantroc needs')) {
    engine.refused = true;
    $('engine-status').textContent = line.slice(12);
  }
};
engine.worker.onerror = (event) => {
  if (!engine.refused) $('engine-status').textContent = `The engine stopped: ${event.message}`;
};
send('uci');

function engineReady() {
  engine.ready = true;
  $('engine-status').textContent = `${engine.name} is ready.`;
  const level = $('level');
  const elo = engine.elo || { min: 800, max: 1900, default: 1900 };
  for (let value = elo.min; value <= elo.max; value += 100) level.add(new Option(`${value}`, `${value}`));
  level.add(new Option('Full strength', 'full'));
  level.value = `${Math.min(elo.max, Math.max(elo.min, 1200))}`;
  const threads = $('threads');
  for (let count = 1; count <= (navigator.hardwareConcurrency || 1); count += 1) threads.add(new Option(`${count}`));
  for (const id of ['new-game', 'analyse', 'set-fen']) $(id).disabled = false;
}

// ---- The game --------------------------------------------------------------

const game = {
  startFen: INITIAL_FEN,
  position: Chess.default(),
  moves: [],        // {uci, san}
  keys: [],         // the position after each move (and the start) without its counters
  mode: 'idle',     // idle, play, analysis, over
  human: 'white',
  level: 'full',
  result: '*',
  clock: null,      // {white, black, increment} in ms, and the side whose time runs
};

// A position without its move counters, to count repetitions.
const positionKey = (position) => makeFen(position.toSetup()).split(' ').slice(0, 4).join(' ');

// The UCI text of a move: castling as the king's two-square step.
function uciText(position, move) {
  const piece = position.board.get(move.from);
  if (piece && piece.role === 'king') {
    const rook = position.board.get(move.to);
    if (rook && rook.role === 'rook' && rook.color === piece.color) {
      const from = makeSquare(move.from);
      return `${from}${move.to > move.from ? 'g' : 'c'}${from[1]}`;
    }
  }
  return makeUci(move);
}

// Plays a legal move on the game; false when the move is not legal.
function play(move) {
  const normal = normalizeMove(game.position, move);
  if (!game.position.isLegal(normal)) return false;
  const uci = uciText(game.position, normal);
  const san = makeSanAndPlay(game.position, normal);
  game.moves.push({ uci, san });
  game.keys.push(positionKey(game.position));
  return true;
}

// The end of the game, or null while it goes on.
function gameEnd() {
  const position = game.position;
  const winner = (color) => (color === 'white' ? '1-0' : '0-1');
  if (position.isCheckmate()) return { result: winner(opposite(position.turn)), text: 'checkmate' };
  if (position.isStalemate()) return { result: '1/2-1/2', text: 'stalemate' };
  if (position.isInsufficientMaterial()) return { result: '1/2-1/2', text: 'insufficient material' };
  const key = game.keys[game.keys.length - 1];
  if (game.keys.filter((k) => k === key).length >= 3) return { result: '1/2-1/2', text: 'threefold repetition' };
  if (position.halfmoves >= 100) return { result: '1/2-1/2', text: 'the fifty-move rule' };
  return null;
}

function showEnd(end) {
  game.mode = 'over';
  game.result = end.result;
  if (game.clock) game.clock.running = null;
  const who = end.result === '1-0' ? 'White wins' : end.result === '0-1' ? 'Black wins' : 'Draw';
  $('result').textContent = `${who} by ${end.text} (${end.result})`;
  $('result').dataset.result = end.result;
  $('resign').disabled = true;
  redraw();
}

// Sets up a new game from a FEN (null: the initial position).
function reset(fen) {
  const setup = parseFen(fen || INITIAL_FEN).unwrap();
  game.position = Chess.fromSetup(setup).unwrap();
  game.startFen = makeFen(game.position.toSetup());
  game.moves = [];
  game.keys = [positionKey(game.position)];
  game.result = '*';
  game.clock = null;
  $('result').textContent = '';
  delete $('result').dataset.result;
  $('pgn').value = '';
}

// ---- The board ---------------------------------------------------------------

const board = Chessground($('board'), {
  movable: { free: false, showDests: true, events: { after: userMove } },
  draggable: { enabled: true, showGhost: true },
  selectable: { enabled: true },
  premovable: { enabled: false },
  animation: { enabled: true, duration: 120 },
});

// Which side the user may move: the human's in a game, the side to move in analysis.
function movableColor() {
  if (game.mode === 'play') return game.position.turn === game.human ? game.human : undefined;
  if (game.mode === 'over') return undefined;
  return game.position.turn;
}

function redraw() {
  const position = game.position;
  const last = game.moves[game.moves.length - 1];
  const color = movableColor();
  board.set({
    fen: makeFen(position.toSetup()),
    turnColor: position.turn,
    check: position.isCheck() ? position.turn : false,
    lastMove: last ? [last.uci.slice(0, 2), last.uci.slice(2, 4)] : undefined,
    movable: { color, dests: color ? chessgroundDests(position) : new Map() },
  });
  $('board').dataset.fen = makeFen(position.toSetup());
  $('board').dataset.turn = position.turn;
  const list = $('moves');
  list.replaceChildren();
  for (let i = 0; i < game.moves.length; i += 2) {
    const item = document.createElement('li');
    item.textContent = game.moves.slice(i, i + 2).map((m) => m.san).join(' ');
    list.append(item);
  }
  list.scrollTop = list.scrollHeight;
  drawClocks();
}

// A move made on the board (drag or click): asks for the piece of a promotion first.
function userMove(orig, dest) {
  const from = parseSquare(orig);
  const to = parseSquare(dest);
  const piece = game.position.board.get(from);
  const lastRank = (to >> 3) === (game.position.turn === 'white' ? 7 : 0);
  if (piece && piece.role === 'pawn' && lastRank) {
    const chooser = $('promotion');
    chooser.hidden = false;
    chooser.onclick = (event) => {
      const role = event.target.closest('button')?.dataset.role;
      if (!role) return;
      chooser.hidden = true;
      afterUserMove({ from, to, promotion: role });
    };
    return;
  }
  afterUserMove({ from, to });
}

function afterUserMove(move) {
  if (!play(move)) {
    redraw();
    return;
  }
  if (game.mode === 'play') {
    const clock = game.clock;
    clock[game.human] += clock.increment;
    clock.running = game.position.turn;
    clock.since = performance.now();
  }
  const end = gameEnd();
  if (end) {
    halt();
    showEnd(end);
    return;
  }
  redraw();
  if (game.mode === 'play') engineMove();
  else if (game.mode === 'analysis') analyse();
}

// ---- Playing ---------------------------------------------------------------

function newGame() {
  halt();
  reset(null);
  const colour = $('colour').value;
  game.human = colour === 'random' ? (Math.random() < 0.5 ? 'white' : 'black') : colour;
  game.level = $('level').value;
  const [minutes, seconds] = $('clock').value.split('+').map(Number);
  game.clock = { white: minutes * 60000, black: minutes * 60000, increment: seconds * 1000, running: 'white',
                 since: performance.now() };
  game.mode = 'play';
  $('analysis').hidden = true;
  $('resign').disabled = false;
  board.set({ orientation: game.human });
  send('ucinewgame');
  redraw();
  if (game.position.turn !== game.human) engineMove();
}

function engineMove() {
  const clock = game.clock;
  const level = game.level === 'full'
      ? ['setoption name UCI_LimitStrength value false']
      : ['setoption name UCI_LimitStrength value true', `setoption name UCI_Elo value ${game.level}`];
  const moves = game.moves.map((m) => m.uci).join(' ');
  const position = `position fen ${game.startFen}${moves ? ` moves ${moves}` : ''}`;
  const go = `go wtime ${Math.max(1, Math.round(clock.white))} btime ${Math.max(1, Math.round(clock.black))} ` +
             `winc ${clock.increment} binc ${clock.increment}`;
  search(['setoption name MultiPV value 1', ...level, position], go, null, (text) => {
    if (game.mode !== 'play') return;
    const move = parseUci(text);
    const side = game.position.turn;
    if (!move || !play(move)) {
      $('engine-status').textContent = `The engine played an illegal move: ${text}`;
      $('engine-status').dataset.illegal = text;
      return;
    }
    clock[side] += clock.increment;
    clock.running = game.position.turn;
    clock.since = performance.now();
    const end = gameEnd();
    if (end) showEnd(end);
    else redraw();
  });
}

// The clocks, the engine's at the top; each tick takes the time that passed from the side to move.
function drawClocks() {
  const clock = game.clock;
  const show = (id, color) => {
    const element = $(id);
    // Hidden, the clock keeps its place, so that the board never moves
    // (chessground keeps the board's bounds to map the pointer to squares).
    element.style.visibility = clock ? 'visible' : 'hidden';
    if (!clock) return;
    const ms = Math.max(0, clock[color]);
    const minutes = Math.floor(ms / 60000);
    const seconds = Math.floor((ms % 60000) / 1000);
    const tenths = ms < 10000 ? `.${Math.floor((ms % 1000) / 100)}` : '';
    element.textContent = `${minutes}:${String(seconds).padStart(2, '0')}${tenths}`;
    element.classList.toggle('running', clock.running === color);
    element.classList.toggle('low', ms < 10000);
  };
  show('clock-top', opposite(game.human));
  show('clock-bottom', game.human);
}

setInterval(() => {
  const clock = game.clock;
  if (!clock || !clock.running || game.mode !== 'play') return;
  const now = performance.now();
  clock[clock.running] -= now - clock.since;
  clock.since = now;
  if (clock[clock.running] <= 0) {
    clock[clock.running] = 0;
    halt();
    const winner = opposite(clock.running);
    showEnd({ result: winner === 'white' ? '1-0' : '0-1', text: `time (${clock.running} ran out)` });
    return;
  }
  drawClocks();
}, 100);

function resign() {
  if (game.mode !== 'play') return;
  halt();
  showEnd({ result: game.human === 'white' ? '0-1' : '1-0', text: `resignation (${game.human} resigned)` });
}

// ---- Analysis --------------------------------------------------------------

// The score from white's side, as the engine gives it from the side to move's:
// "+0.35" (pawns), "#3" (white mates in 3), "#-2" (black mates in 2).
function scoreText(words) {
  const at = words.indexOf('score');
  if (at < 0) return null;
  const kind = words[at + 1];
  const value = Number(words[at + 2]) * (game.position.turn === 'white' ? 1 : -1);
  if (kind === 'mate') return `#${value}`;
  const pawns = value / 100;
  return `${pawns >= 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

// The line of an info line in SAN from the analysed position, as far as it is legal.
function lineText(words) {
  const at = words.indexOf('pv');
  if (at < 0) return '';
  const position = game.position.clone();
  const sans = [];
  for (const text of words.slice(at + 1)) {
    const move = parseUci(text);
    if (!move) break;
    const normal = normalizeMove(position, move);
    if (!position.isLegal(normal)) break;
    sans.push(makeSanAndPlay(position, normal));
  }
  return sans.join(' ');
}

function analyse() {
  game.mode = 'analysis';
  game.clock = null;
  $('analysis').hidden = false;
  $('resign').disabled = true;
  redraw();
  const lines = [];
  const end = gameEnd();
  if (end || game.position.isEnd()) {
    $('eval').textContent = end ? end.text : '–';
    $('lines').replaceChildren();
    halt();
    return;
  }
  const moves = game.moves.map((m) => m.uci).join(' ');
  search([
    'setoption name UCI_LimitStrength value false',
    `setoption name Threads value ${$('threads').value}`,
    `setoption name MultiPV value ${$('multipv').value}`,
    `position fen ${game.startFen}${moves ? ` moves ${moves}` : ''}`,
  ], 'go infinite', (words) => {
    const depth = words.indexOf('depth');
    const score = scoreText(words);
    if (depth < 0 || score === null || words.indexOf('pv') < 0) return;
    const multipv = words.indexOf('multipv') >= 0 ? Number(words[words.indexOf('multipv') + 1]) : 1;
    lines[multipv - 1] = `${score} ${lineText(words)}`;
    if (multipv === 1) {
      $('eval').textContent = score;
      $('eval').dataset.score = score;
      $('depth').textContent = `depth ${words[depth + 1]}`;
      const nps = words.indexOf('nps');
      if (nps >= 0) $('nps').textContent = `${Math.round(Number(words[nps + 1]) / 1000)} kN/s`;
    }
    $('lines').replaceChildren(...lines.filter(Boolean).map((text) => {
      const item = document.createElement('li');
      item.textContent = text;
      return item;
    }));
  }, () => {});
}

// ---- PGN ---------------------------------------------------------------------

function pgn() {
  const date = new Date().toISOString().slice(0, 10).replace(/-/g, '.');
  const vantroc = game.level === 'full' ? engine.name : `${engine.name} (level ${game.level})`;
  const white = game.clock || game.mode === 'over' ? (game.human === 'white' ? 'You' : vantroc) : '?';
  const black = game.clock || game.mode === 'over' ? (game.human === 'black' ? 'You' : vantroc) : '?';
  const headers = [['Event', 'Vantroc in the browser'], ['Site', location.host], ['Date', date],
                   ['White', white], ['Black', black], ['Result', game.result]];
  if (game.startFen !== INITIAL_FEN) headers.push(['SetUp', '1'], ['FEN', game.startFen]);
  const start = Chess.fromSetup(parseFen(game.startFen).unwrap()).unwrap();
  let number = start.fullmoves;
  let turn = start.turn;
  const words = [];
  game.moves.forEach((move, index) => {
    if (turn === 'white') words.push(`${number}.`);
    else if (index === 0) words.push(`${number}...`);
    words.push(move.san);
    if (turn === 'black') number += 1;
    turn = opposite(turn);
  });
  words.push(game.result);
  const text = [];
  let row = '';
  for (const word of words) {
    if (row && row.length + word.length + 1 > 79) {
      text.push(row);
      row = word;
    } else row = row ? `${row} ${word}` : word;
  }
  text.push(row);
  return `${headers.map(([name, value]) => `[${name} "${value}"]`).join('\n')}\n\n${text.join('\n')}\n`;
}

function exportPgn() {
  const text = pgn();
  $('pgn').value = text;
  const link = $('download-pgn');
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([text], { type: 'application/x-chess-pgn' }));
  link.hidden = false;
}

// ---- Controls ----------------------------------------------------------------

$('new-game').onclick = newGame;
$('resign').onclick = resign;
$('analyse').onclick = () => {
  if (game.mode === 'play' || game.mode === 'over') game.mode = 'analysis';
  analyse();
};
$('multipv').onchange = $('threads').onchange = () => {
  if (game.mode === 'analysis') analyse();
};
$('set-fen').onclick = () => {
  const text = $('fen').value.trim();
  const setup = parseFen(text || INITIAL_FEN);
  if (setup.isErr || Chess.fromSetup(setup.unwrap()).isErr) {
    $('engine-status').textContent = `Not a legal position: ${text}`;
    return;
  }
  halt();
  reset(text || null);
  analyse();
};
$('export-pgn').onclick = exportPgn;
reset(null);
redraw();
