// XmText: the class record, resources, class methods and creation
// functions.  The text lives in the string source (source.cpp), drawing
// and measuring in the output module (output.cpp, measure.cpp), events in
// the input module (input.cpp); the core works in logical positions.
#include <X11/Xatom.h>
#include <X11/Shell.h>
#include <X11/Vendor.h>
#include <Xm/Display.h>
#include <Xm/RepType.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "callout.h"
#include "peer_errors.h"
#include "process_hooks.h"
#include "text_blocks.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"
#include "toolkit.h"
#include "wide.h"

using zvtext::Guarded;
using zvtext::LastTime;
using zvtext::TW;
using zvtext::W;

// ---- Class-method prototypes. ----
namespace {
void ClassInitialize();
void ClassPartInitialize(WidgetClass wc);
void Initialize(Widget request, Widget neww, ArgList args, Cardinal *num_args);
void InitializeHook(Widget neww, ArgList args, Cardinal *num_args);
void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs);
void Destroy(Widget w);
void Resize(Widget w);
void DoExpose(Widget w, XEvent *event, Region region);
Boolean SetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
void GetValuesHook(Widget w, ArgList args, Cardinal *num_args);
XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *intended, XtWidgetGeometry *reply);
Cardinal GetSecResData(WidgetClass wc, XmSecondaryResourceData **data);
}  // namespace
using zvcommon::ThicknessDefault;

// ---- The null source: a source with no text that refuses every edit. ----
namespace {
void NullAddWidget(XmTextSource, XmTextWidget) {}
void NullRemoveWidget(XmTextSource, XmTextWidget) {}
XmTextPosition NullRead(XmTextSource, XmTextPosition, XmTextPosition, XmTextBlock block) {
    block->ptr = nullptr;
    block->length = 0;
    block->format = XmFMT_8_BIT;
    return 0;
}
XmTextStatus NullReplace(XmTextWidget, XEvent *, XmTextPosition *, XmTextPosition *, XmTextBlock,
                         Boolean) {
    return EditError;
}
XmTextPosition NullScan(XmTextSource, XmTextPosition, XmTextScanType, XmTextScanDirection, int,
                        Boolean) {
    return 0;
}
Boolean NullGetSelection(XmTextSource, XmTextPosition *, XmTextPosition *) { return False; }
void NullSetSelection(XmTextSource, XmTextPosition, XmTextPosition, Time) {}

XmSourceRec null_source;
}  // namespace

