// XmTextField: class record, resources, and the class methods that create,
// realize, resize, expose, reconfigure and destroy a field.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/AccTextT.h>
#include <Xm/BaseClassP.h>
#include <Xm/TraitP.h>
#include <Xm/DrawP.h>
#include <Xm/XmIm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ara.h"
#include "fonts.h"
#include "process_hooks.h"
#include "textfield_p.h"
#include "toolkit.h"

using namespace zvtf;

namespace {

// ---- Class-method prototypes. ----
void ClassPartInitialize(WidgetClass wc);
void Initialize(Widget request, Widget neww, ArgList args, Cardinal *num_args);
void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs);
void Destroy(Widget w);
void Resize(Widget w);
void TextFieldExpose(Widget w, XEvent *event, Region region);
Boolean SetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *intended, XtWidgetGeometry *reply);

// ---- Helper prototypes. ----
void MakeCopy(Widget w, int offset, XtArgVal *value);
void WcsMakeCopy(Widget w, int offset, XtArgVal *value);

// ---- Resources. ----

XmTextScanType default_selection_array[] = {XmSELECT_POSITION, XmSELECT_WORD, XmSELECT_LINE};

// The Xt and Motif records hold plain char pointers, while C++ string literals are const.
#define S(text) const_cast<char *>(text)
// Offsets count from the start of the whole widget record, because that is where Xt stores a
// resource's value.
#define OFF(field) XtOffsetOf(XmTextFieldRec, text.field)
#define POFF(field) XtOffsetOf(XmTextFieldRec, primitive.field)
// Expands to two initialisers, the default's type and the default itself, which travels inside the
// pointer and is not an address to read from.
#define IMM(v) S(XmRImmediate), reinterpret_cast<XtPointer>(v)
#define CB(name, field) \
    {S(name), S(XmCCallback), S(XmRCallback), sizeof(XtCallbackList), OFF(field), IMM(0)}
// fontList and renderTable share one offset, so either name sets the same field. The 255 of
// verifyBell is a marker that Initialize replaces with a real setting. Pointer defaults such as
// the value and the selection array are not owned by the field until Initialize has copied them.
XtResource resources[] = {
    CB("activateCallback", activate_callback),
    CB("losingFocusCallback", losing_focus_callback),
    CB("focusCallback", focus_callback),
    CB("modifyVerifyCallback", modify_verify_callback),
    CB("modifyVerifyCallbackWcs", wcs_modify_verify_callback),
    CB("motionVerifyCallback", motion_verify_callback),
    CB("gainPrimaryCallback", gain_primary_callback),
    CB("losePrimaryCallback", lose_primary_callback),
    CB("valueChangedCallback", value_changed_callback),
    /* name                    class                    type                       size                     offset                       default */
    {S("value"),               S("Value"),              S(XmRString),              sizeof(char *),          OFF(value),                  S(XmRString), S("")},
    {S("valueWcs"),            S("ValueWcs"),           S("ValueWcs"),             sizeof(wchar_t *),       OFF(wc_value),               IMM(0)},
    {S("marginHeight"),        S("MarginHeight"),       S(XmRVerticalDimension),   sizeof(Dimension),       OFF(margin_height),          IMM(5)},
    {S("marginWidth"),         S("MarginWidth"),        S(XmRHorizontalDimension), sizeof(Dimension),       OFF(margin_width),           IMM(5)},
    {S("cursorPosition"),      S("CursorPosition"),     S(XmRTextPosition),        sizeof(XmTextPosition),  OFF(cursor_position),        IMM(0)},
    {S("columns"),             S("Columns"),            S(XmRShort),               sizeof(short),           OFF(columns),                IMM(20)},
    {S("maxLength"),           S("MaxLength"),          S(XmRInt),                 sizeof(int),             OFF(max_length),             IMM(INT_MAX)},
    {S("blinkRate"),           S("BlinkRate"),          S(XmRInt),                 sizeof(int),             OFF(blink_rate),             IMM(500)},
    {S("fontList"),            S("FontList"),           S(XmRFontList),            sizeof(XmFontList),      OFF(font_list),              S(XmRCallProc), reinterpret_cast<XtPointer>(zvcommon::KeepFontListDefault)},
    {S("renderTable"),         S("RenderTable"),        S(XmRRenderTable),         sizeof(XmRenderTable),   OFF(font_list),              S(XmRCallProc), reinterpret_cast<XtPointer>(zvcommon::KeepFontListDefault)},
    {S("selectionArray"),      S("SelectionArray"),     S(XmRPointer),             sizeof(XtPointer),       OFF(selection_array),        IMM(default_selection_array)},
    {S("selectionArrayCount"), S("SelectionArrayCount"), S(XmRInt),                sizeof(int),             OFF(selection_array_count),  IMM(3)},
    {S("resizeWidth"),         S("ResizeWidth"),        S(XmRBoolean),             sizeof(Boolean),         OFF(resize_width),           IMM(False)},
    {S("pendingDelete"),       S("PendingDelete"),      S(XmRBoolean),             sizeof(Boolean),         OFF(pending_delete),         IMM(True)},
    {S("editable"),            S("Editable"),           S(XmRBoolean),             sizeof(Boolean),         OFF(editable),               IMM(True)},
    {S("cursorPositionVisible"), S("CursorPositionVisible"), S(XmRBoolean),        sizeof(Boolean),         OFF(cursor_position_visible), IMM(True)},
    {S("verifyBell"),          S("VerifyBell"),         S(XmRBoolean),             sizeof(Boolean),         OFF(verify_bell),            IMM(255)},
    {S("selectThreshold"),     S("SelectThreshold"),    S(XmRInt),                 sizeof(int),             OFF(threshold),              IMM(5)},
    {S("shadowThickness"),     S("ShadowThickness"),    S(XmRHorizontalDimension), sizeof(Dimension),       POFF(shadow_thickness),      S(XmRCallProc), reinterpret_cast<XtPointer>(zvcommon::ThicknessDefault)},
    {S("highlightThickness"),  S("HighlightThickness"), S(XmRHorizontalDimension), sizeof(Dimension),       POFF(highlight_thickness),   S(XmRCallProc), reinterpret_cast<XtPointer>(zvcommon::ThicknessDefault)},
    {S("navigationType"),      S("NavigationType"),     S(XmRNavigationType),      sizeof(unsigned char),   POFF(navigation_type),       IMM(XmTAB_GROUP)},
};

