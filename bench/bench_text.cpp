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
#include "bench_x.h"

#include <X11/Intrinsic.h>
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

    static bool Parse(const char *line, long *size, Times *t) {
        return std::sscanf(line, "%ld %lf %lf %lf %d", size, &t->set, &t->page, &t->insert,
                           &t->pages) == 5;
    }
    void KeepBest(const Times &t) {
        set = std::min(set, t.set);
        page = std::min(page, t.page);
        insert = std::min(insert, t.insert);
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

// ZV_BENCH_TEXT_MB=n measures an n MB text only (for a profiler's counts).
int RunMeasurements() {
    XtAppContext app;
    Display *dpy = benchx::OpenMeasuringDisplay(&app, "bench_text", "BenchText");
    std::vector<size_t> sizes = {size_t(1) << 20, size_t(10) << 20};
    if (const char *only = std::getenv("ZV_BENCH_TEXT_MB")) sizes = {static_cast<size_t>(std::atoi(only)) << 20};
    for (size_t size : sizes) {
        if (size == 0) return 2;
        Times t = Measure(app, dpy, size);
        std::printf("RESULT %ld %.4f %.4f %.4f %d\n", static_cast<long>(size), t.set, t.page, t.insert,
                    t.pages);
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
#ifdef ZV_BENCH_OURS
    return benchx::Main(argc, argv, "bench_text", RunMeasurements, Drive);
#else
    return benchx::Main(argc, argv, "bench_text", RunMeasurements, nullptr);
#endif
}