// ---- Resources. ----
namespace {
#define TOFF(field) XtOffsetOf(XmTextRec, text.field)
#define POFF(field) XtOffsetOf(XmTextRec, primitive.field)
#define S(text) const_cast<char *>(text)
#define IMM(v) S(XmRImmediate), reinterpret_cast<XtPointer>(v)
#define CB(name, field) \
    {S(name), S("Callback"), S(XmRCallback), sizeof(XtCallbackList), TOFF(field), IMM(0)}

XtResource resources[] = {
    /* name                       class                     type                  size                       offset                     default */
    {S("source"),                 S("Source"),              S(XmRPointer),        sizeof(XtPointer),         TOFF(source),              IMM(&null_source)},
    CB("activateCallback", activate_callback),
    CB("focusCallback", focus_callback),
    CB("losingFocusCallback", losing_focus_callback),
    CB("valueChangedCallback", value_changed_callback),
    CB("modifyVerifyCallback", modify_verify_callback),
    CB("modifyVerifyCallbackWcs", wcs_modify_verify_callback),
    CB("motionVerifyCallback", motion_verify_callback),
    CB("gainPrimaryCallback", gain_primary_callback),
    CB("losePrimaryCallback", lose_primary_callback),
    {S("value"),                  S("Value"),               S(XmRString),         sizeof(String),            TOFF(value),               S(XmRString), S("")},
    {S("valueWcs"),               S("ValueWcs"),            S("ValueWcs"),        sizeof(wchar_t *),         TOFF(wc_value),            S(XmRString), nullptr},
    {S("maxLength"),              S("MaxLength"),           S(XmRInt),            sizeof(int),               TOFF(max_length),          IMM(2147483647)},
    {S("marginHeight"),           S("MarginHeight"),        S(XmRVerticalDimension), sizeof(Dimension),      TOFF(margin_height),       IMM(5)},
    {S("marginWidth"),            S("MarginWidth"),         S(XmRHorizontalDimension), sizeof(Dimension),    TOFF(margin_width),        IMM(5)},
    {S("outputCreate"),           S("OutputCreate"),        S(XmRFunction),       sizeof(XtPointer),         TOFF(output_create),       IMM(0)},
    {S("inputCreate"),            S("InputCreate"),         S(XmRFunction),       sizeof(XtPointer),         TOFF(input_create),        IMM(0)},
    {S("topCharacter"),           S("TopCharacter"),        S(XmRTextPosition),   sizeof(XmTextPosition),    TOFF(top_character),       IMM(0)},
    {S("cursorPosition"),         S("CursorPosition"),      S(XmRTextPosition),   sizeof(XmTextPosition),    TOFF(cursor_position),     IMM(0)},
    {S("editMode"),               S("EditMode"),            S(XmREditMode),       sizeof(int),               TOFF(edit_mode),           IMM(XmSINGLE_LINE_EDIT)},
    {S("autoShowCursorPosition"), S("AutoShowCursorPosition"), S(XmRBoolean),     sizeof(Boolean),           TOFF(auto_show_cursor_position), IMM(True)},
    {S("editable"),               S("Editable"),            S(XmRBoolean),        sizeof(Boolean),           TOFF(editable),            IMM(True)},
    {S("verifyBell"),             S("VerifyBell"),          S(XmRBoolean),        sizeof(Boolean),           TOFF(verify_bell),         IMM(255)},  // decided at creation
    {S("shadowThickness"),        S("ShadowThickness"),     S(XmRHorizontalDimension), sizeof(Dimension),    POFF(shadow_thickness),    S(XmRCallProc), reinterpret_cast<XtPointer>(ThicknessDefault)},
    {S("highlightThickness"),     S("HighlightThickness"),  S(XmRHorizontalDimension), sizeof(Dimension),    POFF(highlight_thickness), S(XmRCallProc), reinterpret_cast<XtPointer>(ThicknessDefault)},
    {S("navigationType"),         S("NavigationType"),      S(XmRNavigationType), sizeof(unsigned char),     POFF(navigation_type),     IMM(XmTAB_GROUP)},
};

// Margins follow the widget's unit type.
XmSyntheticResource syn_resources[] = {
    {S("marginWidth"), sizeof(Dimension), TOFF(margin_width), XmeFromHorizontalPixels, XmeToHorizontalPixels},
    {S("marginHeight"), sizeof(Dimension), TOFF(margin_height), XmeFromVerticalPixels, XmeToVerticalPixels},
};
#undef CB
#undef IMM
#undef POFF
#undef TOFF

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
    GetSecResData,                                    /* getSecResData */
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

XmPrimitiveClassExtRec primitive_class_ext = {
    nullptr,                    /* next_extension */
    NULLQUARK,                  /* record_type */
    XmPrimitiveClassExtVersion, /* version */
    sizeof(XmPrimitiveClassExtRec), /* record_size */
    _XmTextGetBaselines,        /* widget_baseline */
    _XmTextGetDisplayRect,      /* widget_display_rect */
    _XmTextMarginsProc,         /* widget_margins */
};
}  // namespace

