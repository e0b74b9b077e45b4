// The search threads: one record per thread, and the helper threads that wait
// between searches for the main thread to wake them.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fatal.h"
#include "search.h"

// A new record for thread `index`, everything zero.
static SearchThread* search_record_new(SearchShared* shared, int index) {
    // The empty parentheses value-initialize the record, which zeroes the fields not set below.
    // Since C++17, new also honours the type's 64-byte alignment, so the counters keep their own
    // cache line.
    SearchThread* thread = new SearchThread();
    thread->index = index;
    thread->keeps_lines = index == 0;
    thread->shared = shared;
    thread->eval_cache = eval_cache_new();
    // Helpers leave both pointers null; freeing and clearing test for that.
    if (thread->keeps_lines) {
        thread->line_eval_cache = eval_cache_new();
        thread->lines = new SearchLines();
    }
    return thread;
}

// Releases a record.
static void search_record_free(SearchThread* thread) {
    eval_cache_free(thread->eval_cache);
    if (thread->line_eval_cache) eval_cache_free(thread->line_eval_cache);
    delete thread->lines;
    delete thread;
}

SearchShared* search_shared_new(HashTable* table) {
    SearchShared* shared = new SearchShared();
    shared->table = table;
    shared->count.store(1, std::memory_order_relaxed);
    shared->records[0] = search_record_new(shared, 0);
    return shared;
}

SearchThread* search_thread(SearchShared* shared, int index) { return shared->records[index]; }

int search_thread_count(const SearchShared* shared) { return shared->count.load(std::memory_order_relaxed); }

// The counters may still be rising while they are summed, so during a search the total can lag
// slightly behind. Each has a single writer, so relaxed loads are enough.
uint64_t search_nodes_total(const SearchShared* shared) {
    uint64_t total = 0;
    int count = search_thread_count(shared);
    for (int i = 0; i < count; ++i) total += shared->records[i]->nodes.load(std::memory_order_relaxed);
    return total;
}

uint32_t search_hash_full_permille(const SearchShared* shared) {
    uint64_t taken = 0;
    int count = search_thread_count(shared);
    for (int i = 0; i < count; ++i) taken += shared->records[i]->hash_taken.load(std::memory_order_relaxed);
    return hash_full_permille_taken(shared->table, taken);
}

// Body of a helper thread: wait for a search, run it, say it is done. `seen`
// is the generation of the last search before the thread was made.
static void search_helper_main(SearchShared* shared, SearchThread* helper, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(shared->pool_lock);
            // The generation is compared, not just the wake-up awaited, so a search started before
            // this thread reached the wait is not missed. With seen at 5, a start raises the
            // generation to 6, the helper runs once, then sleeps until 7.
            shared->pool_wake.wait(guard, [&] { return shared->pool_quit || shared->pool_generation != seen; });
            if (shared->pool_quit) return;
            seen = shared->pool_generation;
        }
        // Runs with the lock released, so helpers search side by side and the main thread can take
        // the lock meanwhile.
        search_helper_run(helper);
        std::lock_guard<std::mutex> guard(shared->pool_lock);
        if (--shared->pool_running == 0) shared->pool_done.notify_all();
    }
}

// Ends the helper threads and releases their records.
static void search_helpers_end(SearchShared* shared) {
    {
        // The lock is dropped again before the joins below: a waking helper needs it to see the
        // flag and return, so holding it would deadlock.
        std::lock_guard<std::mutex> guard(shared->pool_lock);
        shared->pool_quit = true;
    }
    shared->pool_wake.notify_all();
    int count = search_thread_count(shared);
    for (int i = 1; i < count; ++i) {
        // The join comes before the release because the helper uses its record until it returns.
        if (shared->helpers[i].joinable()) shared->helpers[i].join();
        search_record_free(shared->records[i]);
        shared->records[i] = nullptr;
    }
    shared->count.store(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(shared->pool_lock);
    // Lowered only after every join; left up, it would make newly made helpers quit at once.
    shared->pool_quit = false;
}

void search_threads_set(SearchShared* shared, int count) {
    if (count < 1) count = 1;
    if (count > SEARCH_MAX_THREADS) count = SEARCH_MAX_THREADS;
    // An unchanged count keeps the records with their histories and caches. Any other count
    // rebuilds all helpers: going from 4 to 6 ends 3 and makes 5.
    if (count == search_thread_count(shared)) return;
    search_helpers_end(shared);
    // Read here and handed to each helper. Starting from 0 after earlier searches, a helper would
    // take an old generation for a new search; reading it itself, it could miss a search started
    // before it ran.
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(shared->pool_lock);
        generation = shared->pool_generation;
    }
    for (int i = 1; i < count; ++i) {
        shared->records[i] = search_record_new(shared, i);
        try {
            shared->helpers[i] = std::thread(search_helper_main, shared, shared->records[i], generation);
        } catch (const std::system_error& error) {
            fatal_error("Can not start search thread %d: %s\n", i, error.what());
        }
    }
    // Raised only once every record below it exists, since the loops over the count dereference
    // each one.
    shared->count.store(count, std::memory_order_relaxed);
}

void search_shared_free(SearchShared* shared) {
    search_helpers_end(shared);
    search_record_free(shared->records[0]);
    delete shared;
}

// No lock is taken and the history counters are plain integers, so the helpers must be idle.
void search_threads_clear(SearchShared* shared) {
    int count = search_thread_count(shared);
    for (int i = 0; i < count; ++i) {
        SearchThread* thread = shared->records[i];
        search_history_clear(thread);
        if (thread->lines) {
            for (SearchPvCacheEntry& entry : thread->lines->pv_cache.entries) entry = SearchPvCacheEntry{};
            for (SearchShownEntry& entry : thread->lines->shown.entries) entry = SearchShownEntry{};
        }
        eval_cache_clear(thread->eval_cache);
        if (thread->line_eval_cache) eval_cache_clear(thread->line_eval_cache);
    }
}

void search_helpers_start(SearchShared* shared) {
    {
        std::lock_guard<std::mutex> guard(shared->pool_lock);
        // Set under the same lock as the generation, before any helper can wake and count itself
        // down. Four threads give 3; a single thread gives 0, so the wait returns at once.
        shared->pool_running = search_thread_count(shared) - 1;
        ++shared->pool_generation;
    }
    shared->pool_wake.notify_all();
}

void search_helpers_wait(SearchShared* shared) {
    std::unique_lock<std::mutex> guard(shared->pool_lock);
    shared->pool_done.wait(guard, [shared] { return shared->pool_running == 0; });
}
