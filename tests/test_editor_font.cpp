// The real editor's font selection dialog under Xvfb, driven by keys and
// the pointer: the list against what the server itself reports for the
// filter (xlsfonts), less the Arabic fonts of the font map not in use,
// the count, browsing, a double click that gives the document larger
// glyphs, a name that does not load, a filter with no match, and names
// forced by the layer.
#include "test_editor_pointer.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace zvtest;

namespace {

const char default_pattern[] = "-tvk-*-*-*-*-*-*-*-*-*-*-*-iso8859-6.8x";

std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> v;
    if (s.empty()) return v;
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1) v.push_back(s.substr(from, at - from));
    v.push_back(s.substr(from));
    return v;
}

// The names the server lists for `pattern`, as xlsfonts prints them.
std::vector<std::string> Xlsfonts(const std::string &pattern)
{
    const std::string cmd = "DISPLAY='" + DisplayName() + "' xlsfonts -fn '" + pattern + "' 2>/dev/null";
    std::vector<std::string> names;
    if (std::FILE *p = popen(cmd.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p)) {
            std::string name = line;
            if (!name.empty() && name.back() == '\n') name.pop_back();
            if (!name.empty()) names.push_back(name);
        }
        pclose(p);
    }
    return names;
}

void Start(EditorSession &ed, const EditorSession::Env &env = {}, std::vector<std::string> args = {})
{
    WriteFile(ed.Path("doc.txt"), "MMMMMMMM\n");
    args.push_back(ed.Path("doc.txt"));
    ASSERT_TRUE(ed.Start(args, env)) << ed.Stderr();
    ed.FocusMain();
}

EditorState FilterBy(EditorSession &ed, const std::string &pattern)
{
    const std::string before = ed.Dump()["font_label"] + "\n" + ed.Dump()["font_items"];
    TypeInto(ed, "font_filter_field", pattern);
    return ed.DumpUntil([&](const EditorState &x) { return x["font_label"] + "\n" + x["font_items"] != before; });
}

// The generated Arabic fonts of each font map, under every name the
// server knows them by (their aliases as the server lists them).
const std::set<std::string> default_map_fonts = {
    "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x",
    "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6",
    "ara0915f8x",
    // the test font of codes has the default map's character set
    "-zv-codes-medium-r-normal--16-160-75-75-c-80-iso8859-6",
    "zvcodes",
};
const std::set<std::string> map_96_fonts = {
    "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x",
    "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6",
    "ara0915_96",
};

// What the list should hold for a pattern: at most 100 of the server's
// names, each once, in byte order, none of those the active font map
// (`other_map`: the fonts of the other one) does not draw.
void ExpectListFor(const EditorState &st, const std::string &pattern,
                   const std::set<std::string> &other_map = map_96_fonts)
{
    const std::vector<std::string> server = Xlsfonts(pattern);
    std::set<std::string> known;
    size_t left_out = 0;
    for (const std::string &name : server) {
        if (other_map.count(name))
            ++left_out;
        else
            known.insert(name);
    }
    const std::vector<std::string> listed = Split(st["font_items"], '|');
    EXPECT_LE(listed.size(), std::min<size_t>(known.size(), 100)) << pattern;
    EXPECT_GE(listed.size(), std::min<size_t>(known.size(), 100 - std::min<size_t>(left_out, 100))) << pattern;
    EXPECT_EQ(st["font_label"], "Font List: " + std::to_string(listed.size())) << pattern;
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<std::string>()) ==
                listed.end())
        << "sorted, each once: " << st["font_items"];
    for (const std::string &name : listed) EXPECT_TRUE(known.count(name)) << name << " for " << pattern;
    if (server.size() <= 100) {
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), known) << pattern;
    }
}

// The server's font path for the life of a test, then the old one again.
class FontPath {
public:
    explicit FontPath(const std::vector<std::string> &dirs)
    {
        old_ = XGetFontPath(XDisplay(), &old_count_);
        std::vector<char *> path;
        for (const std::string &d : dirs) path.push_back(const_cast<char *>(d.c_str()));
        XSetFontPath(XDisplay(), path.data(), static_cast<int>(path.size()));
        XSync(XDisplay(), False);
    }
    ~FontPath()
    {
        XSetFontPath(XDisplay(), old_, old_count_);
        XFreeFontPath(old_);
        XSync(XDisplay(), False);
    }

private:
    char **old_ = nullptr;
    int old_count_ = 0;
};

