// Test entry: builds the start-up tables once, then runs every test.
#include <gtest/gtest.h>

#include "bitboard.h"

int main(int argc, char** argv) {
    board_tables_init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
