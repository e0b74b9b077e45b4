'use strict';
// Vantroc for Node: the engine runs as a child process (node vantroc.js),
// talking UCI line by line. In a page, vantroc.js is the script of a Web
// Worker instead (see the README).
const { spawn } = require('child_process');
const path = require('path');

// The engine's script: a UCI engine under Node, a Web Worker's script in a page.
const enginePath = path.join(__dirname, 'vantroc.js');

// Starts the engine; each line it writes goes to the listeners given to onLine.
function startEngine() {
  const child = spawn(process.execPath, [enginePath], { stdio: ['pipe', 'pipe', 'inherit'] });
  const listeners = [];
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (partial + chunk).split('\n');
    partial = lines.pop();
    for (const line of lines) for (const listener of listeners) listener(line.replace(/\r$/, ''));
  });
  return {
    process: child,
    send(line) {
      child.stdin.write(line + '\n');
    },
    onLine(listener) {
      listeners.push(listener);
    },
    quit() {
      if (child.exitCode === null && child.stdin.writable) child.stdin.end('quit\n');
      return exited;
    },
  };
}

module.exports = { enginePath, startEngine };
