// The menu bar: every cascade, item and toggle, laid out as one table.
// Accelerators carry no trailing ":": the toolkit ignores such a binding.
#include "editor.h"

#include "ara.h"

#include <Xm/CascadeB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/ToggleB.h>

// Builds the menu bar from constant tables. create_menu_bar walks the cascades, makes a pulldown
// pane for each and has create_entry turn every table row into one widget, which is then stored in
// the member of `items` that the row's slot points to. Push rows go through create_menu_item,
// which other code can also call with a callback of its own. The table items and Help all report
// to menu_callback, told apart by the command code in the client data. Start states of the toggles
// are taken once, while the bar is being built.
MenuItems items;

namespace {

// The kind decides which widget class create_entry makes and which columns of the row it reads; a
// column the kind does not read has no effect, whatever it holds.
enum class Kind { push, exit, separator, toggle, case_item };

// The tables fill this struct by position, so the order of the fields must stay the order of the
// columns.
struct MenuEntry {
    Kind kind;
    const char *name;     // widget name (and label, unless `label` is set)
    // Read for toggle and case_item rows only, and without falling back on the name, so those rows
    // must set it. Push and exit rows show their name.
    const char *label;    // shown label when it differs from the name
    char mnemonic;        // 0: none
    int code;             // menu_callback's client data
    // Only push rows obey this. A case_item starts greyed in any case, and the exit, toggle and
    // separator branches never look at it.
    int sensitive;        // at creation
    // Merely the text drawn beside the label; the key itself is bound by `accel`. Nothing checks
    // that the two agree, so change them together.
    const char *accel_text;
    const char *accel;
    Widget MenuItems::*slot;  // nullptr: nothing else changes the item
};

struct Cascade {
    const char *name;
    char mnemonic;
    const MenuEntry *entries;
    size_t count;
};

// kind            name                 label                          mn   code                  S  accelText            accelerator           item
const MenuEntry file_entries[] = {
    {Kind::push,      "Open",             nullptr,                       'O', CMD_OPEN,             1, "Alt+o",             "Meta<Key>o",        &MenuItems::open},
    {Kind::push,      "New",              nullptr,                       'N', CMD_NEW,              1, "Alt+n",             "Meta<Key>n",        &MenuItems::new_file},
    {Kind::push,      "Save",             nullptr,                       'S', CMD_SAVE,             0, "Alt+w",             "Meta<Key>w",        &MenuItems::save},
    {Kind::push,      "Save Copy As",     nullptr,                       'A', CMD_SAVE_COPY_AS,     0, "",                  "",                  &MenuItems::save_copy_as},
    {Kind::push,      "Close",            nullptr,                       'A', CMD_CLOSE,            0, "Alt+c",             "Meta<Key>c",        &MenuItems::close},
    {Kind::push,      "Print",            nullptr,                       'P', CMD_PRINT,            0, "Alt+p",             "Meta<Key>p",        &MenuItems::print},
    {Kind::exit,      "Exit",             nullptr,                       0,   CMD_EXIT,             1, "Alt+q",             "Meta<Key>q",        nullptr},
};
// Every command here starts greyed and has a slot, through which it can be enabled later; only the
// separators go without.
const MenuEntry edit_entries[] = {
    {Kind::push,      "undo",             nullptr,                       'u', CMD_UNDO,             0, "Alt/Gr+Backspace",  "Meta<Key>osfDelete", &MenuItems::undo},
    {Kind::push,      "Cut",              nullptr,                       't', CMD_CUT,              0, "Shift+Delete",      "",                  &MenuItems::cut},
    {Kind::push,      "Copy",             nullptr,                       'C', CMD_COPY,             0, "Ctrl+Insert",       "",                  &MenuItems::copy},
    {Kind::push,      "Paste",            nullptr,                       'P', CMD_PASTE,            0, "Shift+Insert",      "",                  &MenuItems::paste},
    {Kind::push,      "Clear",            nullptr,                       'e', CMD_CLEAR,            0, "",                  "",                  &MenuItems::clear},
    {Kind::separator, "Sep1",             nullptr,                       0,   0,                    1, nullptr,             nullptr,             nullptr},
    {Kind::push,      "Reformat",         nullptr,                       'r', CMD_REFORMAT,         0, "Shift+<F!>",        "Shift<Key>F1",      &MenuItems::reformat},
    {Kind::push,      "Insert File",      nullptr,                       'I', CMD_INSERT_FILE,      0, "Ctrl+<F1>",         "Ctrl<Key>F1",       &MenuItems::insert_file},
    {Kind::separator, "Sep2",             nullptr,                       0,   0,                    1, nullptr,             nullptr,             nullptr},
    {Kind::push,      "Top",              nullptr,                       'T', CMD_TOP,              0, "",                  "",                  &MenuItems::top},
    {Kind::push,      "Bottom",           nullptr,                       'B', CMD_BOTTOM,           0, "",                  "",                  &MenuItems::bottom},
    {Kind::push,      "Jump to Line",     nullptr,                       'L', CMD_JUMP_TO_LINE,     0, "Shift+<F2>",        "Shift<Key>F2",      &MenuItems::jump_to_line},
    {Kind::push,      "Jump to Cursor",   nullptr,                       'C', CMD_JUMP_TO_CURSOR,   0, "",                  "",                  &MenuItems::jump_to_cursor},
};
// The last row is a push button and keeps no on/off state of its own: the setting is spelled out
// in its label, which stays as written here until the label is replaced.
const MenuEntry search_entries[] = {
    {Kind::push,      "Find",             nullptr,                       'i', CMD_FIND,             0, "Shift+<F3>",        "Shift<Key>F3",      &MenuItems::find},
    {Kind::push,      "Find again",       nullptr,                       'F', CMD_FIND_AGAIN,       0, "Ctrl+<F3>",         "Ctrl<Key>F3",       &MenuItems::find_again},
    {Kind::push,      "Replace",          nullptr,                       'e', CMD_REPLACE,          0, "<F4>",              "<Key>F4",           &MenuItems::replace},
    {Kind::push,      "Replace again",    nullptr,                       'R', CMD_REPLACE_AGAIN,    0, "Shift+<F4>",        "Shift<Key>F4",      &MenuItems::replace_again},
    {Kind::push,      "Replace All",      nullptr,                       'A', CMD_REPLACE_ALL,      0, "Ctrl+<F4>",         "Ctrl<Key>F4",       &MenuItems::replace_all},
    {Kind::case_item, "case sensitive",   "Case sensitivity - now NO",   0,   CMD_CASE_SENSITIVITY, 0, nullptr,             nullptr,             &MenuItems::case_sensitive},
};
const MenuEntry utilities_entries[] = {
    {Kind::push,      "Formatting Options", nullptr,                     'f', CMD_FORMAT_OPTIONS,   0, "",                  "",                  &MenuItems::format_options},
    {Kind::push,      "Font selection",   nullptr,                       'o', CMD_FONT_SELECTION,   1, "",                  "",                  nullptr},
};
const MenuEntry arabic_entries[] = {
    {Kind::toggle,    "arabic_di ",       "Arabic Direction (R2L)",      'A', CMD_ARABIC_DIRECTION, 1, nullptr,             nullptr,             &MenuItems::arabic_direction},
    {Kind::toggle,    "data_pr",          "Data Processing mode",        'P', CMD_DATA_PROCESSING,  1, nullptr,             nullptr,             &MenuItems::data_processing},
    {Kind::toggle,    "hindi_di",         "Hindi Digits",                'H', CMD_HINDI_DIGITS,     1, nullptr,             nullptr,             &MenuItems::hindi_digits},
    {Kind::toggle,    "tashkil_mo",       "Tashkil mode",                'T', CMD_TASHKIL,          1, nullptr,             nullptr,             &MenuItems::tashkil},
    {Kind::push,      "Neutral setting",  nullptr,                       'N', CMD_NEUTRAL_SETTING,  1, "",                  "",                  nullptr},
};
// Nothing here asks for radio behaviour, so the toolkit does not clear the other two when one is
// set; the slots give access to all three.
const MenuEntry codeset_entries[] = {
    {Kind::toggle,    "code_iso",         "Unix ISO 8856-6",             'I', CMD_CODESET_ISO,      1, nullptr,             nullptr,             &MenuItems::code_iso},
    {Kind::toggle,    "code_msc",         "Win MS CP-1256",              'M', CMD_CODESET_CP1256,   1, nullptr,             nullptr,             &MenuItems::code_msc},
    {Kind::toggle,    "code_isi",         "Persian ISIRI 3342",          'S', CMD_CODESET_ISIRI,    1, nullptr,             nullptr,             &MenuItems::code_isi},
};

// The order here is the order on the bar. XtNumber takes the row count from the array's type, 7
// for file_entries, so an added row needs no other change. Help is missing because it has no pane.
const Cascade cascades[] = {
    {"File",      'i', file_entries,      XtNumber(file_entries)},
    {"Edit",      'E', edit_entries,      XtNumber(edit_entries)},
    {"Search",    'S', search_entries,    XtNumber(search_entries)},
    {"Utilities", 'U', utilities_entries, XtNumber(utilities_entries)},
    {"Arabic",    'A', arabic_entries,    XtNumber(arabic_entries)},
    {"Codeset",   'C', codeset_entries,   XtNumber(codeset_entries)},
};

// Start states of the Arabic and codeset toggles, read from the layer.
bool initial_toggle_state(int code)
{
    switch (code) {
    case CMD_ARABIC_DIRECTION: return AraGetDirection() == ARA_DIR_RTL;
    case CMD_DATA_PROCESSING: return (AraGetState() & ARA_FLAG_DATA_PROC) != 0;
    case CMD_HINDI_DIGITS: return (AraGetState() & ARA_FLAG_HINDI) != 0;
    case CMD_TASHKIL: return (AraGetState() & ARA_FLAG_TASHKIL) != 0;
    // The codeset states are constants and not asked of the layer: ISO starts on, while CP1256 and
    // ISIRI fall to the default and start off. A new toggle also starts off unless it gets a case
    // here.
    case CMD_CODESET_ISO: return true;
    default: return false;
    }
}

// Makes the widget for one row as a child of `pane` and returns it, so that the caller can store
// it. The order of the calls is the order of the items on the pane.
Widget create_entry(const MenuEntry &e, Widget pane)
{
    // The number itself travels in the pointer, widened to pointer size first, so there is no
    // storage to keep alive or to free.
    XtPointer code = reinterpret_cast<XtPointer>(static_cast<intptr_t>(e.code));
    switch (e.kind) {
    case Kind::push:
        return create_menu_item(e.name, e.mnemonic, e.code, e.sensitive, menu_callback, pane, e.accel_text,
                                e.accel);
    case Kind::exit: {
        XmString label = make_string(e.name);
        XmString accel_text = make_string(e.accel_text);
        Widget w = XtVaCreateManagedWidget(e.name, xmPushButtonGadgetClass, pane, XmNlabelString, label,
                                           XmNaccelerator, e.accel, XmNacceleratorText, accel_text, nullptr);
        // The widget holds its own copies of compound strings by now, so the ones made here must
        // be freed or they leak.
        XmStringFree(label);
        XmStringFree(accel_text);
        XtAddCallback(w, XmNactivateCallback, menu_callback, code);
        return w;
    }
    case Kind::separator:
        return XtVaCreateManagedWidget(e.name, xmSeparatorGadgetClass, pane, nullptr);
    case Kind::case_item: {
        XmString label = make_string(e.label);
        Widget w = XtVaCreateManagedWidget(e.name, xmPushButtonGadgetClass, pane, XmNlabelString, label, nullptr);
        XmStringFree(label);
        XtAddCallback(w, XmNactivateCallback, menu_callback, code);
        XtSetSensitive(w, False);
        return w;
    }
    case Kind::toggle: {
        XmString label = make_string(e.label);
        Widget w = XtVaCreateManagedWidget(e.name, xmToggleButtonWidgetClass, pane, XmNlabelString, label,
                                           XmNmnemonic, static_cast<KeySym>(e.mnemonic), nullptr);
        XmStringFree(label);
        // A toggle reports through its value-changed callback; the activate callback used by the
        // other items does not exist for it.
        XtAddCallback(w, XmNvalueChangedCallback, menu_callback, code);
        // The final False keeps the toolkit from calling menu_callback, which is already attached:
        // with True, setting a start state would carry out the command as if the user had chosen
        // it.
        XmToggleButtonSetState(w, initial_toggle_state(e.code), False);
        return w;
    }
    }
    // Each kind returns from its own case. Without a default label, compilers can warn when a new
    // kind is not handled.
    return nullptr;
}

}  // namespace

