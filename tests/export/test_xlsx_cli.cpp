// glacelog-cli export: a folder of device logs imported and written as the
// window's grids would be, read back with openpyxl.
#include "LogFixture.h"
#include "LogTable.h"
#include "DateTime.h"
#include "TestSupport.h"
#include "XlsxTestSupport.h"

#include <QtTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

gl::test::ProgramRun cli(const QStringList &args)
{
    return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("export")} + args);
}

const QStringList kUserColumns = gl::test::userProfileColumns();

QStringList withoutTaggedB()
{
    QStringList c = kUserColumns;
    c.erase(c.begin() + c.indexOf(QStringLiteral("s1_B")), c.end());
    return c;
}

} // namespace

class TestXlsxCli : public QObject {
    Q_OBJECT
private slots:
    void exportsTheGrid_data();
    void exportsTheGrid();
    void badCommandLines_data();
    void badCommandLines();
};

void TestXlsxCli::exportsTheGrid_data()
{
    QTest::addColumn<bool>("compartmentB");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("dateFormat");

    const QString dt = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    QTest::newRow("user profile, compartment B") << true << QStringList{} << "a.xlsx"
                                                 << "a.xlsx" << kUserColumns << 4 << dt;
    QTest::newRow("user profile, no compartment B") << false << QStringList{"--columns", "user"} << "b.xlsx"
                                                    << "b.xlsx" << withoutTaggedB() << 4 << dt;
    QStringList all; // every field of cdsLog, in its order
    const auto log = gl::devicelog::makeLogTable();
    for (int f = 0; f < log->fieldCount(); ++f) all << log->field(f).name;
    QTest::newRow("every column") << false << QStringList{"--columns", "all"} << "c.xlsx"
                                  << "c.xlsx" << all << 4 << dt;
    QTest::newRow("daily extremes") << true << QStringList{"--daily"} << "d.xlsx"
                                    << "d.xlsx" << QStringList{"Data",   "TS1 Min", "TS1 Max", "TS2 Min", "TS2 Max",
                                                               "S1 Min", "S1 Max",  "S1B Min", "S1B Max"}
                                    << 2 << "dd/mm/yyyy";
    QTest::newRow("other extension") << true << QStringList{} << "e.csv"
                                     << "e.xlsx" << kUserColumns << 4 << dt;
}