// Margins are converted between pixels and the widget's unit in both directions. The two values
// have an export procedure only: reading them gives a copy, while setting them goes straight to
// Initialize or SetValues.
XmSyntheticResource syn_resources[] = {
    {S("marginWidth"), sizeof(Dimension), OFF(margin_width), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {S("marginHeight"), sizeof(Dimension), OFF(margin_height), XmeFromVerticalPixels, XmeToVerticalPixels},
    {S("value"), sizeof(char *), OFF(value), MakeCopy, nullptr},
    {S("valueWcs"), sizeof(wchar_t *), OFF(wc_value), WcsMakeCopy, nullptr},
};
#undef CB
#undef IMM
#undef POFF
#undef OFF

// ---- The class record. ----

XmBaseClassExtRec base_class_ext = {
    nullptr,                                          /* next_extension */
    NULLQUARK,                                        /* record_type: set at class initialisation */
    XmBaseClassExtVersion,                            /* version */
    sizeof(XmBaseClassExtRec),                        /* record_size */
    XmInheritInitializePrehook,                       /* initializePrehook */
    XmInheritSetValuesPrehook,                        /* setValuesPrehook */
    XmInheritInitializePosthook,                      /* initializePosthook */
    XmInheritSetValuesPosthook,                       /* setValuesPosthook */
    XmInheritClass,                                   /* secondaryObjectClass */
    XmInheritSecObjectCreate,                         /* secondaryObjectCreate */
    XmInheritGetSecResData,                           /* getSecResData */
    {0},                                              /* fast-subclass flags */
    XmInheritGetValuesPrehook,                        /* getValuesPrehook */
    XmInheritGetValuesPosthook,                       /* getValuesPosthook */
    XmInheritClassPartInitPrehook,                    /* classPartInitPrehook */
    XmInheritClassPartInitPosthook,                   /* classPartInitPosthook */
    nullptr,                                          /* ext_resources */
    nullptr,                                          /* compiled_ext_resources */
    0,                                                /* num_ext_resources */
    False,                                            /* use_sub_resources */
    XmInheritWidgetNavigable,                         /* widgetNavigable */
    XmInheritFocusChange,                             /* focusChange */
    nullptr,                                          /* wrapperData */
};

// Unlike the base extension, this record keeps NULLQUARK as its type, so class initialisation has
// nothing to fill in here.
XmPrimitiveClassExtRec primitive_class_ext = {
    nullptr,                        /* next_extension */
    NULLQUARK,                      /* record_type */
    XmPrimitiveClassExtVersion,     /* version */
    sizeof(XmPrimitiveClassExtRec), /* record_size */
    TextFieldGetBaselines,          /* widget_baseline */
    TextFieldGetDisplayRect,        /* widget_display_rect */
    TextFieldMarginsProc,           /* widget_margins */
};

// The textual-access trait: the toolkit's selection boxes fill the field
// from their lists through it, and do nothing without it.
XtPointer TextualGetValue(Widget w, int format) {
    // Each format returns newly allocated storage that passes to the caller; none of them hands
    // out the field's own buffer.
    switch (format) {
    case XmFORMAT_XmSTRING: {
        char *s = XmTextFieldGetString(w);
        XmString x = XmStringCreateLocalized(s);
        // The compound string holds its own copy of the text, so the intermediate one is released
        // here.
        XtFree(s);
        return x;
    }
    case XmFORMAT_WCS: return XmTextFieldGetStringWcs(w);
    default: return XmTextFieldGetString(w);
    }
}

void TextualSetValue(Widget w, XtPointer value, int format) {
    switch (format) {
    case XmFORMAT_XmSTRING: {
        char *s = nullptr;
        // A null value and a compound string that yields no text both end as a null s, which
        // XtFree accepts further down.
        if (value == nullptr || !XmStringGetLtoR(static_cast<XmString>(value), XmFONTLIST_DEFAULT_TAG, &s))
            s = nullptr;
        XmTextFieldSetString(w, s);
        XtFree(s);
        break;
    }
    case XmFORMAT_WCS: XmTextFieldSetStringWcs(w, static_cast<wchar_t *>(value)); break;
    default: XmTextFieldSetString(w, static_cast<char *>(value)); break;
    }
}

// Multibyte text is the form the field stores, and the default branch of the two procedures above
// serves it.
int TextualPreferredFormat(Widget) { return XmFORMAT_MBYTE; }

XmAccessTextualTraitRec textual_trait = {0, TextualGetValue, TextualSetValue, TextualPreferredFormat};

// Xt runs this once, before the first field is created. It supplies what a static initialiser
// cannot: the quark, which exists only at run time, the actions and the trait.
void ClassInitialize() {
    base_class_ext.record_type = XmQmotif;
    InstallActions(reinterpret_cast<WidgetClass>(&xmTextFieldClassRec));
    // The trait hangs on the address of the class record, which is how the toolkit looks it up for
    // a widget of this class.
    XmeTraitSet(reinterpret_cast<XtPointer>(&xmTextFieldClassRec), XmQTaccessTextual, &textual_trait);
}

}  // namespace

extern "C" {
// Maximal exposure compression merges pending exposures into a single call, which suits
// TextFieldExpose: it ignores the region and redraws the whole text. The null actions and
// translations are in place only after ClassInitialize has run.
XM_TEXTFIELD_EXPORT XmTextFieldClassRec xmTextFieldClassRec = {
    {
        /* core_class */
        reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec), /* superclass */
        S("XmTextField"),                    /* class_name */
        sizeof(XmTextFieldRec),              /* widget_size */
        ClassInitialize,                     /* class_initialize: actions, translations */
        ClassPartInitialize,                 /* class_part_initialize */
        False,                               /* class_inited */
        Initialize,                          /* initialize */
        nullptr,                             /* initialize_hook */
        Realize,                             /* realize */
        nullptr,                             /* actions: set by ClassInitialize */
        0,                                   /* num_actions */
        resources,                           /* resources */
        XtNumber(resources),                 /* num_resources */
        NULLQUARK,                           /* xrm_class */
        True,                                /* compress_motion */
        XtExposeCompressMaximal,             /* compress_exposure */
        True,                                /* compress_enterleave */
        False,                               /* visible_interest */
        Destroy,                             /* destroy */
        Resize,                              /* resize */
        TextFieldExpose,                     /* expose */
        SetValues,                           /* set_values */
        nullptr,                             /* set_values_hook */
        XtInheritSetValuesAlmost,            /* set_values_almost */
        nullptr,                             /* get_values_hook */
        nullptr,                             /* accept_focus */
        XtVersion,                           /* version */
        nullptr,                             /* callback_private */
        nullptr,                             /* tm_table: set by ClassInitialize */
        QueryGeometry,                       /* query_geometry */
        nullptr,                             /* display_accelerator */
        &base_class_ext,                     /* extension */
    },
    {
        /* primitive_class */
        XmInheritBorderHighlight,            /* border_highlight */
        XmInheritBorderUnhighlight,          /* border_unhighlight */
        nullptr,                             /* translations */
        nullptr,                             /* arm_and_activate */
        syn_resources,                       /* syn_resources */
        XtNumber(syn_resources),             /* num_syn_resources */
        &primitive_class_ext,                /* extension */
    },
    {
        /* text_class */
        nullptr, /* extension */
    },
};

