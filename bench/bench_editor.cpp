// bench_editor: the editor's own commands on its main window, built inside
// this program on a private Xvfb, as times.
//
//   open        a 10 MB and a 50 MB ISO 8859-6 file through load_file,
//               first screen drawn (XmUpdateDisplay then XSync);
//   replace     Replace All of a word from the top, in 1 MB with 1,000,
//               3,000 and 10,000 occurrences, and in 1, 10 and 50 MB with
//               549 occurrences (the time for a fixed number of matches
//               should follow the document's size);
//   long line   a 1 MB line without newlines: one typed key, Home, End,
//               each with its drawing;
//   big         a 50 MB document: switching the input codeset (re-decoding
//               the whole text), Reformat of it as one paragraph, and a
//               typed key with word wrap on;
//   lines       in 1, 10, 50 and 200 MB (or CASE MB, e.g. 1024): Tab on
//               the middle line (the first, then the mean of 20 more),
//               report-line there and Jump to Line to it from the top,
//               each with this process's resident memory after it;
//   memory      a 50 MB document (or CASE MB): this process's resident
//               memory after, and its peak during, opening it, each large
//               command (codeset switch, Undo, Reformat, Replace All) and
//               closing; with the editor's dmalloc preloaded (LD_PRELOAD),
//               under the editor's own allocator;
//   process     the editor and bench_hold started in turn on 10, 30 and
//               50 MB, each timed from the fork to its first screen of
//               text and until it has gone idle;
//   keys        a 10, 50 and 200 MB document (or CASE MB): the first typed
//               key after opening and the next one, a menu command that
//               changes nothing (Jump to Cursor) and the first key after
//               it, and Undo of the typing, each with this process's
//               resident memory after it, beside one plain copy of the
//               document (the line commands are the lines group's);
//   paste       100 MB (or CASE MB) of mixed Arabic/Latin UTF-8 text owned
//               as CLIPBOARD by xclip, pasted into a 1 MB document as
//               Shift+Insert does and waited for until it is in, then
//               Undo: this process's resident memory after, and its peak
//               during, each (under the editor's dmalloc as for memory).
// Run it by hand: bench_editor [--no-server] [--shots=DIR] [GROUP [CASE]]
// (with --no-server it uses $DISPLAY; GROUP is open, replace, line, big,
// lines, memory, process, keys or paste; CASE picks one Replace All case as
// MB/matches, e.g. 1/10000, for a profiler, or one size in MB for lines,
// memory, process, keys or paste; --shots writes each first screen the
// process group saw into DIR as a PPM).
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ara.h"
#include "bench_x.h"
#include "editor.h"
#include "../widgets/common/text_blocks.h"

namespace {

using benchx::Clock;
using benchx::Seconds;

constexpr int kRows = 40;
constexpr int kColumns = 80;
constexpr char kWord[] = "marker";
constexpr char kReplacement[] = "MARKERS";

// The editor's find and replace strings: kWord by kReplacement.
void FindTheWord()
{
    std::free(find_string);
    std::free(replace_string);
    find_string = strdup(kWord);
    replace_string = strdup(kReplacement);
}

XtAppContext app_context;

unsigned rng_state = 12345u;
unsigned Next()
{
    rng_state = rng_state * 1103515245u + 12345u;
    return (rng_state >> 16) & 0x7fff;
}

// Mixed Arabic/Latin words; lines of 30..76 bytes, or one line without
// newlines.
std::string MixedText(size_t size, bool lines = true)
{
    static const char *const kLatin[] = {"Motif", "text", "widget", "line", "X11", "editor", "2024", "ISO"};
    std::string s;
    s.reserve(size + 128);
    size_t line_start = 0, line_len = 30 + Next() % 47;
    while (s.size() < size) {
        if (s.size() > line_start) s += ' ';
        if (Next() % 3 == 0) {
            s += kLatin[Next() % (sizeof kLatin / sizeof kLatin[0])];
        } else {
            for (int i = 2 + Next() % 6; i > 0; --i) s += static_cast<char>(0xC1 + Next() % 42);
        }
        if (lines && s.size() - line_start >= line_len) {
            s += '\n';
            line_start = s.size();
            line_len = 30 + Next() % 47;
        }
    }
    s.resize(size);
    return s;
}

// `size` bytes with `count` copies of the word spread evenly.
std::string TextWithWord(size_t size, size_t count)
{
    const size_t word = sizeof kWord - 1;
    const size_t gap = (size - count * (word + 2)) / count;
    std::string filler = MixedText(size);
    std::string s;
    s.reserve(size + 64);
    for (size_t i = 0, at = 0; i < count; ++i, at += gap) {
        s.append(filler, at, gap);
        s += ' ';
        s += kWord;
        s += ' ';
    }
    return s;
}

// Everything pending drawn and answered.
void Settle()
{
    benchx::Show(top_level_shell);
    while (XtAppPending(app_context)) XtAppProcessEvent(app_context, XtIMAll);
    benchx::Show(top_level_shell);
}

std::string temp_path;

void WriteDocumentFile(const std::string &content)
{
    std::FILE *f = std::fopen(temp_path.c_str(), "w");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
        std::fprintf(stderr, "bench_editor: cannot write %s\n", temp_path.c_str());
        std::exit(2);
    }
    std::fclose(f);
}

