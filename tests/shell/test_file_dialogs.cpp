// The program's file dialogs choose a file and do nothing else: Qt's own
// dialog, read-only, so its context menu cannot rename, delete or create
// anything; and nothing is saved into the settings folder.
#include "Errors.h"
#include "FMainTestSurface.h"
#include "QtPrompts.h"
#include "SettingsFolder.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <QListView>
#include <QMenu>
#include <memory>

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void readOnly_data();
    void readOnly();
    void settingsFolderRefused_data();
    void settingsFolderRefused();
    void commandsRefuseTheSettingsFolder_data();
    void commandsRefuseTheSettingsFolder();
};

void TestFileDialogs::readOnly_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestFileDialogs::readOnly()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logdb1.db"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    gl::FileDialogRequest req;
    req.filter = QStringLiteral("Dati|*.db");
    req.directory = dir.path();
    req.proposedName = file;
    const std::unique_ptr<QFileDialog> dlg =
        save ? gl::QtPrompts::saveDialog(req, nullptr) : gl::QtPrompts::openDialog(req, QString(), nullptr);
    QVERIFY(dlg->testOption(QFileDialog::ReadOnly));
    QVERIFY(dlg->testOption(QFileDialog::DontUseNativeDialog)); // the platform's dialog ignores ReadOnly
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QTRY_COMPARE(dlg->selectedFiles().value(0), file);
    auto *model = dlg->findChild<QFileSystemModel *>();
    QVERIFY(model);
    QVERIFY(model->isReadOnly());

    // The context menu over the file, as the user opens it: nothing in it
    // may change the folder.
    auto *view = dlg->findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    const QModelIndex item = model->index(file);
    QVERIFY(item.isValid());
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction *a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) offered << a->objectName();
        menu->close();
    });
    emit view->customContextMenuRequested(
        view->visualRect(view->model()->index(item.row(), 0, view->rootIndex())).center());
    QCOMPARE(offered, QStringList{QStringLiteral("qt_show_hidden_action")});
    QVERIFY(QFile::exists(file));
    dlg->reject();
}

void TestFileDialogs::settingsFolderRefused_data()
{
    // A path below the user configuration folder, and whether it is refused.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    QTest::newRow("settings file") << "Glacelog/Glacelog.ini" << true;
    QTest::newRow("report in the folder") << "Glacelog/report.pdf" << true;
    QTest::newRow("below the folder") << "Glacelog/sub/x.xlsx" << true;
    QTest::newRow("dot-dot back into it") << "other/../Glacelog/x.png" << true;
    QTest::newRow("through a link to it") << "link/x.pdf" << true;
    QTest::newRow("the configuration folder") << "Glacelog.pdf" << false;
    QTest::newRow("a folder of a similar name") << "Glacelog2/x.pdf" << false;
}

void TestFileDialogs::settingsFolderRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCOMPARE(gl::settingsFolder(), config.filePath(QStringLiteral("Glacelog")));
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Glacelog"))));
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("other"))));
    QVERIFY(QFile::link(config.filePath(QStringLiteral("Glacelog")), config.filePath(QStringLiteral("link"))));
    const QString target = config.filePath(path);
    QCOMPARE(gl::insideSettingsFolder(target), refused);
    if (refused) QVERIFY_THROWS_EXCEPTION(gl::UserError, gl::refuseSettingsFolderTarget(target));
    else gl::refuseSettingsFolderTarget(target);
}

void TestFileDialogs::commandsRefuseTheSettingsFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("Export Excel") << "export"
                                  << "Glacelog.xlsx";
    QTest::newRow("Rapporto PDF") << "report"
                                  << "Glacelog.pdf";
    QTest::newRow("Salva Grafico") << "chart"
                                   << "Glacelog.png";
}

void TestFileDialogs::commandsRefuseTheSettingsFolder()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QTemporaryDir config, work;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString old = QDir::currentPath();
    QDir::setCurrent(work.path());
    gl::test::createReferenceDb(work.filePath(QStringLiteral("Glacelog.db")));
    QVERIFY(QDir().mkpath(gl::settingsFolder()));
    const QString target = gl::settingsFolder() + QLatin1Char('/') + file;
    {
        gl::test::PromptsScope ps;
        TFRM_Main w;
        w.show();
        ps.prompts.answerFile(target);
        // Through the handler boundary the window's buttons go through.
        gl::guarded([&] {
            if (command == u"export") surface(w).dxBarExportExcelClick();
            else if (command == u"report") surface(w).dxBarRapportoPDF()->click();
            else surface(w).btnSalvaGraficoClick();
        });
        QCOMPARE(ps.prompts.errors().size(), 1);
        QVERIFY2(ps.prompts.errors()[0].contains(QLatin1String("cartella delle impostazioni")),
                 qPrintable(ps.prompts.errors()[0]));
    }
    QDir::setCurrent(old);
    QCOMPARE(QDir(gl::settingsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
