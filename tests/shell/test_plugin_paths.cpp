// Qt never looks for plugins in the folder of the executable (where "Import
// FTP" writes the site folders): the programs that create a Q*Application
// are run with Qt's plugin loader reporting each folder it searches, and a
// platform that does not exist, so that they stop right after the search.
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestPluginPaths : public QObject {
    Q_OBJECT
private slots:
    void programFolderNotSearched_data();
    void programFolderNotSearched();
};

void TestPluginPaths::programFolderNotSearched_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("glacelog") << QStringLiteral(GLACELOG_WINDOW);
    QTest::newRow("glacelog-report") << QStringLiteral(GLACELOG_REPORT);
}

void TestPluginPaths::programFolderNotSearched()
{
    QFETCH(QString, program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    env.remove(QStringLiteral("QT_PLUGIN_PATH"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {});
    QVERIFY(p.waitForFinished(60000));
    QStringList searched;
    for (const QString &line : QString::fromLocal8Bit(p.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("checking directory path"))) searched << line;
    // The platform plugins were looked for, in the system's folder only.
    QVERIFY2(!searched.isEmpty(), "the plugin loader said nothing");
    QVERIFY(std::any_of(searched.begin(), searched.end(),
                        [](const QString &l) { return l.contains(QLatin1String("/platforms")); }));
    const QString folder = QFileInfo(program).canonicalPath() + QLatin1Char('/');
    for (const QString &l : searched) QVERIFY2(!l.contains(folder), qPrintable(l));
}

QTEST_GUILESS_MAIN(TestPluginPaths)
#include "test_plugin_paths.moc"
