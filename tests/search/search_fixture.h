// Shared helpers of the search tests: run a search on a FEN and capture its output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output.h"
#include "search.h"

// Collects everything the engine writes while a test runs.
inline std::string& search_test_output() {
    static std::string captured;
    return captured;
}

// Output sink that appends to the captured text.
inline void search_test_sink(const char* data, size_t length) { search_test_output().append(data, length); }

// Splits captured output into lines.
inline std::vector<std::string> search_test_lines() {
    std::vector<std::string> lines;
    const std::string& text = search_test_output();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A position, a table and captured output for one search test.
struct SearchFixture : testing::Test {
    Position* position = position_new();
    HashTable* table = hash_new(4);
    SearchShared* shared = search_shared_new(table);
    Search* record = new Search();
    SearchThread* thread = search_thread(shared, 0);
    RootMoveList& root = thread->root;

    SearchFixture() {
        search_test_output().clear();
        output_sink = search_test_sink;
        search_limits_reset(record, shared);
        search_thread_prepare(thread, record);
    }
    ~SearchFixture() override {
        output_sink = output_to_stdout;
        delete record;
        search_shared_free(shared);
        hash_free(table);
        position_free(position);
    }

    // Sets the position from FEN text (the test fails on a bad FEN).
    void set(const char* fen) { ASSERT_EQ(position_set_fen(position, fen), nullptr) << fen; }

    // Prepares a direct call of the node searches: this table, emptied, empty
    // history, no limits.
    void fresh_search_state() {
        hash_resize(table, 4);
        search_history_clear(thread);
        node_search_limits();
    }

    // No limits for a direct call of the node searches: the main thread's
    // record polls the flag alone, with its node count at 0.
    void node_search_limits() {
        search_limits_reset(record, shared);
        shared->stop.store(0);
        search_thread_prepare(thread, record);
    }

    // Runs a whole search to the given depth, as the search thread does.
    void search(int depth, int multipv = 1) {
        search_limits_reset(record, shared);
        record->multipv = uint32_t(multipv);
        search_limits_set_depth(record, uint32_t(depth));
        shared->stop.store(0);
        search_run(thread, record, position);
    }
};
