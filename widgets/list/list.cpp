// XmList: the class record, resources, class methods (creation, change of
// resources, geometry, destruction), the GCs and the creators.  The item
// store is store.cpp, drawing and scroll bars draw.cpp, selection and the
// action table select.cpp, the public functions public.cpp, keyboard
// navigation and transfer keys.cpp.
#include <Xm/Display.h>
#include <Xm/RepType.h>
#include <Xm/ScrolledW.h>
#include <Xm/FileSB.h>
#include <Xm/ManagerP.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "list_p.h"
#include "process_hooks.h"
#include "toolkit.h"

using namespace zvlist;

// ---- Class-method prototypes. ----
namespace {
void ClassInitialize();
void ClassPartInitialize(WidgetClass wc);
void Initialize(Widget request, Widget neww, ArgList args, Cardinal *num_args);
void Destroy(Widget w);
void ResizeMethod(Widget w);
void ExposeMethod(Widget w, XEvent *event, Region region);
Boolean SetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
void SetValuesAlmost(Widget oldw, Widget neww, XtWidgetGeometry *request, XtWidgetGeometry *reply);
void GetValuesHook(Widget w, ArgList args, Cardinal *num_args);
XtGeometryResult QueryProc(Widget w, XtWidgetGeometry *proposed, XtWidgetGeometry *preferred);
void ListBorderHighlight(Widget) {}
void DisplayPolicyDefault(Widget w, int offset, XrmValue *value);
void TopPositionExport(Widget w, int offset, XtArgVal *value);
XmImportOperator TopPositionImport(Widget w, int offset, XtArgVal *value);
}  // namespace

// ---- Resources. ----
namespace {
// selectedPositionCount not given (a count of -1 is given, and refused).
constexpr int kNoCount = INT_MIN;

// Xt wants resource offsets counted from the start of the whole instance record, so these macros
// go through XmListRec even for a field that belongs to the primitive part.
#define LOFF(field) XtOffsetOf(XmListRec, list.field)
#define POFF(field) XtOffsetOf(XmListRec, primitive.field)
#define S(text) const_cast<char *>(text)
// Expands to two fields, the default's type and its address, so a row that ends in IMM or PROC
// fills all seven members of an XtResource. The value itself travels in the pointer and is not an
// address to read from.
#define IMM(v) S(XmRImmediate), reinterpret_cast<XtPointer>(v)
// The default is computed by calling the procedure while the widget's resources are being fetched,
// before Initialize runs.
#define PROC(p) S(XmRCallProc), reinterpret_cast<XtPointer>(p)
#define CB(name, field) \
    {S(name), S(XmCCallback), S(XmRCallback), sizeof(XtCallbackList), LOFF(field), IMM(0)}

// Some rows do not write to the field that holds the lasting state. renderTable goes to
// renderTableArg, and the selected positions and their count go to positionsArg and
// positionCountArg. These are mailboxes that Initialize and SetValues empty after use, and
// GetValuesHook answers reads of the three names from the real state. The rows for shadow,
// highlight and navigation type restate Primitive fields in order to give them this class's
// defaults.
XtResource resources[] = {
    /* name                        class                        type                          size                   offset                         default */
    {S(XmNlistSpacing),            S(XmCListSpacing),           S(XmRVerticalDimension),      sizeof(Dimension),     LOFF(listSpacing),             IMM(0)},
    {S(XmNlistMarginWidth),        S(XmCListMarginWidth),       S(XmRHorizontalDimension),    sizeof(Dimension),     LOFF(listMarginWidth),         IMM(0)},
    {S(XmNlistMarginHeight),       S(XmCListMarginHeight),      S(XmRVerticalDimension),      sizeof(Dimension),     LOFF(listMarginHeight),        IMM(0)},
    {S(XmNshadowThickness),        S(XmCShadowThickness),       S(XmRHorizontalDimension),    sizeof(Dimension),     POFF(shadow_thickness),        PROC(zvcommon::ThicknessDefault)},
    {S(XmNhighlightThickness),     S(XmCHighlightThickness),    S(XmRHorizontalDimension),    sizeof(Dimension),     POFF(highlight_thickness),     PROC(zvcommon::ThicknessDefault)},
    {S(XmNfontList),               S(XmCFontList),              S(XmRFontList),               sizeof(XmFontList),    LOFF(fontList),                IMM(0)},
    {S(XmNrenderTable),            S(XmCRenderTable),           S(XmRRenderTable),            sizeof(XmRenderTable), LOFF(renderTableArg),          IMM(0)},
    {S(XmNstringDirection),        S(XmCStringDirection),       S(XmRStringDirection),        sizeof(unsigned char), LOFF(stringDirection),         IMM(XmSTRING_DIRECTION_DEFAULT)},
    {S(XmNitems),                  S(XmCItems),                 S(XmRXmStringTable),          sizeof(XmStringTable), LOFF(items),                   IMM(0)},
    {S(XmNitemCount),              S(XmCItemCount),             S(XmRInt),                    sizeof(int),           LOFF(itemCount),               IMM(0)},
    {S(XmNselectedItems),          S(XmCSelectedItems),         S(XmRXmStringTable),          sizeof(XmStringTable), LOFF(selectedItems),           IMM(0)},
    {S(XmNselectedItemCount),      S(XmCSelectedItemCount),     S(XmRInt),                    sizeof(int),           LOFF(selectedItemCount),       IMM(0)},
    {S(XmNselectedPositions),      S(XmCSelectedPositions),     S(XmRPointer),                sizeof(int *),         LOFF(positionsArg),            IMM(0)},
    {S(XmNselectedPositionCount),  S(XmCSelectedPositionCount), S(XmRInt),                    sizeof(int),           LOFF(positionCountArg),        IMM(kNoCount)},
    {S(XmNvisibleItemCount),       S(XmCVisibleItemCount),      S(XmRInt),                    sizeof(int),           LOFF(visibleItemCount),        IMM(0)},
    {S(XmNtopItemPosition),        S(XmCTopItemPosition),       S(XmRTopItemPosition),        sizeof(int),           LOFF(topPosition),             IMM(0)},
    {S(XmNselectionPolicy),        S(XmCSelectionPolicy),       S(XmRSelectionPolicy),        sizeof(unsigned char), LOFF(selectionPolicy),         IMM(XmBROWSE_SELECT)},
    {S(XmNlistSizePolicy),         S(XmCListSizePolicy),        S(XmRListSizePolicy),         sizeof(unsigned char), LOFF(listSizePolicy),          IMM(XmVARIABLE)},
    {S(XmNscrollBarDisplayPolicy), S(XmCScrollBarDisplayPolicy), S(XmRScrollBarDisplayPolicy), sizeof(unsigned char), LOFF(scrollBarDisplayPolicy), PROC(DisplayPolicyDefault)},
    {S(XmNautomaticSelection),     S(XmCAutomaticSelection),    S(XmRBoolean),                sizeof(Boolean),       LOFF(automaticSelection),      IMM(False)},
    {S(XmNdoubleClickInterval),    S(XmCDoubleClickInterval),   S(XmRInt),                    sizeof(int),           LOFF(clickInterval),           IMM(-1)},
    CB(XmNsingleSelectionCallback, SingleCallback),
    CB(XmNmultipleSelectionCallback, MultipleCallback),
    CB(XmNextendedSelectionCallback, ExtendCallback),
    CB(XmNbrowseSelectionCallback, BrowseCallback),
    CB(XmNdefaultActionCallback, DefaultCallback),
    {S(XmNhorizontalScrollBar),    S(XmCHorizontalScrollBar),   S(XmRWidget),                 sizeof(Widget),        LOFF(hScrollBar),              IMM(0)},
    {S(XmNverticalScrollBar),      S(XmCVerticalScrollBar),     S(XmRWidget),                 sizeof(Widget),        LOFF(vScrollBar),              IMM(0)},
    {S(XmNnavigationType),         S(XmCNavigationType),        S(XmRNavigationType),         sizeof(unsigned char), POFF(navigation_type),         IMM(XmTAB_GROUP)},
};

// Spacing and margins follow the unit type; the top position is 1-based
// outside and 0-based inside.
XmSyntheticResource syn_resources[] = {
    {S(XmNlistSpacing), sizeof(Dimension), LOFF(listSpacing), XmeFromVerticalPixels, XmeToVerticalPixels},
    {S(XmNlistMarginWidth), sizeof(Dimension), LOFF(listMarginWidth), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {S(XmNlistMarginHeight), sizeof(Dimension), LOFF(listMarginHeight), XmeFromVerticalPixels, XmeToVerticalPixels},
    {S(XmNtopItemPosition), sizeof(int), LOFF(topPosition), TopPositionExport, TopPositionImport},
};
#undef CB

// Not const, because the record type is a quark that exists only at run time and ClassInitialize
// fills it in. The _XtInherit entries are placeholders that Motif replaces with the superclass's
// procedures during class initialisation.
XmBaseClassExtRec base_class_ext = {
    nullptr,                                          /* next_extension */
    NULLQUARK,                                        /* record_type: set at class initialisation */
    XmBaseClassExtVersion,                            /* version */
    sizeof(XmBaseClassExtRec),                        /* record_size */
    reinterpret_cast<XtInitProc>(_XtInherit),         /* initializePrehook */
    reinterpret_cast<XtSetValuesFunc>(_XtInherit),    /* setValuesPrehook */
    reinterpret_cast<XtInitProc>(_XtInherit),         /* initializePosthook */
    reinterpret_cast<XtSetValuesFunc>(_XtInherit),    /* setValuesPosthook */
    reinterpret_cast<WidgetClass>(_XtInherit),        /* secondaryObjectClass */
    reinterpret_cast<XtInitProc>(_XtInherit),         /* secondaryObjectCreate */
    nullptr,                                          /* getSecResData */
    {0},                                              /* fast-subclass flags */
    reinterpret_cast<XtArgsProc>(_XtInherit),         /* getValuesPrehook */
    reinterpret_cast<XtArgsProc>(_XtInherit),         /* getValuesPosthook */
    reinterpret_cast<XtWidgetClassProc>(_XtInherit),  /* classPartInitPrehook */
    reinterpret_cast<XtWidgetClassProc>(_XtInherit),  /* classPartInitPosthook */
    nullptr,                                          /* ext_resources */
    nullptr,                                          /* compiled_ext_resources */
    0,                                                /* num_ext_resources */
    False,                                            /* use_sub_resources */
    reinterpret_cast<XmWidgetNavigableProc>(_XtInherit), /* widgetNavigable */
    reinterpret_cast<XmFocusChangeProc>(_XtInherit),  /* focusChange */
    nullptr,                                          /* wrapperData */
};
}  // namespace

extern "C" {
// Two core fields are left unset here and completed while the class is initialised: num_actions by
// ClassInitialize and tm_table by ClassPartInitialize. The order of the entries must follow the Xt
// and Motif class part structures exactly, since nothing but position ties a value to its field.
XM_LIST_EXPORT XmListClassRec xmListClassRec = {
    {
        /* core_class */
        reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec), /* superclass */
        S("XmList"),                         /* class_name */
        sizeof(XmListRec),                   /* widget_size */
        ClassInitialize,                     /* class_initialize */
        ClassPartInitialize,                 /* class_part_initialize */
        False,                               /* class_inited */
        Initialize,                          /* initialize */
        nullptr,                             /* initialize_hook */
        XtInheritRealize,                    /* realize */
        zvlist::actions,                     /* actions */
        0,                                   /* num_actions: set at class initialisation */
        resources,                           /* resources */
        XtNumber(resources),                 /* num_resources */
        NULLQUARK,                           /* xrm_class */
        False,                               /* compress_motion */
        XtExposeCompressMaximal,             /* compress_exposure */
        True,                                /* compress_enterleave */
        False,                               /* visible_interest */
        Destroy,                             /* destroy */
        ResizeMethod,                        /* resize */
        ExposeMethod,                        /* expose */
        SetValues,                           /* set_values */
        nullptr,                             /* set_values_hook */
        SetValuesAlmost,                     /* set_values_almost */
        GetValuesHook,                       /* get_values_hook */
        nullptr,                             /* accept_focus */
        XtVersion,                           /* version */
        nullptr,                             /* callback_private */
        nullptr,                             /* tm_table: set by ClassPartInitialize */
        QueryProc,                           /* query_geometry */
        nullptr,                             /* display_accelerator */
        &base_class_ext,                     /* extension */
    },
    {
        /* primitive_class */
        ListBorderHighlight,                 /* border_highlight: the list draws its own */
        ListBorderHighlight,                 /* border_unhighlight */
        nullptr,                             /* translations */
        nullptr,                             /* arm_and_activate */
        syn_resources,                       /* syn_resources */
        XtNumber(syn_resources),             /* num_syn_resources */
        nullptr,                             /* extension */
    },
    {
        /* list_class */
        nullptr, /* extension */
    },
};

XM_LIST_EXPORT WidgetClass xmListWidgetClass = reinterpret_cast<WidgetClass>(&xmListClassRec);
}  // extern "C"