XM_TEXTFIELD_EXPORT WidgetClass xmTextFieldWidgetClass =
    reinterpret_cast<WidgetClass>(&xmTextFieldClassRec);
}  // extern "C"

// ---- Implementation. ----

namespace zvtf {

// The distance from the window's edge to the text, and so also the h_offset of unscrolled text: a
// margin of 5, a shadow of 2 and a highlight of 2 put the first character at x 9.
int MarginSum(TF tf) {
    return T(tf).margin_width + tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
}

bool Sensitive(TF tf) { return XtIsSensitive(W(tf)); }

// Owning PRIMARY is not enough: after a click the field may own it with an empty range, which
// counts as no selection.
bool HasSelection(TF tf) {
    XmTextFieldPart &t = T(tf);
    return t.has_primary && t.prim_pos_left != t.prim_pos_right;
}

void RingBell(TF tf) {
    // A volume of 0 percent rings at the keyboard's base volume; it does not mean silence.
    if (T(tf).verify_bell) XBell(XtDisplay(W(tf)), 0);
}

// The event is null when the change came from the program and not from the user, as in
// SetValueStep.
void ValueChanged(TF tf, XEvent *event) {
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_VALUE_CHANGED;
    cb.event = event;
    XtCallCallbackList(W(tf), T(tf).value_changed_callback, &cb);
}

void SetImValues(TF tf, bool with_font) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    Position x = 0, y = 0;
    GetXYFromPos(tf, t.cursor_position, &x, &y);
    // The argument list holds only the address of this point, so it must live until XmImSetValues
    // has returned.
    XPoint spot = {x, y};
    std::vector<Arg> args;
    auto add = [&](const char *name, XtArgVal v) {
        Arg a;
        XtSetArg(a, const_cast<char *>(name), v);
        args.push_back(a);
    };
    // The font goes along at realization and after a font change; other updates leave the input
    // method's font as it is.
    if (with_font) add(XmNfontList, reinterpret_cast<XtArgVal>(t.font_list));
    add(XmNbackground, static_cast<XtArgVal>(tf->core.background_pixel));
    add(XmNforeground, static_cast<XtArgVal>(tf->primitive.foreground));
    add(XmNbackgroundPixmap, static_cast<XtArgVal>(tf->core.background_pixmap));
    add(XmNspotLocation, reinterpret_cast<XtArgVal>(&spot));
    add(XmNlineSpace, static_cast<XtArgVal>(t.font_ascent + t.font_descent));
    XmImSetValues(w, args.data(), static_cast<Cardinal>(args.size()));
}

// Keeps the characters the font can show; one warning for each dropped one.
void ValidateString(TF tf, const char *text, Boolean) {
    XmTextFieldPart &t = T(tf);
    // A null text is treated as an empty one, so the field ends up with a terminated buffer in
    // either case.
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    std::string kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (PrintableString(tf, text + i, 1)) {
            kept.push_back(text[i]);
        } else {
            char message[80];
            std::snprintf(message, sizeof message,
                          "Character '%c', not supported in font.  Discarded.", text[i]);
            Warn(W(tf), message);
        }
    }
    // Keeps length + 30 within an int. A longer text throws here, before the field's members are
    // changed.
    if (kept.size() > static_cast<size_t>(INT_MAX) - 31) throw std::bad_alloc();
    int length = static_cast<int>(kept.size());
    // Spare room for later typing and the terminator: "abc" has length 3 in a buffer of 33 bytes.
    t.size_allocd = length + 30;
    // The previous pointer is overwritten without being freed. At creation it belongs to the
    // caller or the resource defaults; during set-values the caller keeps it in old_text, for a
    // refusal may need it back.
    t.value = XtMalloc(static_cast<Cardinal>(t.size_allocd));
    std::memcpy(t.value, kept.data(), kept.size());
    t.value[length] = '\0';
    t.string_length = length;
    // The wide value is input only. The field stores bytes, and a null here marks the request as
    // consumed.
    t.wc_value = nullptr;
}

// A wide value: each character judged in its multibyte form, then the kept
// ones converted as a whole.  Characters with no byte form are dropped
// with the same warning.
void ValidateWide(TF tf, const wchar_t *text) {
    std::string kept;
    if (text) {
        for (const wchar_t *p = text; *p; ++p) {
            char mb[MB_LEN_MAX + 1];
            // Gives the number of bytes in the current locale, or -1 for a character that has no
            // form there. It does not terminate the buffer, hence the next line.
            int n = std::wctomb(mb, *p);
            if (n > 0) mb[n] = '\0';
            // Only characters of a single byte that the font can show are kept.
            if (n == 1 && PrintableString(tf, mb, 1)) {
                kept.push_back(mb[0]);
            } else {
                char message[80 + MB_LEN_MAX];
                std::snprintf(message, sizeof message,
                              "Character '%s', not supported in font.  Discarded.", n > 0 ? mb : "?");
                Warn(W(tf), message);
            }
        }
    }
    // The second pass builds the storage. Its characters have already passed the test, so it gives
    // no second warning; a null wide value arrives here as an empty string.
    ValidateString(tf, kept.c_str(), True);
}

}  // namespace zvtf

