// Access levels and the access-log / user viewers page.
#include "FMain.h"

#include "ReferencePages.h"

#include "TestPage.h"

#include "AccessCodes.h"
#include "Prompts.h"
#include "ViewerFile.h"
#include "ViewerModel.h"
#include "ViewersPage.h"
#include "ViewsSuspended.h"
#include "WaitCursor.h"

#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>

// ---- access levels ----

void TFRM_Main::dxBarAmministratoreClick()
{
    // Cancel yields the empty text, which no code matches.
    const QString code = gl::prompts()
                             .inputText(QString(), QStringLiteral("Inserire password administrator"), QString(), true)
                             .value_or(QString());
    if (!code.isEmpty()) waitForAccessTry();
    switch (gl::views::tryAccessCode(code, QStringLiteral("window"))) {
    case gl::views::AccessLevel::Administrator:
        VisualizzaDatiAmministratore();
        break;
    case gl::views::AccessLevel::Manager:
        VisualizzaDatiGestore();
        break;
    case gl::views::AccessLevel::None:
        gl::prompts().message(QStringLiteral("Password non corretta"));
        break;
    }
}

void TFRM_Main::waitForAccessTry()
{
    const std::chrono::milliseconds wait = gl::views::accessWaitRemaining();
    if (wait.count() <= 0) return;
    gl::WaitCursor cursor;
    StatusBar->showMessage(
        QStringLiteral("Codice errato: attesa di %1 s prima del prossimo tentativo").arg((wait.count() + 999) / 1000));
    QEventLoop loop;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    StatusBar->clearMessage();
}

void TFRM_Main::reportAccessSettingsProblem()
{
    const QString problem = gl::views::accessSettingsProblem();
    if (!problem.isEmpty()) showReferenceNotes({problem}); // the status bar's notes, said once
}

void TFRM_Main::showAccessLog()
{
    pageAccessiLog->memTentativiAccesso->setPlainText(gl::views::accessLogText());
    pageAccessiLog->memTentativiAccesso->moveCursor(QTextCursor::End); // the newest try in view
}

void TFRM_Main::VisualizzaDatiAmministratore()
{
    VisualizzoTutteLeColonne(true);
    setPageTabVisible(pageFTP, true);
    setPageTabVisible(pageAccessiLog, true);
    showAccessLog();
}

void TFRM_Main::VisualizzaDatiGestore()
{
    setPageTabVisible(pageDatabase, true);
    setPageTabVisible(pageTest, true);
}

// ---- the shared open dialog ----

std::optional<QString> TFRM_Main::OpenPictureDialog1Execute()
{
    gl::FileDialogRequest req;
    req.filter = QStringLiteral("Dati|*.db");
    req.proposedName = OpenPictureDialog1FileName;
    const std::optional<QString> file = gl::prompts().openFile(req);
    // Remembered only on a choice, so a cancel keeps the earlier proposal. It is stored before the
    // caller opens the file, so a file that then fails to open is still proposed next time.
    if (file) OpenPictureDialog1FileName = *file;
    return file;
}

// ---- "Accessi Log" ----

void TFRM_Main::buildPageAccessiLog()
{
    onClick(pageAccessiLog->btnCaricaAccessi, &TFRM_Main::btnCaricaAccessiClick);
    onClick(pageAccessiLog->btnCaricaUser, &TFRM_Main::btnCaricaUserClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == pageAccessiLog) showAccessLog();
    });
}

void TFRM_Main::btnCaricaAccessiClick()
{
    loadChosenViewerFile(SQLConnectionAccessi, FDaccessi, *pageAccessiLog->dsAccessi);
}

void TFRM_Main::btnCaricaUserClick() { loadChosenViewerFile(SQLConnectionUser, FDuser, *pageAccessiLog->dsUser); }

// The three arguments must belong together: the reader has to be the one built over conn, as in
// the two callers above.
void TFRM_Main::loadChosenViewerFile(gl::sql::Connection &conn, gl::sql::TableReader &reader,
                                     gl::viewers::ViewerModel &model)
{
    // Updates resume on every way out, an error included; the error then
    // goes to the general report, and a cancelled dialog keeps the file on view.
    gl::ViewsSuspended hold(model);
    const std::optional<QString> file = OpenPictureDialog1Execute();
    // Returning here leaves the connection and the reader untouched.
    if (!file) return;
    gl::viewers::openViewerFile(conn, reader, model, *file);
}