// ---- Shared inside this widget. ----
namespace zvlist {

// Pulls every stored item index back into 0..itemCount-1 after the number of items has changed.
// With 5 items an index of 7 becomes 4 and -1 becomes 0. An empty list yields 0 for all of them,
// so an index of 0 does not prove that an item exists; test itemCount before using it.
void Revalidate(Widget w) {
    XmListPart &l = L(w);
    const int last = l.itemCount > 0 ? l.itemCount - 1 : 0;
    auto clamp = [last](int &v) {
        if (v < 0) v = 0;
        if (v > last) v = last;
    };
    clamp(l.lastTouchedItem);
    clamp(l.startItem);
    clamp(l.endItem);
    clamp(l.oldStartItem);
    clamp(l.oldEndItem);
    clamp(l.currentKbdItem);
    clamp(l.topPosition);
}

// Expects the layout list, scrolled window, file selection box. Each parent is tested before it is
// used, so a list that sits directly in some other widget simply gives false. DisplayPolicyDefault
// relies on a true result when it follows the same two parents.
bool InFileSelectionBox(Widget w) {
    Widget sw = XtParent(w);
    return sw && XmIsScrolledWindow(sw) && XtParent(sw) && XmIsFileSelectionBox(XtParent(sw));
}

// Either source is enough: the widget's own direction or the process-wide one. A list whose
// stringDirection is left to right is therefore still treated as right to left while
// AraGetDirection reports ARA_DIR_RTL.
bool IsRightToLeft(Widget w) {
    return L(w).stringDirection == XmSTRING_DIRECTION_R_TO_L || AraGetDirection() == ARA_DIR_RTL;
}

}  // namespace zvlist

