// Vantroc for Node: a UCI chess engine in WebAssembly.
import type { ChildProcess } from 'child_process';

/** The engine's script: a UCI engine under Node (`node vantroc.js`), a Web Worker's script in a page. */
export declare const enginePath: string;

/** A running engine: UCI lines in, UCI lines out. */
export interface Engine {
  /** The engine's process. */
  readonly process: ChildProcess;
  /** Sends one UCI command, such as "go depth 10". */
  send(line: string): void;
  /** Calls listener with each line the engine writes, without its end. */
  onLine(listener: (line: string) => void): void;
  /** Sends quit; resolves with the exit status once the engine has ended. */
  quit(): Promise<number | null>;
}

/** Starts the engine as a child process of Node. */
export declare function startEngine(): Engine;
