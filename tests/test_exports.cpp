// The export policy: the program and the X test binaries export exactly
// the names of the exports list, import none of them, and every exported
// name resolves at run time to the program's own definition.
#include "xfixture.h"

#include <X11/Xutil.h>
#include <Xm/XmIm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The key entry points have no installed declaration.
extern "C" {
int _XTranslateKey(Display *, KeyCode, unsigned int, unsigned int *, KeySym *);
int _XTranslateKeySym(Display *, KeySym, unsigned int, char *, int);
Bool _XimLocalFilter(Display *, Window, XEvent *, XPointer);
int _XimLookupMBText(void *, XKeyEvent *, char *, int, KeySym *, XComposeStatus *);
}

namespace {

using Names = std::set<std::string>;

// Names of a dynamic-list file: "{ name; name; ... };" with C comments.
Names ReadExportsList(const char *path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t open; (open = text.find("/*")) != std::string::npos;) {
        size_t close = text.find("*/", open + 2);
        text.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '{' || ch == '}' || ch == ';'; }, ' ');
    std::istringstream words(text);
    Names names;
    for (std::string w; words >> w;)
        names.insert(w);
    return names;
}

// Output of a shell command, one entry per line.
Names Lines(const std::string &command)
{
    Names lines;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p) != nullptr) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.insert(line);
    }
    pclose(p);
    return lines;
}

// Instances of the C++ library's own templates (names in namespace std)
// that the compiler emitted into the binary: the linker exports them
// because the C++ library defines the same names.  They are identical to
// the library's and are not the program's interface.
bool IsStdInstance(const std::string &name)
{
    static const std::regex kStd("^_Z(T[VIS]|GV)?N?K?S[tsaiod].*");
    return std::regex_match(name, kStd);
}

// Defined dynamic symbols of a binary that are its own: without the
// linker's markers, the toolkit data copied in by COPY relocations and
// the C++ library's template instances.
Names OwnExports(const std::string &bin)
{
    Names defined = Lines("nm -D --defined-only '" + bin + "' | awk '{print $NF}'");
    Names copied = Lines("readelf -rW '" + bin + "' | awk '$3==\"R_X86_64_COPY\"{print $5}'");
    Names own;
    for (const std::string &name : defined) {
        // Versioned names print as name@VERSION.
        std::string bare = name.substr(0, name.find('@'));
        if (bare == "__bss_start" || bare == "_edata" || bare == "_end" || copied.count(name) || copied.count(bare) ||
            IsStdInstance(bare))
            continue;
        own.insert(bare);
    }
    return own;
}

Names Imports(const std::string &bin)
{
    Names imports;
    for (const std::string &name : Lines("nm -D --undefined-only '" + bin + "' | awk '{print $NF}'"))
        imports.insert(name.substr(0, name.find('@')));
    return imports;
}

std::string Show(const Names &names)
{
    std::string s;
    for (const std::string &n : names)
        s += " " + n;
    return s;
}

std::string SelfPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

class ExportsTest : public ::testing::TestWithParam<const char *> {
protected:
    static std::string Binary(const char *which)
    {
        return std::string(which) == "zarvex" ? std::string(ZV_ZARVEX_PATH) : SelfPath();
    }
};

TEST_P(ExportsTest, ExportsExactlyTheListAndImportsNoneOfIt)
{
    ASSERT_EQ(Lines("command -v nm; command -v readelf").size(), 2u) << "nm and readelf (binutils) are needed";
    const Names expected = ReadExportsList(ZV_EXPORTS_FILE);
    ASSERT_GE(expected.size(), 12u) << "exports list:" << Show(expected);

    const std::string bin = Binary(GetParam());
    const Names actual = OwnExports(bin);
    Names missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << bin << " does not export:" << Show(missing);
    EXPECT_TRUE(extra.empty()) << bin << " also exports:" << Show(extra);

    // An imported name would be a definition missing from the link that
    // silently binds to the library's.
    Names imported;
    const Names imports = Imports(bin);
    std::set_intersection(expected.begin(), expected.end(), imports.begin(), imports.end(),
                          std::inserter(imported, imported.end()));
    EXPECT_TRUE(imported.empty()) << bin << " imports:" << Show(imported);
}