void OpenDocumentFile()
{
    replace_current_file(temp_path);
    load_file(0);
    for (Widget Dialogs::*slot : {&Dialogs::open_error, &Dialogs::codeset})
        if (dialogs.*slot) XtUnmanageChild(dialogs.*slot);
}

// `content` as the document, loaded from a file as Open does.
void LoadDocument(const std::string &content)
{
    if (document_loaded()) {
        text_saved = 1;
        close_file();
    }
    WriteDocumentFile(content);
    replace_current_file(temp_path);
    load_file(0);
    for (Widget Dialogs::*slot : {&Dialogs::open_error, &Dialogs::codeset})
        if (dialogs.*slot) XtUnmanageChild(dialogs.*slot);
    Settle();
}

template <typename F>
double Timed(F body)
{
    const auto start = Clock::now();
    body();
    Settle();
    return Seconds(start);
}

void Menu(int code) { menu_callback(main_text, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)), nullptr); }

void BenchOpen(size_t mb)
{
    const std::string content = MixedText(mb << 20);
    if (document_loaded()) close_file();
    std::FILE *f = std::fopen(temp_path.c_str(), "w");
    if (f) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    const double t = Timed([] {
        replace_current_file(temp_path);
        load_file(0);
    });
    std::printf("open a %zu MB file (load_file, first screen)   %8.3f s\n", mb, t);
}

void BenchReplaceAll(const char *only_case)
{
    std::printf("Replace All from the top, \"%s\" -> \"%s\"\n", kWord, kReplacement);
    std::printf("  %9s %8s %10s %14s\n", "document", "matches", "seconds", "per match (ms)");
    const struct {
        size_t size, count;
    } cases[] = {{size_t(1) << 20, 1000},  {size_t(1) << 20, 3000},  {size_t(1) << 20, 10000},
                 {size_t(1) << 20, 549},   {size_t(10) << 20, 549},  {size_t(50) << 20, 549}};
    for (const auto &c : cases) {
        if (*only_case && std::to_string(c.size >> 20) + "/" + std::to_string(c.count) != only_case) continue;
        LoadDocument(TextWithWord(c.size, c.count));
        FindTheWord();
        XmTextSetInsertionPosition(main_text, 0);
        Settle();
        const double t = Timed(replace_all);
        const std::string text = text_copy();
        size_t done = 0;
        for (size_t at = text.find(kReplacement); at != std::string::npos; at = text.find(kReplacement, at + 1))
            ++done;
        std::printf("  %6zu MB %8zu %10.3f %14.4f%s\n", c.size >> 20, c.count, t, 1000.0 * t / double(c.count),
                    done == c.count ? "" : "  (count differs!)");
        std::fflush(stdout);
    }
}

void Action(const char *name, KeySym key) { benchx::CallKeyAction(main_text, name, key); }

void BenchLongLine()
{
    LoadDocument(MixedText(size_t(1) << 20, false));
    XmTextSetInsertionPosition(main_text, 500000);
    Settle();
    double key = 0, home = 0, end = 0;
    constexpr int kRounds = 10;
    for (int i = 0; i < kRounds; ++i) {
        key += Timed([] { Action("self-insert", XK_a); });
        home += Timed([] { Action("beginning-of-line", XK_Home); });
        end += Timed([] { Action("end-of-line", XK_End); });
        XmTextSetInsertionPosition(main_text, 500000);
        Settle();
    }
    std::printf("a 1 MB line (mean of %d)  key %.4f s  Home %.4f s  End %.4f s\n", kRounds, key / kRounds,
                home / kRounds, end / kRounds);
}

// Resident and peak memory of a process ("self" or a process id), in MB,
// from /proc.
struct Memory {
    double resident = 0, peak = 0;
};
Memory ReadMemoryOf(const std::string &process)
{
    Memory m;
    std::FILE *f = std::fopen(("/proc/" + process + "/status").c_str(), "r");
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) m.resident = kb / 1024.0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) m.peak = kb / 1024.0;
    }
    std::fclose(f);
    return m;
}
Memory ReadMemory() { return ReadMemoryOf("self"); }

