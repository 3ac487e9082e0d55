// The font selection dialog: the server's fonts that match a pattern, a
// field for the chosen name and "Get Font", which makes that font the
// document text's font.  Built on first use, popped up and down after.
#include "editor.h"

#include "ara.h"

#include <X11/Xatom.h>

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Serves twice: as the filter field's first text and as the fallback when refresh_font_list finds
// that field empty.
const char default_pattern[] = "-tvk-*-*-*-*-*-*-*-*-*-*-*-iso8859-6.8x";
// The cap applies to what the server returns, before matching_fonts drops fonts of the other map
// and repeated names, so the list can end up shorter than this.
const int max_fonts = 100;

// Null until create_font_dialog runs, which sets every widget from here to close_button in one go.
// A non-null font_shell therefore vouches for the rest, and the callbacks use them unchecked
// because they are only attached there.
Widget font_shell = nullptr;
Widget font_form = nullptr;
Widget filter_field = nullptr;
Widget font_list = nullptr;
Widget list_title = nullptr;
Widget selection_field = nullptr;
Widget get_font_button = nullptr;
Widget filter_button = nullptr;
Widget close_button = nullptr;
// Built separately by show_font_error on the first failure, so it can still be null when the font
// dialog exists.
Widget error_dialog = nullptr;
// The name of the font last given to the document (for the test hook).
std::string applied_font;