namespace {

// Called when a program reads the value: it replaces the pointer to the field's buffer with a
// fresh copy, which the reader must free with XtFree.
void MakeCopy(Widget w, int, XtArgVal *value) {
    *value = reinterpret_cast<XtArgVal>(XmTextFieldGetString(w));
}

void WcsMakeCopy(Widget w, int, XtArgVal *value) {
    *value = reinterpret_cast<XtArgVal>(XmTextFieldGetStringWcs(w));
}

// Runs for this class and again for each subclass, so all of them carry the bit that the fast
// class test in ProcessPress looks for.
void ClassPartInitialize(WidgetClass wc) {
    _XmFastSubclassInit(wc, XmTEXT_FIELD_BIT);
}

// ---- Validation of the creation resources. ----

void Validates(TF tf) {
    XmTextFieldPart &t = T(tf);
    // Only the lower bound can be checked here; the upper one needs the text's length and waits
    // for InitializeTextStruct.
    if (t.cursor_position < 0) {
        Warn(W(tf), "Invalid cursor position, must be >= 0.");
        t.cursor_position = 0;
    }
    // Falls back to 20, the same number as the resource's default.
    if (t.columns <= 0) {
        Warn(W(tf), "Invalid columns, must be > 0.");
        t.columns = 20;
    }
    // The default array has three entries: a count above that without an
    // array of the caller's would read past it.
    if (t.selection_array == nullptr || t.selection_array == default_selection_array) {
        t.selection_array = default_selection_array;
        if (t.selection_array_count > 3) t.selection_array_count = 3;
    }
    // A count of zero or less makes even a caller's array unusable, so the default array takes its
    // place.
    if (t.selection_array_count <= 0) {
        t.selection_array = default_selection_array;
        t.selection_array_count = 3;
    }
    size_t bytes = static_cast<size_t>(t.selection_array_count) * sizeof(XmTextScanType);
    // The field works on its own copy, so the caller may change or drop its array, and Destroy can
    // free the pointer whatever its source was.
    XmTextScanType *copy = reinterpret_cast<XmTextScanType *>(XtMalloc(static_cast<Cardinal>(bytes)));
    std::memcpy(copy, t.selection_array, bytes);
    t.selection_array = copy;
}

void InitializeTextStruct(TF tf) {
    // The order matters: the font is loaded before the text is validated, because each character
    // is tested against it, and the cursor is clamped last, because dropped characters make the
    // text shorter.
    XmTextFieldPart &t = T(tf);
    Widget w = W(tf);
    t.traversed = t.add_mode = t.has_focus = t.has_rect = t.has_primary = False;
    t.has_secondary = t.has_destination = t.overstrike = t.selection_move = t.sel_start = False;
    t.fontlist_created = t.cancel = t.extending = t.sec_extending = t.sec_drag = False;
    t.changed_visible = t.in_setvalues = t.have_inverted_image_gc = False;
    t.do_drop = t.redisplay = t.have_fontset = False;
    t.blink_on = t.pending_off = t.refresh_ibeam_off = t.do_resize = True;
    t.cursor_on = 0;
    t.prim_time = t.dest_time = t.sec_time = 0;
    // Zero means no scroll timer; the blink timer's id below follows the same rule.
    t.select_id = 0;
    t.select_pos_x = 0;
    t.margin_top = t.margin_bottom = t.margin_height;
    t.extension = nullptr;
    t.putback = XmUNSPECIFIED_PIXMAP;

    // Without a font list the toolkit's default for text is used; the copy below covers both
    // cases, so the field owns its list either way.
    if (t.font_list == nullptr) {
        t.font_list = XmeGetDefaultRenderTable(w, XmTEXT_FONTLIST);
        t.fontlist_created = True;
    }
    t.font_list = XmFontListCopy(t.font_list);
    t.max_char_size = 1;
    LoadFontMetrics(tf);

    t.gc = t.image_gc = t.save_gc = nullptr;
    // Text starts unscrolled, with its first character right after the margins.
    t.h_offset = t.new_h_offset = MarginSum(tf);

    // A wide value wins over the multibyte one when both are given. The multibyte pointer is
    // dropped, not freed, as the field does not own it yet.
    if (t.wc_value != nullptr) {
        t.value = nullptr;
        ValidateWide(tf, t.wc_value);
    } else {
        ValidateString(tf, t.value ? t.value : "", False);
    }

    // A cursor of 50 with the text "abc" becomes 3.
    if (t.cursor_position > t.string_length) t.cursor_position = t.string_length;
    // Primary and secondary ranges start empty at the cursor, so the first extension has a defined
    // anchor.
    t.orig_left = t.orig_right = t.prim_pos_left = t.prim_pos_right = t.prim_anchor = t.cursor_position;
    t.sec_pos_left = t.sec_pos_right = t.sec_anchor = t.stuff_pos = t.cursor_position;
    t.cursor_width = t.cursor_height = 0;

    // Comes from the toolkit's pixmap cache, and Destroy hands it back there.
    t.stipple_tile = XmGetPixmapByDepth(XtScreen(w), const_cast<char *>("50_foreground"),
                                        tf->primitive.foreground, tf->core.background_pixel,
                                        tf->core.depth);
    t.add_mode_cursor = t.cursor = t.ibeam_off = t.image_clip = XmUNSPECIFIED_PIXMAP;
    t.last_time = 0;
    t.sarray_index = 0;

    // The highlight list has at least this one entry: normal mode from position 0 on, which covers
    // the whole text until another entry follows it.
    t.highlight.list =
        reinterpret_cast<_XmHighlightRec *>(XtMalloc(sizeof(_XmHighlightRec)));
    t.highlight.list[0].position = 0;
    t.highlight.list[0].mode = XmHIGHLIGHT_NORMAL;
    t.highlight.number = t.highlight.maximum = 1;
    t.timer_id = 0;
}

// Checks the resources first, then sets up the record, the GCs and the size. The size comes after
// the text structure because it depends on the font loaded there.
void Initialize(Widget request, Widget neww, ArgList, Cardinal *) {
    Guarded(neww, "Initialize", [&] {
        zvcommon::GuardPeerRequests(XtDisplay(neww));
        TF tf = Tf(neww);
        XmTextFieldPart &t = T(tf);
        Validates(tf);
        InitializeTextStruct(tf);
        LoadGCs(tf, tf->core.background_pixel, tf->primitive.foreground);
        Dimension width, height;
        ComputeSize(tf, &width, &height);
        // The request record shows what the creator asked for, while a superclass may already have
        // changed the new record. Zero means not given, so an explicit width or height is kept.
        if (request->core.width == 0) neww->core.width = width;
        if (request->core.height == 0) neww->core.height = height;
        // The drop site follows `editable` from the start: an update made
        // before the registration would be lost.
        RegisterDropSite(neww);
        // The flag is turned round first so that XmTextFieldSetEditable sees a change and does its
        // whole set-up, even when the resource has its default.
        Boolean editable = t.editable;
        t.editable = !editable;
        XmTextFieldSetEditable(neww, editable);
        // 255 is the resource's default and means that nobody set it; an explicit True or False is
        // kept.
        if (static_cast<unsigned char>(t.verify_bell) == 255)
            t.verify_bell = zvcommon::AudibleWarning(neww);
        InstallBtn1Transfer(neww);
    });
}

// The window is created first, since the cursor pixmaps and the clip rectangle are made for a
// realized field. An input method is told about the field only if it can be edited.
void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs) {
    Guarded(w, "Realize", [&] {
        TF tf = Tf(w);
        XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
        MakeCursors(tf);
        CheckHasRect(tf);
        _XmTextFieldSetClipRect(tf);
        if (T(tf).editable) SetImValues(tf, true);
    });
}

