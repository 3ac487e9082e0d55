// Find and replace: a plain byte-substring search forward from the cursor,
// folding only A-Z when case does not matter, so Arabic matches exactly.
#include "editor.h"

#include "text_target.h"

#include <Xm/Text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

char *find_string = nullptr;
char *replace_string = nullptr;
unsigned char case_sensitive = 0;

namespace {

void replace_heap_string(char **slot, const std::string &value)
{
    std::free(*slot);
    *slot = strdup(value.c_str());
}

}  // namespace

int find_next(int report)
{
    TextWidgetTarget doc(main_text);
    if (find_next_in(doc, find_string ? find_string : "", case_sensitive != 0)) return 1;
    if (report)
        show_message(&Dialogs::find_error, "String not found between current\ncursor location and end of file.");
    return 0;
}

void replace_next()
{
    // Its items are off for a read-only document; nothing else may move
    // the selection as if a replacement had been made.
    if (read_only) return;
    TextWidgetTarget doc(main_text);
    if (!replace_next_in(doc, find_string, replace_string ? replace_string : "", case_sensitive != 0))
        show_message(&Dialogs::find_error, "Replace must be preceeded by a find.");
}

void replace_all()
{
    if (read_only) return;
    // Every step as a single Replace would make it, but the window is
    // drawn once, at the end, rather than after each replacement.
    XmTextDisableRedisplay(main_text);
    struct Enable {
        ~Enable() { XmTextEnableRedisplay(main_text); }
    } enable;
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