// The load average of the last minute.
double LoadAverage()
{
    double load[1];
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The document file of the text `make` gives, made and written by a child:
// under an allocator that keeps all it was ever given (the editor's
// dmalloc, preloaded), the text made here would stay in this process's
// figures.
template <typename Make>
void WriteDocumentApart(Make make)
{
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        WriteDocumentFile(make());
        _exit(0);
    }
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_editor: the document could not be written\n");
        std::exit(2);
    }
}
// The peak starts again from what is resident now.
void ResetPeak()
{
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void BenchMemory(const char *only_case)
{
    const size_t mb = *only_case ? std::strtoul(only_case, nullptr, 10) : 50;
    if (mb == 0) {
        std::fprintf(stderr, "bench_editor: memory takes a size in MB\n");
        std::exit(2);
    }
    const double doc = double(mb);
    std::printf("memory with a %zu MB document: resident after / peak during, MB (x the document)\n", mb);
    const Memory base = ReadMemory();
    std::printf("  %-28s %8.1f\n", "before (no document)", base.resident);
    auto report = [&](const char *what, auto body) {
        ResetPeak();
        body();
        Settle();
        const Memory m = ReadMemory();
        std::printf("  %-28s %8.1f (%.2fx) %8.1f (%.2fx)\n", what, m.resident, m.resident / doc, m.peak,
                    m.peak / doc);
        std::fflush(stdout);
    };
    if (document_loaded()) {
        text_saved = 1;
        close_file();
    }
    WriteDocumentApart([mb] { return TextWithWord(mb << 20, 549); });
    report("open", [] { OpenDocumentFile(); });
    report("codeset switch", [] {
        Menu(CMD_CODESET_CP1256);
        if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
    });
    report("undo", [] { Menu(CMD_UNDO); });
    report("codeset back", [] {
        Menu(CMD_CODESET_ISO);
        if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
    });
    report("reformat", [] {
        XmTextSetInsertionPosition(main_text, 0);
        Menu(CMD_REFORMAT);
    });
    report("replace all", [] {
        FindTheWord();
        XmTextSetInsertionPosition(main_text, 0);
        replace_all();
    });
    report("undo", [] { Menu(CMD_UNDO); });
    report("close", [] {
        text_saved = 1;
        close_file();
    });
}

// The line in the middle of the document file and where it starts.
void MiddleOfDocumentFile(long *line, XmTextPosition *start)
{
    std::string text;
    if (std::FILE *f = std::fopen(temp_path.c_str(), "r")) {
        char buf[1 << 16];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
        std::fclose(f);
    }
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    *line = lines / 2;
    size_t at = 0;
    for (long passed = 0; passed < *line - 1 && at != std::string::npos; ++passed) at = text.find('\n', at) + 1;
    *start = static_cast<XmTextPosition>(at);
}

// The same, read by a child, so that the text read leaves nothing in this
// process's figures.
void MiddleOfDocument(long *line, XmTextPosition *start)
{
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    std::fflush(nullptr);
    const pid_t reader = fork();
    if (reader == 0) {
        long answer[2];
        XmTextPosition p = 0;
        MiddleOfDocumentFile(&answer[0], &p);
        answer[1] = static_cast<long>(p);
        _exit(write(fds[1], answer, sizeof answer) == sizeof answer ? 0 : 1);
    }
    long answer[2] = {0, 0};
    if (reader < 0 || read(fds[0], answer, sizeof answer) != sizeof answer) std::exit(2);
    waitpid(reader, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    *line = answer[0];
    *start = static_cast<XmTextPosition>(answer[1]);
}

// The Jump to Line dialog's OK with `line` typed.
void JumpToLine(long line)
{
    XmSelectionBoxCallbackStruct answer{};
    answer.reason = XmCR_OK;
    answer.value = XmStringCreateLocalized(const_cast<char *>(std::to_string(line).c_str()));
    accept_callback(dialogs.jump, reinterpret_cast<XtPointer>(static_cast<intptr_t>(DLG_JUMP)), &answer);
    XmStringFree(answer.value);
}

// The editor's line commands where the document grows: each reads the
// line it needs (report-line and Jump to Line the newlines before it), so
// a Tab costs the same in any size and leaves the memory where it was.
// The first Tab is the document's first change: the buffer's gap moves to
// the cursor (half the document here), and nothing is copied for Undo.
void BenchLines(const char *only_case)
{
    const double load_before = LoadAverage();
    std::vector<size_t> sizes = {1, 10, 50, 200};
    if (*only_case) sizes = {std::strtoul(only_case, nullptr, 10)};
    for (size_t mb : sizes) {
        if (mb == 0) {
            std::fprintf(stderr, "bench_editor: lines takes a size in MB\n");
            std::exit(2);
        }
        if (document_loaded()) {
            text_saved = 1;
            close_file();
        }
        WriteDocumentApart([mb] { return MixedText(mb << 20); });
        long middle_line = 0;
        XmTextPosition middle = 0;
        MiddleOfDocument(&middle_line, &middle);
        const double doc = double(mb);
        std::printf("line commands on the middle line (%ld) of a %zu MB document: seconds, resident after "
                    "(MB, x the document)\n",
                    middle_line, mb);
        const auto report = [doc](const char *what, double seconds) {
            const Memory m = ReadMemory();
            std::printf("  %-32s %8.5f %8.1f (%.2fx)\n", what, seconds, m.resident, m.resident / doc);
            std::fflush(stdout);
        };
        report("open", Timed([] { OpenDocumentFile(); }));
        XmTextSetInsertionPosition(main_text, middle);
        Settle();
        report("first Tab", Timed([] { Action("tabbit", XK_Tab); }));
        constexpr int kTabs = 20;
        const double tabs = Timed([] {
            for (int i = 0; i < kTabs; ++i) {
                Action("tabbit", XK_Tab);
                Settle();
            }
        });
        report("Tab (mean of 20 more)", tabs / kTabs);
        report("report-line", Timed([] { Action("report-line", XK_g); }));
        if (dialogs.line_report) XtUnmanageChild(dialogs.line_report);
        // From the top, the dialog's OK: the middle line's newlines read.
        XmTextSetInsertionPosition(main_text, 0);
        Menu(CMD_JUMP_TO_LINE);
        Settle();
        report("Jump to Line (from the top)", Timed([middle_line] { JumpToLine(middle_line); }));
        if (XmTextGetInsertionPosition(main_text) != middle)
            std::printf("  (Jump to Line left the cursor at %ld, not %ld!)\n",
                        static_cast<long>(XmTextGetInsertionPosition(main_text)), static_cast<long>(middle));
    }
    std::printf("  load %.1f -> %.1f\n", load_before, LoadAverage());
}

// ---- Opening from the process start, beside a program built only on the
// toolkit (bench_hold).  Each program is started on the file and timed until
// its text window shows a screen of text; then its memory is read.

struct OpenFigures {
    double seconds = 0, idle = 0, cpu = 0, resident = 0, peak = 0;
};

// Where --shots asks the text windows' first screens to be written.
std::string shots_dir;

// The window as a binary PPM, to see what "shown" saw.
void WriteShot(Display *dpy, Window w, const std::string &path)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return;
    XImage *image = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return;
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", image->width, image->height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>((p & image->red_mask) >> 16),
                                              static_cast<unsigned char>((p & image->green_mask) >> 8),
                                              static_cast<unsigned char>(p & image->blue_mask)};
                std::fwrite(rgb, 1, 3, f);
            }
        std::fclose(f);
    }
    XDestroyImage(image);
}

