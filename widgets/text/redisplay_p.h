/*
 * XmText, visible lines, redisplay and the edit path (redisplay.cpp,
 * public.cpp): invalidation, the deferred redisplay, the verify and
 * value-changed callbacks and the replacement every edit goes through.
 */
#ifndef ZARVEX_WIDGETS_TEXT_REDISPLAY_P_H
#define ZARVEX_WIDGETS_TEXT_REDISPLAY_P_H

#include "text_p.h"

namespace zvtext {
// The deferred redisplay: draws what changes recorded, unless redisplay
// is disabled, the widget is unrealized or already redisplaying.
void Redisplay(XmTextWidget tw);
// True for the toolkit's text field: the public functions hand it on.
bool IsTextField(Widget w);
}  // namespace zvtext

extern "C" {
void _XmTextInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos,
                       long delta);
void _XmTextDisableRedisplay(XmTextWidget tw, Boolean losesbackingstore);
void _XmTextEnableRedisplay(XmTextWidget tw);
void _XmTextSetTopCharacter(Widget w, XmTextPosition top_character);
Boolean _XmTextModifyVerify(XmTextWidget tw, XEvent *event, XmTextPosition *start,
                            XmTextPosition *end, XmTextPosition *cursorPos, XmTextBlock block,
                            XmTextBlock newblock, Boolean *freeBlock);
void _XmTextValueChanged(XmTextWidget tw, XEvent *event);
void _XmTextSetCursorPosition(Widget w, XmTextPosition position);
void _XmTextMarkRedraw(XmTextWidget tw, XmTextPosition left, XmTextPosition right);
int _XmTextNumLines(XmTextWidget tw);
void _XmTextLineInfo(XmTextWidget tw, int line, XmTextPosition *startpos, LineTableExtra *extra);
int _XmTextPosToLine(XmTextWidget tw, XmTextPosition position);
void _XmTextReplace(Widget w, XmTextPosition from, XmTextPosition to, char *value,
                    Boolean is_wchar);
void _XmTextSetString(Widget w, char *value);
int _XmTextGetSubstring(Widget w, XmTextPosition start, int num_chars, int buf_size,
                        char *buffer, Boolean want_wchar);
int _XmTextCountCharacters(char *str, int num_count_bytes);
}

#endif
