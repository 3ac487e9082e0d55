// The real editor, with its own allocator (which keeps whatever it is given
// back), after a big paste from another program and after Undo of it: the
// memory the transfer took goes back when it ends, and the text's when it
// goes away.  Its resident set, read from /proc, grows by little more
// than the pasted text, and after Undo holds little more than the text
// Undo keeps to bring the paste back.
#include "test_editor_session.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::WriteFile;

namespace {

// The resident set of process `pid`, in bytes (-1 when it cannot be read).
long ResidentBytes(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6) * 1024;
    return -1;
}

// A program owning the clipboard with `text` as UTF8_STRING; xclip answers
// a text this large in pieces (INCR).
struct Xclip {
    pid_t pid = -1;
    explicit Xclip(const std::string &text)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
            setenv("DISPLAY", zvtest::DisplayName().c_str(), 1);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-target", "UTF8_STRING", "-i",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = write(fds[1], text.data() + sent, text.size() - sent);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        close(fds[1]);
    }
    ~Xclip()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(EditorPasteMemory, ABigPasteAndItsUndoLeaveLittleBeyondTheirTexts)
{
    ZV_REQUIRE_X();
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // Its allocator holds freed blocks back (the quarantine) and keeps a
    // shadow of every byte ever used: the resident set says nothing of
    // what the editor gives back.
    GTEST_SKIP() << "the sanitizers' allocator decides what stays resident";
#endif
    // A document of 1 MB, and 36 MB of UTF-8 Arabic lines, 20 MB once
    // converted.
    std::string doc;
    while (doc.size() < (size_t(1) << 20)) doc += "\xd3\xe4\xc7\xe5 hello \xc8\xca\xcb 12 word\n";
    std::string line, iso_line;
    for (int i = 0; i < 12; ++i) {
        line += i % 3 == 2 ? "text " : "\u0633\u0644\u0627\u0645 ";
        iso_line += i % 3 == 2 ? "text " : "\xd3\xe4\xc7\xe5 ";
    }
    line += "\n";
    iso_line += "\n";
    const size_t lines = (size_t(36) << 20) / line.size();
    std::string utf8;
    utf8.reserve(lines * line.size());
    for (size_t i = 0; i < lines; ++i) utf8 += line;
    const long pasted = static_cast<long>(lines * iso_line.size());

    EditorSession ed;
    WriteFile(ed.Path("doc.txt"), doc);
    ASSERT_TRUE(ed.Start({ed.Path("doc.txt")}, {{"ZARVEX_TEST_DUMP_TEXT", "0"}})) << ed.Stderr();
    ed.FocusMain();
    Xclip xclip(utf8);
    std::string().swap(utf8);
    Display *dpy = zvtest::XDisplay();
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    ASSERT_TRUE(zvtest::SleepUntil([&] {
        const Window owner = XGetSelectionOwner(dpy, clipboard);
        return owner != None && owner != ed.Shell();
    }));
    ASSERT_EQ(ed.Dump().Number("cursor"), 0);
    const long before = ResidentBytes(ed.Pid());

    EditorSession::Keys("shift+Insert");
    EditorState st = ed.DumpUntil([&](const EditorState &x) { return x.Number("cursor") == pasted; }, 300000);
    ASSERT_EQ(st.Number("cursor"), pasted) << ed.Stderr();
    const long after_paste = ResidentBytes(ed.Pid());
    // The pasted text in the document's buffer, its lines in the line
    // table (4 bytes a line here, 7%), and some room: not the text a
    // second time, nor what was received on the way.
    EXPECT_LE(after_paste - before, pasted + pasted / 4)
        << "before " << before << ", after the paste " << after_paste << ", pasted " << pasted;

    EditorSession::Keys("alt+Delete");
    st = ed.DumpUntil([&](const EditorState &x) { return x["undo_label"] == "Undo the last Undo"; }, 300000);
    ASSERT_EQ(st["undo_label"], "Undo the last Undo") << ed.Stderr();
    ASSERT_EQ(st.Number("cursor"), 0);
    const long after_undo = ResidentBytes(ed.Pid());
    // The document as it was, and the pasted text Undo keeps to bring it
    // back: no buffer of the document as it was after the paste.
    EXPECT_LE(after_undo - before, pasted + pasted / 8)
        << "before " << before << ", after Undo " << after_undo << ", pasted " << pasted;
    EXPECT_EQ(ed.Stderr(), "");
}
