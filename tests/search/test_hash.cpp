// The transposition table: replacement, skip, clearing, fullness and PV reading.
#include <gtest/gtest.h>

#include "hash.h"
#include "move.h"

namespace {

struct HashFixture : testing::Test {
    HashTable* table = hash_new(1);
    ~HashFixture() override { hash_free(table); }
};

TEST_F(HashFixture, SizesAndFreshFullness) {
    EXPECT_EQ(table->size, 65536u);
    EXPECT_EQ(table->free_slots, 65536u);
    EXPECT_EQ(hash_full_permille(table), 0u);
    hash_resize(table, 3);
    EXPECT_EQ(table->size, 3u * 65536u);
    EXPECT_EQ(hash_full_permille(table), 0u);
}

TEST_F(HashFixture, DepthPreferredReplacement) {
    struct Case {
        int first, second, kept;
    } cases[] = {{5, 3, 5}, {3, 5, 5}, {5, 5, 5}};
    uint64_t key = 0x123456789ULL;
    for (const Case& c : cases) {
        hash_resize(table, 1);
        hash_store(table, key, c.first, 11, HASH_LOWER, 0x700C, 0);
        hash_store(table, key, c.second, 22, HASH_UPPER, 0x1804, 0);
        HashEntry* e = hash_probe(table, key);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->depth, c.kept);
        EXPECT_EQ(e->score, c.first > c.second ? 11 : 22);
        EXPECT_EQ(table->free_slots, table->size - 1);
    }
    // Two keys sharing a slot replace each other under the same rule.
    uint64_t other = key + table->size;
    hash_store(table, other, 7, 33, HASH_EXACT, 0, 0);
    EXPECT_EQ(hash_probe(table, key), nullptr);
    ASSERT_NE(hash_probe(table, other), nullptr);
    EXPECT_EQ(hash_slot_depth(table, key), 7);
}

TEST_F(HashFixture, SkipStoresNothing) {
    hash_store(table, 42, 4, 1, HASH_EXACT, 0, 1);
    EXPECT_EQ(hash_probe(table, 42), nullptr);
    EXPECT_EQ(table->free_slots, table->size);
}

TEST_F(HashFixture, ClearKeepsContentsAtDepthZero) {
    hash_store(table, 99, 6, -250, HASH_UPPER, 0x0804, 0);
    hash_clear(table);
    EXPECT_EQ(table->free_slots, table->size);
    EXPECT_EQ(hash_slot_depth(table, 99), 0);
    HashEntry* e = hash_probe(table, 99);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, 0);
    EXPECT_EQ(e->score, -250);
    EXPECT_EQ(e->bound, HASH_UPPER);
    EXPECT_EQ(e->move, 0x0804);
    // A cleared slot counts as free: storing into it uses it again.
    hash_store(table, 99, 1, 0, HASH_EXACT, 0, 0);
    EXPECT_EQ(table->free_slots, table->size - 1);
}

TEST_F(HashFixture, ClearSurvivesGenerationWrap) {
    hash_store(table, 5, 9, 1, HASH_EXACT, 0, 0);
    for (int i = 0; i < 65536; ++i) hash_clear(table);
    EXPECT_EQ(hash_slot_depth(table, 5), 0);
    ASSERT_NE(hash_probe(table, 5), nullptr);
    EXPECT_EQ(hash_probe(table, 5)->depth, 0);
}

TEST_F(HashFixture, FullnessCountsUsedSlots) {
    for (uint64_t k = 1; k <= 6554; ++k) hash_store(table, k, 1, 0, HASH_EXACT, 0, 0);
    EXPECT_EQ(hash_full_permille(table), 100u);
}

TEST_F(HashFixture, PvStopsAfterTenMovesOfACycle) {
    Position* p = position_new();
    Position before;
    position_copy(&before, p);
    // Knights out and back: a cycle of four positions.
    const Move cycle[4] = {move_new(G1, F3), move_new(G8, F6), move_new(F3, G1), move_new(F6, G8)};
    for (int i = 0; i < 4; ++i) {
        hash_store(table, p->key, 3, 0, HASH_EXACT, cycle[i], 0);
        ASSERT_TRUE(move_make(p, cycle[i]));
    }
    for (int i = 0; i < 4; ++i) move_unmake(p);
    Move pv[11];
    hash_get_pv(table, p, pv);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pv[i], cycle[i % 4]) << i;
    EXPECT_EQ(pv[10], MOVE_NULL);
    EXPECT_EQ(p->key, before.key);
    EXPECT_EQ(p->ply, before.ply);
    EXPECT_EQ(0, memcmp(p->board, before.board, sizeof p->board));
    position_free(p);
}

TEST_F(HashFixture, PvSkipsMovesThatAreNotLegalHere) {
    Position* p = position_new();
    // A stored castling the start position cannot play, and a move of an empty square.
    for (Move bad : {Move(0x1804), move_new(E4, E5)}) {
        hash_resize(table, 1);
        hash_store(table, p->key, 3, 0, HASH_EXACT, bad, 0);
        Move pv[11];
        hash_get_pv(table, p, pv);
        EXPECT_EQ(pv[0], MOVE_NULL);
    }
    // A pinned piece's move is pseudo-legal but refused by make: the chain stops there.
    ASSERT_EQ(position_set_fen(p, "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"), nullptr);
    hash_store(table, p->key, 3, 0, HASH_EXACT, move_new(E2, C3), 0);
    Move pv[11];
    hash_get_pv(table, p, pv);
    EXPECT_EQ(pv[0], MOVE_NULL);
    EXPECT_EQ(p->ply, 0);
    position_free(p);
}

}  // namespace
