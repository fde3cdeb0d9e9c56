// glacelog-cli decode against a real reference database.
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// Runs the real command-line program as a child process and compares what it prints and returns.
// initTestCase fills one temporary directory with reference files, and the later tests start the
// program on those files or add their own, so they depend on that set-up. Output is checked
// through pipes, through a terminal, and against a database that another connection holds open.
class TestCliDecode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Numbers 28 and 29 pair with the two lowest bits of a VANO code: 3 selects both, 1
        // selects only 29. For MONITOR, number 0 pairs with 0x800000, the leftmost of the 24 bits
        // printed. The FR text carries an escape character and a line feed for the
        // control-character cases.
        gl::test::createReferenceDb(
            dir.filePath(QStringLiteral("Glacelog.db")),
            {QStringLiteral("INSERT INTO Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) "
                            "VALUES ('IT','VANO',28,'Sonda guasta'), ('IT','VANO',29,'Porta aperta'),"
                            "('EN','MONITOR',0,'Monitor fault'),"
                            "('FR','VANO',29,'Porte' || char(27) || '[2J' || char(10) || 'ouverte')")});
        QDir(dir.path()).mkdir(QStringLiteral("other"));
        QFile::copy(dir.filePath(QStringLiteral("Glacelog.db")), dir.filePath(QStringLiteral("other/ref.db")));
        gl::test::createReferenceDb(dir.filePath(QStringLiteral("other/noerrori.db")),
                                    {QStringLiteral("DROP TABLE Errori")});
    }
    void decode_data();
    void decode();
    void walReferenceLeftAsItIs();
    void controlCharactersOnATerminal_data();
    void controlCharactersOnATerminal();

private:
    QTemporaryDir dir;
};

void TestCliDecode::decode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("messages in position order") << QStringList{"3", "--family", "VANO", "--lang", "IT"} << 0
                                                << "0000 0000 0000 0000 0000 0011\nSonda guasta\nPorta aperta\n"
                                                << "";
    QTest::newRow("options in any order, other file")
        << QStringList{"--lang", "EN", "--refdb", "other/ref.db", "--family", "MONITOR", "0x800000"} << 0
        << "1000 0000 0000 0000 0000 0000\nMonitor fault\n"
        << "";
    // -1 has every bit set, yet only the low 24 are printed. No DE message matches, so the bit
    // line stands alone and the exit code is still 0.
    QTest::newRow("negative code, no messages")
        << QStringList{"-1", "--family", "VANO", "--lang", "DE"} << 0 << "1111 1111 1111 1111 1111 1111\n"
        << "";
    QTest::newRow("bad code") << QStringList{"tre", "--family", "VANO", "--lang", "IT"} << 1 << ""
                              << "glacelog-cli: 'tre' is not a valid integer value\n";
    QTest::newRow("missing file is not created")
        << QStringList{"3", "--family", "VANO", "--lang", "IT", "--refdb", "nope.db"} << 1 << ""
        << "glacelog-cli: Reference database not found: nope.db\n";
    QTest::newRow("an error of the file names it")
        << QStringList{"3", "--family", "VANO", "--lang", "IT", "--refdb", "other/noerrori.db"} << 1 << ""
        << "glacelog-cli: other/noerrori.db: no such table: errori\n";
    QTest::newRow("messages through a pipe are the file's bytes")
        << QStringList{"1", "--family", "VANO", "--lang", "FR"} << 0
        << "0000 0000 0000 0000 0000 0001\nPorte\x1b[2J\nouverte\n"
        << "";
    // Exit code 2 marks an incomplete command line, answered with the usage text; a bad value or
    // file gives 1.
    QTest::newRow("language missing") << QStringList{"3", "--family", "VANO"} << 2 << ""
                                      << "usage: glacelog-cli decode CODE --family FAMILY --lang LANG [--refdb FILE]\n";
}

void TestCliDecode::decode()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QProcess p;
    // The default Glacelog.db and the relative --refdb paths both resolve against this directory.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("decode")} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), error);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), output);
    QCOMPARE(p.exitCode(), exitCode);
    // SQLite's plain open creates an absent file, so after each row nope.db must still be absent.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nope.db"))));
}

void TestCliDecode::walReferenceLeftAsItIs()
{
    // A reference database in WAL mode, with its latest rows still in the -wal file.
    const QString ref = dir.filePath(QStringLiteral("other/wal.db"));
    gl::test::createReferenceDb(ref, {QStringLiteral("PRAGMA journal_mode = WAL")});
    sqlite3 *w = nullptr;
    QCOMPARE(sqlite3_open(ref.toUtf8().constData(), &w), SQLITE_OK);
    // Automatic checkpoints are off and w stays open, because a checkpoint, or the last connection
    // closing, would move the new row into the main file. Decoding that row then proves that the
    // program reads the -wal file.
    QCOMPARE(sqlite3_exec(w,
                          "PRAGMA wal_autocheckpoint = 0; INSERT INTO Errori (Lingua, Tipologia, Bit_Numero, "
                          "Bit_Errore) VALUES ('IT','VANO',29,'Porta aperta')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const QByteArray before = gl::test::fileHash(ref), walBefore = gl::test::fileHash(ref + "-wal");
    const auto r = gl::test::runProgram(QStringLiteral(GLACELOG_CLI),
                                        {"decode", "1", "--family", "VANO", "--lang", "IT", "--refdb", ref});
    // These hashes are taken before sqlite3_close, whose own checkpoint would disturb the files
    // being compared.
    const QByteArray after = gl::test::fileHash(ref), walAfter = gl::test::fileHash(ref + "-wal");
    sqlite3_close(w);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("0000 0000 0000 0000 0000 0001\nPorta aperta\n"));
    QCOMPARE(after, before);
    QCOMPARE(walAfter, walBefore);
}

void TestCliDecode::controlCharactersOnATerminal_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("shown"); // a part of what the terminal receives
    // The escape becomes the visible characters \x1b, while the line feed stays a line break,
    // which the terminal turns into \r\n.
    QTest::newRow("message from the file")
        << QStringList{"1", "--family", "VANO", "--lang", "FR"} << QByteArray("Porte\\x1b[2J\r\nouverte");
    QTest::newRow("error quoting the command line")
        << QStringList{"1\x1b[2J", "--family", "VANO", "--lang", "FR"} << QByteArray("'1\\x1b[2J' is not");
}

void TestCliDecode::controlCharactersOnATerminal()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, shown);
    // script(1) gives the command a terminal as stdout and stderr.
    QStringList quoted;
    // script hands the joined string to a shell, so each argument goes in single quotes and a
    // quote inside it becomes '\'': a'b is passed as 'a'\''b'.
    for (const QString &a : QStringList{QStringLiteral(GLACELOG_CLI), "decode"} + args)
        quoted << QLatin1Char('\'') + QString(a).replace('\'', "'\\''") + QLatin1Char('\'');
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("script"), {"-qec", quoted.join(' '), "/dev/null"});
    QVERIFY(p.waitForFinished(60000));
    // Both streams of the program reach the one terminal and arrive here together, so the same
    // check serves a decoded message and an error.
    const QByteArray seen = p.readAllStandardOutput();
    QVERIFY2(seen.contains(shown), seen.constData());
    QVERIFY2(!seen.contains('\x1b'), seen.constData());
}

QTEST_GUILESS_MAIN(TestCliDecode)
#include "test_cli_decode.moc"
