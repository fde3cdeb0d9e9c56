#pragma once
// Pages of a page control that the access levels hide. A hidden page must
// be out of reach of every input, not only out of the tab row: Qt's
// setTabVisible leaves a hidden tab selectable by the mouse wheel and the
// arrow keys on the tab bar, by Ctrl+Tab and by setCurrentIndex, and a
// widget on a page that is not shown can still take the keyboard focus
// through setFocus. So a hidden page's tab is also disabled (the tab bar's
// own walks skip disabled tabs), any change of the current page to a page
// whose tab is hidden is turned back at once, and the focus never rests on
// a widget of such a page. Whatever hides or shows a tab (this class or a
// plain setTabVisible), the guard keys on the tab's visible flag alone and
// brings the enabled flags in line before any input reaches the tabs, so it
// covers every page of the control.
#include <QObject>
#include <QPointer>

class QTabWidget;
class QWidget;

namespace gl::shell {

class HiddenPages : public QObject {
    Q_OBJECT
public:
    explicit HiddenPages(QTabWidget *tabs);

    // Shows or hides a page's tab in its place; showing does not select it.
    void setPageVisible(QWidget *page, bool visible);
    bool isPageVisible(QWidget *page) const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void syncEnabledFlags(); // every tab enabled exactly when visible
    void currentChanged(int index);
    void focusChanged(QWidget *old, QWidget *now);
    QWidget *hiddenPageOf(QWidget *w) const; // the hidden page holding w, or null
    QWidget *fallbackPage() const;           // the page to show instead of a hidden one

    QTabWidget *tabs_;
    QPointer<QWidget> lastShown_; // the last page shown whose tab was visible
};

} // namespace gl::shell
