#include "HiddenPages.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

namespace gl::shell {

HiddenPages::HiddenPages(QTabWidget *tabs) : QObject(tabs), tabs_(tabs), lastShown_(tabs->currentWidget())
{
    connect(tabs_, &QTabWidget::currentChanged, this, &HiddenPages::currentChanged);
    connect(qApp, &QApplication::focusChanged, this, &HiddenPages::focusChanged);
    tabs_->installEventFilter(this);
    tabs_->tabBar()->installEventFilter(this);
}

bool HiddenPages::eventFilter(QObject *, QEvent *e)
{
    // A tab shown or hidden by a plain setTabVisible (not through this class)
    // gets its enabled flag before any input can walk the tabs.
    switch (e->type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        syncEnabledFlags();
        break;
    default:
        break;
    }
    return false;
}

void HiddenPages::syncEnabledFlags()
{
    QTabBar *bar = tabs_->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabEnabled(i) != bar->isTabVisible(i)) bar->setTabEnabled(i, bar->isTabVisible(i));
}

void HiddenPages::setPageVisible(QWidget *page, bool visible)
{
    const int i = tabs_->indexOf(page);
    if (i < 0) return;
    // The tab bar's own flag only: QTabWidget::setTabEnabled would also disable
    // the page's widgets, and the window's own commands still write to them
    // while the page is out of reach (the download lists into the Test page).
    tabs_->setTabVisible(i, visible);
    syncEnabledFlags();
    // Hiding the page on view: another one takes its place.
    if (!visible && tabs_->currentIndex() == i) currentChanged(i);
}

bool HiddenPages::isPageVisible(QWidget *page) const
{
    const int i = tabs_->indexOf(page);
    return i >= 0 && tabs_->isTabVisible(i);
}

QWidget *HiddenPages::fallbackPage() const
{
    if (lastShown_ && isPageVisible(lastShown_)) return lastShown_;
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->isTabVisible(i)) return tabs_->widget(i);
    return nullptr;
}

void HiddenPages::currentChanged(int index)
{
    if (index < 0) return;
    if (tabs_->isTabVisible(index)) {
        lastShown_ = tabs_->widget(index);
        return;
    }
    // Turned back inside the same change, before anything is painted or any
    // further event reaches the page.
    if (QWidget *back = fallbackPage(); back && back != tabs_->widget(index)) tabs_->setCurrentWidget(back);
}

QWidget *HiddenPages::hiddenPageOf(QWidget *w) const
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        const int i = tabs_->indexOf(p);
        if (i >= 0) return tabs_->isTabVisible(i) ? nullptr : p;
        if (p == tabs_) return nullptr;
    }
    return nullptr;
}

void HiddenPages::focusChanged(QWidget *old, QWidget *now)
{
    if (!now || !hiddenPageOf(now)) return;
    // Back where it was, or onto the page control itself.
    if (old && old != now && !hiddenPageOf(old) && old->isVisible() && old->isEnabled())
        old->setFocus(Qt::OtherFocusReason);
    else now->clearFocus();
}

} // namespace gl::shell