// How many rows of the document window's first line hold ink, away from
// the insertion cursor at the left.
int InkRows(const EditorState &st)
{
    const Window w = static_cast<Window>(std::strtoul(st["main_text_window"].c_str(), nullptr, 10));
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(XDisplay(), w, &a)) return -1;
    const int left = 24, top = 9, width = a.width - left - 9, height = a.height - 2 * top;
    if (width <= 0 || height <= 0) return -1;
    const std::vector<uint32_t> px = Pixels(XDisplay(), w, left, top, width, height);
    const uint32_t background = px.back();
    int first = -1, rows = 0;
    for (int y = 0; y < height; ++y) {
        bool ink = false;
        for (int x = 0; x < width && !ink; ++x) ink = px[static_cast<size_t>(y) * width + x] != background;
        if (ink && first < 0) first = y;
        if (first >= 0 && !ink) break;  // the end of the first line's ink
        if (ink) ++rows;
    }
    return rows;
}

TEST(EditorFont, ListsWhatTheServerHasForTheFilter)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    Start(ed);
    EditorState st = OpenFontDialog(ed);
    ExpectListFor(st, default_pattern);
    EXPECT_EQ(Split(st["font_items"], '|').size(), 1u) << "the default font map's";
    EXPECT_EQ(st["get_font_sensitive"], "0");
    EXPECT_EQ(st["font_selection"], "");

    // A few names, and more than the 100 the list takes.
    ASSERT_GT(Xlsfonts("*").size(), 100u);
    for (const char *pattern : {"*-iso8859-1", "-misc-fixed-medium-r-normal--*-iso8859-1", "*"}) {
        st = FilterBy(ed, pattern);
        ExpectListFor(st, pattern);
    }

    st = FilterBy(ed, "-nosuch-*-iso8859-1");
    EXPECT_EQ(st["font_items"], "");
    EXPECT_EQ(st["font_label"], "Font List: 0");

    // An emptied filter and the Filter button list the Arabic fonts again.
    ASSERT_TRUE(Click(ed, "font_filter_field"));
    EditorSession::Keys("ctrl+slash BackSpace");
    ASSERT_TRUE(Click(ed, "font_filter_button"));
    st = ed.DumpUntil([](const EditorState &x) { return x["font_label"] != "Font List: 0"; });
    ExpectListFor(st, default_pattern);
    EXPECT_EQ(st["get_font_sensitive"], "0");
    EXPECT_EQ(ed.Stderr(), "");
}

// Each font map draws its own font only (the other one shows ain and
// ghain blank, say): the dialog offers the fonts of the map in use, under
// their full names and their aliases, and the fonts of other character
// sets as the filter finds them.
TEST(EditorFont, OffersTheFontsOfTheActiveFontMap)
{
    ZV_REQUIRE_X();
    const struct {
        const char *fontset;  // AR_FONTSET, or none
        std::string listed;   // for the default pattern
        std::string aliases;  // for "ara*"
        const std::set<std::string> &other_map;
    } maps[] = {
        {nullptr, "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x", "ara0915f8x", map_96_fonts},
        {"96", "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x", "ara0915_96", default_map_fonts},
        {"ISO8859-6-8", "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x", "ara0915_96",
         default_map_fonts},
    };
    ASSERT_EQ(Xlsfonts(default_pattern).size(), 2u) << "both maps' fonts are on the server";
    for (const auto &m : maps) {
        SCOPED_TRACE(m.fontset ? m.fontset : "the default map");
        EditorSession ed;
        EditorSession::Env env;
        if (m.fontset) env.push_back({"AR_FONTSET", m.fontset});
        Start(ed, env);
        EditorState st = OpenFontDialog(ed);
        EXPECT_EQ(st["font_items"], m.listed);
        EXPECT_EQ(st["font_label"], "Font List: 1");
        st = FilterBy(ed, "ara*");
        EXPECT_EQ(st["font_items"], m.aliases);
        for (const char *pattern : {"-tvk-*", "*-iso8859-6", "*"}) {
            st = FilterBy(ed, pattern);
            ExpectListFor(st, pattern, m.other_map);
        }
        st = FilterBy(ed, "*-iso8859-1");
        ExpectListFor(st, "*-iso8859-1", m.other_map);
        EXPECT_NE(st["font_items"], "");
        EXPECT_EQ(ed.Stderr(), "");
    }
}

// The fonts in two directories of the font path (the build's, put there
// by tools/run.sh, and the installed ones): the server names each font
// twice, the dialog lists it once.
TEST(EditorFont, AFontInTwoDirectoriesIsListedOnce)
{
    ZV_REQUIRE_X();
    EditorSession scratch;
    const std::string copy = scratch.Path("fonts");
    ASSERT_EQ(std::system(("cp -R '" ZV_FONT_DIR "' '" + copy + "'").c_str()), 0);
    FontPath path({ZV_FONT_DIR ":unscaled", copy + ":unscaled", "/usr/share/fonts/X11/misc", "built-ins"});
    const std::vector<std::string> server = Xlsfonts(default_pattern);
    ASSERT_EQ(server.size(), 2 * std::set<std::string>(server.begin(), server.end()).size());
    {
        EditorSession ed;
        Start(ed);
        EditorState st = OpenFontDialog(ed);
        ExpectListFor(st, default_pattern);
        st = FilterBy(ed, "-tvk-*");
        ExpectListFor(st, "-tvk-*");
        EXPECT_EQ(ed.Stderr(), "");
    }
}

