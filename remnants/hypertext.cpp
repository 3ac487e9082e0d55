// The hypertext link mode: links written "[{target}]" show as "[*]"; the
// link before the cursor opens a local file in place, starts a program on
// it, or shows a command's output; a history of visited files goes back.
#include "remnants.h"

#include "editor.h"
#include "runner.h"

#include <Xm/Text.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

unsigned char hypertext_mode = 0;

namespace {

std::vector<std::string> links;
std::vector<std::string> history;

void forget_links() { links.clear(); }

// The document is closed, unless it has unsaved changes: then the
// save-changes question is shown and nothing is followed, so that no
// change is lost behind the user's back.
bool close_document()
{
    if (!text_saved) {
        XtManageChild(dialog_for(&Dialogs::save_warning));
        return false;
    }
    if (document_loaded()) close_file();
    return true;
}

// Starts a program in the background, saying on standard output what.
void start_shown(const std::vector<std::string> &argv)
{
    std::printf("%s &\n", zv::show_command(argv).c_str());
    std::fflush(stdout);
    zv::RunResult r = zv::run_background(argv);
    if (!r.started) std::fprintf(stderr, "zarvex: %s\n", r.error.c_str());
}

void load_in_place(const std::string &path)
{
    replace_current_file(path);
    load_file(0);
}

}  // namespace

std::vector<std::string> &link_table() { return links; }
std::vector<std::string> &link_history() { return history; }

std::string parse_links(const std::string &text, std::vector<std::string> &table)
{
    std::string out;
    out.reserve(text.size() + 4);
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (text[i] == '[' && i + 1 < n && text[i + 1] == '{') {
            const size_t j = i;
            // The end: a '}' or the byte before a ']', never past the text.
            size_t k = j;
            while (k < n && text[k] != '}' && !(k + 1 < n && text[k + 1] == ']')) ++k;
            out += "[*]";
            table.push_back(k > j + 2 ? text.substr(j + 2, k - j - 2) : std::string());
            i = k + 2;
            continue;
        }
        out += text[i++];
    }
    return out;
}

void follow_link(Widget, int code)
{
    if (code == LINK_BACK) {
        link_back();
        return;
    }
    if (!main_text) return;
    const XmTextPosition pos = XmTextGetInsertionPosition(main_text);
    const std::string text = text_copy();

    size_t count = 0;
    for (long i = static_cast<long>(pos); i >= 1; --i) {
        if (static_cast<size_t>(i) < text.size() && text[i] == '*' && text[i - 1] == '[') {
            ++count;
            --i;
        }
    }
    // A marker the table does not hold (typed by hand) is no link either.
    if (count == 0 || count > links.size()) {
        std::fprintf(stderr, "PRUV: err 1: No links before insertion pt?\n");
        return;
    }
    const std::string target = links[count - 1];
    static const std::string local = "local:";
    if (target.compare(0, local.size(), local) != 0) {
        std::fprintf(stderr, "PRUV: err 2: No anon ftp support yet\n");
        return;
    }
    const std::string rest = target.substr(local.size());
    const size_t colon = rest.find(':');
    const std::string argument = rest.substr(0, colon);
    const std::string program = colon == std::string::npos ? std::string() : rest.substr(colon + 1);

    if (argument == "-") {
        // The link's own command line is the feature: it runs as written,
        // with nothing of ours spliced in, its output into a private file.
        zv::TempFile out("pruv");
        if (!out.ok()) {
            std::fprintf(stderr, "zarvex: %s\n", out.error().c_str());
            return;
        }
        zv::RunOptions o;
        o.out = out.fd();
        zv::RunResult r = zv::run(zv::shell_argv(program, {}), o);
        if (!r.started) {
            std::fprintf(stderr, "zarvex: %s\n", r.error.c_str());
            return;
        }
        if (code == LINK_NEW_PROCESS) {
            out.keep();
            start_shown({"pruv", out.path()});
            return;
        }
        if (!close_document()) return;
        out.keep();
        forget_links();
        load_in_place(out.path());
        return;
    }

    if (code == LINK_NEW_PROCESS || program != "pruv") {
        start_shown({program, argument});
        return;
    }
    if (!close_document()) return;
    forget_links();
    load_in_place(argument);
}

void link_back()
{
    if (history.size() < 2) return;
    if (!close_document()) return;
    forget_links();
    const std::string previous = history[history.size() - 2];
    history.pop_back();
    load_in_place(previous);  // appends `previous` again
    if (!history.empty()) history.pop_back();
}

// ---------------------------------------------------------------------------
// The editor's branches
// ---------------------------------------------------------------------------

void hypertext_before_load()
{
    if (hypertext_mode) history.push_back(current_file ? current_file : "");
}

bool hypertext_shows_read_only_notice() { return !hypertext_mode; }

void hypertext_filter_loaded_text(std::string &text)
{
    if (hypertext_mode) text = parse_links(text, links);
}

void hypertext_before_open()
{
    if (!hypertext_mode) return;
    links.clear();
    history.clear();
}