void Destroy(Widget w) {
    zvcommon::NoteDestroyed(w);
    Guarded(w, "Destroy", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        Display *dpy = XtDisplay(w);
        // The destination is remembered per display and outlives the widget, so it must not go on
        // naming this one.
        if (XmGetDestination(dpy) == w) _XmSetDestination(dpy, nullptr);
        // A timer left behind would later run with a freed widget as its closure.
        if (t.timer_id) XtRemoveTimeOut(t.timer_id);
        t.timer_id = 0;
        if (t.select_id) XtRemoveTimeOut(t.select_id);
        t.select_id = 0;
        // Done while the GCs are still held, so that no record of their owner is left pointing at
        // this field.
        ForgetGCOwner(tf);
        XtFree(t.value);
        t.value = nullptr;
        if (t.stipple_tile != XmUNSPECIFIED_PIXMAP) XmDestroyPixmap(XtScreen(w), t.stipple_tile);
        // Xt shares these GCs between widgets, so a release gives up this field's use of one and
        // does not necessarily destroy it.
        if (t.gc) XtReleaseGC(w, t.gc);
        if (t.image_gc) XtReleaseGC(w, t.image_gc);
        if (t.save_gc) XtReleaseGC(w, t.save_gc);
        XtFree(reinterpret_cast<char *>(t.highlight.list));
        // The field always holds its own copy of the font list.
        if (t.font_list) XmFontListFree(t.font_list);
        ReleaseCursors(tf);
        // This is the copy made by Validates or by a later set-values, not the caller's array.
        XtFree(reinterpret_cast<char *>(t.selection_array));
        static const char *const lists[] = {XmNactivateCallback,     XmNlosingFocusCallback,
                                            XmNfocusCallback,        XmNmodifyVerifyCallback,
                                            XmNmotionVerifyCallback, XmNvalueChangedCallback,
                                            XmNgainPrimaryCallback,  XmNlosePrimaryCallback};
        for (const char *name : lists) XtRemoveAllCallbacks(w, const_cast<char *>(name));
        XmImUnregister(w);
    });
}

void Resize(Widget w) {
    Guarded(w, "Resize", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // Turned off for the length of the call, so that adjusting the text does not ask for yet
        // another size in the middle of a resize.
        t.do_resize = False;
        CheckHasRect(tf);
        _XmTextFieldSetClipRect(tf);
        // Scrolling is reset first; AdjustText then scrolls from the left margin only as far as
        // the cursor needs in the new width.
        t.h_offset = MarginSum(tf);
        t.refresh_ibeam_off = True;
        AdjustText(tf, t.cursor_position, True);
        t.do_resize = True;
        // The input method is given the new window area, starting at 0, 0, and the address is
        // needed only during the call.
        XRectangle area = {0, 0, tf->core.width, tf->core.height};
        XmImVaSetValues(w, XmNarea, &area, nullptr);
    });
}

void TextFieldExpose(Widget w, XEvent *event, Region) {
    Guarded(w, "Expose", [&] {
        // Only true exposures are handled; a direct call with a null or a different event is
        // ignored.
        if (event == nullptr || event->xany.type != Expose) return;
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        t.do_resize = False;
        CheckHasRect(tf);
        if (!t.has_rect) _XmTextFieldSetClipRect(tf);
        t.refresh_ibeam_off = False;
        // A cursor erased during the expose leaves background.
        if (t.ibeam_off != XmUNSPECIFIED_PIXMAP && t.save_gc) {
            XGCValues v;
            v.foreground = tf->core.background_pixel;
            // The clip set for the window's text has no meaning in the small pixmap and could cut
            // off part of the fill.
            v.clip_mask = None;
            XChangeGC(XtDisplay(w), t.save_gc, GCForeground | GCClipMask, &v);
            // X rejects nothing here but would draw nothing for a size of 0, so a cursor that has
            // no height yet uses 1 pixel.
            XFillRectangle(XtDisplay(w), t.ibeam_off, t.save_gc, 0, 0,
                           static_cast<unsigned>(t.cursor_height > 0 ? t.cursor_height : 1),
                           static_cast<unsigned>(t.cursor_height > 0 ? t.cursor_height : 1));
            v.foreground = tf->primitive.foreground;
            XChangeGC(XtDisplay(w), t.save_gc, GCForeground, &v);
            // The clip was removed from save_gc above, so the rectangle must be set again before
            // the text is drawn.
            t.has_rect = False;
        }
        _XmTextFieldDrawInsertionPoint(tf, False);
        if (XtIsRealized(w)) {
            int ht = tf->primitive.highlight_thickness;
            if (tf->primitive.shadow_thickness > 0) {
                // The shadow lies inside the highlight: a width of 200 with a highlight of 2
                // leaves 196. The difference is an int and is held at 0 below, because a negative
                // number would wrap to a huge Dimension.
                int wd = tf->core.width - 2 * ht, hg = tf->core.height - 2 * ht;
                XmeDrawShadows(XtDisplay(w), XtWindow(w), tf->primitive.bottom_shadow_GC,
                               tf->primitive.top_shadow_GC, static_cast<Position>(ht),
                               static_cast<Position>(ht), static_cast<Dimension>(wd > 0 ? wd : 0),
                               static_cast<Dimension>(hg > 0 ? hg : 0),
                               tf->primitive.shadow_thickness, XmSHADOW_OUT);
            }
            // The methods are taken from the widget's actual class, so a subclass that replaces
            // them is respected.
            XmTextFieldClassRec *wc = reinterpret_cast<XmTextFieldClassRec *>(XtClass(w));
            if (tf->primitive.highlighted) {
                if (wc->primitive_class.border_highlight) wc->primitive_class.border_highlight(w);
            } else if (wc->primitive_class.border_unhighlight) {
                wc->primitive_class.border_unhighlight(w);
            }
            if (!t.has_rect) _XmTextFieldSetClipRect(tf);
            // The whole text is drawn whatever part was exposed, since the region is not used.
            RedisplayText(tf, 0, t.string_length);
        }
        // Set before the cursor comes back, so that what lies under it is saved anew from the
        // freshly drawn text.
        t.refresh_ibeam_off = True;
        _XmTextFieldDrawInsertionPoint(tf, True);
        t.do_resize = True;
    });
}