// The CPU time the process has run, in ns (0 when it is gone).
unsigned long long RunTimeOf(pid_t pid)
{
    unsigned long long ns = 0;
    if (std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r")) {
        if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
        std::fclose(f);
    }
    return ns;
}

// The largest window without children below `w`: the text area.
Window LargestLeaf(Display *dpy, Window w, long *area)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return None;
    Window best = None;
    long best_area = -1;
    if (n == 0) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) {
            best = w;
            best_area = long(a.width) * a.height;
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        long child_area = -1;
        const Window c = LargestLeaf(dpy, children[i], &child_area);
        if (child_area > best_area) {
            best = c;
            best_area = child_area;
        }
    }
    if (children) XFree(children);
    *area = best_area;
    return best;
}

// A viewable top-level window of the class.
Window TopLevelOfClass(Display *dpy, const char *res_class)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = None;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return None;
    for (unsigned i = 0; i < n && found == None; ++i) {
        XClassHint hint{};
        if (XGetClassHint(dpy, children[i], &hint)) {
            XWindowAttributes a;
            // Not this program's own main window.
            if (hint.res_class && std::strcmp(hint.res_class, res_class) == 0 &&
                children[i] != XtWindow(top_level_shell) &&
                XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children) XFree(children);
    return found;
}

// Whether the window's first rows hold a line of text: many pixels of the
// foreground (black) inside its margins.
bool ShowsText(Display *dpy, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.width < 40 || a.height < 40) return false;
    XImage *image = XGetImage(dpy, w, 12, 12, a.width - 24, 24, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    int count = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) == black) ++count;
    XDestroyImage(image);
    return count > 200;
}

