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
//           of the text, on a new line of their own, shown on screen,
//           drawing after each;
//   line    the same number of bytes as one line without a newline: the
//           text set and its first screen drawn ("open"), the process's
//           resident size then (the harness's own copy of the text
//           freed), then with the cursor in its middle the first typed key
//           after the text is set, a typed key, Home and End (the actions
//           self-insert, beginning-of-line and end-of-line), each drawn,
//           the mean of kLineRounds rounds, and the resident size after
//           them and LineKeys() more keys.  A 50 MB line is measured too
//           (the line alone).
// "Drawing" is XmUpdateDisplay then XSync: the server has painted.
// The two sizes show which operations grow with the document.
#include "bench_x.h"

#include <X11/Intrinsic.h>
#include <X11/keysym.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using benchx::Clock;
using benchx::Seconds;
using benchx::Show;

constexpr int kRows = 40;
constexpr int kColumns = 80;
constexpr long kPageThrough = 1L << 20;   // page down through this much
constexpr int kInserts = 1000;
constexpr int kLineRounds = 5;
// Further keys before the last resident size: ZV_BENCH_TEXT_KEYS, 10 by
// default (the toolkit's keys are slow under the smoke run's valgrind).
int LineKeys() {
    const char *n = std::getenv("ZV_BENCH_TEXT_KEYS");
    return n ? std::max(0, std::atoi(n)) : 10;
}
constexpr size_t kLongestLine = size_t(50) << 20;  // measured as a line only

// The process's resident size now, in MB (0 where unknown).
double ResidentMB() {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}


