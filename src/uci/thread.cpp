// The search thread: start, stop and join, and the thread body that ends
// with the bestmove line.
#include "fatal.h"
#include "output.h"
#include "platform.h"
#include "search.h"
#include "uci.h"

// Handle of the search thread, null when there is none to join (main thread only).
static PlatformThread* uci_search_thread = nullptr;
// Number of the latest search; the end-of-search message carries it.
static uint32_t uci_search_serial = 0;

// Main loop callback run after a search ended by itself: disarms its timer and
// joins its thread, unless a newer search has replaced it meanwhile.
static void uci_on_search_end(uint32_t serial) {
    if (serial == uci_search_serial && uci_search_thread) {
        uci_timer_cancel();
        platform_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
}

// Body of the search thread: prepare, deepen, report bestmove.
static void uci_search_thread_main(uint32_t serial) {
    // 1-8. Timer, then the whole search on the main thread's record, whose
    // position go has set.
    Search* search = uci_search;
    SearchThread* main = search_thread(uci_shared, 0);
    search_run(main, search, &main->position);
    const RootMoveList& root = main->root;
    // At a playing level: the line to play and the pause before a move that
    // came early.
    uint32_t line = 0;
    uint32_t pause = 0;
    if (search->leveled && root.count > 0) {
        line = strength_choose(&root, &search->level, &uci_strength_state);
        pause = strength_pause(&search->level, &uci_strength_state);
    }
    // Under go infinite the result waits for stop, under go ponder for
    // ponderhit or stop, however the deepening ended. The pause comes after,
    // so that after ponderhit it is capped by the deadline ponderhit armed
    // (stop, the clock and quit end it).
    search_hold_wait_release(search);
    search_hold_pause(search, pause);
    // 9. Hand the timer cancel to the main loop.
    platform_post(uci_on_search_end, serial);
    // 10. The best move (the null move when there is no legal move), and
    //     under Ponder the reply it expects.
    char text[6] = "0000";
    if (root.count > 0) move_to_text(root.moves[line].move, text);
    Move reply = search->expect_reply && root.count > 0
                     ? search_expected_reply(main, &main->position, &root.moves[line])
                     : MOVE_NULL;
    if (reply != MOVE_NULL) {
        char reply_text[6];
        move_to_text(reply, reply_text);
        output_printf("bestmove %s ponder %s\n", text, reply_text);
    } else {
        output_printf("bestmove %s\n", text);
    }
}

bool uci_search_running() { return uci_search_thread != nullptr; }

void uci_search_start(Position* position) {
    // 1-2. Join a thread that ended by itself.
    if (uci_search_thread) {
        platform_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
    // A search would capture a king here and lose its invariants.
    if (position_mover_king_attacked(position)) fatal_error("Illegal position: the side not to move is in check!\n");
    // 3-4. Clear the flag and start the thread on a copy of the position (the
    // main thread's record holds it), so that the command loop's position
    // stays as it was when the search started.
    position_copy(&search_thread(uci_shared, 0)->position, position);
    uci_shared->stop.store(0, std::memory_order_relaxed);
    ++uci_search_serial;
    uci_search_thread = platform_thread_start(uci_search_thread_main, uci_search_serial);
    if (!uci_search_thread) fatal_error("Can not start the search thread!\n");
}

void uci_search_stop() {
    uci_shared->stop.store(1, std::memory_order_relaxed);
    search_hold_tell_stop(uci_search);
    if (uci_search_thread) {
        platform_thread_join(uci_search_thread);
        uci_search_thread = nullptr;
    }
}

void uci_init_state() {
    uci_options_reset();
    uci_position = position_new();
    uci_hash_table = hash_new(uci_hash_size(uci_option(UCI_OPTION_HASH)));
    uci_shared = search_shared_new(uci_hash_table);
    uci_search = new Search();
    search_limits_reset(uci_search, uci_shared);
    search_threads_set(uci_shared, uci_option(UCI_OPTION_THREADS));
    uci_strength_state = strength_seed(uci_option(UCI_OPTION_ELO));
}

void uci_release_state() {
    uci_timer_cancel();
    uci_search_stop();
    position_free(uci_position);
    uci_position = nullptr;
    search_shared_free(uci_shared);
    uci_shared = nullptr;
    delete uci_search;
    uci_search = nullptr;
    hash_free(uci_hash_table);
    uci_hash_table = nullptr;
}

void uci_quit() {
    uci_release_state();
    platform_loop_quit();
}

void uci_start() {
    // 1-3. Tables, the position and the table.
    board_tables_init();
    uci_init_state();
    // 4-8. The main loop reads standard input until quit or the end of input.
    platform_loop_run(uci_on_line);
}
