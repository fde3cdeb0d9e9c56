// glacelog-cli decode against a real reference database.
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCliDecode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        gl::test::createReferenceDb(dir.filePath(QStringLiteral("Glacelog.db")),
                                    {QStringLiteral("INSERT INTO Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) "
                                                    "VALUES ('IT','VANO',28,'Sonda guasta'), ('IT','VANO',29,'Porta aperta'),"
                                                    "('EN','MONITOR',0,'Monitor fault')")});
        QDir(dir.path()).mkdir(QStringLiteral("other"));
        QFile::copy(dir.filePath(QStringLiteral("Glacelog.db")), dir.filePath(QStringLiteral("other/ref.db")));
    }
    void decode_data();
    void decode();

private:
    QTemporaryDir dir;
};

void TestCliDecode::decode_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("messages in position order")
        << QStringList{"3", "--family", "VANO", "--lang", "IT"} << 0
        << "0000 0000 0000 0000 0000 0011\nSonda guasta\nPorta aperta\n" << "";
    QTest::newRow("options in any order, other file")
        << QStringList{"--lang", "EN", "--refdb", "other/ref.db", "--family", "MONITOR", "0x800000"} << 0
        << "1000 0000 0000 0000 0000 0000\nMonitor fault\n" << "";
    QTest::newRow("negative code, no messages") << QStringList{"-1", "--family", "VANO", "--lang", "DE"} << 0
                                                << "1111 1111 1111 1111 1111 1111\n" << "";
    QTest::newRow("bad code") << QStringList{"tre", "--family", "VANO", "--lang", "IT"} << 1 << ""
                              << "glacelog-cli: 'tre' is not a valid integer value\n";
    QTest::newRow("missing file is not created")
        << QStringList{"3", "--family", "VANO", "--lang", "IT", "--refdb", "nope.db"} << 1 << ""
        << "glacelog-cli: Reference database not found: nope.db\n";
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
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("decode")} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), error);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), output);
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("nope.db"))));
}

QTEST_GUILESS_MAIN(TestCliDecode)
#include "test_cli_decode.moc"
