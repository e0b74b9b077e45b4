// The transposition table: one 16-byte slot per key modulo the slot count,
// depth-preferred replacement, cleared in constant time by a generation count.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "move.h"
#include "position.h"

inline constexpr uint8_t HASH_EXACT = 0;
inline constexpr uint8_t HASH_LOWER = 1;
inline constexpr uint8_t HASH_UPPER = 2;

// One result, as a probe gives it.
struct HashEntry {
    uint64_t key;
    int8_t depth;         // signed remaining depth; 0 = free slot (or an older generation)
    uint8_t bound;        // HASH_EXACT, HASH_LOWER or HASH_UPPER
    int16_t score;        // signed centipawns, side to move's view
    Move move;            // best or refuting move, MOVE_NULL when none
    uint16_t generation;  // table generation of the last write
};

// One slot, 16 bytes in two 64-bit words that threads read and write without
// a lock. The data word packs the result:
//
//   63          48 47          32 31          16 15     8 7      0
//  +--------------+--------------+--------------+--------+--------+
//  |  generation  |     move     |    score     | bound  | depth  |
//  +--------------+--------------+--------------+--------+--------+
//
// and the check word is the position's key XOR the data word. A probe takes
// the slot only when check XOR data gives its key back, so a slot torn by
// two threads writing at once (the check of one, the data of the other)
// reads as another position's, never as a wrong result for this one.
struct HashSlot {
    std::atomic<uint64_t> check;
    std::atomic<uint64_t> data;
};
static_assert(sizeof(HashSlot) == 16 && std::atomic<uint64_t>::is_always_lock_free);

struct HashTable {
    HashSlot* entries;
    uint32_t size;
    // Slots counted free, set by a clear; the search threads count the slots
    // they take since on their own (hash_store tells them).
    std::atomic<uint32_t> free_slots;
    // Generation of the current search; written only while no search runs.
    uint16_t generation;
};

// The data word of a result.
inline uint64_t hash_pack(int depth, int score, int bound, Move move, uint16_t generation) {
    return uint64_t(uint8_t(int8_t(depth))) | uint64_t(uint8_t(bound)) << 8 | uint64_t(uint16_t(int16_t(score))) << 16 |
           uint64_t(move) << 32 | uint64_t(generation) << 48;
}

// The slot a key maps to.
inline HashSlot* hash_slot(const HashTable* table, uint64_t key) { return &table->entries[key % table->size]; }

// Reads one word of a slot (a relaxed atomic load: other threads may write it).
inline uint64_t hash_load(const std::atomic<uint64_t>& word) { return word.load(std::memory_order_relaxed); }

// The result stored for key (all 64 bits equal), or nothing. A result of an
// older generation (before the last clear) is given with depth 0.
inline std::optional<HashEntry> hash_probe(const HashTable* table, uint64_t key) {
    const HashSlot* slot = hash_slot(table, key);
    uint64_t data = hash_load(slot->data);
    if ((hash_load(slot->check) ^ data) != key) return std::nullopt;
    HashEntry entry{key,
                    int8_t(uint8_t(data)),
                    uint8_t(data >> 8),
                    int16_t(uint16_t(data >> 16)),
                    Move(data >> 32),
                    uint16_t(data >> 48)};
    if (entry.generation != table->generation) entry.depth = 0;
    return entry;
}

// A new table of size_mib MiB (size_mib * 65536 slots), all free.
HashTable* hash_new(int size_mib);

// Drops every result and gives the table size_mib MiB; the record stays the same.
void hash_resize(HashTable* table, int size_mib);

// Releases the slot array, then the record.
void hash_free(HashTable* table);

// Starts a new generation: every slot counts as free, and the keys, scores,
// bounds and moves of earlier searches stay readable (they order the moves).
void hash_new_generation(HashTable* table);

// Starts loading key's slot into the processor's cache.
inline void hash_prefetch(const HashTable* table, uint64_t key) {
    __builtin_prefetch(&table->entries[key % table->size]);
}

// Depth of whatever result occupies key's slot (0 when free).
int hash_slot_depth(const HashTable* table, uint64_t key);

// Stores a result unless skip is set (the search passes its stop flag) or the
// slot holds a deeper one; true when it wrote into a slot counted free. The
// caller counts it: search threads keep their own counts (summed for
// hashfull), so that no word is written by every thread.
bool hash_store(HashTable* table, uint64_t key, int depth, int score, int bound, Move move, int skip);

// Permille of slots in use when `taken` more slots than the table's own count
// says have been taken since the last clear.
uint32_t hash_full_permille_taken(const HashTable* table, uint64_t taken);

// The move stored for key (all 64 bits equal), whatever the slot's depth;
// MOVE_NULL when there is none. The slot is not changed.
Move hash_stored_move(const HashTable* table, uint64_t key);
