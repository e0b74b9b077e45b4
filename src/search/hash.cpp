// The transposition table.
#include "hash.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "fatal.h"

// Slot arrays start on a 2 MiB boundary so that the kernel can back them with
// huge pages (fewer TLB misses on the random probes).
static constexpr size_t HASH_ALIGNMENT = size_t(2) << 20;

// Releases a slot array of hash_allocate.
static void hash_release(HashSlot* entries) {
    if (entries) operator delete(entries, std::align_val_t(HASH_ALIGNMENT));
}

// Allocates a zero-filled slot array of size_mib MiB into the table. Every page
// is written here, so that the search never waits on the kernel to map one
// (a 4 GiB table would otherwise fault in pages for the whole first search).
static void hash_allocate(HashTable* table, int size_mib) {
    uint64_t slots = uint64_t(size_mib) * 65536;
    size_t bytes = size_t(slots) * sizeof(HashSlot);
    void* memory = operator new(bytes, std::align_val_t(HASH_ALIGNMENT), std::nothrow);
    if (!memory) fatal_error("Can not allocate %d MiB for the hash table!\n", size_mib);
#ifdef MADV_HUGEPAGE
    if (bytes % HASH_ALIGNMENT == 0) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    memset(memory, 0, bytes);
    table->entries = static_cast<HashSlot*>(memory);
    table->size = uint32_t(slots);
    table->free_slots = table->size;
    table->generation = 0;
}

HashTable* hash_new(int size_mib) {
    HashTable* table = new HashTable{nullptr, 0, {0}, 0};
    hash_allocate(table, size_mib);
    return table;
}

void hash_resize(HashTable* table, int size_mib) {
    // The same size keeps its pages (already mapped) and is zeroed in place.
    if (uint64_t(size_mib) * 65536 == table->size) {
        memset(static_cast<void*>(table->entries), 0, size_t(table->size) * sizeof(HashSlot));
        table->free_slots = table->size;
        table->generation = 0;
        return;
    }
    hash_release(table->entries);
    table->entries = nullptr;
    hash_allocate(table, size_mib);
}

void hash_free(HashTable* table) {
    hash_release(table->entries);
    delete table;
}

void hash_new_generation(HashTable* table) {
    table->free_slots = table->size;
    if (++table->generation != 0) return;
    // The generation count wrapped: clear every depth for real so that no
    // slot written 65536 clears ago reads as current.
    for (uint64_t i = 0; i < table->size; ++i) {
        HashSlot* slot = &table->entries[i];
        uint64_t data = hash_load(slot->data);
        uint64_t cleared = data & 0x0000FFFFFFFFFF00ULL;
        slot->data.store(cleared, std::memory_order_relaxed);
        slot->check.store(hash_load(slot->check) ^ data ^ cleared, std::memory_order_relaxed);
    }
}

// Depth of a slot's result, 0 when it belongs to an older generation.
static inline int hash_data_depth(const HashTable* table, uint64_t data) {
    return uint16_t(data >> 48) == table->generation ? int8_t(uint8_t(data)) : 0;
}

int hash_slot_depth(const HashTable* table, uint64_t key) {
    return hash_data_depth(table, hash_load(hash_slot(table, key)->data));
}

bool hash_store(HashTable* table, uint64_t key, int depth, int score, int bound, Move move, int skip) {
    if (skip) return false;
    HashSlot* slot = hash_slot(table, key);
    int old_depth = hash_data_depth(table, hash_load(slot->data));
    if (old_depth > depth) return false;
    uint64_t data = hash_pack(depth, score, bound, move, table->generation);
    slot->check.store(key ^ data, std::memory_order_relaxed);
    slot->data.store(data, std::memory_order_relaxed);
    return old_depth == 0;
}

uint32_t hash_full_permille_taken(const HashTable* table, uint64_t taken) {
    uint64_t free_slots = table->free_slots.load(std::memory_order_relaxed);
    free_slots = free_slots > taken ? free_slots - taken : 0;
    return uint32_t(uint64_t(1000) * (table->size - free_slots) / table->size);
}

Move hash_stored_move(const HashTable* table, uint64_t key) {
    std::optional<HashEntry> entry = hash_probe(table, key);
    return entry ? entry->move : MOVE_NULL;
}