// ---- SetValues. ----

// One set-values call: the three records and what the steps found.
struct SetValuesChange {
    // Xt passes the old and requested records as temporary copies; only neww is the live widget.
    Widget oldw, reqw, neww;
    TF old, req, tf;
    XmTextFieldPart &o, &t;
    Boolean redraw = False;
    bool new_font = false, im_font = false;
    bool cursor_set = false;         // step 2 moved the cursor
    XmTextPosition new_position;     // the position asked for
    // Compared later with the value given in the call: a different pointer means that a new value
    // was set.
    char *old_value;                 // the field's storage when the call began
    bool value_unredrawn = false;    // a new value still to be drawn
    // Members are initialised in the order of their declaration, so o and t are bound before
    // new_position and old_value read from them.
    SetValuesChange(Widget ow, Widget rw, Widget nw)
        : oldw(ow), reqw(rw), neww(nw), old(Tf(ow)), req(Tf(rw)), tf(Tf(nw)), o(T(old)), t(T(tf)),
          new_position(t.cursor_position), old_value(o.value) {}
};

// 2. The cursor: hidden on the old record, whose state carries over;
// 3. an insensitive field gives the destination up.  False when a
// callback destroyed the field.
bool SetCursorStep(SetValuesChange &c, const CallOutWatch &watch) {
    XmTextFieldPart &t = c.t, &o = c.o;
    // Comes first, because hiding the cursor changes the old record's blink state, which the next
    // two lines carry into the new one.
    _XmTextFieldDrawInsertionPoint(c.old, False);
    t.blink_on = o.blink_on;
    t.cursor_on = o.cursor_on;
    if (t.cursor_position != o.cursor_position && t.cursor_position >= 0) {
        // The move is made on the value the length belongs to; a new value
        // given in the same call takes the cursor in step 7.
        char *given = t.value;
        // string_length still belongs to the old text here, so the old buffer is put back for the
        // move. The position is reset as well, so that the setter sees a change from the old place
        // to the requested one.
        t.value = o.value;
        t.cursor_position = o.cursor_position;
        _XmTextFieldSetCursorPosition(c.tf, nullptr, c.new_position, True, True);
        if (!watch.Gone())
            SetDestination(c.neww, t.cursor_position, False, XtLastTimestampProcessed(XtDisplay(c.neww)));
        if (watch.Gone()) return false;
        // A callback may have edited the field meanwhile: the old record
        // follows the storage the field now owns.
        o.value = t.value;
        // Length and allocation travel with the pointer; SetValueStep later restores all three
        // from the old record if the new value is refused.
        o.string_length = t.string_length;
        o.size_allocd = t.size_allocd;
        // Only a value that was really given goes back in. Otherwise the field keeps the buffer it
        // has now, which a callback may have replaced.
        if (given != c.old_value) t.value = given;
        c.cursor_set = true;
    }
    if (!XtIsSensitive(c.neww) && t.has_destination)
        SetDestination(c.neww, t.cursor_position, True, XtLastTimestampProcessed(XtDisplay(c.neww)));
    return !watch.Gone();
}

// 4. Selection array: the field's own copy; a count changed without a
// new array keeps the old count.  5. A negative position keeps the old one.
void SetSelectionArrayStep(SetValuesChange &c) {
    XmTextFieldPart &t = c.t, &o = c.o;
    // The pointers are compared, not the entries: the same pointer is the field's own copy and
    // means that no array was given.
    if (t.selection_array != o.selection_array) {
        // An unusable request, a null array or a count below 1, brings back the old array and
        // count together, so the two still match.
        if (t.selection_array == nullptr || t.selection_array_count < 1) {
            t.selection_array = o.selection_array;
            t.selection_array_count = o.selection_array_count;
        } else {
            size_t bytes = static_cast<size_t>(t.selection_array_count) * sizeof(XmTextScanType);
            XmTextScanType *copy =
                reinterpret_cast<XmTextScanType *>(XtMalloc(static_cast<Cardinal>(bytes)));
            std::memcpy(copy, t.selection_array, bytes);
            t.selection_array = copy;
            // The old copy is freed only after the new one is complete; both records shared it
            // until now.
            XtFree(reinterpret_cast<char *>(o.selection_array));
        }
    } else if (t.selection_array_count != o.selection_array_count) {
        t.selection_array_count = o.selection_array_count;
    }

    // SetCursorStep skips negative positions, so the request is still in the record here and is
    // undone with a warning.
    if (t.cursor_position < 0) {
        Warn(c.neww, "Invalid cursor position, must be >= 0.");
        t.cursor_position = o.cursor_position;
        c.cursor_set = false;
    }
}

// 6. A new font list.
void SetFontStep(SetValuesChange &c) {
    XmTextFieldPart &t = c.t, &o = c.o;
    // The same pointer means no new font list. A different one is treated as new, whatever it
    // contains.
    if (t.font_list == o.font_list) return;
    XmFontList given = t.font_list;
    // Setting null asks for the toolkit's default and does not leave the field without a font.
    if (given == nullptr) given = XmeGetDefaultRenderTable(c.neww, XmTEXT_FONTLIST);
    t.font_list = XmFontListCopy(given);
    // On success the old list stays allocated until SetValuesBody has finished its steps. On
    // failure the copy is freed, the old list returns and its metrics are loaded again, because
    // the failed attempt may have changed them.
    if (LoadFontMetrics(c.tf)) {
        c.new_font = true;
        c.im_font = true;
        c.redraw = True;
    } else {
        XmFontListFree(t.font_list);
        t.font_list = o.font_list;
        LoadFontMetrics(c.tf);
    }
}

