// vantroc-tool: perft, perft-suite, eval and bench on the engine's own code.
#include <cstdio>
#include <cstring>

#include "bitboard.h"
#include "tool.h"

namespace {

// One subcommand: its name, its arguments as the usage text shows them, and
// the function that runs it on the arguments after the name.
struct ToolCommand {
    const char* name;
    const char* arguments;
    int (*run)(int argc, char** argv);
};

// Every subcommand; the usage text is made from this table, and a test checks
// that the man page (tools/vantroc-tool.6) describes each one.
constexpr ToolCommand TOOL_COMMANDS[] = {
    {"perft", "DEPTH [FEN]", tool_perft},
    {"perft-suite", "FILE [MAXDEPTH]", tool_perft_suite},
    {"eval", "FEN", tool_eval},
    {"bench", "[DEPTH [HASH_MIB]]", tool_bench},
};

// Prints the usage text on stderr, one line per subcommand.
int tool_usage() {
    const char* lead = "usage: ";
    for (const ToolCommand& command : TOOL_COMMANDS) {
        fprintf(stderr, "%svantroc-tool %s %s\n", lead, command.name, command.arguments);
        lead = "       ";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return tool_usage();
    board_tables_init();
    for (const ToolCommand& command : TOOL_COMMANDS)
        if (!strcmp(argv[1], command.name)) return command.run(argc - 2, argv + 2);
    return tool_usage();
}