// Makes a managed push button whose label is also its widget name, so rewording the label changes
// the name that resource settings match.
Widget create_menu_item(const char *label, char mnemonic, int code, int sensitive, XtCallbackProc callback,
                        Widget pane, const char *accel_text, const char *accel)
{
    XmString label_string = make_string(label);
    XmString accel_string = make_string(accel_text);
    // The cast widens the char to the size the toolkit reads from a variable argument list. For
    // Latin letters the keysym equals the character code, so 'O' passes 79; 0 means no mnemonic.
    Widget w = XtVaCreateWidget(label, xmPushButtonGadgetClass, pane, XmNlabelString, label_string, XmNmnemonic,
                                static_cast<KeySym>(mnemonic), XmNaccelerator, accel, XmNacceleratorText,
                                accel_string, nullptr);
    XmStringFree(label_string);
    XmStringFree(accel_string);
    XtAddCallback(w, XmNactivateCallback, callback, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)));
    XtManageChild(w);
    if (!sensitive) XtSetSensitive(w, False);
    return w;
}

// Fills `items` on the way, so a second call would point its members at the newer bar's widgets.
// The bar is returned unmanaged, and the caller has to manage it.
Widget create_menu_bar(Widget parent)
{
    Widget bar = XmCreateMenuBar(parent, const_cast<char *>("menu_bar"), nullptr, 0);
    for (const Cascade &c : cascades) {
        // The pane stays unmanaged, since its cascade button posts it when needed. All panes share
        // one name, so a resource set for that name reaches them all.
        Widget pane = XmCreatePulldownMenu(bar, const_cast<char *>("menu_pane"), nullptr, 0);
        for (size_t i = 0; i < c.count; ++i) {
            Widget w = create_entry(c.entries[i], pane);
            // The slot is a pointer to member: the "Save" row holds &MenuItems::save, so this sets
            // items.save. Rows with a null slot, such as Exit and the separators, must be skipped,
            // as there is no member to write to.
            if (c.entries[i].slot) items.*(c.entries[i].slot) = w;
        }
        XmString label = make_string(c.name);
        // The pane has to exist before its button, which is tied to it here through XmNsubMenuId.
        XtVaCreateManagedWidget(c.name, xmCascadeButtonWidgetClass, bar, XmNlabelString, label, XmNmnemonic,
                                static_cast<KeySym>(c.mnemonic), XmNsubMenuId, pane, nullptr);
        XmStringFree(label);
    }
    XmString label = make_string("Help");
    // Having no submenu, this cascade button acts as a plain button and calls its activate
    // callback when chosen.
    Widget help = XtVaCreateManagedWidget("Help", xmCascadeButtonWidgetClass, bar, XmNlabelString, label,
                                          XmNmnemonic, static_cast<KeySym>('H'), nullptr);
    XmStringFree(label);
    XtAddCallback(help, XmNactivateCallback, menu_callback, reinterpret_cast<XtPointer>(CMD_HELP));
    // Naming the button as the help widget makes the bar place it at the far end, apart from the
    // other cascades.
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
    return bar;
}