// 7a. The modify-verify callbacks see the new value in the field, as the
// toolkit's field shows it, and may change it in the block; a callback
// that edits the field itself has told the value-changed callbacks, and
// its edit stands.  A refusal puts the old value back.  False when they
// refused (or destroyed the field).
bool VerifyNewValue(SetValuesChange &c, char *old_text, int old_length, int old_alloc,
                    const CallOutWatch &watch) {
    XmTextFieldPart &t = c.t;
    // To the callbacks this looks like one edit that replaces the whole old text, 0 to old_length,
    // with the block.
    XmTextPosition from = 0, to = old_length, cursor = 0;
    const std::string given(t.value, static_cast<size_t>(t.string_length));
    // The callbacks work on this copy, so that given stays as it was for the comparison further
    // down.
    std::string block = given;
    char *text = &block[0];
    int length = static_cast<int>(block.size());
    Boolean allocated = False;
    Boolean accepted = ModifyVerify(c.tf, nullptr, &from, &to, &text, &length, &cursor, &allocated);
    std::string changed;
    // The replacement is moved into a string at once and its storage freed, so the returns below
    // need not deal with it.
    if (allocated) {
        changed.assign(text, static_cast<size_t>(length));
        XtFree(text);
    }
    if (watch.Gone()) {
        // The field's storage goes with it; the old text is nobody's now.
        XtFree(old_text);
        c.o.value = nullptr;
        return false;
    }
    // Buffer, length and allocation are put back together; restoring the pointer alone would leave
    // the length of the refused text.
    if (!accepted) {
        RingBell(c.tf);
        XtFree(t.value);
        t.value = old_text;
        t.string_length = old_length;
        t.size_allocd = old_alloc;
        return false;
    }
    XtFree(old_text);
    c.o.value = nullptr;  // the old record no longer owns it
    // Compares the text now in the field with the one put there before the callbacks. A difference
    // means that a callback edited the field directly, and its edit must not be overwritten by the
    // block.
    bool edited = given.compare(0, std::string::npos, t.value, static_cast<size_t>(t.string_length)) != 0;
    if (allocated && !edited) {
        // The callbacks changed the text: it is the new value.
        XtFree(t.value);
        t.value = nullptr;
        // The callbacks' text goes through the same test as the original, so characters the font
        // cannot show are dropped from it too.
        ValidateString(c.tf, changed.c_str(), False);
    }
    return true;
}

// 7. A new value.  False when a callback destroyed the field.
bool SetValueStep(SetValuesChange &c, const CallOutWatch &watch) {
    XmTextFieldPart &t = c.t, &o = c.o;
    // Identity of the pointer decides: an equal string at another address runs through the whole
    // step, with its callbacks.
    if (t.wc_value == nullptr && t.value == o.value) return true;
    char *old_text = o.value;
    int old_length = o.string_length, old_alloc = o.size_allocd;
    // As at creation, a wide value wins. The pointer is set to null first because the text it
    // names belongs to the caller.
    if (t.wc_value != nullptr) {
        t.value = nullptr;
        ValidateWide(c.tf, t.wc_value);
    } else {
        ValidateString(c.tf, t.value, False);
    }
    t.wc_value = nullptr;
    if (t.modify_verify_callback || t.wcs_modify_verify_callback) {
        // After a refusal this returns true as long as the field exists: the old value stands, and
        // the other resources of the same call are still applied.
        if (!VerifyNewValue(c, old_text, old_length, old_alloc, watch)) return !watch.Gone();
    } else {
        XtFree(old_text);
        // Both records named this buffer, so the copy must not keep a freed pointer.
        o.value = nullptr;  // the old record no longer owns it
    }
    // The highlight of the old selection is cleared, as its positions refer to the text just
    // replaced.
    XmTextFieldSetHighlight(c.neww, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_NORMAL);
    t.pending_off = True;
    // Unless step 2 could put the cursor where it was asked.
    if (!(c.cursor_set && c.new_position <= old_length)) {
        // Without a request the cursor goes to 0. With one, say 12 while a text of 2 characters is
        // replaced by one of 15, step 2 could not reach 12, but this move can.
        XmTextPosition target = c.new_position != o.cursor_position ? c.new_position : 0;
        if (target < 0) target = 0;
        if (target > t.string_length) target = t.string_length;
        SetCursorPosition(c.tf, nullptr, target, False, False, t.has_destination);
        if (watch.Gone()) return false;
    }
    // A field that follows its text changes its size; a fixed one starts again at the left margin
    // and scrolls to the cursor.
    if (t.resize_width && t.do_resize) {
        AdjustSize(c.tf);
    } else {
        t.h_offset = MarginSum(c.tf);
        if (!AdjustText(c.tf, t.cursor_position, False)) c.value_unredrawn = true;
    }
    // Comes after the cursor and the scrolling are settled, so that the callbacks see the finished
    // field. They may destroy it, hence the check that follows.
    ValueChanged(c.tf, nullptr);
    return !watch.Gone();
}

// 8. Colours and fonts; 9. the blink rate.
void SetLookStep(SetValuesChange &c) {
    XmTextFieldPart &t = c.t, &o = c.o;
    TF tf = c.tf, old = c.old;
    if (tf->primitive.foreground != old->primitive.foreground ||
        tf->core.background_pixel != old->core.background_pixel || c.new_font) {
        // The cursor pixmaps are drawn with the GCs, so they are rebuilt after them, and the clip
        // rectangle is set on the new GCs last.
        LoadGCs(tf, tf->core.background_pixel, tf->primitive.foreground);
        MakeCursors(tf);
        CheckHasRect(tf);
        _XmTextFieldSetClipRect(tf);
        // The new image GC starts out uninverted. The flag is cleared to match, so that
        // InvertImageGC turns it round once more.
        if (t.have_inverted_image_gc) {
            t.have_inverted_image_gc = False;
            InvertImageGC(tf);
        }
        c.redraw = True;
    }
    // The timer runs only in a sensitive field with the focus. In other fields the new rate is
    // just stored.
    if (t.blink_rate != o.blink_rate && t.has_focus && XtIsSensitive(c.neww)) {
        // A rate of 0 means a steady cursor: it is switched on before the timer goes, so that it
        // cannot stay invisible.
        if (t.blink_rate == 0) {
            t.blink_on = True;
            if (t.timer_id) XtRemoveTimeOut(t.timer_id);
            t.timer_id = 0;
        } else if (t.timer_id == 0) {
            ChangeBlinkBehavior(tf, True);
        }
        BlinkInsertionPoint(tf);
    }
}

