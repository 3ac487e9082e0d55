// bench_editor: the editor's document paths on a private Xvfb, as times.
//
//   open      a 10 MB ISO 8859-6 file: read whole, convert (the CP-1256
//             input map, the dearest case), set into the text widget, first
//             screen drawn (XmUpdateDisplay then XSync);
//   replace   Replace All of a word in a 1 MB document, with 1,000, 3,000
//             and 10,000 occurrences, through the same find and replace
//             steps as the editor, on the real text widget.  Each step
//             fetches the whole text again, so the time per match grows with
//             the document: the table shows how much.
// Run it by hand: bench_editor [--no-server] (with --no-server it uses
// $DISPLAY).
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ara.h"
#include "bench_x.h"
#include "codeset.h"
#include "fileio.h"
#include "findtext.h"
#include "text_target.h"

int current_codeset = CODESET_ISO8859_6;

namespace {

using benchx::Clock;
using benchx::Seconds;
using benchx::Show;

constexpr int kRows = 40;
constexpr int kColumns = 80;
constexpr size_t kOpenSize = size_t(10) << 20;
constexpr size_t kReplaceSize = size_t(1) << 20;
constexpr char kWord[] = "marker";
constexpr char kReplacement[] = "MARKERS";


unsigned rng_state = 12345u;
unsigned Next()
{
    rng_state = rng_state * 1103515245u + 12345u;
    return (rng_state >> 16) & 0x7fff;
}

// Mixed Arabic/Latin lines of 30..76 bytes, without the word searched.
std::string MixedText(size_t size)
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
        if (s.size() - line_start >= line_len) {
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





void BenchOpen(XtAppContext app, Display *dpy)
{
    char path[] = "/tmp/bench_editor-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const std::string content = MixedText(kOpenSize);
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::fprintf(stderr, "bench_editor: cannot write %s\n", path);
        close(fd);
        unlink(path);
        return;
    }
    close(fd);
    benchx::TextWindow win = benchx::MakeTextWindow(app, dpy, "BenchEditor", kRows, kColumns, "bench_editor");

    const auto start = Clock::now();
    std::FILE *f = std::fopen(path, "r");
    std::string text = f ? read_stream(f) : std::string();
    if (f) std::fclose(f);
    cut_at_nul(text);
    const double read = Seconds(start);
    auto step = Clock::now();
    decode_input(&text[0], CODESET_CP1256);
    const double convert = Seconds(step);
    step = Clock::now();
    XmTextSetString(win.text, &text[0]);
    XmTextSetInsertionPosition(win.text, 0);
    const double set = Seconds(step);
    step = Clock::now();
    Show(win.shell);
    const double screen = Seconds(step);
    const double total = Seconds(start);
    unlink(path);

    std::printf("open a %zu MB ISO 8859-6 file, seconds\n", kOpenSize >> 20);
    std::printf("  %-28s %8.4f\n  %-28s %8.4f\n  %-28s %8.4f\n  %-28s %8.4f\n  %-28s %8.4f\n", "read whole", read,
                "convert (CP-1256 map)", convert, "set (XmTextSetString)", set, "first screen", screen, "total",
                total);
    XtDestroyWidget(win.shell);
    XSync(dpy, False);
}

void BenchReplaceAll(XtAppContext app, Display *dpy)
{
    std::printf("Replace All in a %zu MB document, \"%s\" -> \"%s\", seconds\n", kReplaceSize >> 20, kWord,
                kReplacement);
    std::printf("  %8s %10s %14s\n", "matches", "total", "per match (ms)");
    for (size_t count : {size_t(1000), size_t(3000), size_t(10000)}) {
        benchx::TextWindow win = benchx::MakeTextWindow(app, dpy, "BenchEditor", kRows, kColumns, "bench_editor");
        std::string text = TextWithWord(kReplaceSize, count);
        XmTextSetString(win.text, &text[0]);
        XmTextSetInsertionPosition(win.text, 0);
        Show(win.shell);
        TextWidgetTarget doc(win.text);
        const auto start = Clock::now();
        const size_t done = replace_all_in(doc, kWord, kReplacement, false);
        Show(win.shell);
        const double t = Seconds(start);
        std::printf("  %8zu %10.3f %14.4f%s\n", done, t, 1000.0 * t / static_cast<double>(done ? done : 1),
                    done == count ? "" : "  (count differs!)");
        std::fflush(stdout);
        XtDestroyWidget(win.shell);
        XSync(dpy, False);
    }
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
    XtAppContext app = XtCreateApplicationContext();
    int xargc = 0;
    Display *dpy = XtOpenDisplay(app, nullptr, "bench_editor", "BenchEditor", nullptr, 0, &xargc, nullptr);
    int rc = 0;
    if (!dpy) {
        std::fprintf(stderr, "bench_editor: cannot open the display\n");
        rc = 2;
    } else {
        std::printf("bench_editor: shaping %s, %d rows x %d columns, font ara0915f8X\n",
                    (AraGetState() & ARA_FLAG_CONTEXT) ? "on" : "off", kRows, kColumns);
        BenchOpen(app, dpy);
        BenchReplaceAll(app, dpy);
        XtCloseDisplay(dpy);
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return rc;
}
