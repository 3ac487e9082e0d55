// The one way the program starts another program.
//
// A program is always started from an argument vector with fork + execvp:
// no shell sees the data, so a file name with blanks, quotes, "$(...)",
// ";" or a newline reaches the program as one argument, byte for byte.
// Where a command line configured by the user must be interpreted by the
// shell, `shell_argv` builds `sh -c '<line>' sh arg...`: the line is the
// user's, and the data stand only as the positional parameters "$1"...
//
// Output is captured through a `TempFile` (mkstemp, mode 0600, in $TMPDIR,
// else /tmp) handed to the child as its standard output; nothing is ever
// created under a predictable name.  Every descriptor of ours except the
// three standard ones is closed in the child, and a background program is
// started through a second fork and reaped at once, so it leaves neither a
// zombie nor an inherited descriptor behind.  Whether the program could be
// started at all is known before `run`/`run_background`/`run_async`
// return.  The signals a parent of the editor may have left ignored
// (SIGINT, SIGQUIT, SIGPIPE, SIGCHLD) are the defaults again in the
// program, and the editor's own SIGCHLD is kept from discarding the
// status of its children, whoever started it.
//
// Printing, for instance:
//     // the print command given alone: the path is its one argument
//     zv::run({"lpr", path});
//     // a configured print command with its own arguments ("lpr -P x")
//     zv::run(zv::shell_argv(zv::with_arguments(print_command), {path}));
//
// No X here: the unit tests link this alone.
#ifndef ZARVEX_EDITOR_RUNNER_H
#define ZARVEX_EDITOR_RUNNER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace zv {

// Where the child's standard streams come from and go.  -1 for input
// means /dev/null; -1 for output or error means the program's own stream
// (the child shares the editor's standard output and error).  The given
// descriptors stay open in the caller and are the caller's to close.
struct RunOptions {
    int in = -1;
    int out = -1;
    int err = -1;
    bool discard_out = false;  // standard output to /dev/null (wins over `out`)
    bool discard_err = false;  // standard error to /dev/null (wins over `err`)
};

struct RunResult {
    bool started = false;  // false: the program could not be started; see `error`
    int status = -1;       // exit status 0..255, 128 + the signal when killed; -1 for background runs
    std::string error;     // "cannot run NAME: reason" when not started
    pid_t pid = 0;         // run_async: the program, running
    // True when started and it exited with status 0.
    bool ok() const { return started && status == 0; }
};

// Runs argv[0] (looked up on PATH unless it holds a '/') with `argv` and
// waits for it.  An empty vector is not started.
RunResult run(const std::vector<std::string> &argv, const RunOptions &options = {});

// Starts argv[0] in the background and returns at once; the program is
// not the caller's child (no wait, no zombie).  `status` stays -1.
RunResult run_background(const std::vector<std::string> &argv, const RunOptions &options = {});

// Starts argv[0] as `run` does, without waiting: the program runs on as
// the caller's child, `pid`, and `finished` is asked about it until it
// says the program ended (then no zombie is left).  `status` stays -1.
// For a caller that must go on with its own work meanwhile (an event
// loop polling from a time-out).
RunResult run_async(const std::vector<std::string> &argv, const RunOptions &options = {});

// Never waits: true once `pid`, started by run_async, has ended (its
// status, as RunResult::status, in `status`; -1 when it could not be
// known); false while it runs.
bool finished(pid_t pid, int *status);

// {"sh", "-c", script, "sh", args...}: inside `script` the data are "$1",
// "$2"... or "$@"; nothing of them is ever read as shell syntax.
std::vector<std::string> shell_argv(const std::string &script, const std::vector<std::string> &args);

// A configured command line followed by the positional parameters, each
// as one word: `line` + " \"$@\"".
std::string with_arguments(const std::string &line);

// `s` as one single-quoted shell word ('...' with each ' written '\'');
// byte-exact, whatever the locale.  For messages that show a command; the
// runner itself never builds command lines from data.
std::string shell_quote(const std::string &s);

// A command line for showing what is run: the words quoted where needed.
std::string show_command(const std::vector<std::string> &argv);

// A new temporary file, made by mkstemp (mode 0600) in the first of
// zv::temp_dirs() that takes one, open for reading and writing; removed
// when the object goes unless `keep` was called.  `ok()` is false when it
// could not be made (`error` says why).
class TempFile {
public:
    explicit TempFile(const std::string &prefix = "zarvex");
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    const std::string &error() const { return error_; }
    // The whole file from its start, whatever was written through the
    // descriptor (by us or by a child).
    std::string contents() const;
    // The file stays on disk (the caller owns the name from then on).
    void keep() { keep_ = true; }
    // Closes the descriptor now; the file is still removed at the end
    // unless kept.
    void close();

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
    bool keep_ = false;
};

}  // namespace zv

#endif
