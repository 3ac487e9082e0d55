/*
 * XmText, the line table (linetable.cpp): the start of every line of the
 * text, wrapped lines included, kept up to date across edits.
 */
#ifndef ZARVEX_WIDGETS_TEXT_LINETABLE_P_H
#define ZARVEX_WIDGETS_TEXT_LINETABLE_P_H

#include "text_p.h"

namespace zvtext {
// The start of line-table entry `i` (< total_lines).  Every reader goes
// through it: the entries after an edit are shifted lazily.
inline XmTextPosition LineStart(XmTextWidget tw, unsigned int i) {
    const XmTextPart &t = tw->text;
    unsigned int p = t.line_table[i].start_pos;
    if (i >= t.table_step) p = (p + static_cast<unsigned int>(t.table_step_delta)) & 0x7FFFFFFFu;
    return p;
}
// A zeroed line table of `size` entries.
void InitializeLineTable(XmTextWidget tw, int size);
// Where a replacement of start..end by `length` characters moves the
// widget's cursor; false when the cursor stays.
bool CursorAfterReplace(XmTextWidget tw, XmTextPosition start, XmTextPosition end, long length,
                        XmTextPosition *cursor);
// _XmTextUpdateLineTable without the cursor move, which calls out: the
// source moves the cursors once every sharing widget has the change.
void UpdateLineTableAndView(Widget w, XmTextPosition start, XmTextPosition end, XmTextBlock block,
                            bool update_view);
}  // namespace zvtext

extern "C" {
unsigned int _XmTextGetTableIndex(XmTextWidget tw, XmTextPosition pos);
XmTextPosition _XmTextFindScroll(XmTextWidget tw, XmTextPosition start, int delta);
void _XmTextRealignLineTable(XmTextWidget tw, XmTextLineTable *temp_table, int *temp_table_size,
                             unsigned int cur_index, XmTextPosition cur_start,
                             XmTextPosition cur_end);
void _XmTextUpdateLineTable(Widget w, XmTextPosition start, XmTextPosition end,
                            XmTextBlock block, Boolean update);
int _XmTextGetTotalLines(Widget w);
XmTextLineTable _XmTextGetLineTable(Widget w, int *total_lines);
}

#endif