// ---- Implementation. ----
namespace {

// Runs before the toolkit compiles the class's action table.
void ClassInitialize() {
    // XmQmotif is a quark made at run time, so it could not stand in the static initializer. Motif
    // looks for this value to recognise the extension record.
    base_class_ext.record_type = XmQmotif;
    zvcommon::KeepActionNamesInLongSlots(zvlist::actions, zvlist::num_actions);
    // The table's length is taken from the same place as the table. The static record holds 0, and
    // with that value Xt would register none of the actions the translations name.
    xmListClassRec.core_class.num_actions = zvlist::num_actions;
    InstallTransferTrait(xmListWidgetClass);
}

void ClassPartInitialize(WidgetClass wc) {
    // Xt calls this method for the list class and again for each subclass, so wc is the class
    // being initialised and not necessarily XmList. The bit lets Motif's class tests recognise a
    // list without walking the superclass chain.
    _XmFastSubclassInit(wc, XmLIST_BIT);
    // The keyboard table first, then the main table, parsed as one.
    std::string table = std::string(kbd_translations) + main_translations;
    // Core's own part of class initialisation has already run and parses only a non-null table,
    // which is why the static record holds null and an already parsed table is stored here. The
    // cast is needed because the field is declared as a string while it carries a compiled table.
    wc->core_class.tm_table =
        reinterpret_cast<String>(XtParseTranslationTable(table.c_str()));
}

// A file selection box's lists follow its path mode.
void DisplayPolicyDefault(Widget w, int, XrmValue *value) {
    // Static because the toolkit reads the value through value->addr after this function has
    // returned. Each call overwrites it, so the address is good only until the next list asks for
    // its default.
    static unsigned char policy;
    policy = XmAS_NEEDED;
    if (InFileSelectionBox(w)) {
        unsigned char mode = XmPATH_MODE_FULL;
        // The mode starts as XmPATH_MODE_FULL so that it has a defined value if the query leaves
        // it alone. Relative mode gives as-needed scroll bars, anything else static ones; a list
        // outside a file selection box keeps the as-needed value set above.
        XtVaGetValues(XtParent(XtParent(w)), XmNpathMode, &mode, nullptr);
        policy = mode == XmPATH_MODE_RELATIVE ? static_cast<unsigned char>(XmAS_NEEDED)
                                               : static_cast<unsigned char>(XmSTATIC);
    }
    value->addr = reinterpret_cast<XPointer>(&policy);
    value->size = sizeof policy;
}

// Turns the stored index into the public position on XtGetValues: index 0 is reported as 1. An
// empty list, whose top index is 0, therefore also reports 1.
void TopPositionExport(Widget, int offset, XtArgVal *value) {
    (void)offset;
    *value = static_cast<XtArgVal>(static_cast<int>(*value) + 1);
}

// Turns the public position into the stored index, so 1 becomes 0. Public 0 becomes -1, which
// Initialize and SetValuesTop accept as a request for the last item, and public -1 becomes -2,
// which both refuse.
XmImportOperator TopPositionImport(Widget, int, XtArgVal *value) {
    *value = static_cast<XtArgVal>(static_cast<int>(*value) - 1);
    // Tells Motif that the converted value is still to be stored in the widget's field; the
    // procedure itself has not written it.
    return XmSYNTHETIC_LOAD;
}

// Checks an enumerated resource against the values registered for its representation type. Passing
// the widget lets Motif print its standard warning for a bad value, which is why the callers only
// put a usable value back and add no message of their own.
bool ValidRep(const char *type, int value, Widget w) {
    return XmRepTypeValidValue(XmRepTypeGetId(const_cast<char *>(type)),
                               static_cast<unsigned char>(value), w);
}

// Adds bindings to this one instance according to the display object's setting at creation time; a
// later change of that setting does not reach existing lists. The value 0 adds nothing, 1 adds
// both tables and any other value adds only the first.
void ReadBtn1Transfer(Widget w) {
    unsigned char transfer = 0;
    Widget display = XmGetXmDisplay(XtDisplay(w));
    if (display) XtVaGetValues(display, XmNenableBtn1Transfer, &transfer, nullptr);
    if (transfer != 0) XtOverrideTranslations(w, XtParseTranslationTable(btn1_translations));
    // Applied second on purpose: an override replaces bindings for the same events, so where the
    // two tables overlap this one wins.
    if (transfer == 1) XtOverrideTranslations(w, XtParseTranslationTable(btn2_translations));
}

// Items and selected items given at creation: the list's own copies and
// one element per item.
void InitializeItems(Widget w) {
    // The fields still hold the caller's pointers on entry. The steps are ordered so that the
    // counts are repaired first, then the top position is fitted to them, then both tables are
    // copied, and only then are elements built, because building asks for each item whether it is
    // on the selected list.
    XmListPart &l = L(w);
    // A negative count is folded to 0 first, so that the mismatch test below sees one case less. A
    // count of -3 with a table becomes 0 with a table and is reported; a count of -3 without a
    // table is accepted as an empty list.
    if (l.itemCount < 0) l.itemCount = 0;
    if (l.selectedItemCount < 0) l.selectedItemCount = 0;
    // A table and its count must be both present or both absent. Otherwise both are dropped, since
    // a table without a count gives no length and a count without a table has nothing to read.
    if ((l.itemCount > 0 && l.items == nullptr) || (l.itemCount == 0 && l.items != nullptr)) {
        Warn(w, "XmNitems and XmNitemCount mismatch!");
        l.itemCount = 0;
        l.items = nullptr;
    }
    if ((l.selectedItemCount > 0 && l.selectedItems == nullptr) ||
        (l.selectedItemCount == 0 && l.selectedItems != nullptr)) {
        Warn(w, "XmNitems and XmNitemCount mismatch!");
        l.selectedItemCount = 0;
        l.selectedItems = nullptr;
    }
    // This has to follow the repair of itemCount. An index of -1, public position 0, means the
    // last item: with 10 items it becomes 9. An index of 12 is cut to 9 by the next line, and an
    // empty list ends at 0 either way.
    if (l.topPosition == -1) l.topPosition = l.itemCount > 0 ? l.itemCount - 1 : 0;
    if (l.topPosition >= l.itemCount) l.topPosition = l.itemCount > 0 ? l.itemCount - 1 : 0;

    // The selected items are copied before the elements are made, because the loop below settles
    // each new element's selected state by looking its item up in that list.
    CopyItems(w);
    CopySelectedItems(w);
    if (l.itemCount > 0) {
        const int count = l.itemCount;
        l.itemCapacity = count;
        // Room for all elements is set aside once, before the loop adds them one by one.
        ReserveElements(w, count);
        for (int i = 0; i < count; ++i)
            AddInternalElement(w, l.items[i], 0, OnSelectedList(w, l.items[i]), false);
        // Brings the selected list in line with the elements just marked, so that
        // selectedItemCount afterwards tells Initialize whether selected items took effect or the
        // selected positions may be used.
        UpdateSelectedList(w);
    } else {
        // Selected items that name no item select nothing.
        ClearSelectedList(w);
    }
}

// The toolkit's current name of the font list: the later of fontList and
// renderTable in the argument list holds (a resource file's renderTable
// when no fontList is given).
void TakeRenderTable(XmListPart &l, ArgList args, Cardinal num_args) {
    // Only a pointer is chosen here and nothing is copied. Initialize and SetValuesFonts make the
    // copy the list owns, so this must run before either of them looks at fontList.
    XmFontList given = l.renderTableArg;
    // Emptied at once so that a later SetValues sees a table here only when that call has supplied
    // one.
    l.renderTableArg = nullptr;
    if (!given) return;
    // Starts true so that a renderTable that did not come through the argument list is still used
    // when neither name appears there. With fontList at index 0 and renderTable at index 3 the
    // flag ends true and renderTable wins; in the opposite order it ends false and fontList stays,
    // unless it is null.
    bool renderTableLast = true;
    for (Cardinal i = 0; i < num_args; ++i) {
        if (std::strcmp(args[i].name, XmNfontList) == 0) renderTableLast = false;
        else if (std::strcmp(args[i].name, XmNrenderTable) == 0) renderTableLast = true;
    }
    if (renderTableLast || !l.fontList) l.fontList = given;
}

// Selection by positions (1-based; those outside the items are passed
// over): exactly the items at the given positions become selected.
// `current` and `currentCount` stand where the caller gave no value.
// True when the selection was taken.
bool TakeSelectedPositions(Widget w, const int *current, int currentCount) {
    // Runs in two passes: the given positions are first collected as marks, then the marks are
    // applied to every element. With 5 elements and positions {2, 5, 9}, marks 1 and 4 are set, 9
    // is passed over and the other three elements become unselected. Duplicate positions set the
    // same mark twice and do no harm.
    XmListPart &l = L(w);
    // Pointer and count are resolved separately, so a caller may change just one of them and have
    // it combined with the current value of the other.
    const int *given = l.positionsArg ? l.positionsArg : current;
    const int count = l.positionCountArg != kNoCount ? l.positionCountArg : currentCount;
    // Cleared before the checks, so a refused request is not picked up again by the next
    // SetValues.
    l.positionsArg = nullptr;
    l.positionCountArg = kNoCount;
    // A count of -1 arrives here as an error, while an absent count was already replaced by
    // currentCount through kNoCount.
    if (count < 0) {
        Warn(w, "XmNselectedPositionCount must not be negative.");
        return false;
    }
    // A null pointer is an error only together with a positive count. A count of 0 needs no
    // positions and clears the selection.
    if (count > 0 && !given) {
        Warn(w, "Cannot set XmNselectedPositions to NULL when XmNselectedPositionCount is positive.");
        return false;
    }
    // The marks are complete before any element changes, because the given array may be the list's
    // own selectedPositions, which GetValuesHook hands out, and the update at the end renews that
    // state. The vector's size also gives the upper bound for the positions accepted below.
    std::vector<char> chosen(l.elementCount, 0);
    for (int k = 0; k < count; ++k)
        if (given[k] >= 1 && given[k] <= l.elementCount) chosen[given[k] - 1] = 1;
    for (int i = 0; i < l.elementCount; ++i) {
        Element e = l.elements[i];
        // Both flags are set together, so the element has no earlier selection state left over
        // that differs from the one just taken.
        e->selected = e->lastSelected = chosen[i] != 0;
        DrawItem(w, i);
    }
    // Called after all flags are final, because the selected items and positions are derived from
    // the elements.
    UpdateSelectedList(w);
    return true;
}

// Step 1 of Initialize: the private state starts empty.
void ClearPrivateState(XmListPart &l) {
    // Must run before every other step of Initialize. It covers only fields that no resource
    // fills; the resource fields already hold the caller's values and must not be touched here.
    l.elementCount = l.elementCapacity = l.itemCapacity = 0;
    l.pressState = 0;
    l.lastTouchedItem = l.startItem = l.endItem = l.oldStartItem = l.oldEndItem = 0;
    l.downCount = 0;
    l.downTime = 0;
    l.xOrigin = 0;
    l.hasFocus = l.kbdSelection = l.addMode = l.appendInProgress = False;
    l.currentKbdItem = 0;
    l.settingScrollBars = l.settingSize = l.didSelection = False;
    l.scrollTimer = 0;
    l.maxItemHeight = 0;
    l.maxWidth = 0;
    l.leaveDirection = 0;
    l.vmax = l.vOrigin = l.vExtent = 0;
    l.hmin = l.hmax = l.hOrigin = l.hExtent = 0;
    l.requestedVisibleCount = 0;
    // MakeGC and MakeHighlightGC free whatever GC they find before creating a new one, so the
    // first call depends on these being null.
    l.normalGC = l.inverseGC = l.highlightGC = l.insensitiveGC = nullptr;
    // The marker for no tile, tested by MakeGC and Destroy before they give a pixmap back. Null
    // would not do, since they compare with this value.
    l.insensitiveTile = XmUNSPECIFIED_PIXMAP;
    l.selectedPositions = nullptr;
    l.selectedPositionsOut = nullptr;
    l.elements = nullptr;
    l.scrolledWindow = nullptr;
    l.selectionType = XmINITIAL;
    l.matchBehavior = XmNONE;
    l.elementPool = nullptr;
    l.maxHeightStale = l.maxWidthStale = True;
    l.maxHeightCount = l.maxWidthCount = 0;
}

void Initialize(Widget request, Widget neww, ArgList args, Cardinal *num_args) {
    // The steps depend on one another: fonts come before the GCs and the items, items before the
    // selection, and all of these before the size, which decides the visible rows and the scroll
    // bars.
    Guarded(neww, "Initialize", [&] {
        zvcommon::GuardPeerRequests(XtDisplay(neww));
        XmListPart &l = L(neww);
        // 1. Bookkeeping.
        ClearPrivateState(l);

        // 2. Values that cannot be negative.
        if (l.listSpacing < 0) {
            l.listSpacing = 0;
            Warn(neww, "XmNlistSpacing must be non-negative.");
        }
        // -1 is allowed through, because it stands for the last item and InitializeItems resolves
        // it once the item count is settled.
        if (l.topPosition < -1) {
            l.topPosition = 0;
            Warn(neww, "XmNtopItemPosition must be non-negative.");
        }
        // 3. Button transfer bindings of the display.
        ReadBtn1Transfer(neww);
        // 4.
        if (l.clickInterval < 0) l.clickInterval = XtGetMultiClickTime(XtDisplay(neww));
        // 5. Inner area.
        const int ht = LW(neww)->primitive.highlight_thickness;
        const int sh = LW(neww)->primitive.shadow_thickness;
        // A highlight takes its thickness plus one pixel, and no highlight takes nothing. With
        // highlight 2, margin 5 and shadow 2 this is 3, and the items' area starts at 3 + 5 + 2 =
        // 10. SetValuesLayout repeats the same sum and has to stay in step with it.
        l.effectiveHighlight = ht ? ht + 1 : 0;
        l.baseX = l.effectiveHighlight + l.listMarginWidth + sh;
        l.baseY = l.effectiveHighlight + l.listMarginHeight + sh;
        // 6. Policies.
        if (!ValidRep(XmRSelectionPolicy, l.selectionPolicy, neww)) l.selectionPolicy = XmBROWSE_SELECT;
        if (!ValidRep(XmRListSizePolicy, l.listSizePolicy, neww)) l.listSizePolicy = XmVARIABLE;
        if (!ValidRep(XmRScrollBarDisplayPolicy, l.scrollBarDisplayPolicy, neww))
            l.scrollBarDisplayPolicy = XmAS_NEEDED;
        // 7. Direction.
        if (l.stringDirection == XmSTRING_DIRECTION_DEFAULT) {
            // Only a manager parent is asked for its direction; under any other parent the list
            // becomes left to right.
            Widget parent = XtParent(neww);
            unsigned char dir = XmSTRING_DIRECTION_L_TO_R;
            if (parent && XmIsManager(parent)) XtVaGetValues(parent, XmNstringDirection, &dir, nullptr);
            l.stringDirection = dir;
        }
        // Also covers a value inherited from the parent, so after this step the field holds one of
        // exactly two directions. SetValuesPolicies keeps that true later.
        if (l.stringDirection != XmSTRING_DIRECTION_L_TO_R && l.stringDirection != XmSTRING_DIRECTION_R_TO_L)
            l.stringDirection = XmSTRING_DIRECTION_L_TO_R;
        // 8. Our own font list.
        TakeRenderTable(l, args, num_args ? *num_args : 0);
        // Reached when neither fontList nor renderTable supplied anything, so the copy below has a
        // table to work from.
        if (l.fontList == nullptr) l.fontList = XmeGetDefaultRenderTable(neww, XmTEXT_FONTLIST);
        // The list owns this copy and frees it in Destroy or when SetValuesFonts replaces it; the
        // caller's table stays the caller's.
        l.fontList = XmFontListCopy(l.fontList);
        l.plain = PlainFont();
        ResetPlainFont(neww);
        // 9.
        l.addMode = l.selectionPolicy == XmSINGLE_SELECT || l.selectionPolicy == XmMULTIPLE_SELECT;
        // 10. GCs.
        MakeGC(neww);
        // Needs addMode, which has just been derived from the policy: single and multiple select
        // start with a dashed highlight, the other policies with a solid one.
        MakeHighlightGC(neww, l.addMode);
        // The gap between two rows holds the highlight band as well as the spacing: a band of 3
        // and a spacing of 1 give 4.
        l.rowSpacing = l.effectiveHighlight + l.listSpacing;
        // 11-13. Items; selected items, else selected positions.
        InitializeItems(neww);
        // Selected items take precedence: positions are used only when no selected item is left
        // after the items were matched. At creation there is no current selection, so null and 0
        // stand in, and a positive count without positions is refused with a warning.
        if (l.selectedItemCount == 0 && (l.positionsArg || l.positionCountArg != kNoCount))
            TakeSelectedPositions(neww, nullptr, 0);
        // Needed here as well, because TakeSelectedPositions clears the two fields only when it is
        // called.
        l.positionsArg = nullptr;
        l.positionCountArg = kNoCount;
        // 14. Visible rows.
        if (l.visibleItemCount < 0) {
            // The correction to 1 is not recorded in requestedVisibleCount, which keeps only
            // counts the caller validly asked for.
            l.visibleItemCount = 1;
            Warn(neww, "When changed, XmNvisibleItemCount must be at least 1.");
        } else if (l.visibleItemCount > 0) {
            l.requestedVisibleCount = l.visibleItemCount;
        } else {
            // Zero means no count was given, so the count follows from the widget's height.
            l.visibleItemCount = SetVizCount(neww);
        }
        // 15. Preferred size and anchors.
        Dimension width = 0, height = 0;
        // Waits until items, fonts and spacing are settled, since the natural size rests on them.
        SetDefaultSize(neww, &width, &height, false);
        SetSelectionParams(neww);
        // The request record keeps what was asked for before the superclasses adjusted the new
        // widget, so a 0 there means the caller left the dimension open.
        if (request->core.width == 0) neww->core.width = width;
        if (request->core.height == 0) {
            neww->core.height = height;
        } else {
            // A height given by the caller outranks visibleItemCount, so the count is worked out
            // again from that height.
            l.visibleItemCount = SetVizCount(neww);
        }
        // 16. Scroll bars.
        CreateScrollBars(neww);
    });
}

void ResizeMethod(Widget w) {
    Guarded(w, "Resize", [&] { Resize(w); });
}

void ExposeMethod(Widget w, XEvent *event, Region region) {
    Guarded(w, "Redisplay", [&] { Redisplay(w, event, region); });
}

// Takes a table set through SetValues in place of the current one: the
// given table is copied before `release` frees the current one, since it
// may be the table we handed out.
template <typename Release>
void TakeTable(XmString *&table, int &count, XmString *current, int currentCount, Release release) {
    // Example: the list owns table A with 5 entries and the caller sets table B with 3. B is
    // copied, A and 5 are put back so that release frees the right table with the right length,
    // and then the copy and 3 are installed.
    XmString *copy = CopyStringTable(table, count);
    // Saved because count is a reference to the widget's field, which is about to be overwritten
    // and which release may change again.
    const int n = count;
    // Without this the release step would work on the caller's table, which the list does not own.
    table = current;
    count = currentCount;
    release();
    table = copy;
    count = n;
}

// Step 9 of SetValues: a new selected list.
void SetValuesSelected(Widget oldw, Widget neww, bool &reselect) {
    XmListPart &o = L(oldw);
    XmListPart &l = L(neww);
    // Only the pointer and the count are compared. A caller who edits the strings inside the same
    // array and sets it again with the same count causes no change here.
    if (l.selectedItems == o.selectedItems && l.selectedItemCount == o.selectedItemCount) return;
    if (l.selectedItems && l.selectedItemCount > 0) {
        // The strings are copied first, the old list is then cleared, and the elements keep their
        // old marks until Reselect runs at step 14.
        TakeTable(l.selectedItems, l.selectedItemCount, o.selectedItems, o.selectedItemCount,
                  [&] { ClearSelectedList(neww); });
        reselect = true;
    } else if (l.selectedItemCount != 0) {
        if (l.selectedItemCount < 0 || l.selectedItems)
            Warn(neww, "When changed, XmNselectedItemCount must be non-negative.");
        else
            Warn(neww, "Cannot set XmNselectedItemCount to NULL when XmNselectedItemCount is positive.");
        // A refused value must not stay in the record, because the field has to point at storage
        // the list owns and later frees.
        l.selectedItems = o.selectedItems;
        l.selectedItemCount = o.selectedItemCount;
    } else {
        // The old pair goes back first, so that clearing frees the list's own table and not a
        // pointer the caller passed with a count of 0.
        l.selectedItems = o.selectedItems;
        l.selectedItemCount = o.selectedItemCount;
        ClearSelectedList(neww);
        reselect = true;
    }
}

// Step 10 of SetValues: a new item table.  True when the items were
// replaced (and measured).
bool SetValuesItems(Widget oldw, Widget neww, bool &resize, bool &reselect) {
    XmListPart &o = L(oldw);
    XmListPart &l = L(neww);
    // As with the selected items, the comparison covers pointer and count only, so edits made
    // inside the same array go unnoticed.
    if (l.items == o.items && l.itemCount == o.itemCount) return false;
    if (l.items && l.itemCount > 0) {
        // Elements go before the item table, as in Destroy. Both work on the old table and count,
        // which TakeTable has put back for the duration of this step.
        TakeTable(l.items, l.itemCount, o.items, o.itemCount, [&] {
            DeleteAllElements(neww);
            ClearItemList(neww);
        });
        // Read after TakeTable, when the field holds the new count again.
        const int count = l.itemCount;
        l.itemCapacity = count;
        // Keeps the last page full. With 20 items, 5 visible and a top of 18, the top becomes 15.
        // With only 3 items the result is -2, which the next line lifts to 0.
        if (l.topPosition + l.visibleItemCount > count) l.topPosition = count - l.visibleItemCount;
        if (l.topPosition < 0) l.topPosition = 0;
        ReserveElements(neww, count);
        // SetValuesSelected has run already, so each element is matched against the new selected
        // list, and SetValuesFonts has run too, so it is measured with the new fonts.
        for (int i = 0; i < count; ++i)
            AddInternalElement(neww, l.items[i], 0, OnSelectedList(neww, l.items[i]), false);
        resize = reselect = true;
        return true;
    }
    if (l.itemCount != 0) {
        if (l.itemCount < 0 || l.items)
            Warn(neww, "When changed, XmNitemCount must be non-negative.");
        else
            Warn(neww, "Cannot set XmNitems to NULL when XmNitemCount is positive.");
        // The old pair is restored because the elements still belong to the old table and their
        // number must agree with the count.
        l.items = o.items;
        l.itemCount = o.itemCount;
        return false;
    }
    // An empty table was set. The old pair is put back so that the two calls below release the
    // list's own items, and the top index returns to 0 with nothing left to show.
    l.items = o.items;
    l.itemCount = o.itemCount;
    DeleteAllElements(neww);
    ClearItemList(neww);
    l.topPosition = 0;
    resize = reselect = true;
    // False although the items changed: no new item was measured here, and that is what the result
    // tells SetValuesLook.
    return false;
}

void Reselect(Widget neww, bool resize) {
    // Matches every element against the selected list again, which is needed after either the
    // items or the selected items were replaced. It assumes that elements and items have the same
    // length and order.
    XmListPart &l = L(neww);
    for (int i = 0; i < l.elementCount; ++i) {
        Element e = l.elements[i];
        e->selected = e->lastSelected = OnSelectedList(neww, l.items[i]);
    }
    UpdateSelectedIndices(neww);
    // Skipped after a resize, since SetValuesLayout then asks for a full redisplay and drawing now
    // would use the old layout.
    if (!resize) DrawList(neww);
    SetSelectionParams(neww);
}

// One set-values call of the list: the two records and what the steps
// found.
struct ListChange {
    // Xt passes oldw as a copy of the record from before the change, while neww is the real
    // widget. Pointers in o are therefore the very ones the list owned until now, and freeing
    // through o frees the real storage.
    Widget oldw, neww;
    XmListPart &o, &l;
    XmPrimitivePart &op, &np;
    // The steps only raise these flags and later steps act on them: reselect leads to Reselect,
    // resize to a new size and full redisplay, clip to new base offsets and clip rectangle.
    // Wherever clip is raised, resize is raised as well.
    bool resize = false, reselect = false, clip = false;
    bool newFonts = false, newItems = false;
    Boolean redisplay = False;
    ListChange(Widget ow, Widget nw)
        : oldw(ow), neww(nw), o(L(ow)), l(L(nw)), op(LW(ow)->primitive), np(LW(nw)->primitive) {}
};

// Steps 1 to 5: policies, scroll bars and direction.
void SetValuesPolicies(ListChange &c) {
    // Every bad value is replaced by the old one before it is compared, so a refused value does
    // not count as a change further down.
    Widget neww = c.neww;
    XmListPart &o = c.o, &l = c.l;
    // 1. Policy and add mode.
    if (!ValidRep(XmRSelectionPolicy, l.selectionPolicy, neww)) l.selectionPolicy = o.selectionPolicy;
    if (l.selectionPolicy != o.selectionPolicy) {
        const bool add = l.selectionPolicy == XmSINGLE_SELECT || l.selectionPolicy == XmMULTIPLE_SELECT;
        // Browse and extended select share one highlight style, single and multiple select the
        // other. A change inside a pair, such as single to multiple, leaves the highlight alone.
        if (add != static_cast<bool>(l.addMode)) {
            // The highlight is erased before the GC changes its line style and drawn again
            // afterwards, so the erasing is done with the same style as the line on the screen.
            DrawHighlight(neww, l.currentKbdItem, false);
            l.addMode = add;
            ChangeHighlightGC(neww, add);
            DrawHighlight(neww, l.currentKbdItem, true);
        }
    }
    // 2.
    if (!ValidRep(XmRListSizePolicy, l.listSizePolicy, neww)) l.listSizePolicy = o.listSizePolicy;
    if (!ValidRep(XmRScrollBarDisplayPolicy, l.scrollBarDisplayPolicy, neww))
        l.scrollBarDisplayPolicy = o.scrollBarDisplayPolicy;
    // XmSTRING_DIRECTION_DEFAULT is turned away here too and the old direction stays; only
    // Initialize consults the parent.
    if (l.stringDirection != XmSTRING_DIRECTION_L_TO_R && l.stringDirection != XmSTRING_DIRECTION_R_TO_L)
        l.stringDirection = o.stringDirection;
    // 3.
    if ((l.hScrollBar != o.hScrollBar || l.vScrollBar != o.vScrollBar) && l.scrolledWindow)
        XmScrolledWindowSetAreas(l.scrolledWindow, l.hScrollBar, l.vScrollBar, neww);
    // 4.
    if (l.listSizePolicy != o.listSizePolicy) {
        // The policy is fixed at creation. The old value goes back at once, so the layout steps
        // that read it later see the original policy.
        Warn(neww, "Cannot change XmNlistSizePolicy after initialization.");
        l.listSizePolicy = o.listSizePolicy;
    }
    // 5.
    if (l.stringDirection != o.stringDirection) c.redisplay = True;
}

// Steps 6 and 7: margins, spacing, thicknesses and visible rows.
void SetValuesSpacing(ListChange &c) {
    Widget neww = c.neww;
    XmListPart &o = c.o, &l = c.l;
    XmPrimitivePart &op = c.op, &np = c.np;
    if (l.listMarginWidth != o.listMarginWidth || l.listMarginHeight != o.listMarginHeight)
        c.resize = c.clip = true;
    // 6.
    if (l.listSpacing != o.listSpacing) {
        if (l.listSpacing < 0) {
            Warn(neww, "XmNlistSpacing must be non-negative.");
            l.listSpacing = o.listSpacing;
        } else {
            c.resize = true;
        }
    }
    // The spacing is compared a second time because a refused value has been put back by now, and
    // in that case the block is left out unless the highlight thickness changed.
    if (l.listSpacing != o.listSpacing || np.highlight_thickness != op.highlight_thickness) {
        // Same rule as in Initialize: going from a thickness of 2 to 4 moves the band from 3 to 5
        // pixels, and the row gap grows with it.
        l.effectiveHighlight = np.highlight_thickness ? np.highlight_thickness + 1 : 0;
        l.rowSpacing = l.effectiveHighlight + l.listSpacing;
        // The line width of the highlight GC follows the thickness; its colours are unaffected, so
        // the GC is altered in place.
        ChangeHighlightGC(neww, l.addMode);
        // Heights come from the items and the font list alone: rows
        // move with the spacing, nothing is measured again.
        c.resize = c.clip = true;
    }
    if (np.shadow_thickness != op.shadow_thickness) c.resize = c.clip = true;
    // 7.
    if (l.visibleItemCount != o.visibleItemCount) {
        if (l.visibleItemCount > 0) {
            // Only an accepted count is recorded. Zero is refused here, unlike at creation, where
            // it means that the height decides.
            l.requestedVisibleCount = l.visibleItemCount;
            c.resize = true;
        } else {
            Warn(neww, "When changed, XmNvisibleItemCount must be at least 1.");
            l.visibleItemCount = o.visibleItemCount;
        }
    }
}

// Step 8: sensitivity.
void SetValuesSensitivity(ListChange &c) {
    Widget neww = c.neww;
    XmListPart &l = c.l;
    // XtIsSensitive also takes the ancestors into account, so the test compares the effective
    // state and not just the widget's own flag.
    if (XtIsSensitive(neww) != XtIsSensitive(c.oldw)) {
        c.redisplay = True;
        // An insensitive list gets no keyboard input, so it gives up its highlight and its focus
        // mark. Nothing is drawn back here when it becomes sensitive again; that is left to the
        // redisplay.
        if (!XtIsSensitive(neww)) {
            DrawHighlight(neww, l.currentKbdItem, false);
            l.hasFocus = False;
        }
    }
}

// Step 12, the font list: taken first, so that new items are measured
// once, with it.
void SetValuesFonts(ListChange &c) {
    Widget neww = c.neww;
    XmListPart &o = c.o, &l = c.l;
    c.newFonts = l.fontList != o.fontList;
    if (c.newFonts) {
        // Setting a null font list is taken as a request for the default one.
        XmFontList given = l.fontList ? l.fontList : XmeGetDefaultRenderTable(neww, XmTEXT_FONTLIST);
        l.fontList = XmFontListCopy(given);
        // o.fontList is the copy the list made earlier, so it is freed here exactly once. The old
        // pointer is dead afterwards, which is why later steps ask newFonts instead of looking at
        // the old list.
        XmFontListFree(o.fontList);
        ResetPlainFont(neww);
    }
}

// Steps 11 and 12: highlight and drawing GCs.
void SetValuesLook(ListChange &c) {
    Widget oldw = c.oldw, neww = c.neww;
    XmListPart &l = c.l;
    XmPrimitivePart &op = c.op, &np = c.np;
    // 11.
    if (np.highlight_color != op.highlight_color || np.highlight_pixmap != op.highlight_pixmap)
        MakeHighlightGC(neww, l.addMode);
    // 12.
    if (np.foreground != op.foreground || neww->core.background_pixel != oldw->core.background_pixel ||
        c.newFonts) {
        if (c.newFonts) {
            // New items were measured with the new fonts when they were added, so only elements
            // that outlive the font change need measuring again.
            if (!c.newItems) RemeasureElements(neww);
            c.resize = true;
        }
        // Foreground, background and font all enter the same GCs, so a change in any one of them
        // rebuilds the set, including the tile for insensitive drawing.
        MakeGC(neww);
        c.redisplay = True;
    }
}

// Step 13: the top item.
void SetValuesTop(ListChange &c) {
    Widget neww = c.neww;
    XmListPart &o = c.o, &l = c.l;
    // Also true when the caller did not set a top position but SetValuesItems moved it to fit a
    // shorter list.
    if (l.topPosition != o.topPosition) {
        // -1 is a valid request for the last item and is resolved below. Anything lower is refused
        // and the old index returns.
        if (l.topPosition < -1) {
            Warn(neww, "XmNtopItemPosition must be non-negative.");
            l.topPosition = o.topPosition;
        } else {
            // Uses the item count as it stands after SetValuesItems, so a new table and a new top
            // position can be given in the same call: 8 new items and a top of -1 give index 7.
            if (l.topPosition == -1) l.topPosition = l.itemCount > 0 ? l.itemCount - 1 : 0;
            if (l.topPosition >= l.itemCount) l.topPosition = l.itemCount > 0 ? l.itemCount - 1 : 0;
            DrawHighlight(neww, l.currentKbdItem, false);
            DrawList(neww);
            // The scroll bar follows in step 17, once the new size is known.
            if (l.settingSize) SetVerticalScrollbar(neww);
        }
    }
}

// Margins or thicknesses on a realized list, then steps 15 to 17: scroll
// bars and size.
void SetValuesLayout(ListChange &c) {
    Widget neww = c.neww;
    XmListPart &l = c.l;
    XmPrimitivePart &np = c.np;
    // The clip rectangle is set on a realized list only. An unrealized one still gets its new
    // offsets, because clip comes together with resize and the resize step below computes them
    // again.
    if (c.clip && XtIsRealized(neww)) {
        const int sh = np.shadow_thickness;
        l.baseX = l.effectiveHighlight + l.listMarginWidth + sh;
        l.baseY = l.effectiveHighlight + l.listMarginHeight + sh;
        // Comes after the two offsets, which mark where the items' area begins.
        SetClipRect(neww);
    }
    // 15.
    if (!l.settingSize && l.listSizePolicy != XmVARIABLE) SetHorizontalScrollbar(neww);
    // 16.
    if (c.resize) {
        c.redisplay = True;
        Dimension width = 0, height = 0;
        SetDefaultSize(neww, &width, &height, false);
        l.baseX = l.effectiveHighlight + l.listMarginWidth + np.shadow_thickness;
        l.baseY = l.effectiveHighlight + l.listMarginHeight + np.shadow_thickness;
        // Under the constant policy the width stays as it is, unless it is still 0; under the
        // other policies it follows the contents. The height follows the visible rows in all
        // cases. Xt compares these fields with the old ones afterwards and sends the parent a
        // geometry request when they differ.
        if (!(l.listSizePolicy == XmCONSTANT && neww->core.width != 0)) neww->core.width = width;
        neww->core.height = height;
    }
    // 17.
    if (!l.settingSize) SetVerticalScrollbar(neww);
}

Boolean SetValues(Widget oldw, Widget, Widget neww, ArgList args, Cardinal *num_args) {
    // Declared outside the guarded body, so the method has False to return if that body does not
    // reach its last line. True makes Xt clear and redraw the whole window.
    Boolean redisplay = False;
    Guarded(neww, "SetValues", [&] {
        // The order below carries meaning: fonts come before items so that measuring uses them,
        // selected items before items so that new elements are matched correctly, and the layout
        // last, when every flag is known.
        ListChange c(oldw, neww);
        SetValuesPolicies(c);
        SetValuesSpacing(c);
        SetValuesSensitivity(c);
        // Has to come before SetValuesFonts, which compares fontList with the old value and would
        // otherwise miss a table set under the name renderTable.
        TakeRenderTable(c.l, args, num_args ? *num_args : 0);
        SetValuesFonts(c);
        // 9, 10.
        SetValuesSelected(oldw, neww, c.reselect);
        c.newItems = SetValuesItems(oldw, neww, c.resize, c.reselect);
        SetValuesLook(c);
        SetValuesTop(c);
        // 14.
        const bool selectedItemsSet = c.l.selectedItems != c.o.selectedItems ||
                                      c.l.selectedItemCount != c.o.selectedItemCount;
        // Runs after fonts, items and top position are in place, since it may draw the list.
        // Selected positions follow it, so that they are applied on top of the matched state and
        // not overwritten by it.
        if (c.reselect) Reselect(neww, c.resize);
        // Selected positions, unless selected items were given too.
        if (c.l.positionsArg || c.l.positionCountArg != kNoCount) {
            // The old positions and count fill in whichever of the two the caller left out. The
            // anchors are renewed only when the request was accepted.
            if (!selectedItemsSet && TakeSelectedPositions(neww, c.o.selectedPositions, c.o.selectedItemCount))
                SetSelectionParams(neww);
            // Repeated here because the call above is skipped when selected items were set in the
            // same call, and the positions would then be applied by a later SetValues.
            c.l.positionsArg = nullptr;
            c.l.positionCountArg = kNoCount;
        }
        SetValuesLayout(c);
        redisplay = c.redisplay;
    });
    return redisplay;
}

void SetValuesAlmost(Widget oldw, Widget neww, XtWidgetGeometry *request, XtWidgetGeometry *reply) {
    Guarded(neww, "SetValuesAlmost", [&] {
        // While the list is changing its own size, the number of visible rows is worked out again
        // from the height when the request is empty or its height differs from the old one, and
        // the list is redrawn only if that number has changed.
        XmListPart &l = L(neww);
        if (l.settingSize && (request->request_mode == 0 ||
                              ((request->request_mode & CWHeight) && request->height != oldw->core.height))) {
            const int n = SetVizCount(neww);
            if (n != l.visibleItemCount) {
                l.visibleItemCount = n;
                DrawList(neww);
            }
        }
        // The decision to accept or drop the parent's counter-offer stays with the superclass's
        // method, so it is called in every case and not only when the rows were adjusted.
        auto super = reinterpret_cast<CoreWidgetClass>(xmPrimitiveWidgetClass);
        if (super->core_class.set_values_almost)
            super->core_class.set_values_almost(oldw, neww, request, reply);
    });
}

// The composites' extra names, read only.
void GetValuesHook(Widget w, ArgList args, Cardinal *num_args) {
    // Xt runs this after its normal copying, so the writes below replace what was read from the
    // argument fields, which are empty between calls. The pointers returned are the list's own and
    // not copies: a caller must not free them and should not expect them to outlast the next
    // change.
    XmListPart &l = L(w);
    for (Cardinal i = 0; i < *num_args; ++i) {
        const char *name = args[i].name;
        if (std::strcmp(name, XmNselectedPositions) == 0) {
            *reinterpret_cast<int **>(args[i].value) = l.selectedPositions;
        } else if (std::strcmp(name, XmNselectedPositionCount) == 0) {
            *reinterpret_cast<int *>(args[i].value) = l.selectedItemCount;
        } else if (std::strcmp(name, XmNrenderTable) == 0) {
            *reinterpret_cast<XmRenderTable *>(args[i].value) = l.fontList;
        } else if (std::strcmp(name, XmNmatchBehavior) == 0) {
            *reinterpret_cast<unsigned char *>(args[i].value) = l.matchBehavior;
        }
    }
}

// Which scroll bars a proposed size needs.
XtGeometryResult QueryProc(Widget w, XtWidgetGeometry *proposed, XtWidgetGeometry *preferred) {
    // Early returns in the guarded body leave only the lambda, so the method then answers with
    // this value. That is the case while the scroll bars are being set and when there are no bars
    // to decide about.
    XtGeometryResult result = XtGeometryYes;
    Guarded(w, "QueryProc", [&] {
        XmListPart &l = L(w);
        // A mask of 0 says that no preference is stated; only the branch for an empty list or an
        // empty question fills it in.
        preferred->request_mode = 0;
        // 1.
        if (l.settingScrollBars) return;
        // 2, 3.
        Dimension pw = 0, ph = 0;
        const bool nomask = proposed->request_mode == 0;
        SetDefaultSize(w, &pw, &ph, nomask);
        // With nothing proposed, or with no elements, the natural size is the whole answer and the
        // scroll bars are left as they are.
        if (nomask || l.elementCount == 0) {
            preferred->request_mode = CWWidth | CWHeight;
            preferred->width = pw;
            preferred->height = ph;
            result = XtGeometryAlmost;
            return;
        }
        // 4.
        if (!l.scrolledWindow || (!l.hScrollBar && !l.vScrollBar)) return;
        // 5.
        const int W0 = (proposed->request_mode & CWWidth) ? proposed->width : w->core.width;
        const int H0 = (proposed->request_mode & CWHeight) ? proposed->height : w->core.height;
        bool needV = false, needH = false;
        Dimension spacing = 0;
        XtVaGetValues(l.scrolledWindow, XmNspacing, &spacing, nullptr);
        // Two cases need no row counting: the static policy shows both bars, and a size too small
        // in both directions needs both.
        if (l.scrollBarDisplayPolicy == XmSTATIC || (H0 < ph && W0 < pw)) {
            needV = needH = true;
        } else {
            const int sh = LW(w)->primitive.shadow_thickness;
            // Takes away shadow, highlight band and margin at top and bottom. With a height of
            // 100, shadow 2, band 3 and margin 0, 90 pixels are left for rows.
            int inner = H0 - 2 * (sh + l.effectiveHighlight + l.listMarginHeight);
            if (inner <= 0) inner = 1;
            if (W0 < pw && l.listSizePolicy != XmVARIABLE && l.hScrollBar) {
                // When the contents are already too wide, the horizontal bar will take its share
                // of the height before the rows are counted: its own height, highlight and border
                // on both sides, and the gap of the scrolled window.
                inner -= l.hScrollBar->core.height + 2 * LW(l.hScrollBar)->primitive.highlight_thickness +
                         2 * l.hScrollBar->core.border_width + spacing;
                if (inner <= 0) inner = 1;
            }
            // At least 1, so that bottom grows with every pass and the loop below ends even when
            // no item has a height.
            const int r = l.maxItemHeight > 0 ? l.maxItemHeight : 1;
            int n = 0, bottom = r;
            // Counts whole rows; the first needs r pixels, each further one r plus the gap. With
            // 90 pixels, r of 15 and a gap of 4, the bottoms are 15, 34, 53, 72 and 91, so n is 4
            // and six items need a vertical bar.
            while (inner >= bottom) {
                bottom += r + l.rowSpacing;
                ++n;
            }
            needV = n < l.itemCount;
            int usable = W0;
            if (needV && l.vScrollBar) {
                // A vertical bar narrows the list and may by that alone call for a horizontal one.
                // The rows need no second count, because this can happen only when the vertical
                // bar is already needed.
                usable -= l.vScrollBar->core.width + 2 * LW(l.vScrollBar)->primitive.highlight_thickness +
                          2 * l.vScrollBar->core.border_width + spacing;
                if (usable <= 0) usable = 1;
            }
            needH = usable < pw;
        }
        // Answering the query has an effect: the bars are shown or hidden for the proposed size
        // before the parent has settled on it.
        if (l.vScrollBar) {
            if (needV) XtManageChild(l.vScrollBar);
            else XtUnmanageChild(l.vScrollBar);
        }
        if (l.hScrollBar) {
            // Under the variable policy the horizontal bar stays unmanaged whatever needH says, as
            // the list then widens with its contents.
            if (needH && l.listSizePolicy != XmVARIABLE) XtManageChild(l.hScrollBar);
            else XtUnmanageChild(l.hScrollBar);
        }
    });
    return result;
}

void Destroy(Widget w) {
    zvcommon::NoteDestroyed(w);
    Guarded(w, "Destroy", [&] {
        XmListPart &l = L(w);
        // Comes first, so that no timer can fire for a widget whose storage is being taken apart.
        RemoveScrollTimer(w);
        Display *dpy = XtDisplay(w);
        if (l.normalGC) XFreeGC(dpy, l.normalGC);
        if (l.inverseGC) XFreeGC(dpy, l.inverseGC);
        if (l.highlightGC) XFreeGC(dpy, l.highlightGC);
        if (l.insensitiveGC) XFreeGC(dpy, l.insensitiveGC);
        // The tile came from Motif's pixmap cache, so it goes back through XmDestroyPixmap and not
        // through XFreePixmap.
        if (l.insensitiveTile != XmUNSPECIFIED_PIXMAP) XmDestroyPixmap(XtScreen(w), l.insensitiveTile);
        l.normalGC = l.inverseGC = l.highlightGC = l.insensitiveGC = nullptr;
        // Elements are deleted before the pool is freed and before the items are cleared, the same
        // order of elements and items as in SetValuesItems.
        DeleteAllElements(w);
        FreeElementPool(w);
        ClearItemList(w);
        ClearSelectedList(w);
        // XtFree accepts null, so no test is needed when this array was never made.
        XtFree(reinterpret_cast<char *>(l.selectedPositionsOut));
        l.selectedPositionsOut = nullptr;
        if (l.fontList) XmFontListFree(l.fontList);
        l.fontList = nullptr;
        FreePlainFont(w);
        XtRemoveAllCallbacks(w, XmNsingleSelectionCallback);
        XtRemoveAllCallbacks(w, XmNmultipleSelectionCallback);
        XtRemoveAllCallbacks(w, XmNextendedSelectionCallback);
        XtRemoveAllCallbacks(w, XmNbrowseSelectionCallback);
        XtRemoveAllCallbacks(w, XmNdefaultActionCallback);
    });
}

// The drawable GCs are made on: the root window at the root depth, else a
// scratch pixmap of the widget's depth.
Drawable GCDrawable(Widget w, Pixmap *scratch) {
    *scratch = None;
    // A GC can be used on any drawable with the same root and depth, so it need not be made on the
    // widget's own window, which does not exist before the list is realized.
    Screen *screen = XtScreen(w);
    if (w->core.depth == static_cast<Cardinal>(DefaultDepthOfScreen(screen))) return RootWindowOfScreen(screen);
    *scratch = XCreatePixmap(XtDisplay(w), RootWindowOfScreen(screen), 1, 1, w->core.depth);
    // The caller frees the pixmap when scratch is not None. It may do so right after creating its
    // GCs, since a GC does not depend on the drawable it was created with.
    return *scratch;
}

}  // namespace

