// The mail composer mode (a window for one message: a header template,
// Send, Reset and Close under the text) and the mail-arrival notifier,
// plus the modes' entries from the editor's dispatcher.
#include "remnants.h"

#include "editor.h"
#include "fileio.h"
#include "runner.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/Text.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

unsigned char composer_mode = 0;

namespace {

// Null until create_send_buttons() makes the button; set_sensitive() ignores a null widget.
Widget send_widget = nullptr;

XtPointer code_data(int code) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)); }

// Runs the send program on the saved file, the path as its one argument.
void send_file(const char *path)
{
    if (!path) return;
    // Send stays off until composer_text_changed() turns it on again, so one text is not sent
    // twice by a second press.
    set_sensitive(send_widget, False);
    zv::RunResult r = zv::run({"send", path});
    if (!r.started) std::fprintf(stderr, "zarvex: %s\n", r.error.c_str());
    hide_busy_cursor();
}

// The send program is given a path, not the widget's text, so the save has to come first.
void send_command()
{
    show_busy_cursor();
    if (!save_file(current_file)) {
        // Nothing is sent that the user did not see saved.
        show_save_error("");
        hide_busy_cursor();
        return;
    }
    send_file(current_file);
}

// Carries the status command's output from one check_new_mail() to the next. Null until
// mail_check_file_name() makes it, and again after notifier_reset().
std::unique_ptr<zv::TempFile> status_file;

}  // namespace

// ---------------------------------------------------------------------------
// The editor's branches
// ---------------------------------------------------------------------------

bool remnant_menu_command(Widget w, int code)
{
    // Tested before composer_mode, so links work in either mode. The range test relies on the link
    // codes lying together between these two.
    if (hypertext_mode && code >= LINK_NEW_PROCESS && code <= LINK_BACK) {
        follow_link(w, code);
        return true;
    }
    if (!composer_mode) return false;
    switch (code) {
    case COMPOSER_SEND:
        send_command();
        return true;
    case COMPOSER_CLOSE:
        close_file();
        std::exit(0);
    case COMPOSER_RESET:
        if (write_mail_template()) {
            set_undo_label("Undo Reset");
            set_sensitive(items.undo, True);
            // Taken after the reload: undo_to_previous() hands this snapshot on to undo_previous,
            // so a second Undo brings the template back.
            snapshot_current();
        }
        return true;
    default:
        return false;
    }
}

void composer_after_save()
{
    if (composer_mode) send_file(current_file);
}

void composer_text_changed()
{
    if (composer_mode) set_sensitive(send_widget, True);
}

// In composer mode plain is not called; create_send_buttons() makes the text itself.
Widget remnant_main_text(Widget form, Widget (*plain)(Widget))
{
    return composer_mode ? create_send_buttons(form) : plain(form);
}

// ---------------------------------------------------------------------------
// Composer
// ---------------------------------------------------------------------------

Widget send_button() { return send_widget; }

Widget create_send_buttons(Widget form)
{
    // The document's text as the editor makes it, then the buttons.
    Widget text = create_main_text(form);

    struct Button {
        const char *name;
        int left, right, code;
    };
    // name                 left right code
    static const Button buttons[] = {
        {"zsendCloseButton", 21, 30, COMPOSER_CLOSE},
        {"zsendSendButton",  1,  10, COMPOSER_SEND},
        {"zsendResetButton", 11, 20, COMPOSER_RESET},
    };
    // On a form's default base of 100 the buttons fill the strip from 91 to 100. From the left
    // they stand Send, Reset, Close, whatever the table's order.
    for (const Button &b : buttons) {
        Widget w = XtVaCreateManagedWidget(
            b.name, xmPushButtonGadgetClass, form, XmNtopAttachment, XmATTACH_POSITION, XmNbottomAttachment,
            XmATTACH_POSITION, XmNleftAttachment, XmATTACH_POSITION, XmNrightAttachment, XmATTACH_POSITION,
            XmNtopPosition, 91, XmNbottomPosition, 100, XmNleftPosition, b.left, XmNrightPosition, b.right, nullptr);
        // The code travels in the pointer itself, so there is nothing to free.
        XtAddCallback(w, XmNactivateCallback, menu_callback, code_data(b.code));
        if (b.code == COMPOSER_SEND) send_widget = w;
    }
    return text;
}

std::string signature()
{
    const char *home = std::getenv("HOME");
    std::string sig;
    if (home) read_whole_file(std::string(home) + "/.sig", sig);
    return sig;
}

std::string mail_template() { return "To: \nCc: \nSubject: \n----------\n\n" + signature(); }