// Deterministic mixed text: lines of 30..76 bytes, Arabic words (letters
// 0xC1..0xEA), Latin words and numbers, about one word in three Latin.
std::string MixedText(size_t size, bool lines = true) {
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
        if (lines && s.size() - line_start >= line_len) {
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
    double first = 0, key = 0, home = 0, end = 0;  // on one long line
    double open = 0;                                // the long line set and drawn
    double rss_base = 0, rss_open = 0, rss_keys = 0;  // MB: before, after opening, after the keys

    static bool Parse(const char *line, long *size, Times *t) {
        return std::sscanf(line, "%ld %lf %lf %lf %d %lf %lf %lf %lf %lf %lf %lf %lf", size, &t->set, &t->page,
                           &t->insert, &t->pages, &t->first, &t->key, &t->home, &t->end, &t->open, &t->rss_base,
                           &t->rss_open, &t->rss_keys) == 13;
    }
    void KeepBest(const Times &t) {
        set = std::min(set, t.set);
        page = std::min(page, t.page);
        insert = std::min(insert, t.insert);
        first = std::min(first, t.first);
        key = std::min(key, t.key);
        home = std::min(home, t.home);
        end = std::min(end, t.end);
        open = std::min(open, t.open);
        rss_base = std::min(rss_base, t.rss_base);
        rss_open = std::min(rss_open, t.rss_open);
        rss_keys = std::min(rss_keys, t.rss_keys);
    }
};

// Pages down through the first kPageThrough bytes, drawing after each
// page; answers the number of pages.  A function of its own so that an
// instruction count can be limited to it:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*PageThrough*'
__attribute__((noinline)) int PageThrough(Widget shell, Widget text) {
    int pages = 0;
    while (XmTextGetTopCharacter(text) < kPageThrough) {
        XmTextPosition before = XmTextGetTopCharacter(text);
        XmTextScroll(text, kRows - 1);
        Show(shell);
        ++pages;
        if (XmTextGetTopCharacter(text) == before) break;
    }
    return pages;
}

// kInserts characters typed one by one at `middle`, each drawn; a
// function of its own for an instruction count (--toggle-collect).
__attribute__((noinline)) void TypeInTheMiddle(Widget shell, Widget text, XmTextPosition middle) {
    char one[2] = {0, 0};
    for (int i = 0; i < kInserts; ++i) {
        one[0] = static_cast<char>(i % 3 == 0 ? 'a' + i % 26 : 0xC8 + i % 20);
        XmTextInsert(text, middle + i, one);
        Show(shell);
    }
}

// One action on the long line, drawn; functions of their own so that an
// instruction count can be limited to each (--toggle-collect='*LineKey*').
__attribute__((noinline)) void LineKey(Widget shell, Widget text) {
    benchx::CallKeyAction(text, "self-insert", XK_a);
    Show(shell);
}
// The first key after the text is set, on its own for a count
// (--toggle-collect='*FirstKeyOnLine*'); not folded into LineKey, its twin.
__attribute__((noinline, noipa)) void FirstKeyOnLine(Widget shell, Widget text) {
    benchx::CallKeyAction(text, "self-insert", XK_a);
    Show(shell);
}
__attribute__((noinline)) void LineHome(Widget shell, Widget text) {
    benchx::CallKeyAction(text, "beginning-of-line", XK_Home);
    Show(shell);
}
__attribute__((noinline)) void LineEnd(Widget shell, Widget text) {
    benchx::CallKeyAction(text, "end-of-line", XK_End);
    Show(shell);
}

// On a line of `size` bytes without a newline, the cursor in its middle:
// the first key after the text is set, then a key, Home and End, the
// cursor back in the middle before each round (mean times); into `t`.
void MeasureLongLine(XtAppContext app, Display *dpy, size_t size, Times *t) {
    const benchx::TextWindow win =
        benchx::MakeTextWindow(app, dpy, "BenchText", kRows, kColumns, "bench_text");
    Widget shell = win.shell, text = win.text;
    Show(shell);
    t->rss_base = ResidentMB();
    std::string value = MixedText(size, false);
    auto open = Clock::now();
    XmTextSetString(text, &value[0]);
    Show(shell);
    t->open = Seconds(open);
    std::string().swap(value);
    t->rss_open = ResidentMB();
    const XmTextPosition middle = static_cast<XmTextPosition>(size / 2);
    const auto settle_at_middle = [&] {
        XmTextSetInsertionPosition(text, middle);
        Show(shell);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    };
    settle_at_middle();
    auto first = Clock::now();
    FirstKeyOnLine(shell, text);
    t->first = Seconds(first);
    for (int round = 0; round < kLineRounds; ++round) {
        settle_at_middle();
        auto start = Clock::now();
        LineKey(shell, text);
        t->key += Seconds(start);
        start = Clock::now();
        LineHome(shell, text);
        t->home += Seconds(start);
        start = Clock::now();
        LineEnd(shell, text);
        t->end += Seconds(start);
    }
    t->key /= kLineRounds;
    t->home /= kLineRounds;
    t->end /= kLineRounds;
    settle_at_middle();
    for (int i = 0, n = LineKeys(); i < n; ++i) LineKey(shell, text);
    t->rss_keys = ResidentMB();
    XtDestroyWidget(shell);
    XSync(dpy, False);
}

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
    t.pages = PageThrough(shell, text);
    t.page = Seconds(start);

    // An empty line of its own at the first line start after the middle
    // of the text, on screen, the cursor there: the typed line is the
    // same at every size (where the cursor is drawn, and so how often the
    // view scrolls sideways, depends on the text around it).
    XmTextPosition middle = static_cast<XmTextPosition>(value.find('\n', size / 2) + 1);
    XmTextInsert(text, middle, const_cast<char *>("\n"));
    XmTextSetTopCharacter(text, middle);
    XmTextSetInsertionPosition(text, middle);
    Show(shell);
    start = Clock::now();
    TypeInTheMiddle(shell, text, middle);
    t.insert = Seconds(start);

    XtDestroyWidget(shell);
    XSync(dpy, False);
    return t;
}

// ZV_BENCH_TEXT_MB=n measures an n MB text only, ZV_BENCH_TEXT_LINE=1 the
// long line only (for a profiler's counts).
int RunMeasurements() {
    const bool only_line = std::getenv("ZV_BENCH_TEXT_LINE") != nullptr;
    XtAppContext app;
    Display *dpy = benchx::OpenMeasuringDisplay(&app, "bench_text", "BenchText");
    std::vector<size_t> sizes = {size_t(1) << 20, size_t(10) << 20, kLongestLine};
    if (const char *only = std::getenv("ZV_BENCH_TEXT_MB")) sizes = {static_cast<size_t>(std::atoi(only)) << 20};
    for (size_t size : sizes) {
        if (size == 0) return 2;
        Times t = only_line || size >= kLongestLine ? Times() : Measure(app, dpy, size);
        MeasureLongLine(app, dpy, size, &t);
        std::printf("RESULT %ld %.4f %.4f %.4f %d %.5f %.5f %.5f %.5f %.5f %.1f %.1f %.1f\n",
                    static_cast<long>(size), t.set, t.page, t.insert, t.pages, t.first, t.key, t.home, t.end,
                    t.open, t.rss_base, t.rss_open, t.rss_keys);
        std::fflush(stdout);
    }
    return 0;
}

