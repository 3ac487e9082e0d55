// Records kept for each display, dropped when the display is closed: a
// display opened later may get the closed one's address.  One thread.
#ifndef ZARVEX_WIDGETS_TRANSFER_PER_DISPLAY_H
#define ZARVEX_WIDGETS_TRANSFER_PER_DISPLAY_H

#include <X11/Xlib.h>

#include <memory>
#include <utility>
#include <vector>

extern "C" {
// Declared only in Xlib's internal header.
int (*XESetCloseDisplay(Display *, int, int (*)(Display *, XExtCodes *)))(Display *, XExtCodes *);
}

namespace zvcommon {

// `Record` has a member `Display *dpy`.
template <typename Record>
class PerDisplay {
  public:
    static Record *Find(Display *dpy) {
        for (auto &r : All())
            if (r->dpy == dpy) return r.get();
        return nullptr;
    }

    // Keeps `record` until its display is closed.
    static Record *Keep(std::unique_ptr<Record> record) {
        Display *dpy = record->dpy;
        Record *kept = record.get();
        All().push_back(std::move(record));
        if (XExtCodes *codes = XAddExtension(dpy)) XESetCloseDisplay(dpy, codes->extension, Forget);
        return kept;
    }

  private:
    static std::vector<std::unique_ptr<Record>> &All() {
        static std::vector<std::unique_ptr<Record>> all;
        return all;
    }

    static int Forget(Display *dpy, XExtCodes *) {
        auto &all = All();
        for (auto it = all.begin(); it != all.end(); ++it)
            if ((*it)->dpy == dpy) {
                all.erase(it);
                break;
            }
        return 0;
    }
};

}  // namespace zvcommon

#endif