namespace zvlist {

// Called by Initialize with empty fields and by SetValuesLook with live ones, so it first releases
// what it finds. fontList must hold its final value by then.
void MakeGC(Widget w) {
    XmListPart &l = L(w);
    Display *dpy = XtDisplay(w);
    if (l.normalGC) XFreeGC(dpy, l.normalGC);
    if (l.inverseGC) XFreeGC(dpy, l.inverseGC);
    if (l.insensitiveGC) XFreeGC(dpy, l.insensitiveGC);
    if (l.insensitiveTile != XmUNSPECIFIED_PIXMAP) XmDestroyPixmap(XtScreen(w), l.insensitiveTile);
    l.insensitiveTile = XmUNSPECIFIED_PIXMAP;

    XGCValues values;
    unsigned long mask = GCForeground | GCBackground;
    values.foreground = LW(w)->primitive.foreground;
    values.background = w->core.background_pixel;
    XFontStruct *font = nullptr;
    // A render table without a default font leaves GCFont out of the mask, and the GCs keep the
    // server's default font.
    if (l.fontList && XmeRenderTableGetDefaultFont(l.fontList, &font) && font) {
        values.font = font->fid;
        mask |= GCFont;
    }
    Pixmap scratch;
    Drawable d = GCDrawable(w, &scratch);
    l.normalGC = XCreateGC(dpy, d, mask, &values);
    // The colours are exchanged for the inverse GC and then changed back, because the tile and the
    // insensitive GC below need the normal order again.
    std::swap(values.foreground, values.background);
    l.inverseGC = XCreateGC(dpy, d, mask, &values);
    std::swap(values.foreground, values.background);
    // The tile is made in the widget's own depth, since X requires a tile to have the same depth
    // as the GC that uses it.
    l.insensitiveTile = XmGetPixmapByDepth(XtScreen(w), const_cast<char *>("50_foreground"),
                                           values.foreground, values.background, w->core.depth);
    values.fill_style = FillTiled;
    values.tile = l.insensitiveTile;
    l.insensitiveGC = XCreateGC(dpy, d, mask | GCFillStyle | GCTile, &values);
    // Freed only after the last of the three GCs has been created on it.
    if (scratch != None) XFreePixmap(dpy, scratch);
}

void MakeHighlightGC(Widget w, bool addMode) {
    XmListPart &l = L(w);
    Display *dpy = XtDisplay(w);
    if (l.highlightGC) XFreeGC(dpy, l.highlightGC);
    const int ht = LW(w)->primitive.highlight_thickness;
    XGCValues values;
    values.foreground = LW(w)->primitive.highlight_color;
    values.background = w->core.background_pixel;
    values.line_width = ht;
    // The dash length follows the thickness within 8 to 127, the upper end being what a signed
    // char can hold: 2 gives 8, 20 stays 20 and 200 gives 127. ChangeHighlightGC uses the same
    // rule and must be kept equal.
    values.dashes = static_cast<char>(ht < 8 ? 8 : ht > 127 ? 127 : ht);
    values.line_style = addMode ? LineOnOffDash : LineSolid;
    Pixmap scratch;
    Drawable d = GCDrawable(w, &scratch);
    l.highlightGC = XCreateGC(dpy, d, GCForeground | GCBackground | GCLineWidth | GCDashList | GCLineStyle,
                              &values);
    if (scratch != None) XFreePixmap(dpy, scratch);
}

// Alters width, dashes and line style in place and leaves the colours as they are; a change of
// highlight colour or pixmap goes through MakeHighlightGC instead.
void ChangeHighlightGC(Widget w, bool addMode) {
    XmListPart &l = L(w);
    if (!l.highlightGC) return;
    const int ht = LW(w)->primitive.highlight_thickness;
    XGCValues values;
    values.line_width = ht;
    values.dashes = static_cast<char>(ht < 8 ? 8 : ht > 127 ? 127 : ht);
    values.line_style = addMode ? LineOnOffDash : LineSolid;
    XChangeGC(XtDisplay(w), l.highlightGC, GCLineWidth | GCDashList | GCLineStyle, &values);
}

}  // namespace zvlist

