// Vantroc's input and output around the WebAssembly engine. In Node the
// engine reads standard input and writes standard output, a UCI engine as
// any other. In a Web Worker each message the page posts is a UCI line (or
// several) and each line the engine writes comes back as one message. The
// engine's threads (Web Workers of their own) skip all of this.
if (!Module['ENVIRONMENT_IS_PTHREAD']) {
  (function () {
    var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
                 typeof process.versions.node == 'string';
    // Texts that come before the engine has started wait here; null is the end of input.
    var waiting = [];
    var started = false;

    // Hands text (or null, the end of input) to the engine's main loop.
    function give(text) {
      if (!started) {
        waiting.push(text);
        return;
      }
      if (text === null) Module['ccall']('platform_web_input', null, ['number'], [0]);
      else Module['ccall']('platform_web_input', null, ['string'], [text]);
    }

    Module['onRuntimeInitialized'] = function () {
      started = true;
      waiting.splice(0).forEach(give);
    };

    if (isNode) {
      // Node: the WebAssembly file is read from beside this script, not
      // fetched, and standard input is fed to the engine as it comes.
      Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'vantroc.wasm'));
      if (process.argv[2] !== 'bench') {
        process.stdin.setEncoding('utf8');
        process.stdin.on('data', function (chunk) { give(chunk); });
        process.stdin.on('end', function () { give(null); });
      }
    } else if (typeof WorkerGlobalScope != 'undefined' && self instanceof WorkerGlobalScope) {
      // A Web Worker: the engine's threads share memory, which browsers give
      // only to cross-origin isolated pages.
      if (typeof SharedArrayBuffer == 'undefined' || self.crossOriginIsolated === false) {
        var refusal = 'Vantroc needs a cross-origin isolated page (the headers ' +
                      'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: ' +
                      'require-corp) for its threads: SharedArrayBuffer is not available here.';
        postMessage('info string ' + refusal);
        throw new Error(refusal);
      }
      Module['print'] = function (line) { postMessage(line); };
      Module['printErr'] = function (line) { postMessage(line); };
      Module['onExit'] = function () { self.close(); };
      self.onmessage = function (event) {
        var text = String(event.data);
        give(/[\r\n]$/.test(text) ? text : text + '\n');
      };
    }
  })();
}
