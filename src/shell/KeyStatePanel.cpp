/*
 * Watches the whole application's events for lock and insert keys and paints the four states side
 * by side. The filter sits on qApp, so it sees keys whichever widget has the focus; it changes the
 * flags, and update() queues the paintEvent that reads them. Readable X indicators overwrite the
 * lock flags, otherwise key presses toggle them.
 */
#include "KeyStatePanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

// The X server's lock indicators; false when the window system is not X11.
// Defined at the end of the file: X11's macros must not meet Qt's names.
static bool readXkbIndicators(bool &caps, bool &num, bool &scroll);

KeyStatePanel::KeyStatePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KeyStatePanel"));
    qApp->installEventFilter(this);
    refreshFromSystem();
}

KeyStatePanel::~KeyStatePanel()
{
    if (qApp) qApp->removeEventFilter(this);
}

QStringList KeyStatePanel::texts() const
{
    // paintEvent pairs these with its own state array by index, so both must keep the same order.
    return {QStringLiteral("CAPS"), QStringLiteral("NUM"), QStringLiteral("SCRL"),
            insert_ ? QStringLiteral("INS") : QStringLiteral("OVR")};
}

void KeyStatePanel::refreshFromSystem()
{
    if (readXkbIndicators(caps_, num_, scroll_)) update();
}

bool KeyStatePanel::eventFilter(QObject *o, QEvent *e)
{
    // Lock keys pressed while another program was active did not pass through here, so the
    // indicators are read again.
    if (e->type() == QEvent::ApplicationActivate) {
        refreshFromSystem();
    } else if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o->isWidgetType()) {
        auto *k = static_cast<QKeyEvent *>(e);
        auto *to = static_cast<QWidget *>(o);
        // A key event nobody takes travels up the parent chain and passes this
        // filter once per widget: count it at its first widget only.
        const bool passingUp = e == lastKey_ && e->type() == lastKeyType_ && k->timestamp() == lastKeyStamp_ &&
                               lastReceiver_ && to->isAncestorOf(lastReceiver_);
        // Stored for a passing event too, so the next parent up is recognised as well. The event
        // pointer is compared but never followed; a later event can reuse the address, hence the
        // type and timestamp checks.
        lastKey_ = e;
        lastKeyType_ = e->type();
        lastKeyStamp_ = k->timestamp();
        lastReceiver_ = to;
        // Without the auto-repeat test, holding Insert down would keep flipping the state.
        if (!passingUp && !k->isAutoRepeat()) {
            const bool press = e->type() == QEvent::KeyPress;
            switch (k->key()) {
            case Qt::Key_Insert:
                if (press) insert_ = !insert_;
                break;
            case Qt::Key_CapsLock:
            case Qt::Key_NumLock:
            case Qt::Key_ScrollLock:
                // The read runs on press and release alike. Only when it fails does the press
                // toggle the flag: from off, press gives on and release leaves it on.
                if (!readXkbIndicators(caps_, num_, scroll_) && press) {
                    bool &b = k->key() == Qt::Key_CapsLock ? caps_ : k->key() == Qt::Key_NumLock ? num_ : scroll_;
                    b = !b;
                }
                break;
            default:
                break;
            }
            update();
        }
    }
    return QWidget::eventFilter(o, e);
}

void KeyStatePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QStringList t = texts();
    // As the Insert key toggles: off = "INS" (inserting), on = "OVR".
    const bool on[4] = {caps_, num_, scroll_, !insert_};
    const QColor dim(0x8c, 0x8c, 0x8c);
    const QColor lit = palette().color(QPalette::Active, QPalette::WindowText);
    const int w = width() / 4;
    for (int i = 0; i < 4; ++i) {
        // The last cell takes the remainder of the division: width 103 gives cells of 25, 25, 25
        // and 28.
        const QRect r(i * w, 0, i == 3 ? width() - 3 * w : w, height());
        p.setPen(on[i] ? lit : dim);
        QFont f = font();
        f.setBold(on[i]);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, t[i]);
    }
}

#ifdef GLACELOG_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>

static bool readXkbIndicators(bool &caps, bool &num, bool &scroll)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *dpy = x11 ? x11->display() : nullptr;
    if (!dpy) return false;
    const auto lit = [dpy](const char *name) {
        Bool on = False;
        // True looks the name up without creating it; a name unknown to the server gives None and
        // reads as off.
        const Atom a = XInternAtom(dpy, name, True);
        return a != None && XkbGetNamedIndicator(dpy, a, nullptr, &on, nullptr, nullptr) && on;
    };
    caps = lit("Caps Lock");
    num = lit("Num Lock");
    scroll = lit("Scroll Lock");
    return true;
}
#else
static bool readXkbIndicators(bool &, bool &, bool &) { return false; }
#endif
