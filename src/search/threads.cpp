// The search threads: one record per thread, and the helper threads that wait
// between searches for the main thread to wake them.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fatal.h"
#include "search.h"

// Most threads the Threads option admits.
static constexpr int SEARCH_MAX_THREADS = 256;

// The records, [0] the main thread's; only search_threads_set changes them,
// while no search runs.
static SearchThread* search_records[SEARCH_MAX_THREADS];
static std::atomic<int> search_records_count{1};

// The helper threads and what they wait on: a new search (the generation
// count moves on) or the end (quit). `running` counts the helpers still
// searching; the main thread waits for it to reach 0.
static std::thread search_helpers[SEARCH_MAX_THREADS];
static std::mutex search_pool_lock;
static std::condition_variable search_pool_wake;
static std::condition_variable search_pool_done;
static uint64_t search_pool_generation = 0;
static int search_pool_running = 0;
static bool search_pool_quit = false;

// A new record for thread `index`, everything zero.
static SearchThread* search_record_new(int index) {
    SearchThread* thread = new SearchThread();
    thread->index = index;
    thread->stop_test = search_stop_test_flag;
    thread->eval_cache = eval_cache_new();
    return thread;
}

// Releases a record.
static void search_record_free(SearchThread* thread) {
    eval_cache_free(thread->eval_cache);
    delete thread;
}

SearchThread* search_thread(int index) {
    if (!search_records[index]) search_records[index] = search_record_new(index);
    return search_records[index];
}

int search_thread_count() { return search_records_count.load(std::memory_order_relaxed); }

uint64_t search_nodes_total() {
    uint64_t total = 0;
    int count = search_thread_count();
    for (int i = 0; i < count; ++i)
        if (search_records[i]) total += search_records[i]->nodes.load(std::memory_order_relaxed);
    return total;
}

uint32_t search_hash_full_permille() {
    uint64_t taken = 0;
    int count = search_thread_count();
    for (int i = 0; i < count; ++i)
        if (search_records[i]) taken += search_records[i]->hash_taken.load(std::memory_order_relaxed);
    return hash_full_permille_taken(search_table, taken);
}

// Body of a helper thread: wait for a search, run it, say it is done. `seen`
// is the generation of the last search before the thread was made.
static void search_helper_main(SearchThread* helper, uint64_t seen) {
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(search_pool_lock);
            search_pool_wake.wait(guard, [&] { return search_pool_quit || search_pool_generation != seen; });
            if (search_pool_quit) return;
            seen = search_pool_generation;
        }
        search_helper_run(helper);
        std::lock_guard<std::mutex> guard(search_pool_lock);
        if (--search_pool_running == 0) search_pool_done.notify_all();
    }
}

// Ends the helper threads and releases their records.
static void search_helpers_end() {
    {
        std::lock_guard<std::mutex> guard(search_pool_lock);
        search_pool_quit = true;
    }
    search_pool_wake.notify_all();
    int count = search_thread_count();
    for (int i = 1; i < count; ++i) {
        if (search_helpers[i].joinable()) search_helpers[i].join();
        search_record_free(search_records[i]);
        search_records[i] = nullptr;
    }
    search_records_count.store(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(search_pool_lock);
    search_pool_quit = false;
}

void search_threads_set(int count) {
    if (count < 1) count = 1;
    if (count > SEARCH_MAX_THREADS) count = SEARCH_MAX_THREADS;
    if (count == search_thread_count()) return;
    search_helpers_end();
    search_thread(0);
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(search_pool_lock);
        generation = search_pool_generation;
    }
    for (int i = 1; i < count; ++i) {
        search_records[i] = search_record_new(i);
        try {
            search_helpers[i] = std::thread(search_helper_main, search_records[i], generation);
        } catch (const std::system_error& error) {
            fatal_error("Can not start search thread %d: %s\n", i, error.what());
        }
    }
    search_records_count.store(count, std::memory_order_relaxed);
}

void search_threads_release() {
    search_helpers_end();
    if (search_records[0]) search_record_free(search_records[0]);
    search_records[0] = nullptr;
}

void search_threads_clear() {
    int count = search_thread_count();
    for (int i = 0; i < count; ++i) {
        SearchThread* thread = search_thread(i);
        search_history_clear(thread);
        for (SearchPvCacheEntry& entry : thread->pv_cache.entries) entry = SearchPvCacheEntry{};
        eval_cache_clear(thread->eval_cache);
    }
}

void search_helpers_start() {
    {
        std::lock_guard<std::mutex> guard(search_pool_lock);
        search_pool_running = search_thread_count() - 1;
        ++search_pool_generation;
    }
    search_pool_wake.notify_all();
}

void search_helpers_wait() {
    std::unique_lock<std::mutex> guard(search_pool_lock);
    search_pool_done.wait(guard, [] { return search_pool_running == 0; });
}
