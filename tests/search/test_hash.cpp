// The transposition table: replacement, skip, clearing and fullness.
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
    EXPECT_EQ(hash_full_permille_taken(table, 0), 0u);
    hash_resize(table, 3);
    EXPECT_EQ(table->size, 3u * 65536u);
    EXPECT_EQ(hash_full_permille_taken(table, 0), 0u);
}

TEST_F(HashFixture, DepthPreferredReplacement) {
    struct Case {
        int first, second, kept;
    } cases[] = {{5, 3, 5}, {3, 5, 5}, {5, 5, 5}};
    uint64_t key = 0x123456789ULL;
    for (const Case& c : cases) {
        hash_resize(table, 1);
        // Only the first store takes a free slot.
        EXPECT_TRUE(hash_store(table, key, c.first, 11, HASH_LOWER, 0x700C, 0));
        EXPECT_FALSE(hash_store(table, key, c.second, 22, HASH_UPPER, 0x1804, 0));
        std::optional<HashEntry> e = hash_probe(table, key);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->depth, c.kept);
        EXPECT_EQ(e->score, c.first > c.second ? 11 : 22);
        EXPECT_EQ(table->free_slots, table->size);
    }
    // Two keys sharing a slot replace each other under the same rule.
    uint64_t other = key + table->size;
    hash_store(table, other, 7, 33, HASH_EXACT, 0, 0);
    EXPECT_FALSE(hash_probe(table, key));
    ASSERT_TRUE(hash_probe(table, other));
    EXPECT_EQ(hash_slot_depth(table, key), 7);
}

TEST_F(HashFixture, SkipStoresNothing) {
    EXPECT_FALSE(hash_store(table, 42, 4, 1, HASH_EXACT, 0, 1));
    EXPECT_FALSE(hash_probe(table, 42));
    EXPECT_EQ(table->free_slots, table->size);
    // The slot is still free for the next store.
    EXPECT_TRUE(hash_store(table, 42, 4, 1, HASH_EXACT, 0, 0));
}

TEST_F(HashFixture, ClearKeepsContentsAtDepthZero) {
    hash_store(table, 99, 6, -250, HASH_UPPER, 0x0804, 0);
    hash_new_generation(table);
    EXPECT_EQ(table->free_slots, table->size);
    EXPECT_EQ(hash_slot_depth(table, 99), 0);
    std::optional<HashEntry> e = hash_probe(table, 99);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->depth, 0);
    EXPECT_EQ(e->score, -250);
    EXPECT_EQ(e->bound, HASH_UPPER);
    EXPECT_EQ(e->move, 0x0804);
    // A cleared slot counts as free: storing into it uses it again.
    EXPECT_TRUE(hash_store(table, 99, 1, 0, HASH_EXACT, 0, 0));
    EXPECT_FALSE(hash_store(table, 99, 1, 0, HASH_EXACT, 0, 0));
}

TEST_F(HashFixture, ClearSurvivesGenerationWrap) {
    hash_store(table, 5, 9, 1, HASH_EXACT, 0, 0);
    for (int i = 0; i < 65536; ++i) hash_new_generation(table);
    EXPECT_EQ(hash_slot_depth(table, 5), 0);
    ASSERT_TRUE(hash_probe(table, 5));
    EXPECT_EQ(hash_probe(table, 5)->depth, 0);
}

TEST_F(HashFixture, FullnessCountsUsedSlots) {
    // The slots taken are the caller's count: 6554 of 65536 is 100 permille.
    uint64_t taken = 0;
    for (uint64_t k = 1; k <= 6554; ++k) taken += hash_store(table, k, 1, 0, HASH_EXACT, 0, 0);
    EXPECT_EQ(taken, 6554u);
    EXPECT_EQ(hash_full_permille_taken(table, taken), 100u);
    EXPECT_EQ(hash_full_permille_taken(table, table->size + 1), 1000u);
}

}  // namespace
