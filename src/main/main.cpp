// Vantroc: a UCI chess engine. It takes no arguments and talks UCI on
// standard input and output.
#include "uci.h"

int main() {
    uci_start();
    return 0;
}