#ifdef ZV_BENCH_OURS

// ---- The driver: a private server, both programs, the table. ----

constexpr int kRuns = 3;

int Drive(const char *self) {
    benchx::Results<Times> ours, theirs;
    if (!benchx::RunBoth("bench_text", self, ZV_BENCH_TOOLKIT, ZV_FONT_DIR, kRuns, &ours, &theirs))
        return 1;
    std::printf("XmText: ours (shaping on) against the toolkit's, seconds, best of %d runs;"
                " %d rows x %d columns, font ara0915f8X\n",
                kRuns, kRows, kColumns);
    std::printf("%-6s %-34s %9s %9s %7s\n", "size", "operation", "ours", "toolkit", "ratio");
    for (size_t i = 0; i < ours.size(); ++i) {
        const Times &a = ours[i].second, &b = theirs[i].second;
        char size[32];
        std::snprintf(size, sizeof size, "%ld MB", ours[i].first >> 20);
        char page[64];
        std::snprintf(page, sizeof page, "page down 1 MB (%d/%d pages)", a.pages, b.pages);
        struct Row {
            const char *name;
            double ours, theirs;
        } rows[] = {{"set text + first screen", a.set, b.set},
                    {page, a.page, b.page},
                    {"1,000 inserts in the middle", a.insert, b.insert},
                    {"one line: set + first screen", a.open, b.open},
                    {"one line: first key after setting", a.first, b.first},
                    {"one line: a typed key", a.key, b.key},
                    {"one line: Home", a.home, b.home},
                    {"one line: End", a.end, b.end}};
        for (const Row &r : rows) {
            if (r.ours == 0 && r.theirs == 0) continue;  // a size measured as a line only
            std::printf("%-6s %-34s %9.4f %9.4f %7.2f\n", size, r.name, r.ours, r.theirs,
                        r.theirs > 0 ? r.ours / r.theirs : 0.0);
        }
        // Resident sizes, MB, and as a multiple of the line's size.
        const double mb = static_cast<double>(ours[i].first) / (1 << 20);
        const struct {
            const char *name;
            double ours, theirs;
        } rss[] = {{"one line: resident before (MB)", a.rss_base, b.rss_base},
                   {"one line: resident opened (MB)", a.rss_open, b.rss_open},
                   {"one line: resident after keys (MB)", a.rss_keys, b.rss_keys}};
        for (const auto &r : rss)
            std::printf("%-6s %-34s %9.1f %9.1f %7.2f   (x document: %.2f / %.2f)\n", size, r.name, r.ours,
                        r.theirs, r.theirs > 0 ? r.ours / r.theirs : 0.0, r.ours / mb, r.theirs / mb);
    }
    if (ours.size() >= 2 && ours[0].second.set > 0 && ours[1].second.set > 0) {
        std::printf("growth from 1 MB to 10 MB (10 MB time / 1 MB time):\n");
        const Times &a1 = ours[0].second, &a10 = ours[1].second;
        const Times &b1 = theirs[0].second, &b10 = theirs[1].second;
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "set text + first screen",
                    a10.set / a1.set, b10.set / b1.set);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "page down 1 MB", a10.page / a1.page,
                    b10.page / b1.page);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "1,000 inserts", a10.insert / a1.insert,
                    b10.insert / b1.insert);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "one line: first key after setting",
                    a10.first / a1.first, b10.first / b1.first);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "one line: a typed key", a10.key / a1.key,
                    b10.key / b1.key);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "one line: Home", a10.home / a1.home,
                    b10.home / b1.home);
        std::printf("  %-34s ours %5.2f  toolkit %5.2f\n", "one line: End", a10.end / a1.end,
                    b10.end / b1.end);
    }
    return 0;
}

#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef ZV_BENCH_OURS
    return benchx::Main(argc, argv, "bench_text", RunMeasurements, Drive);
#else
    return benchx::Main(argc, argv, "bench_text", RunMeasurements, nullptr);
#endif
}