TEST(EditorFont, ClickCopiesTheNameDoubleClickGivesTheDocumentTheFont)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    // Rows enough for a line of the larger font: the window keeps its size.
    Start(ed, {}, {"-xrm", "*text.rows: 4"});
    const int before = InkRows(ed.Dump());
    EditorState st = OpenFontDialog(ed);
    st = FilterBy(ed, "12x24");
    ASSERT_EQ(st["font_items"], "12x24");

    ASSERT_TRUE(Click(ed, "font_item1"));
    st = ed.DumpUntil([](const EditorState &x) { return x["font_selection"] == "12x24"; });
    EXPECT_EQ(st["font_selection"], "12x24");
    EXPECT_EQ(st["get_font_sensitive"], "1");
    EXPECT_EQ(st["applied_font"], "");

    ASSERT_TRUE(Click(ed, "font_item1", 2));
    st = ed.DumpUntil([](const EditorState &x) { return x["applied_font"] == "12x24" && x["font_dialog"] == "0"; });
    EXPECT_EQ(st["applied_font"], "12x24");
    EXPECT_EQ(st["font_dialog"], "0");
    ed.FocusMain();
    const int after = InkRows(ed.DumpUntil([&](const EditorState &x) { return InkRows(x) > before; }));
    EXPECT_GT(before, 5);
    EXPECT_GT(after, before + 4) << "glyphs of 12x24 are far taller than the default font's";

    // The dialog comes back as it was left, and Close takes it down.
    st = OpenFontDialog(ed);
    EXPECT_EQ(st["font_items"], "12x24");
    EXPECT_EQ(st["font_selection"], "12x24");
    EXPECT_EQ(st["get_font_sensitive"], "1");
    ASSERT_TRUE(Click(ed, "font_close"));
    st = ed.DumpUntil([](const EditorState &x) { return x["font_dialog"] == "0"; });
    EXPECT_EQ(st["font_dialog"], "0");
    EXPECT_EQ(st["applied_font"], "12x24");
}

TEST(EditorFont, NameThatDoesNotLoadGivesTheErrorDialog)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    Start(ed);
    OpenFontDialog(ed);
    const std::string long_name = "-nosuch-" + std::string(200, 'x');
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"nosuchfont", "zarvex: Unable to load font 'nosuchfont'."},
        {long_name, "zarvex: Unable to load font '" + long_name + "'."},
    };
    for (const auto &c : cases) {
        TypeInto(ed, "font_selection_field", c.name);
        Window err = WaitMapped(ed, "zarvex: Error Dialog");
        ASSERT_NE(err, 0u) << c.name;
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return x["font_error_message"] == c.message; });
        EXPECT_EQ(st["font_error_message"], c.message);
        EXPECT_EQ(st["font_error"], "1");
        EXPECT_EQ(st["font_dialog"], "1");
        EXPECT_EQ(st["applied_font"], "");
        EXPECT_EQ(st["get_font_sensitive"], "1");
        ed.Focus(err);
        EditorSession::Keys("Return");
        st = ed.DumpUntil([](const EditorState &x) { return x["font_error"] == "0"; });
        EXPECT_EQ(st["font_error"], "0");
        ed.Focus(WaitMapped(ed, font_dialog_title));
    }
}

// With forcing on, the layer opens a name's ISO 8859-6 twin: a ".8x" name
// that the server does not have loads all the same; without forcing it
// does not.
TEST(EditorFont, NamesForcedByTheLayer)
{
    ZV_REQUIRE_X();
    const std::string name = "-zv-codes-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x";
    ASSERT_TRUE(Xlsfonts(name).empty());
    for (bool forced : {true, false}) {
        EditorSession ed;
        Start(ed, {{"AR_FORCEFONTNAME", forced ? "on" : "off"}});
        OpenFontDialog(ed);
        // Typed, then Get Font pressed.
        TypeInto(ed, "font_selection_field", name, false);
        ASSERT_TRUE(Click(ed, "font_get"));
        EditorState st = ed.DumpUntil(
            [](const EditorState &x) { return !x["applied_font"].empty() || x["font_error"] == "1"; });
        EXPECT_EQ(st["applied_font"], forced ? name : "") << forced;
        EXPECT_EQ(st["font_error"], forced ? "0" : "1") << forced;
    }
}

}  // namespace
