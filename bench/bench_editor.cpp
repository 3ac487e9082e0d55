// bench_editor: the editor's own commands on its main window, built inside
// this program on a private Xvfb, as times.
//
//   open        a 10 MB ISO 8859-6 file through load_file, first screen
//               drawn (XmUpdateDisplay then XSync);
//   replace     Replace All of a word from the top, in 1 MB with 1,000,
//               3,000 and 10,000 occurrences, and in 1, 10 and 50 MB with
//               549 occurrences (the time for a fixed number of matches
//               should follow the document's size);
//   long line   a 1 MB line without newlines: one typed key, Home, End,
//               each with its drawing;
//   big         a 50 MB document: switching the input codeset (re-decoding
//               the whole text) and Reformat of it as one paragraph.
// Run it by hand: bench_editor [--no-server] [GROUP [CASE]] (with
// --no-server it uses $DISPLAY; GROUP is open, replace, line or big; CASE
// picks one Replace All case as MB/matches, e.g. 1/10000, for a profiler).
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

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
#include "editor.h"

namespace {

using benchx::Clock;
using benchx::Seconds;

constexpr int kRows = 40;
constexpr int kColumns = 80;
constexpr char kWord[] = "marker";
constexpr char kReplacement[] = "MARKERS";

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

// `content` as the document, loaded from a file as Open does.
void LoadDocument(const std::string &content)
{
    if (document_loaded()) {
        text_saved = 1;
        close_file();
    }
    std::FILE *f = std::fopen(temp_path.c_str(), "w");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
        std::fprintf(stderr, "bench_editor: cannot write %s\n", temp_path.c_str());
        std::exit(2);
    }
    std::fclose(f);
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

void BenchOpen()
{
    const std::string content = MixedText(size_t(10) << 20);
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
    std::printf("open a 10 MB file (load_file, first screen)   %8.3f s\n", t);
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
        std::free(find_string);
        std::free(replace_string);
        find_string = strdup(kWord);
        replace_string = strdup(kReplacement);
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
    std::printf("a 50 MB document  codeset switch %.3f s  Reformat as one paragraph %.3f s\n", codeset, reformat);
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
    // As the editor's main does.
    reuse_freed_memory();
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
        while (first < argc && argv[first][0] == '-') ++first;
        const char *only = first < argc ? argv[first] : "";
        const char *only_case = first + 1 < argc ? argv[first + 1] : "";
        if (!*only || !std::strcmp(only, "open")) BenchOpen();
        if (!*only || !std::strcmp(only, "replace")) BenchReplaceAll(only_case);
        if (!*only || !std::strcmp(only, "line")) BenchLongLine();
        if (!*only || !std::strcmp(only, "big")) BenchBig();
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
