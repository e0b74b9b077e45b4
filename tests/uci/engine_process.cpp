// The engine child process: spawning, line input and output with timeouts,
// and the exit status.
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Creates a pipe whose ends close on exec (the child gets its copies through dup2).
void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + strerror(errno));
}

// Milliseconds left until the deadline, never negative.
std::chrono::milliseconds time_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : 0ms;
}

// Closes the descriptor if open and marks it closed.
void close_fd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// The engine command the tests drive: VANTROC_TEST_ENGINE's words when it is
// set (such as "wine build-windows/vantroc.exe"), else the engine just built.
std::vector<std::string> engine_command() {
    const char* text = getenv("VANTROC_TEST_ENGINE");
    if (!text || !*text) return {VANTROC_BINARY};
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p && *p != ' ') {
            word += *p;
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (!*p) return words;
    }
}

}  // namespace

EngineProcess::EngineProcess(EngineInput input) : EngineProcess(engine_command(), input) {}

EngineProcess::EngineProcess(const std::vector<std::string>& command, EngineInput input) {
    // A write to an engine that has already ended must fail, not kill the tests.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == EngineInput::PIPE) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else posix_spawn_file_actions_addclose(&actions, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_fd_ = in[1];
    output_fd_ = out[0];
    error_fd_ = err[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + command[0] + ": " + strerror(rc));
    }
}

EngineProcess::~EngineProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_fd(&input_fd_);
    close_fd(&output_fd_);
    close_fd(&error_fd_);
}

void EngineProcess::send(const std::string& line) { send_raw(line + "\n"); }

void EngineProcess::send_raw(const std::string& bytes) {
    size_t done = 0;
    while (input_fd_ >= 0 && done < bytes.size()) {
        // While the engine's input is full, read its output: an engine blocked
        // on a full output pipe would otherwise never read on, and both would wait.
        pollfd writable = {input_fd_, POLLOUT, 0};
        if (poll(&writable, 1, 0) == 0) {
            if (!pump(10ms)) std::this_thread::sleep_for(10ms);
            continue;
        }
        // One page at most, which a pipe that polls writable always takes without blocking.
        size_t chunk = std::min<size_t>(bytes.size() - done, PIPE_BUF);
        ssize_t n = write(input_fd_, bytes.data() + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the engine has closed its input (it ended)
        done += size_t(n);
    }
}

void EngineProcess::close_input() { close_fd(&input_fd_); }

bool EngineProcess::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2];
    int count = 0;
    if (output_fd_ >= 0) fds[count++] = {output_fd_, POLLIN, 0};
    if (error_fd_ >= 0) fds[count++] = {error_fd_, POLLIN, 0};
    if (count == 0) return false;
    int ready = poll(fds, nfds_t(count), int(timeout.count()));
    if (ready <= 0) return true;
    for (int k = 0; k < count; ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        bool is_output = fds[k].fd == output_fd_;
        if (n <= 0) {
            close_fd(is_output ? &output_fd_ : &error_fd_);
            continue;
        }
        (is_output ? output_buffer_ : error_text_).append(buffer, size_t(n));
    }
    return true;
}

std::optional<std::string> EngineProcess::read_line(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        size_t end = output_buffer_.find('\n');
        if (end != std::string::npos) {
            // The Windows build ends its lines in CR LF.
            std::string line = output_buffer_.substr(0, end > 0 && output_buffer_[end - 1] == '\r' ? end - 1 : end);
            output_buffer_.erase(0, end + 1);
            history_.push_back(line);
            return line;
        }
        if (output_fd_ < 0) {
            // The output has ended; a last line without a line feed still counts.
            if (output_buffer_.empty()) return std::nullopt;
            std::string line;
            line.swap(output_buffer_);
            history_.push_back(line);
            return line;
        }
        std::chrono::milliseconds left = time_left(deadline);
        if (left.count() == 0) return std::nullopt;
        if (!pump(left)) return std::nullopt;
    }
}

bool EngineProcess::read_until(const std::function<bool(const std::string&)>& done, std::vector<std::string>* lines,
                               std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        std::optional<std::string> line = read_line(time_left(deadline));
        if (!line) return false;
        lines->push_back(*line);
        if (done(*line)) return true;
    }
}

bool EngineProcess::read_until_prefix(const std::string& prefix, std::vector<std::string>* lines,
                                      std::chrono::milliseconds timeout) {
    return read_until([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, lines, timeout);
}

std::vector<std::string> EngineProcess::read_for(std::chrono::milliseconds duration) {
    Clock::time_point deadline = Clock::now() + duration;
    std::vector<std::string> lines;
    while (std::optional<std::string> line = read_line(time_left(deadline))) lines.push_back(*line);
    return lines;
}

bool EngineProcess::sync(std::vector<std::string>* lines, std::chrono::milliseconds timeout) {
    send("isready");
    std::vector<std::string> read;
    bool ok = read_until([](const std::string& line) { return line == "readyok"; }, &read, timeout);
    if (ok) read.pop_back();
    if (lines) lines->insert(lines->end(), read.begin(), read.end());
    return ok;
}

int EngineProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return exit_status_;
    Clock::time_point deadline = Clock::now() + timeout;
    // Read both streams to their end first, so the engine never blocks on a full pipe.
    while ((output_fd_ >= 0 || error_fd_ >= 0) && time_left(deadline).count() > 0) pump(time_left(deadline));
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (time_left(deadline).count() == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return exit_status_ = -1;
        }
        usleep(2000);
    }
    pid_ = -1;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_status_;
}

std::vector<std::string> EngineProcess::take_pending_lines() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = read_line(0ms)) lines.push_back(*line);
    return lines;
}

std::string EngineProcess::transcript() const {
    std::string text = "\n--- last output lines ---\n";
    size_t first = history_.size() > 40 ? history_.size() - 40 : 0;
    for (size_t k = first; k < history_.size(); ++k) text += history_[k].substr(0, 200) + "\n";
    text += "--- standard error ---\n" + error_text_.substr(0, 4000);
    return text;
}

bool is_bestmove(const std::string& line) { return line.rfind("bestmove ", 0) == 0; }

size_t count_bestmoves(const std::vector<std::string>& lines) {
    size_t count = 0;
    for (const std::string& line : lines) count += is_bestmove(line);
    return count;
}