// 10. Margins and columns; 11. geometry.
void SetGeometryStep(SetValuesChange &c) {
    XmTextFieldPart &t = c.t, &o = c.o;
    TF tf = c.tf, old = c.old, req = c.req;
    if (t.margin_height != o.margin_height) t.margin_top = t.margin_bottom = t.margin_height;
    if (t.columns < 0) {
        Warn(c.neww, "Invalid columns, must be >= 0.");
        t.columns = o.columns;
    }
    // When the call changes both width and height, the program's size stands and nothing is
    // computed.
    if (req->core.width != old->core.width && req->core.height != old->core.height) return;
    if (t.columns != o.columns || t.margin_width != o.margin_width || t.margin_height != o.margin_height ||
        c.new_font || tf->primitive.shadow_thickness != old->primitive.shadow_thickness ||
        tf->primitive.highlight_thickness != old->primitive.highlight_thickness) {
        Dimension width, height;
        ComputeSize(tf, &width, &height);
        AdjustText(tf, 0, False);
        // A dimension that the call changed itself is kept: columns set together with a width lets
        // only the height follow the computed size.
        if (req->core.width == old->core.width) c.neww->core.width = width;
        if (req->core.height == old->core.height) c.neww->core.height = height;
        t.h_offset = MarginSum(tf);
        c.redraw = True;
    }
}

// 13. Sensitivity.
void SetSensitivityStep(SetValuesChange &c) {
    XmTextFieldPart &t = c.t;
    TF tf = c.tf;
    Widget neww = c.neww;
    // Nothing to do unless the call changed the sensitivity.
    if (XtIsSensitive(neww) == XtIsSensitive(c.oldw)) return;
    if (XtIsSensitive(neww)) {
        // The cursor is taken off the screen before its GC is switched and put back afterwards, so
        // the erasing uses the same look as the drawing did. The other branch keeps this order
        // too.
        _XmTextFieldDrawInsertionPoint(tf, False);
        t.blink_on = False;
        ToggleCursorGC(neww);
        _XmTextFieldDrawInsertionPoint(tf, True);
    } else if (t.has_focus) {
        // An insensitive field gets no keyboard input, so it gives up the focus here: blinking
        // stops, the cursor stays steady and the input method is told.
        t.has_focus = False;
        ChangeBlinkBehavior(tf, False);
        _XmTextFieldDrawInsertionPoint(tf, False);
        ToggleCursorGC(neww);
        t.blink_on = True;
        _XmTextFieldDrawInsertionPoint(tf, True);
        XmImUnsetFocus(neww);
    }
    // Text looks different in an insensitive field and must be drawn again; an empty field has
    // none.
    if (t.string_length > 0) c.redraw = True;
}

Boolean SetValuesBody(Widget oldw, Widget reqw, Widget neww) {
    // A widget already marked for destruction is left alone, before its records are read any
    // further.
    if (neww->core.being_destroyed) return False;
    SetValuesChange c(oldw, reqw, neww);
    XmTextFieldPart &t = c.t, &o = c.o;
    TF tf = c.tf;
    CallOutWatch watch(neww);
    // While this is set, a need to redraw can be noted in redisplay, which is read near the end
    // and merged into the result.
    t.in_setvalues = True;
    t.redisplay = False;
    // False means that a callback destroyed the field, so no later step may touch it.
    if (!SetCursorStep(c, watch)) return False;
    SetSelectionArrayStep(c);
    // The font precedes the value, because validation tests characters against it, and both
    // precede the colours and the geometry, which use new_font.
    SetFontStep(c);
    if (!SetValueStep(c, watch)) return False;
    SetLookStep(c);
    SetGeometryStep(c);
    // 12.
    t.refresh_ibeam_off = True;
    _XmTextFieldDrawInsertionPoint(tf, True);
    SetSensitivityStep(c);
    // 14. Editable and the input method.
    if (t.editable != o.editable) {
        // The old state is put back for a moment so that XmTextFieldSetEditable sees a real change
        // and does the work that goes with it.
        Boolean editable = t.editable;
        t.editable = o.editable;
        XmTextFieldSetEditable(neww, editable);
    }
    if (t.editable) SetImValues(tf, c.im_font);
    // The steps above could still need the old list to fall back on; now nothing does.
    if (c.new_font && o.font_list) XmFontListFree(o.font_list);
    // 15.
    if (t.redisplay) c.redraw = True;
    if (c.redraw) {
        t.refresh_ibeam_off = True;
        // Forces the clip rectangle to be set again at the next exposure, since the size may have
        // changed.
        t.has_rect = False;
    }
    t.in_setvalues = False;
    // A window cannot have a width or height of 0, so such a request keeps the old dimension.
    if (neww->core.width == 0) neww->core.width = oldw->core.width;
    if (neww->core.height == 0) neww->core.height = oldw->core.height;
    // Returning True makes Xt clear the window and expose it, which draws the text. Only without
    // that must a new value be drawn here.
    if (!c.redraw && c.value_unredrawn) RedisplayText(tf, 0, t.string_length);
    return c.redraw;
}

Boolean SetValues(Widget oldw, Widget reqw, Widget neww, ArgList, Cardinal *) {
    // Stays False if the body does not run to its end, so Xt is not asked for a redraw on
    // half-finished work.
    Boolean redraw = False;
    Guarded(neww, "SetValues", [&] { redraw = SetValuesBody(oldw, reqw, neww); });
    // The body returns early when a callback destroyed the field and then leaves the flag set, so
    // it is cleared here for all paths.
    T(Tf(neww)).in_setvalues = False;
    // The cursor was hidden on the old record, a copy the toolkit frees
    // when this returns: the shared GCs must not stay claimed by it.
    HandOverGCOwner(Tf(oldw), Tf(neww));
    // The request record is a temporary copy too, so a claim in its name has to move in the same
    // way.
    HandOverGCOwner(Tf(reqw), Tf(neww));
    return redraw;
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *intended, XtWidgetGeometry *reply) {
    // The answer if the computation is cut short: the parent's proposal is accepted.
    XtGeometryResult result = XtGeometryYes;
    Guarded(w, "QueryGeometry", [&] {
        if (!XtIsRealized(w)) {
            reply->width = 0;
            reply->height = 0;
        }
        Dimension width, height;
        ComputeSize(Tf(w), &width, &height);
        reply->width = width;
        reply->height = height;
        // Compares the preferred size with the parent's proposal and answers yes, almost or no, by
        // the toolkit's usual rules.
        result = XmeReplyToQueryGeometry(w, intended, reply);
    });
    return result;
}

}  // namespace