extern "C" {

XM_TEXT_EXPORT XmTextClassRec xmTextClassRec = {
    {
        /* core_class */
        reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec), /* superclass */
        S("XmText"),                         /* class_name */
        sizeof(XmTextRec),                   /* widget_size */
        ClassInitialize,                     /* class_initialize */
        ClassPartInitialize,                 /* class_part_initialize */
        False,                               /* class_inited */
        Initialize,                          /* initialize */
        InitializeHook,                      /* initialize_hook */
        Realize,                             /* realize */
        nullptr,                             /* actions: the input module's table */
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
        DoExpose,                            /* expose */
        SetValues,                           /* set_values */
        nullptr,                             /* set_values_hook */
        XtInheritSetValuesAlmost,            /* set_values_almost */
        GetValuesHook,                       /* get_values_hook */
        nullptr,                             /* accept_focus */
        XtVersion,                           /* version */
        nullptr,                             /* callback_private */
        nullptr,                             /* tm_table: the input module's translations */
        QueryGeometry,                       /* query_geometry */
        nullptr,                             /* display_accelerator */
        &base_class_ext,                     /* extension */
    },
    {
        /* primitive_class */
        XmInheritBorderHighlight,            /* border_highlight */
        XmInheritBorderUnhighlight,          /* border_unhighlight */
        XtInheritTranslations,               /* translations */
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

XM_TEXT_EXPORT WidgetClass xmTextWidgetClass = reinterpret_cast<WidgetClass>(&xmTextClassRec);
}  // extern "C"

// ---- Implementation. ----
namespace {

// The bytes of a wide value; a value the C library cannot convert gives
// the toolkit warning and False, and the caller changes nothing.
bool WideValueToBytes(Widget w, const wchar_t *ws, std::string *out) {
    if (zvcommon::WideToBytes(ws, -1, out)) return true;
    zvtext::Warn(w, "Cannot convert valueWcs to the text's encoding: value ignored.");
    return false;
}

void ClassInitialize() {
    null_source.data = nullptr;
    null_source.AddWidget = NullAddWidget;
    null_source.CountLines = nullptr;
    null_source.RemoveWidget = NullRemoveWidget;
    null_source.ReadSource = NullRead;
    null_source.Replace = NullReplace;
    null_source.Scan = NullScan;
    null_source.GetSelection = NullGetSelection;
    null_source.SetSelection = NullSetSelection;
    base_class_ext.record_type = XmQmotif;
}

void ClassPartInitialize(WidgetClass wc) {
    XmTextClassRec *tc = reinterpret_cast<XmTextClassRec *>(wc);
    XmTextClassRec *super = reinterpret_cast<XmTextClassRec *>(wc->core_class.superclass);
    // A baseline or display-rectangle procedure asking to be inherited
    // takes the superclass's.
    XmPrimitiveClassExtRec *ext =
        reinterpret_cast<XmPrimitiveClassExtRec *>(tc->primitive_class.extension);
    XmPrimitiveClassExtRec *sext =
        reinterpret_cast<XmPrimitiveClassExtRec *>(super->primitive_class.extension);
    if (ext && sext) {
        if (ext->widget_baseline == XmInheritBaselineProc)
            ext->widget_baseline = sext->widget_baseline;
        if (ext->widget_display_rect == XmInheritDisplayRectProc)
            ext->widget_display_rect = sext->widget_display_rect;
    }
    _XmFastSubclassInit(wc, XmTEXT_BIT);
}

using zvcommon::AudibleWarning;

// "editMode" as the toolkit's representation type accepts it.
bool ValidEditMode(Widget w, int mode) {
    return mode >= 0 && mode <= 255 &&
           XmRepTypeValidValue(XmRepTypeGetId(const_cast<char *>(XmREditMode)),
                               static_cast<unsigned char>(mode), w);
}

void Initialize(Widget request, Widget neww, ArgList, Cardinal *) {
    Guarded(neww, "Initialize", [&] {
        zvcommon::GuardPeerRequests(XtDisplay(neww));
        XmTextWidget tw = TW(neww);
        if (request->core.width == 0) neww->core.width = 0;
        if (request->core.height == 0) neww->core.height = 0;
        XmTextPart &t = tw->text;
        t.traversed = False;
        t.total_lines = 1;
        t.top_line = 0;
        t.vsbar_scrolling = 0;
        t.in_setvalues = False;
        t.char_size = 1;
        t.output = nullptr;
        t.input = nullptr;
        t.line = nullptr;
        t.line_table = nullptr;
        t.table_size = t.table_index = 0;
        std::memset(&t.repaint, 0, sizeof t.repaint);
        std::memset(&t.highlight, 0, sizeof t.highlight);
        std::memset(&t.old_highlight, 0, sizeof t.old_highlight);
        if (t.output_create == nullptr) t.output_create = _XmTextOutputCreate;
        if (t.input_create == nullptr) t.input_create = _XmTextInputCreate;
        if (!ValidEditMode(neww, t.edit_mode)) t.edit_mode = XmSINGLE_LINE_EDIT;
        _XmCreateCutBuffers(neww);
        if (static_cast<unsigned char>(t.verify_bell) == 255) t.verify_bell = AudibleWarning(neww);
        zvtext::OverrideTransferTranslations(neww);
    });
}

// ---- The initialize hook, step by step. ----

// 1. No source given, or NULL given: a string source of the widget's own
// from the value.  With an application's source, the value to put in it
// once the widget can take part in a replacement: true when there is one.
bool TakeSource(Widget neww, ArgList args, Cardinal num_args, std::string *value) {
    XmTextPart &t = TW(neww)->text;
    bool replace_value = false;
    if (t.source == &null_source || t.source == nullptr) {
        if (t.wc_value) {
            std::string bytes;
            WideValueToBytes(neww, t.wc_value, &bytes);
            t.source = _XmStringSourceCreate(const_cast<char *>(bytes.c_str()), False);
        } else {
            t.source = _XmStringSourceCreate(t.value, False);
        }
    } else if (t.wc_value) {
        replace_value = WideValueToBytes(neww, t.wc_value, value);
    } else if (t.value) {
        for (Cardinal i = 0; i < num_args; ++i)
            if (std::strcmp(args[i].name, XmNvalue) == 0 &&
                reinterpret_cast<char *>(args[i].value) == t.value) {
                *value = t.value;
                replace_value = true;
            }
    }
    t.value = nullptr;
    t.wc_value = nullptr;
    return replace_value;
}

// 2. Working state: nothing is drawn until the end of the hook.
void ResetWorkingState(XmTextPart &t) {
    t.disable_depth = 1;
    t.first_position = t.last_position = 0;
    t.dest_position = 0;
    t.needs_redisplay = t.needs_refigure_lines = True;
    t.line = reinterpret_cast<Line>(XtCalloc(1, sizeof(LineRec)));
    t.line[0].start = PASTENDPOS;
    t.line[0].changed = False;
    t.line[0].changed_position = PASTENDPOS;
    t.line[0].past_end = False;
    t.line[0].extra = nullptr;
    t.number_lines = 0;
    t.maximum_lines = 1;
    t.repaint.number = t.repaint.maximum = 0;
    t.repaint.range = nullptr;
    t.highlight.list = reinterpret_cast<_XmHighlightRec *>(XtMalloc(sizeof(_XmHighlightRec)));
    t.highlight.list[0].position = 0;
    t.highlight.list[0].mode = XmHIGHLIGHT_NORMAL;
    t.highlight.number = t.highlight.maximum = 1;
    t.old_highlight.list = reinterpret_cast<_XmHighlightRec *>(XtMalloc(sizeof(_XmHighlightRec)));
    t.old_highlight.number = 0;
    t.old_highlight.maximum = 1;
    t.highlight_changed = False;
    t.cursor_hold = 0;
    t.force_position = -1;
    t.in_refigure_lines = t.in_redisplay = t.in_resize = t.in_expose = False;
    t.pending_scroll = 0;
    t.new_top = t.top_character;
    t.bottom_position = 0;
    t.add_mode = False;
    t.pending_off = True;
    t.redraw_from = 0;
}

// 3, 4. An empty line table; the widget leaves the null source for its own.
void JoinSource(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    zvtext::InitializeLineTable(tw, t.edit_mode == XmSINGLE_LINE_EDIT ? 1 : 64);
    null_source.RemoveWidget(&null_source, tw);
    t.source->AddWidget(t.source, tw);
}

// 5. Output, editable and maximum length (mirrored into the source),
// input.
void CreateModules(Widget neww, ArgList args, Cardinal num_args) {
    XmTextPart &t = TW(neww)->text;
    t.output_create(neww, args, num_args);
    XmTextSetEditable(neww, t.editable);
    XmTextSetMaxLength(neww, t.max_length);
    t.input_create(neww, args, num_args);
}

// 6, 7. Positions from the source; the cursor within them; the
// destination of a widget that cannot take text.
void PlaceCursorAndDestination(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    t.first_position = source->Scan(source, 0, XmSELECT_ALL, XmsdLeft, 1, False);
    t.last_position = source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
    if (t.cursor_position < 0) t.cursor_position = 0;
    if (t.cursor_position > t.last_position) t.cursor_position = t.last_position;
    t.dest_position = t.cursor_position;
    if (!t.editable || !XtIsSensitive(W(tw))) _XmTextSetDestinationSelection(W(tw), 0, False, 0);
}

// 8. The top line starts a line.
void RequestFirstTop(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    XmTextPosition top = t.top_character;
    if (t.edit_mode != XmSINGLE_LINE_EDIT)
        top = source->Scan(source, top, XmSELECT_LINE, XmsdLeft, 1, False);
    t.new_top = top;
    t.top_character = 0;
    _XmTextInvalidate(tw, top, top, NODELTA);
}

// 9. The line table from the whole text, block by block.
void BuildLineTable(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    t.total_lines = 1;
    t.line_table[0].start_pos = 0;
    t.line_table[0].virt_line = 0;
    XmTextBlockRec block;
    for (XmTextPosition pos = 0; pos < t.last_position;) {
        XmTextPosition next = source->ReadSource(source, pos, t.last_position, &block);
        if (block.length == 0) break;
        _XmTextUpdateLineTable(W(tw), pos, pos, &block, False);
        pos = next;
    }
}

// 10, 11. The gap at the cursor; drawing allowed; the cursor's x.
void FinishCreation(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    _XmStringSourceSetGappedBuffer(t.source->data, t.cursor_position);
    t.redraw_from = t.first_position;
    t.disable_depth = 0;
    Position x, y;
    if (t.output->PosToXY(tw, t.cursor_position, &x, &y)) t.cursor_position_x = x;
}

void InitializeHook(Widget neww, ArgList args, Cardinal *num_args) {
    Guarded(neww, "InitializeHook", [&] {
        XmTextWidget tw = TW(neww);
        std::string value;
        const bool replace_value = TakeSource(neww, args, *num_args, &value);
        ResetWorkingState(tw->text);
        JoinSource(tw);
        CreateModules(neww, args, *num_args);
        // The value given with an application's source replaces its text
        // once the widget can take part in a replacement.
        if (replace_value) _XmStringSourceSetValue(tw, const_cast<char *>(value.c_str()));
        PlaceCursorAndDestination(tw);
        RequestFirstTop(tw);
        BuildLineTable(tw);
        FinishCreation(tw);
    });
}

void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs) {
    Guarded(w, "Realize", [&] {
        XmTextWidget tw = TW(w);
        tw->text.output->realize(w, mask, attrs);
        Position x, y;
        if (tw->text.output->PosToXY(tw, tw->text.cursor_position, &x, &y))
            tw->text.cursor_position_x = x;
    });
}

void Destroy(Widget w) {
    Guarded(w, "Destroy", [&] {
        XmTextWidget tw = TW(w);
        XmTextPart &t = tw->text;
        // Whoever called out and is still waiting must not touch the widget.
        zvcommon::NoteDestroyed(w);
        // An open burst of typed keys ends while the text is still there.
        zvtext::EndKeyBurst(tw);
        if (t.source) t.source->RemoveWidget(t.source, tw);
        t.source = nullptr;
        if (t.input && t.input->destroy) t.input->destroy(w);
        if (t.output && t.output->destroy) t.output->destroy(w);
        if (t.line) {
            for (Cardinal i = 0; i <= t.number_lines && i < t.maximum_lines; ++i)
                XtFree(reinterpret_cast<char *>(t.line[i].extra));
            XtFree(reinterpret_cast<char *>(t.line));
        }
        XtFree(reinterpret_cast<char *>(t.repaint.range));
        XtFree(reinterpret_cast<char *>(t.highlight.list));
        XtFree(reinterpret_cast<char *>(t.old_highlight.list));
        zvcommon::FreeTextBlock(t.line_table);
        t.line = nullptr;
        t.repaint.range = nullptr;
        t.highlight.list = t.old_highlight.list = nullptr;
        t.line_table = nullptr;
        const char *lists[] = {"activateCallback",     "focusCallback",
                               "losingFocusCallback",  "valueChangedCallback",
                               "modifyVerifyCallback", "motionVerifyCallback",
                               "gainPrimaryCallback",  "losePrimaryCallback"};
        for (const char *name : lists) XtRemoveAllCallbacks(w, const_cast<char *>(name));
    });
}

void Resize(Widget w) {
    Guarded(w, "Resize", [&] {
        XmTextWidget tw = TW(w);
        tw->text.in_resize = True;
        if (_XmTextShouldWordWrap(tw))
            _XmTextRealignLineTable(tw, nullptr, nullptr, 0, 0, PASTENDPOS);
        tw->text.output->resize(w, False);
        tw->text.in_resize = False;
        _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
    });
}

void DoExpose(Widget w, XEvent *event, Region region) {
    Guarded(w, "Expose", [&] {
        XmTextWidget tw = TW(w);
        tw->text.in_expose = True;
        tw->text.output->expose(w, event, region);
        tw->text.in_expose = False;
    });
}

XtGeometryResult QueryGeometry(Widget w, XtWidgetGeometry *intended, XtWidgetGeometry *reply) {
    XtGeometryResult result = XtGeometryYes;
    Guarded(w, "QueryGeometry", [&] {
        if (intended->request_mode & ~(CWWidth | CWHeight)) {
            result = XtGeometryNo;
            return;
        }
        Dimension width, height;
        TW(w)->text.output->GetPreferredSize(w, &width, &height);
        reply->request_mode = CWWidth | CWHeight;
        reply->width = width;
        reply->height = height;
        if (intended->width != width || intended->height != height ||
            intended->request_mode != reply->request_mode) {
            result = XtGeometryAlmost;
            return;
        }
        reply->request_mode = 0;
        result = XtGeometryYes;
    });
    return result;
}

void GetValuesHook(Widget w, ArgList args, Cardinal *num_args) {
    Guarded(w, "GetValues", [&] {
        XmTextWidget tw = TW(w);
        for (Cardinal i = 0; i < *num_args; ++i) {
            // The caller frees either copy.
            if (std::strcmp(args[i].name, XmNvalue) == 0)
                *reinterpret_cast<char **>(args[i].value) =
                    _XmStringSourceGetValue(tw->text.source, False);
            else if (std::strcmp(args[i].name, XmNvalueWcs) == 0)
                *reinterpret_cast<char **>(args[i].value) =
                    _XmStringSourceGetValue(tw->text.source, True);
        }
        tw->text.output->GetValues(w, args, *num_args);
        tw->text.input->GetValues(w, args, *num_args);
    });
}

// ---- Set-values, step by step. ----

// What one set-values call carries from step to step.
struct TextChange {
    Widget oldw, neww;
    XmTextWidget old, tw;
    XmTextPosition wanted_cursor = 0;  // asked for; put aside while the rest changes
    bool top_requested = false;        // a new top asked for in this call
    bool redraw_pending = false;       // a new source or text asked for a redraw
    bool text_changed = false;
};

// 2, 3. Nothing is drawn while the change runs; the cursor waits at 0.
void BeginChange(TextChange &c) {
    XmTextPart &t = c.tw->text;
    t.in_setvalues = True;
    zvtext::SetUpSharedGCs(c.tw);
    if (t.cursor_position < 0) t.cursor_position = 0;
    zvtext::CursorOff(c.tw);
    _XmTextDisableRedisplay(c.tw, False);
    c.wanted_cursor = t.cursor_position;
    t.cursor_position = 0;
}

// 4, 5. An insensitive widget drops the destination; an invalid mode
// stays the old one.
void CheckDestinationAndMode(TextChange &c) {
    XmTextPart &t = c.tw->text;
    if (!XtIsSensitive(c.neww) && _XmTextHasDestination(c.neww))
        _XmTextSetDestinationSelection(c.neww, 0, True, LastTime(c.neww));
    if (!ValidEditMode(c.neww, t.edit_mode)) t.edit_mode = c.old->text.edit_mode;
}

// 6. A new top is a request: the field itself is the top shown, which
// the next refigure decides.
void RequestTop(TextChange &c) {
    XmTextPart &t = c.tw->text;
    if (t.top_character == c.old->text.top_character) return;
    XmTextPosition top = t.top_character;
    t.top_character = c.old->text.top_character;
    const XmTextPosition last = zvtext::LastPosition(t.source);
    if (top < 0) top = 0;
    if (top > last) top = last;
    if (top != t.new_top) {
        _XmTextSetTopCharacter(c.neww, zvtext::HeightFollowsText(c.tw) ? 0 : top);
        c.top_requested = true;
    }
}

// 7, 8. A new source joins with the old one still in place; editable
// and the maximum length go to the source.
void TakeSourceAndLimits(TextChange &c) {
    XmTextPart &t = c.tw->text;
    if (t.source != c.old->text.source) {
        XmTextSource fresh = t.source;
        t.source = c.old->text.source;
        XmTextSetSource(c.neww, fresh, t.new_top, 0);
        c.redraw_pending = true;
    }
    if (t.editable != c.old->text.editable) XmTextSetEditable(c.neww, t.editable);
    XmTextSetMaxLength(c.neww, t.max_length);
}

// 9. A new value replaces the whole text.  False when the widget went
// meanwhile.
bool TakeValue(TextChange &c, const zvcommon::CallOutWatch &watch) {
    XmTextPart &t = c.tw->text;
    if (!t.wc_value && !t.value) return true;
    Boolean saved = t.needs_redisplay;
    std::string bytes;
    bool ok = true;
    // The caller's string is used as it is: it may be longer than a
    // text can hold, which the source refuses before any copy.
    char *value = t.value;
    if (t.wc_value) {
        ok = WideValueToBytes(c.neww, t.wc_value, &bytes);
        value = const_cast<char *>(bytes.c_str());
    } else {
        t.pending_off = True;
    }
    t.value = nullptr;
    t.wc_value = nullptr;
    if (!ok) return true;
    _XmStringSourceSetValue(c.tw, value);
    if (watch.Gone()) return false;
    c.text_changed = true;
    c.redraw_pending = c.redraw_pending || t.needs_redisplay;
    t.needs_redisplay = saved;
    return true;
}

// 10. The cursor asked for, else the old one, within the text.  False
// when the widget went meanwhile.
bool PlaceCursor(TextChange &c, const zvcommon::CallOutWatch &watch) {
    XmTextPart &t = c.tw->text;
    const XmTextPosition old_cursor = c.old->text.cursor_position;
    XmTextPosition cursor;
    if (c.wanted_cursor == old_cursor)
        cursor = c.text_changed ? 0 : (old_cursor > t.last_position ? t.last_position : old_cursor);
    else
        cursor = c.wanted_cursor > t.last_position ? t.last_position : c.wanted_cursor;
    // A top asked for in the same call stays, wherever the cursor is.
    const Boolean auto_show = t.auto_show_cursor_position;
    if (c.top_requested && c.wanted_cursor == old_cursor) t.auto_show_cursor_position = False;
    _XmTextSetCursorPosition(c.neww, cursor);
    if (watch.Gone()) return false;
    t.auto_show_cursor_position = auto_show;
    return true;
}

// 11. The output's and the input's own resources.
void ModulesSetValues(TextChange &c, Widget reqw, ArgList args, Cardinal *num_args) {
    XmTextPart &t = c.tw->text;
    if (t.output->SetValues(c.oldw, reqw, c.neww, args, num_args)) t.needs_redisplay = True;
    t.input->SetValues(c.oldw, reqw, c.neww, args, num_args);
}

// 12. Drawing is allowed again (nothing drawn here); the cursor shows.
void EndChange(TextChange &c) {
    XmTextPart &t = c.tw->text;
    t.redraw_from = 0;
    if (t.disable_depth > 0) t.disable_depth--;
    zvtext::CursorOn(c.tw);
    Position x, y;
    if (t.output->PosToXY(c.tw, t.cursor_position, &x, &y)) t.cursor_position_x = x;
    zvtext::CursorOn(c.tw);
}

// 13, 14. The cursor follows a change of sensitivity; a widget that
// cannot take text gives the destination up.
void FollowSensitivity(TextChange &c) {
    XmTextPart &t = c.tw->text;
    bool was = XtIsSensitive(c.oldw), now = XtIsSensitive(c.neww);
    if (was != now) {
        zvtext::CursorOff(c.tw);
        zvtext::CursorFollowsSensitivity(c.tw, now);
        zvtext::CursorOn(c.tw);
        if (t.last_position > 0) t.needs_redisplay = True;
    }
    if ((!t.editable || !now) && _XmTextHasDestination(c.neww))
        _XmTextSetDestinationSelection(c.neww, 0, False, 0);
}

// 15, 16. No zero size; a redraw that a new source or text asked for
// and that has not happened runs now.
void FinishRedraw(TextChange &c) {
    XmTextPart &t = c.tw->text;
    if (c.neww->core.width == 0) c.neww->core.width = c.oldw->core.width;
    if (c.neww->core.height == 0) c.neww->core.height = c.oldw->core.height;
    if (c.redraw_pending && t.needs_redisplay == False) {
        zvtext::CursorOff(c.tw);
        _XmTextDisableRedisplay(c.tw, False);
        t.needs_redisplay = True;
        _XmTextEnableRedisplay(c.tw);
        t.needs_redisplay = False;
        zvtext::CursorOn(c.tw);
    }
}

Boolean SetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args) {
    Boolean result = False;
    if (neww->core.being_destroyed) return False;
    Guarded(neww, "SetValues", [&] {
        TextChange c;
        c.oldw = oldw;
        c.neww = neww;
        c.old = TW(oldw);
        c.tw = TW(neww);
        BeginChange(c);
        CheckDestinationAndMode(c);
        RequestTop(c);
        zvcommon::CallOutWatch watch(neww);
        TakeSourceAndLimits(c);
        if (!TakeValue(c, watch)) return;
        if (!PlaceCursor(c, watch)) return;
        ModulesSetValues(c, reqw, args, num_args);
        EndChange(c);
        FollowSensitivity(c);
        FinishRedraw(c);
        // 17. Xt redraws what is still pending.
        XmTextPart &t = c.tw->text;
        t.in_setvalues = t.needs_redisplay;
        result = t.needs_redisplay;
    });
    return result;
}

