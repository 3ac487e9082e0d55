// bench_text: the multi-line text widget against the installed toolkit's
// own XmText, on the same machine in the same run.
//
// One source, built twice:
//   bench_text         with our widget and the Arabic layer linked in, so
//                      XmCreateScrolledText and XmText* are ours (shaping
//                      on, the layer's default state);
//   bench_text_motif   without either, so the toolkit's own text widget
//                      runs and draws the bytes as they are.
// Run bench_text: it starts a private Xvfb with the generated fonts, runs
// the measurements itself and then bench_text_motif against the same
// server, and prints both sets of times and our/toolkit ratios.
//
// Each run, for a 1 MB and a 10 MB mixed Arabic/Latin ISO 8859-6 text:
//   set     XmTextSetString of the whole text, then the first screen drawn;
//   page    paging down (XmTextScroll by a page) through the first 1 MB,
//           drawing after each page;
//   insert  1,000 characters typed one by one (XmTextInsert) in the middle
//           of the text, shown on screen, drawing after each.
// "Drawing" is XmUpdateDisplay then XSync: the server has painted.
// The two sizes show which operations grow with the document.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_x.h"

#ifdef ZV_BENCH_OURS
#include "ara.h"
#endif

namespace {

using benchx::Clock;
using benchx::Seconds;
using benchx::Show;

constexpr int kRows = 40;
constexpr int kColumns = 80;
constexpr long kPageThrough = 1L << 20;   // page down through this much
constexpr int kInserts = 1000;


// Deterministic mixed text: lines of 30..76 bytes, Arabic words (letters
// 0xC1..0xEA), Latin words and numbers, about one word in three Latin.
std::string MixedText(size_t size) {
    static const char *const kLatin[] = {"Motif", "text", "widget", "line", "X11", "editor",
                                         "shape", "order", "2024", "version", "ISO", "8859-6"};
    std::string s;
    s.reserve(size + 128);
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    size_t line_start = 0;
    size_t line_len = 30 + next() % 47;
    while (s.size() < size) {
        if (s.size() > line_start) s += ' ';
        if (next() % 3 == 0) {
            s += kLatin[next() % (sizeof kLatin / sizeof kLatin[0])];
        } else {
            int letters = 2 + next() % 6;
            for (int i = 0; i < letters; ++i) s += static_cast<char>(0xC1 + next() % 42);
        }
        if (s.size() - line_start >= line_len) {
            s += '\n';
            line_start = s.size();
            line_len = 30 + next() % 47;
        }
    }
    s.resize(size);
    return s;
}



struct Times {
    double set = 0, page = 0, insert = 0;
    int pages = 0;
};

// The three measurements on one text widget; the process's own toolkit
// decides whose widget that is.
Times Measure(XtAppContext app, Display *dpy, size_t size) {
    const benchx::TextWindow win =
        benchx::MakeTextWindow(app, dpy, "BenchText", kRows, kColumns, "bench_text");
    Widget shell = win.shell, text = win.text;

    std::string value = MixedText(size);
    Times t;
    auto start = Clock::now();
    XmTextSetString(text, &value[0]);
    Show(shell);
    t.set = Seconds(start);

    start = Clock::now();
    while (XmTextGetTopCharacter(text) < kPageThrough) {
        XmTextPosition before = XmTextGetTopCharacter(text);
        XmTextScroll(text, kRows - 1);
        Show(shell);
        ++t.pages;
        if (XmTextGetTopCharacter(text) == before) break;
    }
    t.page = Seconds(start);

    // The middle of the text on screen, the cursor there.
    XmTextPosition middle = static_cast<XmTextPosition>(size / 2);
    XmTextSetTopCharacter(text, middle);
    XmTextSetInsertionPosition(text, middle);
    Show(shell);
    start = Clock::now();
    char one[2] = {0, 0};
    for (int i = 0; i < kInserts; ++i) {
        one[0] = static_cast<char>(i % 3 == 0 ? 'a' + i % 26 : 0xC8 + i % 20);
        XmTextInsert(text, middle + i, one);
        Show(shell);
    }
    t.insert = Seconds(start);

    XtDestroyWidget(shell);
    XSync(dpy, False);
    return t;
}

int RunMeasurements() {
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 0;
    Display *dpy = XtOpenDisplay(app, nullptr, "bench_text", "BenchText", nullptr, 0, &argc,
                                 nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "bench_text: cannot open display %s\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        return 2;
    }
#ifdef ZV_BENCH_OURS
    if (!(AraGetState() & ARA_FLAG_CONTEXT)) AraSetState(AraGetState() | ARA_FLAG_CONTEXT);
#endif
    for (size_t size : {size_t(1) << 20, size_t(10) << 20}) {
        Times t = Measure(app, dpy, size);
        std::printf("RESULT %zu %.4f %.4f %.4f %d\n", size, t.set, t.page, t.insert, t.pages);
        std::fflush(stdout);
    }
    return 0;
}

#ifdef ZV_BENCH_OURS

// ---- The driver: a private server, both programs, the table. ----


// Runs `program --measure` and collects its RESULT lines.
bool RunChild(const char *program, std::vector<std::pair<size_t, Times>> *out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        execl(program, program, "--measure", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t at = 0;
    while ((at = text.find("RESULT ", at)) != std::string::npos) {
        size_t size = 0;
        Times t;
        if (std::sscanf(text.c_str() + at, "RESULT %zu %lf %lf %lf %d", &size, &t.set, &t.page,
                        &t.insert, &t.pages) == 5)
            out->push_back({size, t});
        at += 7;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out->empty();
}

constexpr int kRuns = 3;

void Best(Times *best, const Times &t) {
    best->set = std::min(best->set, t.set);
    best->page = std::min(best->page, t.page);
    best->insert = std::min(best->insert, t.insert);
}

int Drive(const char *self) {
    std::string display;
    pid_t server = benchx::StartServer(ZV_FONT_DIR, &display);
    if (server <= 0) {
        std::fprintf(stderr, "bench_text: Xvfb did not start\n");
        return 2;
    }
    setenv("DISPLAY", display.c_str(), 1);
    // Alternate runs; the best time of each operation counts, which
    // leaves out what other processes on the machine cost.
    std::vector<std::pair<size_t, Times>> ours, theirs;
    bool ok = true;
    for (int run = 0; ok && run < kRuns; ++run) {
        std::vector<std::pair<size_t, Times>> a, b;
        ok = RunChild(self, &a) && RunChild(ZV_BENCH_TOOLKIT, &b) && a.size() == b.size();
        if (!ok) break;
        if (run == 0) {
            ours = a;
            theirs = b;
            continue;
        }
        for (size_t i = 0; i < a.size() && i < ours.size(); ++i) {
            Best(&ours[i].second, a[i].second);
            Best(&theirs[i].second, b[i].second);
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (!ok || ours.size() != theirs.size()) {
        std::fprintf(stderr, "bench_text: a measurement run failed\n");
        return 1;
    }
    std::printf("XmText: ours (shaping on) against the toolkit's, seconds, best of %d runs;"
                " %d rows x %d columns, font ara0915f8X\n",
                kRuns, kRows, kColumns);
    std::printf("%-6s %-34s %9s %9s %7s\n", "size", "operation", "ours", "toolkit", "ratio");
    for (size_t i = 0; i < ours.size(); ++i) {
        const Times &a = ours[i].second, &b = theirs[i].second;
        char size[32];
        std::snprintf(size, sizeof size, "%zu MB", ours[i].first >> 20);
        char page[64];
        std::snprintf(page, sizeof page, "page down 1 MB (%d/%d pages)", a.pages, b.pages);
        struct Row {
            const char *name;
            double ours, theirs;
        } rows[] = {{"set text + first screen", a.set, b.set},
                    {page, a.page, b.page},
                    {"1,000 inserts in the middle", a.insert, b.insert}};
        for (const Row &r : rows)
            std::printf("%-6s %-34s %9.3f %9.3f %7.2f\n", size, r.name, r.ours, r.theirs,
                        r.theirs > 0 ? r.ours / r.theirs : 0.0);
    }
    if (ours.size() == 2) {
        std::printf("growth from 1 MB to 10 MB (10 MB time / 1 MB time):\n");
        const Times &a1 = ours[0].second, &a10 = ours[1].second;
        const Times &b1 = theirs[0].second, &b10 = theirs[1].second;
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "set text + first screen",
                    a10.set / a1.set, b10.set / b1.set);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "page down 1 MB", a10.page / a1.page,
                    b10.page / b1.page);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "1,000 inserts", a10.insert / a1.insert,
                    b10.insert / b1.insert);
    }
    return 0;
}

#endif

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return RunMeasurements();
#ifdef ZV_BENCH_OURS
    (void)argv;
    return Drive("/proc/self/exe");
#else
    std::fprintf(stderr, "usage: %s --measure (run bench_text instead)\n", argv[0]);
    return 2;
#endif
}