INSTANTIATE_TEST_SUITE_P(Binaries, ExportsTest, ::testing::Values("zarvex", "self"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// Every caller in the process, the libraries loaded at run time included,
// reaches the program's definitions.
TEST(ExportsRunTime, EveryExportedNameResolvesToTheProgram)
{
    const struct {
        const char *name;
        void *own;
    } entries[] = {
        {"XDrawString", reinterpret_cast<void *>(&XDrawString)},
        {"XDrawImageString", reinterpret_cast<void *>(&XDrawImageString)},
        {"XTextExtents", reinterpret_cast<void *>(&XTextExtents)},
        {"XTextWidth", reinterpret_cast<void *>(&XTextWidth)},
        {"XLoadQueryFont", reinterpret_cast<void *>(&XLoadQueryFont)},
        {"XCreateFontSet", reinterpret_cast<void *>(&XCreateFontSet)},
        {"XLookupString", reinterpret_cast<void *>(&XLookupString)},
        {"_XTranslateKey", reinterpret_cast<void *>(&_XTranslateKey)},
        {"_XTranslateKeySym", reinterpret_cast<void *>(&_XTranslateKeySym)},
        {"_XimLocalFilter", reinterpret_cast<void *>(&_XimLocalFilter)},
        {"_XimLookupMBText", reinterpret_cast<void *>(&_XimLookupMBText)},
        {"XmImMbLookupString", reinterpret_cast<void *>(&XmImMbLookupString)},
    };
    const Names listed = ReadExportsList(ZV_EXPORTS_FILE);
    Dl_info program{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&SelfPath), &program), 0);
    Names covered;
    for (const auto &e : entries) {
        covered.insert(e.name);
        void *found = dlsym(RTLD_DEFAULT, e.name);
        EXPECT_EQ(found, e.own) << e.name;
        // The own definition lies in the program, not in a library.
        Dl_info info{};
        ASSERT_NE(dladdr(e.own, &info), 0) << e.name;
        EXPECT_EQ(info.dli_fbase, program.dli_fbase) << e.name << " is defined in " << info.dli_fname;
        // The X library's own definition is still there for the layer to
        // call (the toolkit library is loaded only by programs using it).
        if (std::string(e.name) != "XmImMbLookupString") {
            EXPECT_NE(dlsym(RTLD_NEXT, e.name), nullptr) << e.name;
        }
    }
    // Names listed beyond the layer's (the widgets' interface) resolve into
    // the program too.
    for (const std::string &name : listed) {
        if (covered.count(name))
            continue;
        void *found = dlsym(RTLD_DEFAULT, name.c_str());
        Dl_info info{};
        ASSERT_TRUE(found != nullptr && dladdr(found, &info) != 0) << name;
        EXPECT_EQ(info.dli_fbase, program.dli_fbase) << name << " resolves into " << info.dli_fname;
    }
    for (const std::string &name : covered)
        EXPECT_EQ(listed.count(name), 1u) << name << " is not in the exports list";
}

// The list is switched on as a whole: no name of the list class, its
// creators or its functions comes from the toolkit, in the program or in a
// test binary that links the widget.
TEST_P(ExportsTest, NoListNameIsImportedFromTheToolkit)
{
    const std::string bin = Binary(GetParam());
    Names list_imports;
    for (const std::string &name : Imports(bin)) {
        const bool list_name = name.rfind("XmList", 0) == 0 || name.rfind("xmList", 0) == 0 ||
                               name == "XmCreateList" || name == "XmCreateScrolledList";
        if (list_name)
            list_imports.insert(name);
    }
    EXPECT_TRUE(list_imports.empty()) << bin << " imports:" << Show(list_imports);
    // And every one of them is exported by the program.
    const Names actual = OwnExports(bin);
    for (const char *name : {"xmListWidgetClass", "xmListClassRec", "XmCreateScrolledList", "XmListGetMatchPos",
                             "XmListSetHorizPos", "XmListSelectPos"})
        EXPECT_EQ(actual.count(name), 1u) << bin << " does not export " << name;
}

// The text field is switched on as a whole too: no name of its class, its
// creator, its public functions or its internals comes from the toolkit
// (an internal one would mean a definition missing from the link).
TEST_P(ExportsTest, NoTextFieldNameIsImportedFromTheToolkit)
{
    const std::string bin = Binary(GetParam());
    Names field_imports;
    for (const std::string &name : Imports(bin)) {
        const bool field_name = name.rfind("XmTextField", 0) == 0 || name.rfind("_XmTextField", 0) == 0 ||
                                name.rfind("xmTextField", 0) == 0 || name == "XmCreateTextField";
        if (field_name)
            field_imports.insert(name);
    }
    EXPECT_TRUE(field_imports.empty()) << bin << " imports:" << Show(field_imports);
    const Names actual = OwnExports(bin);
    for (const char *name : {"xmTextFieldWidgetClass", "xmTextFieldClassRec", "XmCreateTextField",
                             "XmTextFieldSetString", "XmTextFieldGetLastPosition", "XmTextFieldSetInsertionPosition",
                             "XmTextFieldCopyLink", "XmTextFieldPasteLink", "XmTextFieldGetBaseLine"})
        EXPECT_EQ(actual.count(name), 1u) << bin << " does not export " << name;
}

}  // namespace
