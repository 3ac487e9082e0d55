// bench_list: our list (shaping on) against the toolkit's own XmList, one
// source built twice as bench_text is.  For 10,000 and 100,000 items of
// mixed Arabic and Latin text: create a scrolled list with them and show
// the first screen, page through every item (each page shown), select
// 1,000 items by position, delete 1,000 items by position.  Each program
// prints RESULT lines; bench_list runs both against one private Xvfb,
// alternating, and prints the best of five runs per operation with the
// machine's load average before and after.
#include "bench_x.h"

#include <X11/Shell.h>
#include <Xm/List.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kVisible = 20;
constexpr int kOps = 1000;

struct Times {
    double create = 0, page = 0, select = 0, remove = 0;
    int pages = 0;

    static bool Parse(const char *line, long *n, Times *t) {
        return std::sscanf(line, "%ld %lf %lf %lf %lf %d", n, &t->create, &t->page, &t->select,
                           &t->remove, &t->pages) == 6;
    }
    void KeepBest(const Times &t) {
        create = std::min(create, t.create);
        page = std::min(page, t.page);
        select = std::min(select, t.select);
        remove = std::min(remove, t.remove);
    }
};

std::vector<XmString> MakeItems(int n) {
    std::vector<XmString> items;
    items.reserve(n);
    char buf[64];
    for (int i = 0; i < n; ++i) {
        // An Arabic word, a number, a Latin word: every item is shaped.
        std::snprintf(buf, sizeof buf, "\xC8\xD3\xE5 %d file-%d.txt \xD9\xE4\xEA", i, i % 97);
        items.push_back(XmStringCreateLtoR(buf, const_cast<char *>(XmFONTLIST_DEFAULT_TAG)));
    }
    return items;
}

void Drain(XtAppContext app, Widget shell) {
    benchx::Show(shell);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
}