// ---- Creators. ----
extern "C" {

// The list is returned unmanaged, so the caller has to manage it before it appears.
XM_LIST_EXPORT Widget XmCreateList(Widget parent, char *name, ArgList args, Cardinal argCount) {
    return XtCreateWidget(name, xmListWidgetClass, parent, args, argCount);
}

XM_LIST_EXPORT Widget XmCreateScrolledList(Widget parent, char *name, ArgList args, Cardinal argCount) {
    // The scrolled window's name is derived from the list's: "items" gives "itemsSW", and a null
    // name gives just "SW". Resource files address the window by this name.
    std::string swname = std::string(name ? name : "") + "SW";
    // Four places more than the caller's arguments, one for each XtSetArg below; another fixed
    // argument needs a larger number here.
    ArgList all = reinterpret_cast<ArgList>(XtMalloc(sizeof(Arg) * (argCount + 4)));
    for (Cardinal i = 0; i < argCount; ++i) all[i] = args[i];
    Cardinal n = argCount;
    // The fixed settings stand after the caller's arguments because Xt lets the later of two equal
    // names win. They apply to the scrolled window only; the list gets the original arguments.
    XtSetArg(all[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); ++n;
    XtSetArg(all[n], XmNvisualPolicy, XmVARIABLE); ++n;
    XtSetArg(all[n], XmNscrollBarDisplayPolicy, XmSTATIC); ++n;
    XtSetArg(all[n], XmNshadowThickness, 0); ++n;
    // The scrolled window is managed at once while the list stays unmanaged, so managing the
    // returned list is the caller's one remaining step.
    Widget sw = XtCreateManagedWidget(swname.c_str(), xmScrolledWindowWidgetClass, parent, all, n);
    // Xt has used the arguments by the time creation returns, so the temporary array can go before
    // the list is made.
    XtFree(reinterpret_cast<char *>(all));
    Widget list = XtCreateWidget(name, xmListWidgetClass, sw, args, argCount);
    // The caller receives only the list and may never look at the window around it, so the list's
    // destruction is the moment at which the parent made here is dealt with.
    XtAddCallback(list, XmNdestroyCallback, ZvDestroyParentCallback, nullptr);
    return list;
}

}  // extern "C"
