// The window's wording of the core's English errors: each text of the list
// in Italian with its own parts kept, nested "file: message" texts worded
// through, through a dictionary when one is given; texts not in the list as
// they stand. glacelog-cli installs no wording and keeps the English.
#include "ErrorTexts.h"
#include "Errors.h"
#include "Prompts.h"
#include "ScriptedPrompts.h"

#include <QtTest>

using namespace gl;

class TestErrorTexts : public QObject {
    Q_OBJECT
private slots:
    void italian_data();
    void italian();
    void throughTheDictionary();
    void errorReportUsesTheWording();
};

void TestErrorTexts::italian_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");
    QTest::newRow("folder without logs") << "no log files (logdb*.db) in /data/cab 1"
                                         << "nessun file di log (logdb*.db) in /data/cab 1";
    QTest::newRow("unlistable folder") << "/data/x: cannot list the folder: Permission denied"
                                       << "/data/x: impossibile leggere il contenuto della cartella: Permesso negato";
    QTest::newRow("file, then sqlite's own") << "logdb2.db: file is not a database"
                                             << "logdb2.db: il file non è un database";
    QTest::newRow("file, open error, sqlite's own")
        << "logdb2.db: Unable to open database file /d/logdb2.db: database disk image is malformed"
        << "logdb2.db: Impossibile aprire il file di database /d/logdb2.db: il file del database è danneggiato";
    QTest::newRow("a value that is not a date")
        << "/d/logdb2.db: row id 2, column Data: '04/04/2024' is not a date-time"
        << "/d/logdb2.db: riga id 2, colonna Data: '04/04/2024' non è una data e ora";
    QTest::newRow("a folder named as a log") << "logdb3.db: is a folder, not a log database"
                                             << "logdb3.db: è una cartella, non un database di letture";
    QTest::newRow("missing field of a table") << "cdsLog: Field 'door' not found"
                                              << "cdsLog: campo 'door' non trovato";
    QTest::newRow("parts holding %1 stay as they are") << "no log files (logdb*.db) in /tmp/%1%2"
                                                       << "nessun file di log (logdb*.db) in /tmp/%1%2";
    QTest::newRow("file: a message not in the list") << "logdb1.db: something else happened"
                                                     << "logdb1.db: something else happened";
    QTest::newRow("already Italian") << "Impossibile salvare il grafico in /x.jpg: disco pieno"
                                     << "Impossibile salvare il grafico in /x.jpg: disco pieno";
    // The conversion error of the code box is worded as the window has always shown it.
    QTest::newRow("not an integer") << "'x' is not a valid integer value"
                                    << "'x' is not a valid integer value";
}

void TestErrorTexts::italian()
{
    QFETCH(QString, english);
    QFETCH(QString, shown);
    QCOMPARE(shownErrorText(english), shown);
}

void TestErrorTexts::throughTheDictionary()
{
    // The forms go through the dictionary as forms: a row serves every folder.
    QStringList asked;
    const auto dictionary = [&](const QString &italian) {
        asked << italian;
        if (italian == u"nessun file di log (logdb*.db) in %1") return QStringLiteral("keine Logdateien in %1");
        return italian;
    };
    QCOMPARE(shownErrorText(QStringLiteral("no log files (logdb*.db) in /a"), dictionary),
             QStringLiteral("keine Logdateien in /a"));
    QCOMPARE(asked, QStringList{"nessun file di log (logdb*.db) in %1"});
    asked.clear();
    QCOMPARE(shownErrorText(QStringLiteral("f.db: file is not a database"), dictionary),
             QStringLiteral("f.db: il file non è un database"));
    QCOMPARE(asked, QStringList({"il file non è un database", "%1: %2"}));
}

void TestErrorTexts::errorReportUsesTheWording()
{
    ScriptedPrompts prompts;
    installPrompts(&prompts);
    const UserError e(QStringLiteral("no log files (logdb*.db) in /a"));
    reportError(e); // as glacelog-cli and logic tests see it: no wording installed
    setErrorWording([](const QString &t) { return shownErrorText(t); });
    reportError(e);
    setErrorWording({});
    reportError(e);
    installPrompts(nullptr);
    QCOMPARE(prompts.errors(), QStringList({"no log files (logdb*.db) in /a", "nessun file di log (logdb*.db) in /a",
                                            "no log files (logdb*.db) in /a"}));
}

QTEST_APPLESS_MAIN(TestErrorTexts)
#include "test_error_texts.moc"