// Once per process, untimed: a small list made, shown and destroyed, so
// that what happens once per process (the class's initialisation, the
// layer's tables, the server's font) is not charged to the first list.
void WarmUp(XtAppContext app, Display *dpy, XmFontList fonts) {
    static bool done = false;
    if (done) return;
    done = true;
    std::vector<XmString> items = MakeItems(100);
    Widget shell = XtVaAppCreateShell("warm", "BenchList", applicationShellWidgetClass, dpy, nullptr);
    Widget list = XmCreateScrolledList(shell, const_cast<char *>("list"), nullptr, 0);
    XtVaSetValues(list, XmNitems, items.data(), XmNitemCount, 100, XmNfontList, fonts, XmNvisibleItemCount,
                  kVisible, nullptr);
    XtManageChild(list);
    XtRealizeWidget(shell);
    Drain(app, shell);
    XmListSetPos(list, 50);
    Drain(app, shell);
    XtDestroyWidget(shell);
    XSync(dpy, False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    for (XmString s : items) XmStringFree(s);
}

Times Measure(XtAppContext app, Display *dpy, int n) {
    Times t;
    std::vector<XmString> items = MakeItems(n);
    Widget shell = XtVaAppCreateShell("bench", "BenchList", applicationShellWidgetClass, dpy, nullptr);
    XmFontList fonts = benchx::FontList(dpy, "bench_list");
    WarmUp(app, dpy, fonts);

    // The shell is realized with the list in it, so that it takes the
    // list's size: a shell realized empty keeps its 1-pixel size and shows
    // one row.
    auto start = benchx::Clock::now();
    Arg args[5];
    Cardinal k = 0;
    XtSetArg(args[k], XmNitems, items.data()), ++k;
    XtSetArg(args[k], XmNitemCount, n), ++k;
    XtSetArg(args[k], XmNvisibleItemCount, kVisible), ++k;
    XtSetArg(args[k], XmNfontList, fonts), ++k;
    XtSetArg(args[k], XmNselectionPolicy, XmEXTENDED_SELECT), ++k;
    Widget list = XmCreateScrolledList(shell, const_cast<char *>("list"), args, k);
    XtManageChild(list);
    XtRealizeWidget(shell);
    Drain(app, shell);
    t.create = benchx::Seconds(start);
    int shown = 0;
    XtVaGetValues(list, XmNvisibleItemCount, &shown, nullptr);
    if (shown != kVisible) {
        std::fprintf(stderr, "bench_list: %d rows shown instead of %d\n", shown, kVisible);
        std::exit(1);
    }

    start = benchx::Clock::now();
    for (int top = 1; top <= n; top += kVisible) {
        XmListSetPos(list, top);
        benchx::Show(shell);
        ++t.pages;
    }
    Drain(app, shell);
    t.page = benchx::Seconds(start);

    XmListSetPos(list, 1);
    Drain(app, shell);
    start = benchx::Clock::now();
    for (int i = 0; i < kOps; ++i) XmListSelectPos(list, 1 + static_cast<int>((long)i * (n - 1) / kOps), False);
    Drain(app, shell);
    t.select = benchx::Seconds(start);

    start = benchx::Clock::now();
    for (int i = 0; i < kOps; ++i) {
        int count = 0;
        XtVaGetValues(list, XmNitemCount, &count, nullptr);
        XmListDeletePos(list, 1 + static_cast<int>((long)i * 7919 % count));
    }
    Drain(app, shell);
    t.remove = benchx::Seconds(start);

    XtDestroyWidget(shell);
    XmFontListFree(fonts);
    for (XmString s : items) XmStringFree(s);
    return t;
}

// ZV_BENCH_LIST_ITEMS=n measures n items only (for a profiler's counts).
int RunMeasurements() {
    XtAppContext app;
    Display *dpy = benchx::OpenMeasuringDisplay(&app, "bench_list", "BenchList");
    std::vector<int> sizes = {10000, 100000};
    if (const char *only = std::getenv("ZV_BENCH_LIST_ITEMS")) sizes = {std::atoi(only)};
    for (int n : sizes) {
        if (n <= 0) return 2;
        Times t = Measure(app, dpy, n);
        std::printf("RESULT %d %.4f %.4f %.4f %.4f %d\n", n, t.create, t.page, t.select, t.remove, t.pages);
        std::fflush(stdout);
    }
    return 0;
}

#ifdef ZV_BENCH_OURS

constexpr int kRuns = 5;

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int Drive(const char *self) {
    benchx::Results<Times> ours, theirs;
    const double load_before = LoadAverage();
    if (!benchx::RunBoth("bench_list", self, ZV_BENCH_TOOLKIT, ZV_FONT_DIR, kRuns, &ours, &theirs))
        return 1;
    std::printf("XmList: ours (shaping on) against the toolkit's, seconds, best of %d runs;"
                " %d visible rows, font ara0915f8X; load average %.1f before, %.1f after\n",
                kRuns, kVisible, load_before, LoadAverage());
    std::printf("%-8s %-36s %9s %9s %7s\n", "items", "operation", "ours", "toolkit", "ratio");
    for (size_t i = 0; i < ours.size(); ++i) {
        const Times &a = ours[i].second, &b = theirs[i].second;
        char page[64];
        std::snprintf(page, sizeof page, "page through (%d pages)", a.pages);
        const struct {
            const char *name;
            double ours, theirs;
        } rows[] = {{"create + first screen", a.create, b.create},
                    {page, a.page, b.page},
                    {"select 1,000 by position", a.select, b.select},
                    {"delete 1,000 by position", a.remove, b.remove}};
        for (const auto &r : rows)
            std::printf("%-8ld %-36s %9.3f %9.3f %7.2f\n", ours[i].first, r.name, r.ours, r.theirs,
                        r.theirs > 0 ? r.ours / r.theirs : 0.0);
    }
    if (ours.size() == 2) {
        // The slope (what the 90,000 more items add) shows how each cost
        // grows; the ratio alone favours a program with a larger fixed cost.
        std::printf("growth from 10,000 to 100,000 items: time ratio, and seconds added per 10,000 items\n");
        const Times &a1 = ours[0].second, &a2 = ours[1].second;
        const Times &b1 = theirs[0].second, &b2 = theirs[1].second;
        const struct {
            const char *name;
            double a1, a2, b1, b2;
        } rows[] = {{"create + first screen", a1.create, a2.create, b1.create, b2.create},
                    {"page through", a1.page, a2.page, b1.page, b2.page},
                    {"select 1,000", a1.select, a2.select, b1.select, b2.select},
                    {"delete 1,000", a1.remove, a2.remove, b1.remove, b2.remove}};
        for (const auto &r : rows)
            std::printf("  %-24s ours %6.2f %8.4f   toolkit %6.2f %8.4f\n", r.name, r.a2 / r.a1, (r.a2 - r.a1) / 9,
                        r.b2 / r.b1, (r.b2 - r.b1) / 9);
    }
    return 0;
}

#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef ZV_BENCH_OURS
    return benchx::Main(argc, argv, "bench_list", RunMeasurements, Drive);
#else
    return benchx::Main(argc, argv, "bench_list", RunMeasurements, nullptr);
#endif
}
