// The transposition table: one 16-byte slot per key modulo the slot count,
// depth-preferred replacement, cleared in constant time by a generation count.
#pragma once

#include <cstdint>

#include "move.h"
#include "position.h"

inline constexpr uint8_t HASH_EXACT = 0;
inline constexpr uint8_t HASH_LOWER = 1;
inline constexpr uint8_t HASH_UPPER = 2;

// One slot, 16 bytes:
//
//   bytes 0-7    key         full 64-bit position key
//   byte  8      depth       signed remaining depth; 0 = free slot
//   byte  9      bound       HASH_EXACT, HASH_LOWER or HASH_UPPER
//   bytes 10-11  score       signed centipawns, side to move's view
//   bytes 12-13  move        best or refuting move, MOVE_NULL when none
//   bytes 14-15  generation  table generation of the last write; a slot of an
//                            older generation reads as depth 0 (cleared)
struct HashEntry {
    uint64_t key;
    int8_t depth;
    uint8_t bound;
    int16_t score;
    Move move;
    uint16_t generation;
};
static_assert(sizeof(HashEntry) == 16);

struct HashTable {
    HashEntry* entries;
    uint32_t size;
    uint32_t free_slots;
    uint16_t generation;
};

// A new table of size_mib MiB (size_mib * 65536 slots), all free.
HashTable* hash_new(int size_mib);

// Drops every result and gives the table size_mib MiB; the record stays the same.
void hash_resize(HashTable* table, int size_mib);

// Releases the slot array, then the record.
void hash_free(HashTable* table);

// Counts every slot free; keys, scores, bounds and moves stay readable.
void hash_clear(HashTable* table);

// The slot holding key (all 64 bits equal), or nullptr; a cleared slot is
// found with depth 0.
HashEntry* hash_probe(HashTable* table, uint64_t key);

// Starts loading key's slot into the processor's cache.
inline void hash_prefetch(const HashTable* table, uint64_t key) {
    __builtin_prefetch(&table->entries[key % table->size]);
}

// Depth of whatever result occupies key's slot (0 when free).
int hash_slot_depth(const HashTable* table, uint64_t key);

// Stores a result unless skip is set or the slot holds a deeper one.
void hash_store(HashTable* table, uint64_t key, int depth, int score, int bound, Move move, int skip);

// Permille of slots in use.
uint32_t hash_full_permille(const HashTable* table);

// The move stored for key (all 64 bits equal), whatever the slot's depth;
// MOVE_NULL when there is none. The slot is not changed.
Move hash_stored_move(const HashTable* table, uint64_t key);
