// The text widget as the find and replace steps see it (findtext.h).
#ifndef ZARVEX_EDITOR_TEXT_TARGET_H
#define ZARVEX_EDITOR_TEXT_TARGET_H

#include "findtext.h"

#include <Xm/Text.h>

#include <string>

class TextWidgetTarget : public SearchTarget {
public:
    explicit TextWidgetTarget(Widget text) : text_(text) {}

    std::string text() override
    {
        // A widget that gives nothing reads as empty.
        char *s = XmTextGetString(text_);
        std::string value = s ? s : "";
        XtFree(s);
        return value;
    }
    size_t length() override
    {
        const XmTextPosition last = XmTextGetLastPosition(text_);
        return last < 0 ? 0 : static_cast<size_t>(last);
    }
    std::string substring(size_t from, size_t count) override
    {
        // Read straight out of the widget's text into our buffer.
        std::string piece(count + 1, '\0');
        const int status = XmTextGetSubstring(text_, Pos(from), static_cast<int>(count), static_cast<int>(count + 1),
                                              &piece[0]);
        if (status == XmCOPY_FAILED) return std::string();
        piece.resize(std::char_traits<char>::length(piece.c_str()));
        return piece;
    }
    size_t cursor() override
    {
        // The "cursorPosition" resource, read without a walk of the
        // resource lists (twice per replacement).
        const XmTextPosition c = XmTextGetInsertionPosition(text_);
        return c < 0 ? 0 : static_cast<size_t>(c);
    }
    bool selection(size_t *left, size_t *right) override
    {
        XmTextPosition l = 0, r = 0;
        XmTextGetSelectionPosition(text_, &l, &r);
        *left = static_cast<size_t>(l < 0 ? 0 : l);
        *right = static_cast<size_t>(r < 0 ? 0 : r);
        char *s = XmTextGetSelection(text_);
        if (!s) return false;
        XtFree(s);
        return true;
    }
    void replace(size_t from, size_t to, const std::string &with) override
    {
        XmTextReplace(text_, Pos(from), Pos(to), const_cast<char *>(with.c_str()));
    }
    void select(size_t from, size_t to) override { XmTextSetSelection(text_, Pos(from), Pos(to), 0); }
    void set_cursor(size_t pos) override { XmTextSetInsertionPosition(text_, Pos(pos)); }

private:
    static XmTextPosition Pos(size_t p) { return static_cast<XmTextPosition>(p); }
    Widget text_;
};

#endif