// The template reaches the widget through the file: it is written to current_file, then loaded
// from there, so both hold the same text. False means nothing was loaded.
bool write_mail_template()
{
    if (!current_file) return false;
    const std::string text = mail_template();
    // A file that cannot be written leaves the document as it is.
    const WriteError e = write_document(current_file, text);
    if (e != WriteError::none) {
        std::fputs(write_error_message(e), stderr);
        show_save_error("");
        return false;
    }
    load_file(0);
    // Position 4 is just after "To: ", where the recipient is typed. It is set after the load,
    // which replaces the text.
    if (main_text) XmTextSetInsertionPosition(main_text, 4);
    return true;
}

// ---------------------------------------------------------------------------
// Notifier
// ---------------------------------------------------------------------------

Notifier &notifier()
{
    static Notifier n;
    return n;
}

// Makes the file at the first call and returns the same path afterwards. A failed attempt leaves
// status_file null, so the next call tries again.
std::string mail_check_file_name()
{
    if (!status_file) {
        auto f = std::make_unique<zv::TempFile>("zbiffer");
        if (!f->ok()) {
            std::fprintf(stderr, "zarvex: %s\n", f->error().c_str());
            return "";
        }
        status_file = std::move(f);
    }
    return status_file->path();
}

// Three seconds for each second left in the minute: 0 gives 180000 ms, 45 gives 45000, 59 gives
// 3000. The remainder is brought into 0 to 59, so the delay is never zero.
unsigned long next_check_delay(int seconds)
{
    int s = seconds % 60;
    if (s < 0) s += 60;
    return 3000ul * static_cast<unsigned long>(60 - s);
}

void set_icon_pixmap(Pixmap p)
{
    if (p == None || !top_level_shell || !XtIsRealized(top_level_shell)) return;
    Display *dpy = XtDisplay(top_level_shell);
    Window win = XtWindow(top_level_shell);
    // XSetWMHints replaces the whole property, so the hints already there are copied and the icon
    // is added to them.
    XWMHints *old = XGetWMHints(dpy, win);
    XWMHints hints{};
    if (old) {
        hints = *old;
        XFree(old);
    }
    hints.flags |= IconPixmapHint;
    hints.icon_pixmap = p;
    XSetWMHints(dpy, win, &hints);
}

// Each check reads what the command started by an earlier check has written, then starts the
// command again in the background. The editor does not wait for it, and news shows one check late.
extern "C" void check_new_mail(XtPointer client, XtIntervalId *)
{
    guarded("check_new_mail", [client] {
        Notifier &n = notifier();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);

        std::string line = "no file";
        if (status_file && status_file->ok()) {
            line = status_file->contents();
            line = line.substr(0, line.find('\n'));
            if (line.size() > 299) line.resize(299);
        }
        const bool mail = line.compare(0, 8, "You have") == 0;
        // The icon and indicator change when the state does; force makes one check apply them even
        // if it has not.
        if (mail && (!n.shown || n.force)) {
            set_icon_pixmap(n.new_mail_icon);
            if (n.indicator) XtManageChild(n.indicator);
            n.shown = 1;
        } else if (!mail && (n.shown || n.force)) {
            set_icon_pixmap(n.no_mail_icon);
            if (n.indicator) XtUnmanageChild(n.indicator);
            n.shown = 0;
        }
        n.force = 0;

        // An Xt timeout fires once, so it is set again here, ahead of the returns below, which
        // would otherwise end the checks.
        if (top_level_shell)
            n.timer = XtAppAddTimeOut(XtWidgetToApplicationContext(top_level_shell), next_check_delay(local.tm_sec),
                                      check_new_mail, client);

        // The call to mail_check_file_name() also creates the file, so status_file is not null
        // below.
        if (n.status_command.empty() || mail_check_file_name().empty()) return;
        const int fd = status_file->fd();
        // Emptied and rewound after the old line was read, so that the new output starts at the
        // beginning.
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return;
        zv::RunOptions o;
        o.out = fd;
        o.discard_err = true;
        zv::RunResult r = zv::run_background(zv::shell_argv(n.status_command, {}), o);
        if (!r.started) std::fprintf(stderr, "zarvex: %s\n", r.error.c_str());
    });
}

void notifier_reset()
{
    Notifier &n = notifier();
    set_icon_pixmap(n.no_mail_icon);
    // With shown at 0, the next check that finds mail puts the icon up again.
    n.shown = 0;
    if (n.indicator) XtUnmanageChild(n.indicator);
    status_file.reset();  // deletes the file
}