void TestXlsxCli::exportsTheGrid()
{
    QFETCH(bool, compartmentB);
    QFETCH(QStringList, options);
    QFETCH(QString, out);
    QFETCH(QString, written);
    QFETCH(QStringList, header);
    QFETCH(int, rows);
    QFETCH(QString, dateFormat);

    LogFolder logs;
    // Two days in two files, the later file first by name order.
    const QVariantMap code{{QStringLiteral("prod_code"), QStringLiteral("PC-7")}};
    logs.write(QStringLiteral("logdb1.db"),
               {Row{at(2024, 6, 2, 9), code, compartmentB}, Row{at(2024, 6, 2, 10), code, compartmentB}});
    logs.write(QStringLiteral("logdb2.db"),
               {Row{at(2024, 6, 1, 9), code, compartmentB}, Row{at(2024, 6, 1, 10), code, compartmentB}});
    QTemporaryDir dir;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto r = cli(QStringList{logs.path(), dir.filePath(out)} + options);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(QString::fromUtf8(r.err), QString());
    QCOMPARE(r.status, 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(out)) || out == written);

    const auto sheets = gl::test::readXlsx(dir.filePath(written));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].header(), header);
    QCOMPARE(sheets[0].rows.size(), 1 + rows);
    // The view's order: Data ascending across files; Data is the first column in both grids.
    QString previous;
    for (qsizetype i = 1; i < sheets[0].rows.size(); ++i) {
        const int dataCol = int(header.indexOf(QStringLiteral("Data")));
        const QJsonObject c = sheets[0].rows.at(i).toArray().at(dataCol).toObject();
        QCOMPARE(c.value(QLatin1String("t")).toString(), QStringLiteral("d"));
        QCOMPARE(c.value(QLatin1String("fmt")).toString(), dateFormat);
        QVERIFY(c.value(QLatin1String("v")).toString() >= previous);
        previous = c.value(QLatin1String("v")).toString();
    }

    // What the rows were taken from and judged by, Italian labels as the command's other texts.
    QCOMPARE(sheets[1].name, QStringLiteral("Info"));
    const gl::test::Sheet &info = sheets[1];
    using gl::test::infoValue;
    QCOMPARE(infoValue(info, "Product Code").toString(), QStringLiteral("PC-7"));
    QCOMPARE(infoValue(info, "Cartella").toString(), QDir::toNativeSeparators(QDir(logs.path()).absolutePath()));
    QCOMPARE(infoValue(info, "File caricati").toString(), QStringLiteral("2 file, 4 letture"));
    QList<std::pair<QString, double>> files;
    for (const QJsonArray &f : gl::test::infoCells(info).value(QStringLiteral("File")))
        files.push_back({f[0].toObject()["v"].toString(), f[1].toObject()["v"].toDouble()});
    std::sort(files.begin(), files.end());
    QCOMPARE(files, (QList<std::pair<QString, double>>{{"logdb1.db", 2}, {"logdb2.db", 2}}));
    // No range asked for: the days of the readings exported.
    QCOMPARE(infoValue(info, "Intervallo").toString(),
             gl::dt::formatDmySlash(at(2024, 6, 1, 0)) + " - " + gl::dt::formatDmySlash(at(2024, 6, 2, 0)));
    QCOMPARE(infoValue(info, "Limiti").toString(), QStringLiteral("Limiti del controllore"));
    QCOMPARE(infoValue(info, "Ritardo allarme (s)").toDouble(), 0.0);
    QCOMPARE(infoValue(info, "Modo del ritardo").toString(), QStringLiteral("single"));
    QCOMPARE(infoValue(info, "Soglia dei buchi (s)").toDouble(), 300.0);
    const QJsonObject generated = gl::test::infoCells(info).value(QStringLiteral("Generato il")).value(0)[0].toObject();
    QCOMPARE(generated["t"].toString(), QStringLiteral("d"));
    const QDateTime stamp = QDateTime::fromString(generated["v"].toString(), Qt::ISODate);
    QVERIFY2(before <= stamp && stamp <= after, qPrintable(generated["v"].toString()));
    QCOMPARE(infoValue(info, "Programma").toString(), QStringLiteral("glacelog-cli"));
    QCOMPARE(infoValue(info, "Versione").toString(), QStringLiteral("6.1"));
}

void TestXlsxCli::badCommandLines_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("no output") << QStringList{"FOLDER"} << 2;
    QTest::newRow("unknown profile") << QStringList{"FOLDER", "o.xlsx", "--columns", "some"} << 2;
    QTest::newRow("profile missing") << QStringList{"FOLDER", "o.xlsx", "--columns"} << 2;
    QTest::newRow("daily has no profile") << QStringList{"FOLDER", "o.xlsx", "--daily", "--columns", "all"} << 2;
    QTest::newRow("unknown option") << QStringList{"FOLDER", "o.xlsx", "--fast"} << 2;
    QTest::newRow("no such folder") << QStringList{"/nonexistent/folder", "o.xlsx"} << 1;
    QTest::newRow("folder without log files") << QStringList{"FOLDER", "o.xlsx"} << 1;
    // Neither may become a hidden ".xlsx".
    QTest::newRow("a folder as output") << QStringList{"LOGS", "DIR/"} << 1;
    QTest::newRow("empty output name") << QStringList{"LOGS", ""} << 1;
}

void TestXlsxCli::badCommandLines()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QTemporaryDir dir;
    LogFolder logs;
    logs.write(QStringLiteral("logdb1.db"), {Row{at(2024, 1, 1)}});
    for (QString &a : args)
        if (a == u"o.xlsx") a = dir.filePath(a);
        else if (a == u"FOLDER") a = dir.path();
        else if (a == u"LOGS") a = logs.path();
        else if (a == u"DIR/") a = dir.path() + QLatin1Char('/');
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("export")} + args);
    QVERIFY(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(err.startsWith(status == 2 ? "usage: glacelog-cli export" : "glacelog-cli: "), err.constData());
    QCOMPARE(err.count('\n'), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_APPLESS_MAIN(TestXlsxCli)
#include "test_xlsx_cli.moc"