Cardinal GetSecResData(WidgetClass, XmSecondaryResourceData **data) {
    XmSecondaryResourceData *in = nullptr, *out = nullptr;
    _XmTextInputGetSecResData(&in);
    _XmTextOutputGetSecResData(&out);
    *data = reinterpret_cast<XmSecondaryResourceData *>(
        XtMalloc(2 * sizeof(XmSecondaryResourceData)));
    (*data)[0] = in[0];
    (*data)[1] = out[0];
    XtFree(reinterpret_cast<char *>(in));
    XtFree(reinterpret_cast<char *>(out));
    return 2;
}

// ---- Cut buffers. ----

XContext cut_buffer_context = 0;

}  // namespace

namespace zvtext {

// Creates each of the eight cut buffers that is missing on `root` (an
// empty STRING), leaving alone those that exist with any type: rotating
// the buffers fails, and ends the program, when one is missing.  False
// when the server refused a request.
bool EnsureCutBuffers(Display *dpy, Window root) {
    // Other clients store and delete the buffers at any time.
    zvcommon::PeerRequests peer(dpy);
    static const Atom kBuffers[] = {XA_CUT_BUFFER0, XA_CUT_BUFFER1, XA_CUT_BUFFER2,
                                    XA_CUT_BUFFER3, XA_CUT_BUFFER4, XA_CUT_BUFFER5,
                                    XA_CUT_BUFFER6, XA_CUT_BUFFER7};
    // One request lists what the root holds, where a request per buffer
    // would wait on the server eight times.
    int count = 0;
    Atom *present = XListProperties(dpy, root, &count);
    for (Atom buffer : kBuffers) {
        if (present && std::find(present, present + count, buffer) != present + count) continue;
        static unsigned char nothing[1];
        XChangeProperty(dpy, root, buffer, XA_STRING, 8, PropModeAppend, nothing, 0);
    }
    if (present) XFree(present);
    return !peer.Failed();
}

XtResourceList CopyResourceList(const XtResource *list, Cardinal n) {
    XtResourceList copy = reinterpret_cast<XtResourceList>(XtMalloc(n * sizeof(XtResource)));
    std::memcpy(copy, list, n * sizeof(XtResource));
    return copy;
}

Cardinal SecondaryResources(XmResourceBaseProc base, const XtResource *list, Cardinal n,
                            XmSecondaryResourceData **out) {
    XmSecondaryResourceData block =
        reinterpret_cast<XmSecondaryResourceData>(XtCalloc(1, sizeof(XmSecondaryResourceDataRec)));
    block->base_proc = base;
    block->resources = CopyResourceList(list, n);
    block->num_resources = n;
    *out = reinterpret_cast<XmSecondaryResourceData *>(XtMalloc(sizeof(XmSecondaryResourceData)));
    (*out)[0] = block;
    return 1;
}

}  // namespace zvtext

