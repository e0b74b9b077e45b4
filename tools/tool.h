// Subcommands of vantroc-tool; each returns the process exit status.
#pragma once

int tool_perft(int argc, char** argv);        // perft DEPTH [FEN]
int tool_perft_suite(int argc, char** argv);  // perft-suite FILE [MAXDEPTH]
int tool_eval(int argc, char** argv);         // eval FEN
int tool_bench(int argc, char** argv);        // bench [DEPTH [HASH_MIB]]