OpenFigures TimeOpening(Display *dpy, const std::vector<std::string> &command, const char *res_class,
                        const std::string &shot)
{
    OpenFigures r;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        for (const std::string &a : command) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return r;
    Window text = None;
    for (int tries = 0; tries < 60000; ++tries) {
        if (text == None) {
            if (const Window top = TopLevelOfClass(dpy, res_class)) {
                long area = 0;
                text = LargestLeaf(dpy, top, &area);
            }
        }
        if (text != None && ShowsText(dpy, text)) break;
        usleep(2000);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_editor: %s ended (status %d) before showing the text\n", command[0].c_str(),
                         status);
            return r;
        }
    }
    r.seconds = Seconds(start);
    if (!shot.empty() && text != None) WriteShot(dpy, text, shot);
    // Then until it has not run for 100 ms: the work after the first screen.
    r.idle = r.seconds;
    unsigned long long ran = RunTimeOf(pid);
    for (auto quiet = Clock::now(); Seconds(quiet) < 0.1;) {
        usleep(2000);
        const unsigned long long now_ran = RunTimeOf(pid);
        if (now_ran != ran) {
            ran = now_ran;
            quiet = Clock::now();
            r.idle = Seconds(start);
        }
    }
    r.cpu = RunTimeOf(pid) / 1e9;
    const Memory m = ReadMemoryOf(std::to_string(pid));
    r.resident = m.resident;
    r.peak = m.peak;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSync(dpy, False);
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each size: the two programs started in turn, kOpenRounds times.  Shown,
// idle and cpu (the process's own run time until idle, which the load
// moves least) are the best and the median of the rounds; memory is the
// median round's.
void BenchProcessOpen(Display *dpy, const char *only_size)
{
    constexpr int kOpenRounds = 5;
    std::printf("opening from the process start to the first screen of text, %d rounds taken in turn\n", kOpenRounds);
    std::printf("  best and median (s), cpu = the process's run time until idle; memory of the median round\n");
    std::printf("  %6s %-7s | %13s %13s %13s | %17s\n", "file", "program", "shown", "idle", "cpu",
                "resident / peak");
    setenv("XAPPLRESDIR", ZV_APPDEFAULTS_DIR, 1);
    for (size_t mb : {size_t(10), size_t(30), size_t(50)}) {
        if (*only_size && std::strtoul(only_size, nullptr, 10) != mb) continue;
        WriteDocumentFile(MixedText(mb << 20));
        const double load_before = LoadAverage();
        std::vector<OpenFigures> runs[2];
        for (int round = 0; round < kOpenRounds; ++round) {
            const auto shot = [&](const char *who) {
                return shots_dir.empty() ? std::string()
                                         : shots_dir + "/" + who + "-" + std::to_string(mb) + "MB-" +
                                               std::to_string(round) + ".ppm";
            };
            runs[0].push_back(TimeOpening(dpy, {ZV_ZARVEX_PATH, temp_path}, "ZARvex", shot("editor")));
            runs[1].push_back(TimeOpening(dpy, {ZV_BENCH_HOLD_PATH, temp_path}, "BenchHold", shot("toolkit")));
        }
        struct Summary {
            double best[3], median[3], resident, peak;
        } sum[2];
        for (int p = 0; p < 2; ++p) {
            std::vector<double> v[3];
            for (const OpenFigures &r : runs[p]) {
                if (r.seconds <= 0) continue;
                v[0].push_back(r.seconds);
                v[1].push_back(r.idle);
                v[2].push_back(r.cpu);
            }
            for (int k = 0; k < 3; ++k) {
                sum[p].best[k] = v[k].empty() ? 0 : *std::min_element(v[k].begin(), v[k].end());
                sum[p].median[k] = Median(v[k]);
            }
            // The memory of the round whose idle time is the median.
            sum[p].resident = sum[p].peak = 0;
            for (const OpenFigures &r : runs[p])
                if (r.seconds > 0 && r.idle == sum[p].median[1]) {
                    sum[p].resident = r.resident;
                    sum[p].peak = r.peak;
                }
        }
        const char *names[2] = {"editor", "toolkit"};
        for (int p = 0; p < 2; ++p)
            std::printf("  %3zu MB %-7s | %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f | %6.1f / %6.1f MB\n", mb, names[p],
                        sum[p].best[0], sum[p].median[0], sum[p].best[1], sum[p].median[1], sum[p].best[2],
                        sum[p].median[2], sum[p].resident, sum[p].peak);
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("  %3zu MB ratios  | %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f | load %.1f -> %.1f\n", mb,
                    ratio(sum[0].best[0], sum[1].best[0]), ratio(sum[0].median[0], sum[1].median[0]),
                    ratio(sum[0].best[1], sum[1].best[1]), ratio(sum[0].median[1], sum[1].median[1]),
                    ratio(sum[0].best[2], sum[1].best[2]), ratio(sum[0].median[2], sum[1].median[2]), load_before,
                    LoadAverage());
        std::fflush(stdout);
    }
}