extern "C" {

// Makes sure the eight cut buffers exist on each screen's root window; a
// buffer another client stored with another type is left alone.
void _XmCreateCutBuffers(Widget w) {
    Screen *screen = XtScreen(w);
    if (cut_buffer_context == 0) cut_buffer_context = XUniqueContext();
    if (zvtext::FindScreenContext(screen, cut_buffer_context)) return;
    zvtext::EnsureCutBuffers(XtDisplay(w), RootWindowOfScreen(screen));
    zvtext::SaveScreenContext(w, cut_buffer_context, reinterpret_cast<XPointer>(1),
                              zvtext::kContextNone);
}

XM_TEXT_EXPORT Widget XmCreateText(Widget parent, char *name, ArgList arglist, Cardinal argcount) {
    return XtCreateWidget(name, xmTextWidgetClass, parent, arglist, argcount);
}

XM_TEXT_EXPORT Widget XmCreateScrolledText(Widget parent, char *name, ArgList arglist, Cardinal argcount) {
    std::string sw_name = std::string(name ? name : "") + "SW";
    std::vector<Arg> args;
    for (Cardinal i = 0; i < argcount; ++i)
        if (std::strcmp(arglist[i].name, XmNtranslations) != 0) args.push_back(arglist[i]);
    Arg a;
    XtSetArg(a, XmNscrollingPolicy, XmAPPLICATION_DEFINED);
    args.push_back(a);
    XtSetArg(a, XmNvisualPolicy, XmVARIABLE);
    args.push_back(a);
    XtSetArg(a, XmNscrollBarDisplayPolicy, XmSTATIC);
    args.push_back(a);
    XtSetArg(a, XmNshadowThickness, 0);
    args.push_back(a);
    Widget sw = XtCreateManagedWidget(sw_name.c_str(), xmScrolledWindowWidgetClass, parent,
                                      args.data(), args.size());
    Widget text = XtCreateWidget(name, xmTextWidgetClass, sw, arglist, argcount);
    XtAddCallback(text, XmNdestroyCallback, ZvDestroyParentCallback, nullptr);
    return text;
}

}  // extern "C"
