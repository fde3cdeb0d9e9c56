// Access levels and the access-log / user viewers page.
#include "FMain.h"

#include "ReferencePages.h"

#include "TestPage.h"

#include "AccessCodes.h"
#include "Prompts.h"
#include "ViewerFile.h"
#include "ViewerGrid.h"
#include "ViewerLayout.h"
#include "ViewerModel.h"
#include "ViewsSuspended.h"
#include "WaitCursor.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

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
    memTentativiAccesso->setPlainText(gl::views::accessLogText());
    memTentativiAccesso->moveCursor(QTextCursor::End); // the newest try in view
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
    if (file) OpenPictureDialog1FileName = *file;
    return file;
}

// ---- "Accessi Log" ----

void TFRM_Main::buildPageAccessiLog()
{
    auto *h = new QHBoxLayout(pageAccessiLog);
    const auto group = [this, h](QGroupBox *&box, const char *boxName, const QString &caption, QPushButton *&button,
                                 const char *buttonName, const QString &buttonCaption, QTableView *&grid,
                                 const char *gridName, gl::viewers::ViewerModel *&model,
                                 const gl::viewers::ViewerLayout &layout, void (TFRM_Main::*handler)()) {
        box = new QGroupBox(caption, pageAccessiLog);
        box->setObjectName(QString::fromLatin1(boxName));
        auto *v = new QVBoxLayout(box);
        button = new QPushButton(buttonCaption, box);
        button->setObjectName(QString::fromLatin1(buttonName));
        connect(button, &QPushButton::clicked, this, [this, handler] { gl::guarded([&] { (this->*handler)(); }); });
        v->addWidget(button, 0, Qt::AlignLeft);
        grid = new QTableView(box);
        grid->setObjectName(QString::fromLatin1(gridName));
        model = new gl::viewers::ViewerModel(layout, grid);
        gl::viewers::setupViewerGrid(grid, model);
        v->addWidget(grid, 1);
        h->addWidget(box, 1);
    };
    group(gbAccessi, "gbAccessi", QStringLiteral("Accessi"), btnCaricaAccessi, "btnCaricaAccessi",
          QStringLiteral("Carica Accessi"), cxGridDBTableView4, "cxGridDBTableView4", dsAccessi,
          gl::viewers::accessLogLayout(), &TFRM_Main::btnCaricaAccessiClick);
    group(gbUsers, "gbUsers", QStringLiteral("Users"), btnCaricaUser, "btnCaricaUser", QStringLiteral("Carica Users"),
          cxGridDBTableView5, "cxGridDBTableView5", dsUser, gl::viewers::userLayout(), &TFRM_Main::btnCaricaUserClick);

    // The program's own log of access tries: time (UTC), where, level, outcome.
    gbTentativiAccesso = new QGroupBox(QStringLiteral("Tentativi di accesso"), pageAccessiLog);
    gbTentativiAccesso->setObjectName(QStringLiteral("gbTentativiAccesso"));
    auto *v = new QVBoxLayout(gbTentativiAccesso);
    memTentativiAccesso = new QPlainTextEdit(gbTentativiAccesso);
    memTentativiAccesso->setObjectName(QStringLiteral("memTentativiAccesso"));
    memTentativiAccesso->setReadOnly(true);
    memTentativiAccesso->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The log's fields are tab-separated: columns about a level's name wide.
    memTentativiAccesso->setTabStopDistance(
        memTentativiAccesso->fontMetrics().horizontalAdvance(QStringLiteral("administrator ")));
    v->addWidget(memTentativiAccesso, 1);
    h->addWidget(gbTentativiAccesso, 2);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == pageAccessiLog) showAccessLog();
    });
}

void TFRM_Main::btnCaricaAccessiClick() { loadChosenViewerFile(SQLConnectionAccessi, FDaccessi, *dsAccessi); }

void TFRM_Main::btnCaricaUserClick() { loadChosenViewerFile(SQLConnectionUser, FDuser, *dsUser); }

void TFRM_Main::loadChosenViewerFile(gl::sql::Connection &conn, gl::sql::TableReader &reader,
                                     gl::viewers::ViewerModel &model)
{
    // Updates resume on every way out, an error included; the error then
    // goes to the general report, and a cancelled dialog keeps the file on view.
    gl::ViewsSuspended hold(model);
    const std::optional<QString> file = OpenPictureDialog1Execute();
    if (!file) return;
    gl::viewers::openViewerFile(conn, reader, model, *file);
}
