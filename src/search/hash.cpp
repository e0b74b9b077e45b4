// The transposition table.
#include "hash.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "fatal.h"

// Slot arrays start on a 2 MiB boundary so that the kernel can back them with
// huge pages (fewer TLB misses on the random probes).
static constexpr size_t HASH_ALIGNMENT = size_t(2) << 20;

// Allocates a zero-filled slot array of size_mib MiB into the table. Every page
// is written here, so that the search never waits on the kernel to map one
// (a 4 GiB table would otherwise fault in pages for the whole first search).
static void hash_allocate(HashTable* table, int size_mib) {
    uint64_t slots = uint64_t(size_mib) * 65536;
    size_t bytes = size_t(slots) * sizeof(HashEntry);
    void* memory = bytes % HASH_ALIGNMENT == 0 ? aligned_alloc(HASH_ALIGNMENT, bytes) : malloc(bytes);
    if (!memory) fatal_error("Can not allocate %d MiB for the hash table!\n", size_mib);
#ifdef MADV_HUGEPAGE
    if (bytes % HASH_ALIGNMENT == 0) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    memset(memory, 0, bytes);
    table->entries = static_cast<HashEntry*>(memory);
    table->size = uint32_t(slots);
    table->free_slots = table->size;
    table->generation = 0;
}

HashTable* hash_new(int size_mib) {
    HashTable* table = static_cast<HashTable*>(calloc(1, sizeof(HashTable)));
    hash_allocate(table, size_mib);
    return table;
}

void hash_resize(HashTable* table, int size_mib) {
    // The same size keeps its pages (already mapped) and is zeroed in place.
    if (uint64_t(size_mib) * 65536 == table->size) {
        memset(table->entries, 0, size_t(table->size) * sizeof(HashEntry));
        table->free_slots = table->size;
        table->generation = 0;
        return;
    }
    free(table->entries);
    table->entries = nullptr;
    hash_allocate(table, size_mib);
}

void hash_free(HashTable* table) {
    free(table->entries);
    free(table);
}

void hash_clear(HashTable* table) {
    table->free_slots = table->size;
    if (++table->generation != 0) return;
    // The generation count wrapped: clear every depth for real so that no
    // slot written 65536 clears ago reads as current.
    for (uint64_t i = 0; i < table->size; ++i) {
        table->entries[i].depth = 0;
        table->entries[i].generation = 0;
    }
}

// The slot a key maps to.
static inline HashEntry* hash_slot(const HashTable* table, uint64_t key) { return &table->entries[key % table->size]; }

// Depth of a slot, 0 when it belongs to an older generation.
static inline int hash_entry_depth(const HashTable* table, const HashEntry* entry) {
    return entry->generation == table->generation ? entry->depth : 0;
}

HashEntry* hash_probe(HashTable* table, uint64_t key) {
    HashEntry* entry = hash_slot(table, key);
    if (entry->key != key) return nullptr;
    if (entry->generation != table->generation) {
        entry->depth = 0;
        entry->generation = table->generation;
    }
    return entry;
}

int hash_slot_depth(const HashTable* table, uint64_t key) { return hash_entry_depth(table, hash_slot(table, key)); }

void hash_store(HashTable* table, uint64_t key, int depth, int score, int bound, Move move, int skip) {
    if (skip) return;
    HashEntry* entry = hash_slot(table, key);
    int old_depth = hash_entry_depth(table, entry);
    if (old_depth > depth) return;
    if (old_depth == 0 && table->free_slots > 0) table->free_slots--;
    entry->key = key;
    entry->depth = int8_t(depth);
    entry->bound = uint8_t(bound);
    entry->score = int16_t(score);
    entry->move = move;
    entry->generation = table->generation;
}

uint32_t hash_full_permille(const HashTable* table) {
    return uint32_t(uint64_t(1000) * (table->size - table->free_slots) / table->size);
}

Move hash_stored_move(const HashTable* table, uint64_t key) {
    const HashEntry* entry = hash_slot(table, key);
    return entry->key == key ? entry->move : MOVE_NULL;
}