void BenchBig()
{
    LoadDocument(MixedText(size_t(50) << 20));
    const double codeset = Timed([] { Menu(CMD_CODESET_CP1256); });
    if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
    Menu(CMD_CODESET_ISO);
    if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
    Settle();
    // The text has no empty line: one paragraph.
    XmTextSetInsertionPosition(main_text, 0);
    Settle();
    const double reformat = Timed([] { Menu(CMD_REFORMAT); });
    // Typing with word wrap on, in the middle of the document, on a line
    // that stays short.
    XmTextSetInsertionPosition(main_text, XmTextGetLastPosition(main_text) / 2);
    Action("beginning-of-line", XK_Home);
    Settle();
    word_wrap = 1;
    constexpr int kKeys = 20;
    const double keys = Timed([] {
        for (int i = 0; i < kKeys; ++i) {
            Action("self-insert", XK_a);
            Settle();
        }
    });
    word_wrap = 0;
    std::printf("a 50 MB document  codeset switch %.3f s  Reformat as one paragraph %.3f s  "
                "a typed key with word wrap %.4f s (mean of %d)\n",
                codeset, reformat, keys / kKeys, kKeys);
}

// The page faults this process has taken so far.
long MinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// One plain copy of the document into fresh memory, as a whole-text read
// for Undo would make it: the yardstick of the first key.
double TimeOneCopy()
{
    const XmTextPosition n = XmTextGetLastPosition(main_text);
    const auto start = Clock::now();
    char *copy = zvcommon::AllocTextBlock(static_cast<size_t>(n) + 1);
    XmTextGetSubstring(main_text, 0, static_cast<int>(n), static_cast<int>(n) + 1, copy);
    const double t = Seconds(start);
    zvcommon::FreeTextBlock(copy);
    return t;
}

void BenchKeys(const char *only_case)
{
    const double load_before = LoadAverage();
    std::vector<size_t> sizes = {10, 50, 200};
    if (*only_case) sizes = {std::strtoul(only_case, nullptr, 10)};
    for (size_t mb : sizes) {
        if (mb == 0) {
            std::fprintf(stderr, "bench_editor: keys takes a size in MB\n");
            std::exit(2);
        }
        if (document_loaded()) {
            text_saved = 1;
            close_file();
        }
        WriteDocumentApart([mb] { return TextWithWord(mb << 20, 549); });
        long middle_line = 0;
        XmTextPosition middle = 0;
        MiddleOfDocument(&middle_line, &middle);
        const double doc = double(mb);
        std::printf("keys in a %zu MB document: seconds, resident after (MB, x the document), page faults\n", mb);
        long faults = MinorFaults();
        auto report = [&](const char *what, double seconds) {
            const Memory m = ReadMemory();
            const long now = MinorFaults();
            std::printf("  %-32s %8.4f %8.1f (%.2fx) %8ld\n", what, seconds, m.resident, m.resident / doc,
                        now - faults);
            std::fflush(stdout);
            faults = MinorFaults();
        };
        report("open", Timed([] { OpenDocumentFile(); }));
        // A line start in the middle: the gap moves there with the first key.
        XmTextSetInsertionPosition(main_text, middle);
        Settle();
        report("first key after opening", Timed([] { Action("self-insert", XK_a); }));
        report("next key", Timed([] { Action("self-insert", XK_a); }));
        report("a command (Jump to Cursor)", Timed([] { Menu(CMD_JUMP_TO_CURSOR); }));
        report("first key after the command", Timed([] { Action("self-insert", XK_a); }));
        report("Undo of the typing", Timed([] { Menu(CMD_UNDO); }));
        const double copy = TimeOneCopy();
        std::printf("  %-32s %8.4f\n", "one plain copy of the document", copy);
    }
    std::printf("  load %.1f -> %.1f\n", load_before, LoadAverage());
}


// ---- A big paste from another program (xclip owns the clipboard), into a
// 1 MB document, and its Undo: what this process keeps resident after each.

