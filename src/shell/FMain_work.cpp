// Long work of the window on a worker thread: the export, the report and
// the chart's table. The import has its own bar on "Dati" (FMain_import.cpp).
#include "FMain.h"

#include "DatiPage.h"
#include "WindowWork.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>

bool TFRM_Main::refusedWhileBusy()
{
    if (!loading_ && !working_) return false;
    StatusBar->showMessage(
        traduciTesto(loading_ ? QStringLiteral("Caricamento in corso") : QStringLiteral("Operazione in corso")), 3000);
    return true;
}

bool TFRM_Main::workApart(const gl::Work &work)
{
    // One piece of work at a time: the chart built after an import runs
    // inside the import's tail, never beside another worker.
    if (working_) return gl::runHere(work);
    const gl::shell::BusyFlag busy(working_);
    return gl::shell::runApart(
        {pbLavoro, btnAnnullaLavoro}, [this](QObject *o, QEvent *e) { return refusesInputWhileWorking(o, e); },
        [this, &work](const gl::WorkProgress &progress) {
            if (workStartHook_) workStartHook_();
            return work(progress);
        });
}

bool TFRM_Main::workHere(const gl::Work &work)
{
    if (working_) return gl::runHere(work);
    const gl::shell::BusyFlag busy(working_);
    return gl::shell::runAnswering(
        {pbLavoro, btnAnnullaLavoro}, [this](QObject *o, QEvent *e) { return refusesInputWhileWorking(o, e); }, work);
}

bool TFRM_Main::refusesInputWhileWorking(QObject *o, QEvent *e)
{
    // The close box waits for the work too: what it writes is left whole.
    if (o == this && e->type() == QEvent::Close) {
        e->ignore();
        refusedWhileBusy();
        return true;
    }
    if (!gl::shell::isUserInput(e)) return false;
    if (!o->isWidgetType()) { // a shortcut's or an action's
        if (e->type() != QEvent::Shortcut) return false;
        refusedWhileBusy();
        return true;
    }
    auto *w = static_cast<QWidget *>(o);
    if (w->window() != this) return false; // another window's (a message box)
    // Either "Annulla": work may run inside an import's tail, and an import's bar go on meanwhile.
    if (w == btnAnnullaLavoro || w == pageDati->btnAnnullaCaricamento) return false;
    // Looking is allowed: another page, the grids scrolled. Nothing of that
    // changes what the work reads.
    for (QWidget *p = w; p && p != this; p = p->parentWidget()) {
        if (qobject_cast<QTabBar *>(p) || qobject_cast<QScrollBar *>(p)) return false;
        if (e->type() == QEvent::Wheel && qobject_cast<QAbstractItemView *>(p)) return false;
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress || e->type() == QEvent::Wheel)
        refusedWhileBusy();
    return true;
}