extern "C" int compare_font_names(const void *a, const void *b)
{
    // qsort passes the addresses of the elements, and each element is itself a char pointer, hence
    // the extra dereference.
    return std::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// The full name of the font an alias (a name that is no XLFD, such as
// "ara0915_96") stands for, from the font's FONT property; the name
// itself when the server tells none.
std::string aliased_name(Display *dpy, const char *name)
{
    // A name with a charset field is already a full one, which spares a request to the server.
    if (*AraXlfdCharset(name)) return name;
    int count = 0;
    XFontStruct *info = nullptr;
    char **names = XListFontsWithInfo(dpy, name, 1, &count, &info);
    std::string full = name;
    unsigned long atom = 0;
    // The FONT property's value is an atom, not text, so it takes a second request to turn it into
    // a name.
    if (names && count > 0 && XGetFontProperty(info, XA_FONT, &atom) && atom != None) {
        if (char *text = XGetAtomName(dpy, static_cast<Atom>(atom))) {
            full = text;
            XFree(text);
        }
    }
    // Frees the names and the font info together; `full` holds its own copy by now.
    if (names) XFreeFontInfo(names, info, count);
    return full;
}

// The Arabic fonts come in one glyph layout per font map of the layer:
// the second map's (AR_FONTSET=96) carry "96" as their added style.  Under
// the other map a font draws letters blank or as other glyphs, so only
// the fonts of the map in use are offered.  Fonts of other character sets
// are listed as the filter finds them.
bool drawn_by_active_map(Display *dpy, const char *listed)
{
    const std::string name = aliased_name(dpy, listed);
    // Only the first 9 characters count, so "iso8859-6.8x" is taken as Arabic too.
    if (strncasecmp(AraXlfdCharset(name.c_str()), "iso8859-6", 9) != 0) return true;
    // The dash is part of the comparison, so the added style must be exactly "96": a field such as
    // "960" does not pass.
    const bool for_96 = std::strncmp(AraXlfdField(name.c_str(), 5), "96-", 3) == 0;
    // Keeps the font when both sides agree: a "96" font under the second map, or any other Arabic
    // font under another map.
    return for_96 == (AraGetFontMap() == ara_omap_96);
}

// The matching names the active font map draws right, sorted by their
// bytes, each once, as compound strings the caller frees.  The server
// names a font once for every directory of its font path that holds it
// (the build's fonts and the installed ones, say).
std::vector<XmString> matching_fonts(Display *dpy, const char *pattern)
{
    int count = 0;
    char **names = XListFonts(dpy, pattern, max_fonts, &count);
    std::vector<XmString> strings;
    if (names && count > 0) {
        std::vector<char *> sorted;
        for (int i = 0; i < count; ++i)
            if (drawn_by_active_map(dpy, names[i])) sorted.push_back(names[i]);
        // Sorts our pointers only; the server's array keeps its order for XFreeFontNames. An empty
        // vector may have a null data(), which qsort must not be given.
        if (!sorted.empty()) std::qsort(sorted.data(), sorted.size(), sizeof(char *), compare_font_names);
        auto same = [](const char *a, const char *b) { return std::strcmp(a, b) == 0; };
        // std::unique drops only neighbours that are equal, so the sort has to come first: b, a, b
        // becomes a, b, b and then a, b.
        sorted.erase(std::unique(sorted.begin(), sorted.end(), same), sorted.end());
        // The compound string copies the bytes, so the server's names can be freed below.
        for (char *name : sorted) strings.push_back(XmStringCreateSimple(name));
    }
    if (names) XFreeFontNames(names);
    return strings;
}

// Needs list_title, so create_font_dialog calls it only after the list's frame is made. The text
// replaces the plain "Font List" title; with 12 names it reads "Font List: 12".
void set_count_label(size_t count)
{
    const std::string label = "Font List: " + std::to_string(count);
    XmString s = make_string(label.c_str());
    XtVaSetValues(list_title, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

extern "C" void popdown_font_dialog(Widget, XtPointer shell, XtPointer)
{
    // The shell is only popped down, not destroyed, so the filter, the list and the selection are
    // still there the next time.
    XtPopdown(static_cast<Widget>(shell));
}

// Runs for Enter in the filter field and for the Filter button, so the pattern is read from
// filter_field and `w` only supplies the display.
extern "C" void refresh_font_list(Widget w, XtPointer, XtPointer)
{
    guarded("in font list refresh", [&] {
        XmListDeleteAllItems(font_list);
        char *typed = XmTextFieldGetString(filter_field);
        std::string pattern = typed ? typed : "";
        XtFree(typed);
        if (pattern.empty()) pattern = default_pattern;
        std::vector<XmString> names = matching_fonts(XtDisplay(w), pattern.c_str());
        // Position 0 appends at the end, which keeps the sorted order. The list copies the items,
        // so ours are freed right after.
        if (!names.empty()) XmListAddItems(font_list, names.data(), static_cast<int>(names.size()), 0);
        for (XmString s : names) XmStringFree(s);
        set_count_label(names.size());
    });
}

extern "C" void font_list_browse(Widget, XtPointer, XtPointer call_data)
{
    guarded("in font list", [&] {
        auto *cb = static_cast<XmListCallbackStruct *>(call_data);
        char *name = nullptr;
        if (!cb || !cb->item || !XmStringGetLtoR(cb->item, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &name))
            return;
        // Setting the text fires the field's value-changed callback, and through it
        // font_selection_changed enables Get Font.
        XmTextFieldSetString(selection_field, name);
        XtFree(name);
    });
}

extern "C" void font_selection_changed(Widget, XtPointer, XtPointer)
{
    XtSetSensitive(get_font_button, True);
}

// The dialog is made once and reused with a new message. It belongs to main_window, not to the
// font dialog.
void show_font_error(const std::string &message)
{
    if (!error_dialog) {
        error_dialog = XmCreateErrorDialog(main_window, const_cast<char *>("kopran_error_dialog"), nullptr, 0);
        const std::string title = std::string("zarvex") + ": Error Dialog";
        XtVaSetValues(XtParent(error_dialog), XmNtitle, title.c_str(), nullptr);
        XtUnmanageChild(XmMessageBoxGetChild(error_dialog, XmDIALOG_HELP_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(error_dialog, XmDIALOG_CANCEL_BUTTON));
    }
    XmString s = make_string(message.c_str());
    XtVaSetValues(error_dialog, XmNmessageString, s, nullptr);
    XmStringFree(s);
    // OK unmanages the box by default, so it must be managed again for each error. dump_font_state
    // reads this same state.
    XtManageChild(error_dialog);
    XtPopup(XtParent(error_dialog), XtGrabNone);
}

// Reached from Get Font, from Enter in the selection field and from a double click in the list.
// All three take the name from the field; for a double click, font_list_browse has already put it
// there.
extern "C" void load_selected_font(Widget w, XtPointer, XtPointer)
{
    guarded("in font loading", [&] {
        char *typed = XmTextFieldGetString(selection_field);
        const std::string name = typed ? typed : "";
        XtFree(typed);
        // The layer's XLoadQueryFont: a forced name is opened in its place.
        XFontStruct *font = XLoadQueryFont(XtDisplay(w), name.c_str());
        // On failure the font dialog stays up, so the name can be corrected, and the document's
        // font and applied_font are left as they were.
        if (!font) {
            show_font_error(std::string("zarvex") + ": Unable to load font '" + name + "'.");
            return;
        }
        XmFontList fonts = XmFontListCreate(font, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
        if (fonts) {
            XtVaSetValues(main_text, XmNfontList, fonts, nullptr);
            applied_font = name;
        }
        XtPopdown(font_shell);
    });
}

// A frame below `above` (or at the form's top) with its title label.
Widget titled_frame(const char *name, const char *title, Widget parent, Widget above, Widget *label = nullptr)
{
    // With no `above` the frame hangs from the form's top edge and XmNtopWidget has no effect.
    Widget frame = XtVaCreateManagedWidget(
        name, xmFrameWidgetClass, parent, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM,
        XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        XmNmarginWidth, 2, XmNmarginHeight, 2, nullptr);
    // The title is passed as the widget's name, which a label shows when it is given no label
    // string.
    Widget l = XtVaCreateManagedWidget(title, xmLabelWidgetClass, frame, XmNframeChildType, XmFRAME_TITLE_CHILD,
                                       nullptr);
    if (label) *label = l;
    return frame;
}

// Spans one column, from `left` to `left` + 1, of a form whose XmNfractionBase is the number of
// columns: with 3, `left` = 2 gives the last third.
Widget position_button(const char *name, Widget form, int left, XtCallbackProc activate, XtPointer data)
{
    Widget b = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, left + 1, nullptr);
    XtAddCallback(b, XmNactivateCallback, activate, data);
    return b;
}

void create_font_dialog()
{
    // XmUNMAP makes the window manager's close hide the shell instead of destroying it, so the
    // static widget pointers stay valid.
    font_shell = XtVaCreatePopupShell("zarvex_font_shell", xmDialogShellWidgetClass, main_window, XmNtitle,
                                      "Zarvex - Select a Font", XmNallowShellResize, True, XmNdeleteResponse,
                                      XmUNMAP, nullptr);
    // Left unmanaged: managing a dialog shell's child brings it up, so show_font_dialog does that
    // once everything is built.
    font_form = XtVaCreateWidget("zarvex_font_form", xmFormWidgetClass, font_shell, XmNverticalSpacing, 5,
                                 XmNmarginWidth, 2, XmNmarginHeight, 2, nullptr);

    Widget filter_frame = titled_frame("zarvex_font_filter_frame", "Filter", font_form, nullptr);
    filter_field = XtVaCreateManagedWidget("zarvex_font_filter", xmTextFieldWidgetClass, filter_frame, XmNvalue,
                                           default_pattern, nullptr);
    XtAddCallback(filter_field, XmNactivateCallback, refresh_font_list, nullptr);

    Widget list_frame = titled_frame("zarvex_font_fontlist_frame", "Font List", font_form, filter_frame, &list_title);
    std::vector<XmString> names = matching_fonts(XtDisplay(font_form), default_pattern);
    // Exactly as many as are set below; another resource needs a larger array.
    Arg args[5];
    Cardinal n = 0;
    // XtSetArg is a macro that uses its first argument twice, so `n` is incremented outside it.
    XtSetArg(args[n], XmNvisibleItemCount, 8), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    // The list widens to its longest name instead of scrolling sideways; XmNallowShellResize lets
    // the shell follow.
    XtSetArg(args[n], XmNlistSizePolicy, XmVARIABLE), ++n;
    XtSetArg(args[n], XmNitems, names.empty() ? nullptr : names.data()), ++n;
    XtSetArg(args[n], XmNitemCount, static_cast<int>(names.size())), ++n;
    font_list = XmCreateScrolledList(list_frame, const_cast<char *>("zarvex_font_fontlist"), args, n);
    for (XmString s : names) XmStringFree(s);
    XtAddCallback(font_list, XmNbrowseSelectionCallback, font_list_browse, nullptr);
    XtAddCallback(font_list, XmNdefaultActionCallback, load_selected_font, nullptr);
    XtManageChild(font_list);
    set_count_label(names.size());

    Widget selection_frame = titled_frame("zarvex_font_selection_frame", "Selection", font_form, list_frame);
    selection_field = XtVaCreateManagedWidget("zarvex_font_selection", xmTextFieldWidgetClass, selection_frame,
                                              nullptr);
    XtAddCallback(selection_field, XmNvalueChangedCallback, font_selection_changed, nullptr);
    XtAddCallback(selection_field, XmNactivateCallback, load_selected_font, nullptr);

    Widget button_frame = XtVaCreateManagedWidget(
        "zarvex_font_button_frame", xmFrameWidgetClass, font_form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        selection_frame, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, nullptr);
    Widget button_form = XtVaCreateManagedWidget("zarvex_font_button_form", xmFormWidgetClass, button_frame,
                                                 XmNfractionBase, 3, nullptr);
    get_font_button = position_button("Get Font", button_form, 0, load_selected_font, nullptr);
    // The selection field starts empty, so there is nothing to load until its value first changes.
    XtSetSensitive(get_font_button, False);
    filter_button = position_button("Filter", button_form, 1, refresh_font_list, nullptr);
    // Passes font_shell by value as callback data, so the shell has to exist by this point.
    close_button = position_button("Close", button_form, 2, popdown_font_dialog, font_shell);
}

std::string joined_items()
{
    XmStringTable table = nullptr;
    int count = 0;
    // The table is the list's own storage, not a copy, and must not be freed here.
    XtVaGetValues(font_list, XmNitems, &table, XmNitemCount, &count, nullptr);
    std::string all;
    for (int i = 0; i < count; ++i) all += (i ? "|" : "") + string_text(table[i]);
    return all;
}

// Asks the server for the real map state, so a window hidden by any route counts as down. An
// unrealized shell has no window to ask about.
bool popped_up(Widget shell)
{
    if (!shell || !XtIsRealized(shell)) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a) && a.map_state != IsUnmapped;
}

}  // namespace

void show_font_dialog()
{
    if (!font_shell) create_font_dialog();
    XtManageChild(font_form);
    // popdown_font_dialog leaves the form managed, so on a later call this is what brings the
    // window back. No grab: the editor stays usable meanwhile.
    XtPopup(font_shell, XtGrabNone);
}

void dump_font_state(std::FILE *f)
{
    std::fprintf(f, "main_text_window=%lu\n", main_text && XtIsRealized(main_text) ? XtWindow(main_text) : 0UL);
    std::fprintf(f, "applied_font=%s\n", applied_font.c_str());
    std::fprintf(f, "font_dialog=%d\n", popped_up(font_shell) ? 1 : 0);
    std::fprintf(f, "font_error=%d\n", error_dialog && XtIsManaged(error_dialog) ? 1 : 0);
    // The lines above can be written at any time; those below read widgets that exist only once
    // the dialog was built.
    if (!font_shell) return;
    XmString label = nullptr;
    XtVaGetValues(list_title, XmNlabelString, &label, nullptr);
    std::fprintf(f, "font_label=%s\n", string_text(label).c_str());
    // Unlike XmNitems, a label string is returned as a copy that the caller frees; the same holds
    // for the error message below.
    XmStringFree(label);
    std::fprintf(f, "font_items=%s\n", joined_items().c_str());
    char *selection = XmTextFieldGetString(selection_field);
    std::fprintf(f, "font_selection=%s\n", selection ? selection : "");
    XtFree(selection);
    std::fprintf(f, "get_font_sensitive=%d\n", XtIsSensitive(get_font_button) ? 1 : 0);
    // List positions count from 1 in Motif.
    for (int i = 1; i <= 3; ++i) dump_item_box(f, ("font_item" + std::to_string(i)).c_str(), font_list, i);
    dump_box(f, "font_filter_field", filter_field);
    dump_box(f, "font_selection_field", selection_field);
    dump_box(f, "font_get", get_font_button);
    dump_box(f, "font_filter_button", filter_button);
    dump_box(f, "font_close", close_button);
    if (error_dialog) {
        XmString m = nullptr;
        XtVaGetValues(error_dialog, XmNmessageString, &m, nullptr);
        std::fprintf(f, "font_error_message=%s\n", string_text(m).c_str());
        XmStringFree(m);
    }
}
