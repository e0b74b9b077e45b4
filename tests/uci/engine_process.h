// Test harness: runs the engine binary as a child process with its three
// standard streams on pipes, and speaks to it line by line with timeouts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Long enough for a sanitizer build on a busy machine; a passing test never
// waits this long, since every wait ends as soon as its line arrives.
inline constexpr std::chrono::milliseconds ENGINE_TIMEOUT = 30s;

// How the engine's standard input is set up.
enum class EngineInput { PIPE, CLOSED };

class EngineProcess {
public:
    // Starts the engine binary, its input on a pipe (or closed).
    explicit EngineProcess(EngineInput input = EngineInput::PIPE);
    // Starts another program (its path, then its arguments) the same way.
    explicit EngineProcess(const std::vector<std::string>& command, EngineInput input = EngineInput::PIPE);
    // Kills the engine if it still runs and closes the pipes.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes the line and a line feed to the engine's input.
    void send(const std::string& line);

    // Writes the bytes exactly as given.
    void send_raw(const std::string& bytes);

    // Closes the engine's input: the engine sees the end of its input.
    void close_input();

    // The next output line without its line feed, or nothing when the timeout
    // passes first or the output has ended.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = ENGINE_TIMEOUT);

    // Reads lines up to and including the first one that `done` accepts and
    // appends them to `lines`; false when the timeout passes or output ends first.
    bool read_until(const std::function<bool(const std::string&)>& done, std::vector<std::string>* lines,
                    std::chrono::milliseconds timeout = ENGINE_TIMEOUT);

    // Reads up to and including the first line that begins with `prefix`.
    bool read_until_prefix(const std::string& prefix, std::vector<std::string>* lines,
                           std::chrono::milliseconds timeout = ENGINE_TIMEOUT);

    // Every line that arrives within the given time.
    std::vector<std::string> read_for(std::chrono::milliseconds duration);

    // Sends isready and reads up to its readyok: the lines before it.
    bool sync(std::vector<std::string>* lines, std::chrono::milliseconds timeout = ENGINE_TIMEOUT);

    // Waits for the process to end, collecting the rest of its output; the exit
    // status, 128 + signal after a signal, or -1 when it had to be killed.
    int wait_exit(std::chrono::milliseconds timeout = ENGINE_TIMEOUT);

    // Everything read from the engine's standard error so far.
    const std::string& error_output() const { return error_text_; }

    // The output lines not yet handed out by read_line (after wait_exit: all of the rest).
    std::vector<std::string> take_pending_lines();

    // The last output lines and the error output, for failure messages.
    std::string transcript() const;

private:
    // Waits up to `timeout` for output and reads what is there; false when
    // neither stream can give more.
    bool pump(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int input_fd_ = -1;
    int output_fd_ = -1;
    int error_fd_ = -1;
    std::string output_buffer_;
    std::string error_text_;
    std::vector<std::string> history_;
    int exit_status_ = -1;
};

// Whether the line is a bestmove line.
bool is_bestmove(const std::string& line);

// How many of the lines are bestmove lines.
size_t count_bestmoves(const std::vector<std::string>& lines);
