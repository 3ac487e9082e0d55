// Find and replace: a plain byte-substring search forward from the cursor,
// folding only A-Z when case does not matter, so Arabic matches exactly.
#include "editor.h"

#include <Xm/Text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

char *find_string = nullptr;
char *replace_string = nullptr;
unsigned char case_sensitive = 0;

namespace {

void lower_case_ascii(std::string &s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
}

XmTextPosition cursor_position()
{
    XmTextPosition c = 0;
    XtVaGetValues(main_text, XmNcursorPosition, &c, nullptr);
    return c;
}

void replace_heap_string(char **slot, const std::string &value)
{
    std::free(*slot);
    *slot = strdup(value.c_str());
}

}  // namespace

int find_next(int report)
{
    std::string pattern = find_string ? find_string : "";
    const XmTextPosition c = cursor_position();
    XmTextPosition left = 0, right = 0;
    XmTextGetSelectionPosition(main_text, &left, &right);
    bool selected = false;
    if (char *s = XmTextGetSelection(main_text)) {
        selected = true;
        XtFree(s);
    }
    std::string text = text_copy();
    // After a find the match is selected with the cursor at its start:
    // searching again must move past it.
    size_t start = static_cast<size_t>(selected && left == c ? c + 1 : c);
    if (start > text.size()) start = text.size();
    if (!case_sensitive) {
        lower_case_ascii(text, start);
        lower_case_ascii(pattern);
    }
    const size_t p = pattern.empty() ? std::string::npos : text.find(pattern, start);
    if (p == std::string::npos) {
        if (report)
            show_message(&Dialogs::find_error,
                         "String not found between current\ncursor location and end of file.");
        return 0;
    }
    const XmTextPosition at = static_cast<XmTextPosition>(p);
    XmTextSetSelection(main_text, at, at + static_cast<XmTextPosition>(std::strlen(find_string)), 0);
    XmTextSetInsertionPosition(main_text, at);
    return 1;
}

void replace_next()
{
    std::string pattern = find_string ? find_string : "";
    const XmTextPosition c = cursor_position();
    std::string text = text_copy();
    const size_t at = std::min(static_cast<size_t>(c), text.size());
    if (!case_sensitive) {
        lower_case_ascii(text, at);
        lower_case_ascii(pattern);
    }
    if (!find_string || text.compare(at, pattern.size(), pattern) != 0) {
        show_message(&Dialogs::find_error, "Replace must be preceeded by a find.");
        return;
    }
    const char *with = replace_string ? replace_string : "";
    const XmTextPosition n = static_cast<XmTextPosition>(std::strlen(with));
    XmTextReplace(main_text, c, c + static_cast<XmTextPosition>(pattern.size()), const_cast<char *>(with));
    XmTextSetSelection(main_text, c, c + n, 0);
    XmTextSetInsertionPosition(main_text, c + n);
}

void replace_all()
{
    while (find_next(0)) replace_next();
}

void toggle_case_sensitivity()
{
    XmString label = make_string(case_sensitive ? "Case sensitivity - now NO" : "Case sensitivity - now YES");
    XtVaSetValues(items.case_sensitive, XmNlabelString, label, nullptr);
    XmStringFree(label);
    case_sensitive = !case_sensitive;
}

void find_answer(const std::string &text)
{
    replace_heap_string(&find_string, text);
    if (!text.empty()) {
        set_sensitive(items.find_again, True);
        if (!read_only) set_sensitive(items.replace, True);
        if (document_loaded()) find_next(1);
    } else {
        for (Widget w : {items.find_again, items.replace, items.replace_again, items.replace_all})
            set_sensitive(w, False);
    }
    XtUnmanageChild(dialogs.find);
}

void replace_answer(const std::string &text)
{
    replace_heap_string(&replace_string, text);
    if (!text.empty()) {
        set_sensitive(items.replace_again, True);
        set_sensitive(items.replace_all, True);
        if (document_loaded()) replace_next();
    } else {
        set_sensitive(items.replace_again, False);
        set_sensitive(items.replace_all, False);
    }
    XtUnmanageChild(dialogs.replace);
}