bool WriteAll(int fd, const std::string &bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Mixed Arabic/Latin UTF-8 lines, `size` bytes or a little less, written to
// `fd` in pieces; the number of characters (the bytes the text takes once
// converted to the layer's codeset) is the result.  Arabic letters take two
// bytes here and one converted, so the text shrinks by about a third.
size_t WriteMixedUtf8(int fd, size_t size)
{
    static const char *const kLatin[] = {"Motif", "text", "widget", "line", "X11", "editor", "2024", "ISO"};
    std::string piece, line;
    size_t written = 0, characters = 0;
    for (;;) {
        line.clear();
        size_t line_chars = 0;
        for (const size_t want = 30 + Next() % 47; line_chars < want;) {
            if (line_chars) line += ' ', ++line_chars;
            if (Next() % 3 == 0) {
                const char *word = kLatin[Next() % (sizeof kLatin / sizeof kLatin[0])];
                line += word;
                line_chars += std::strlen(word);
                continue;
            }
            for (int i = 2 + Next() % 6; i > 0; --i, ++line_chars) {
                // U+0621..U+063A and U+0641..U+064A: the codeset's letters.
                const unsigned k = Next() % 51;
                const unsigned c = k < 26 ? 0x621 + k : 0x641 + (k - 26);
                line += static_cast<char>(0xC0 | (c >> 6));
                line += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        line += '\n';
        ++line_chars;
        if (written + piece.size() + line.size() > size) break;
        piece += line;
        characters += line_chars;
        if (piece.size() >= (size_t(1) << 16)) {
            if (!WriteAll(fd, piece)) return 0;
            written += piece.size();
            piece.clear();
        }
    }
    if (!WriteAll(fd, piece)) return 0;
    return characters;
}

// xclip, owning CLIPBOARD as UTF8_STRING with `mb` MB of mixed text it
// reads from a pipe that a second child fills (so that the text is never
// in this process's memory); answers a text this large in pieces (INCR).
struct PasteOwner {
    pid_t xclip = -1;
    size_t characters = 0;  // of the text, once converted

    bool Start(size_t mb)
    {
        int data[2], count[2];
        if (pipe(data) != 0 || pipe(count) != 0) return false;
        std::fflush(nullptr);
        xclip = fork();
        if (xclip == 0) {
            dup2(data[0], 0);
            for (int fd : {data[0], data[1], count[0], count[1]}) close(fd);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            unsetenv("LD_PRELOAD");  // the allocator measured is this process's
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-target", "UTF8_STRING", "-i",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        const pid_t writer = xclip < 0 ? -1 : fork();
        if (writer == 0) {
            close(data[0]);
            close(count[0]);
            const size_t n = WriteMixedUtf8(data[1], mb << 20);
            _exit(n > 0 && write(count[1], &n, sizeof n) == sizeof n ? 0 : 1);
        }
        for (int fd : {data[0], data[1], count[1]}) close(fd);
        const bool told = writer > 0 && read(count[0], &characters, sizeof characters) == sizeof characters;
        close(count[0]);
        int status = 0;
        if (writer > 0) waitpid(writer, &status, 0);
        return xclip > 0 && told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool Running()
    {
        if (xclip > 0 && waitpid(xclip, nullptr, WNOHANG) != 0) xclip = -1;
        return xclip > 0;
    }
    void Stop()
    {
        if (xclip > 0) {
            kill(xclip, SIGTERM);
            waitpid(xclip, nullptr, 0);
        }
        xclip = -1;
    }
    ~PasteOwner() { Stop(); }
};

// A tick wakes the loop below when nothing else comes.
XtIntervalId tick = 0;
void Tick(XtPointer, XtIntervalId *) { tick = XtAppAddTimeOut(app_context, 200, Tick, nullptr); }

// Events handled until the document is `length` bytes long; false when
// xclip ends or ten minutes pass first (only against a hang).
bool ProcessUntilLength(XmTextPosition length, PasteOwner &owner)
{
    const auto start = Clock::now();
    Tick(nullptr, nullptr);
    bool in = false;
    while (!(in = XmTextGetLastPosition(main_text) == length) && owner.Running() && Seconds(start) < 600)
        XtAppProcessEvent(app_context, XtIMAll);
    XtRemoveTimeOut(tick);
    return in;
}

void BenchPaste(Display *dpy, const char *only_case)
{
    const size_t mb = *only_case ? std::strtoul(only_case, nullptr, 10) : 100;
    if (mb == 0) {
        std::fprintf(stderr, "bench_editor: paste takes a size in MB\n");
        std::exit(2);
    }
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_editor: paste needs xclip (tools/install-deps.sh installs it)\n");
        std::exit(2);
    }
    const double load_before = LoadAverage();
    if (document_loaded()) {
        text_saved = 1;
        close_file();
    }
    const Memory base = ReadMemory();
    WriteDocumentApart([] { return MixedText(size_t(1) << 20); });
    PasteOwner owner;
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Window earlier = XGetSelectionOwner(dpy, clipboard);
    const auto taken = [&] {
        const Window now = XGetSelectionOwner(dpy, clipboard);
        return now != None && now != earlier;
    };
    const bool started = owner.Start(mb);
    for (int tries = 0; started && tries < 30000 && !taken() && owner.Running(); ++tries) usleep(2000);
    if (!started || !taken()) {
        owner.Stop();
        std::fprintf(stderr, "bench_editor: xclip did not take the clipboard\n");
        std::exit(2);
    }
    const double pasted = owner.characters / double(1 << 20);
    std::printf("paste of %zu MB of UTF-8 text (%.1f MB once converted) from xclip into a 1 MB document,\n"
                "then Undo: resident after / peak during, MB (x the document)\n",
                mb, pasted);
    std::printf("  %-28s %8.1f\n", "before (no document)", base.resident);
    const auto report = [](const char *what, const Memory &m, double doc, const char *more) {
        std::printf("  %-28s %8.1f (%.2fx) %8.1f (%.2fx)%s\n", what, m.resident, m.resident / doc, m.peak,
                    m.peak / doc, more);
        std::fflush(stdout);
    };
    const auto document_mb = [] { return XmTextGetLastPosition(main_text) / double(1 << 20); };

    ResetPeak();
    OpenDocumentFile();
    Settle();
    const XmTextPosition length = XmTextGetLastPosition(main_text);
    report("open", ReadMemory(), document_mb(), "");

    // What Shift+Insert runs; the text goes in when the last piece came.
    XmTextSetInsertionPosition(main_text, 0);
    Settle();
    ResetPeak();
    const auto start = Clock::now();
    Action("paste-clipboard", XK_Insert);
    const XmTextPosition want = length + static_cast<XmTextPosition>(owner.characters);
    if (!ProcessUntilLength(want, owner)) {
        owner.Stop();
        std::fprintf(stderr, "bench_editor: the paste did not come in (the document holds %ld bytes, not %ld)\n",
                     static_cast<long>(XmTextGetLastPosition(main_text)), static_cast<long>(want));
        std::exit(2);
    }
    Settle();
    const double seconds = Seconds(start);
    char more[96];
    std::snprintf(more, sizeof more, "  document %.1f MB, %.2f s", document_mb(), seconds);
    report("paste", ReadMemory(), document_mb(), more);

    ResetPeak();
    Menu(CMD_UNDO);
    Settle();
    const Memory undone = ReadMemory();
    std::snprintf(more, sizeof more, "  %.2fx the document and the pasted text kept to redo",
                  undone.resident / (document_mb() + pasted));
    report("undo", undone, document_mb(), more);
    if (XmTextGetLastPosition(main_text) != length)
        std::printf("  (Undo left %ld bytes, not %ld!)\n", static_cast<long>(XmTextGetLastPosition(main_text)),
                    static_cast<long>(length));
    std::printf("  load %.1f -> %.1f\n", load_before, LoadAverage());
    text_saved = 1;
    close_file();
}

}  // namespace

int main(int argc, char **argv)
{
    pid_t server = 0;
    if (!(argc > 1 && std::strcmp(argv[1], "--no-server") == 0)) {
        std::string display;
        server = benchx::StartServer(ZV_FONT_DIR, &display);
        if (server <= 0) {
            std::fprintf(stderr, "bench_editor: Xvfb did not start\n");
            return 2;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    XtToolkitInitialize();
    app_context = XtCreateApplicationContext();
    int xargc = 0;
    Display *dpy = XtOpenDisplay(app_context, nullptr, "zarvex", "ZARvex", nullptr, 0, &xargc, nullptr);
    int rc = 0;
    if (!dpy) {
        std::fprintf(stderr, "bench_editor: cannot open the display\n");
        rc = 2;
    } else {
        char dir[] = "/tmp/bench_editor-XXXXXX";
        if (!mkdtemp(dir)) return 2;
        temp_path = std::string(dir) + "/doc.txt";
        top_level_shell = XtAppCreateShell("zarvex", "ZARvex", applicationShellWidgetClass, dpy, nullptr, 0);
        char name[] = "zarvex";
        char *args[] = {name, nullptr};
        create_main_window(1, args);
        XtVaSetValues(main_text, XmNrows, kRows, XmNcolumns, kColumns, XmNfontList,
                      benchx::FontList(dpy, "bench_editor"), nullptr);
        Settle();
        std::printf("bench_editor: shaping %s, %d rows x %d columns, font ara0915f8X\n",
                    (AraGetState() & ARA_FLAG_CONTEXT) ? "on" : "off", kRows, kColumns);
        // The group and the case follow the options.
        int first = 1;
        for (; first < argc && argv[first][0] == '-'; ++first)
            if (std::strncmp(argv[first], "--shots=", 8) == 0) shots_dir = argv[first] + 8;
        const char *only = first < argc ? argv[first] : "";
        const char *only_case = first + 1 < argc ? argv[first + 1] : "";
        if (!*only || !std::strcmp(only, "open")) {
            BenchOpen(10);
            BenchOpen(50);
        }
        if (!*only || !std::strcmp(only, "replace")) BenchReplaceAll(only_case);
        if (!*only || !std::strcmp(only, "line")) BenchLongLine();
        if (!*only || !std::strcmp(only, "big")) BenchBig();
        if (!*only || !std::strcmp(only, "lines")) BenchLines(only_case);
        if (!*only || !std::strcmp(only, "memory")) BenchMemory(only_case);
        if (!*only || !std::strcmp(only, "process")) BenchProcessOpen(dpy, only_case);
        if (!*only || !std::strcmp(only, "keys")) BenchKeys(only_case);
        if (!*only || !std::strcmp(only, "paste")) BenchPaste(dpy, only_case);
        if (document_loaded()) {
            text_saved = 1;
            close_file();
        }
        unlink(temp_path.c_str());
        rmdir(dir);
        XtCloseDisplay(dpy);
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return rc;
}
