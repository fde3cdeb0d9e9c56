// glacelog-cli summary and readings: the window's import, printed.
#include "LogFixture.h"
#include "TestSupport.h"
#include "ImportOutput.h"
#include "LogTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {
// The macro must expand to a string literal, since QStringLiteral takes nothing else. The result
// carries the exit status and the raw bytes of both output streams.
gl::test::ProgramRun cli(const QStringList &args) { return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args); }

// RFC 4180 records of a CSV text.
QList<QStringList> parseCsv(const QString &text)
{
    // Walks the text once with one state, inside or outside quotes. A row enters the result only
    // at its CRLF, so text after the last CRLF is dropped; readings() therefore checks the ending
    // before it parses. Example: the cell "CODE ""10""" becomes CODE "10".
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote character. Both are consumed here; otherwise
            // the second would close the cell early.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += c, ++i;
            else if (c == '"') quoted = false;
            else cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << cell, cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CR LF outside quotes ends a record. A lone CR falls to the last branch and
            // stays as cell text.
            row << cell, cell.clear();
            rows << row, row.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}
} // namespace

// init() gives each test slot, and each data row of errors(), its own folder; summary() and
// readings() run the program on it. errors() and damagedWalWarns() write folders of their own for
// cases the shared one lacks.
class TestImportCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void summary();
    void readings();
    void dateTextAgrees();
    void errors_data();
    void errors();
    void damagedWalWarns();

private:
    std::unique_ptr<LogFolder> folder;
};

void TestImportCli::init()
{
    folder = std::make_unique<LogFolder>();
    // Two files, named so that plain sorting would read them the other way round.
    folder->write(QStringLiteral("logdb10.db"),
                  {Row{at(2024, 3, 2, 8), {{"TS1", 5.5}, {"door", 1}, {"prod_code", "CODE \"10\""}}},
                   Row{at(2024, 3, 2, 9), {{"TS1", 0.1}, {"door", 1}, {"prod_code", "CODE \"10\""}}}});
    // Both readings here lack compartment B, the third member being false, so the B results must
    // come from logdb10.db. The first is the sole reading of 1 March; the second gives Data as
    // text with a quarter second for readings() to find again.
    folder->write(QStringLiteral("logdb2.db"),
                  {Row{at(2024, 3, 1, 23, 59, 30), {{"TS1", -1.25}, {"door", 1}, {"eventi_monitor", 2}}, false},
                   Row{at(2024, 3, 2, 7),
                       {{"TS1", 2.0}, {"s1", "1e-7"}, {"prod_code", "a,b"}, {"Data", "2024-03-02 07:00:00.25"}},
                       false}});
}

void TestImportCli::summary()
{
    const auto r = cli({QStringLiteral("summary"), folder->path()});
    QVERIFY2(r.status == 0, r.err.constData());
    QJsonParseError pe;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &pe).object();
    QCOMPARE(pe.error, QJsonParseError::NoError);
    // QJsonObject returns its keys sorted, so one comparison pins the full set of names and a new
    // or lost key fails.
    QCOMPARE(o.keys(), (QStringList{"compartment_b", "counters", "daily", "date_from", "date_to", "files", "labels",
                                    "product_code", "records", "warnings"}));
    QCOMPARE(o["warnings"].toArray(), QJsonArray());
    QCOMPARE(o["files"].toArray(), (QJsonArray{"logdb2.db", "logdb10.db"}));
    QCOMPARE(o["records"].toInt(), 4);
    QCOMPARE(o["compartment_b"].toBool(), true);
    // The last reading of the last file supplies the product code, and logdb10.db is read last.
    QCOMPARE(o["product_code"].toString(), QStringLiteral("CODE \"10\""));
    QCOMPARE(o["date_from"].toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(o["date_to"].toString(), QStringLiteral("2024-03-02"));
    const QJsonObject c = o["counters"].toObject();
    QCOMPARE(c.keys(), (QStringList{"blackout", "door_A", "door_B", "events_A", "events_B", "events_monitor"}));
    // door 1,0 | 1,1: a run of two across the file boundary counts once.
    QCOMPARE(c["door_A"].toInt(), 2);
    // Readings are counted, not values: the single eventi_monitor of 2 gives 1.
    QCOMPARE(c["events_monitor"].toInt(), 1);
    QCOMPARE(c["door_B"].toInt(), 0);
    const QJsonObject labels = o["labels"].toObject();
    // Each counted door episode is shown as 30 seconds, so a door_A of 2 reads 60 sec.
    QCOMPARE(labels["lbMinutiAperturaVanoA"].toString(), QStringLiteral("60 sec"));
    QCOMPARE(labels["lbTotaleEventiMONITOR"].toString(), QStringLiteral("1"));
    QCOMPARE(labels.size(), 6);
    const QJsonArray daily = o["daily"].toArray();
    QCOMPARE(daily.size(), 2);
    const QJsonObject d1 = daily[0].toObject(), d2 = daily[1].toObject();
    QCOMPARE(d1.keys().size(), 9);
    QCOMPARE(d1["Data"].toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(d1["TS1_Min"].toDouble(), -1.25);
    QCOMPARE(d2["Data"].toString(), QStringLiteral("2024-03-02"));
    // 2 March joins both files: TS1 is 2.0, 5.5 and 0.1, so both extremes come from logdb10.db.
    QCOMPARE(d2["TS1_Min"].toDouble(), 0.1);
    QCOMPARE(d2["TS1_Max"].toDouble(), 5.5);
    QCOMPARE(d2["S1_Min"].toDouble(), 1e-7);
    QCOMPARE(d2["S1B_Max"].toDouble(), 0.0);      // a reading without compartment B brings 0
    QVERIFY(r.out.contains("\"TS1_Min\": 0.1,")); // shortest text, a JSON number
}

void TestImportCli::readings()
{
    const auto r = cli({QStringLiteral("readings"), folder->path()});
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY(r.out.endsWith("\r\n"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(r.out));
    QCOMPARE(rows.size(), 5);
    QStringList header;
    for (const auto &f : gl::devicelog::logFields()) header << QString::fromLatin1(f.name);
    QCOMPARE(rows[0], header);
    // Looks a column up by its header name, case included. Row 0 is the header, so readings start
    // at 1. An unknown name gives index -1, which is outside the list.
    const auto col = [&](int row, const char *name) { return rows[row][header.indexOf(QLatin1String(name))]; };
    // The a,b of the second reading would split into an 85th cell if the program left it unquoted.
    for (int i = 1; i < rows.size(); ++i) QCOMPARE(rows[i].size(), 84);
    // Index order: Data, then Ora, whatever the file order.
    QCOMPARE(col(1, "Data"), QStringLiteral("2024-03-01 23:59:30"));
    QCOMPARE(col(2, "Data"), QStringLiteral("2024-03-02 07:00:00.250"));
    QCOMPARE(col(4, "Data"), QStringLiteral("2024-03-02 09:00:00"));
    QCOMPARE(col(1, "TS1"), QStringLiteral("-1.25"));
    QCOMPARE(col(4, "TS1"), QStringLiteral("0.1"));
    QCOMPARE(col(2, "s1"), QStringLiteral("1e-07"));
    QCOMPARE(col(2, "prod_code"), QStringLiteral("a,b"));
    QCOMPARE(col(3, "prod_code"), QStringLiteral("CODE \"10\""));
    QCOMPARE(col(1, "address"), QStringLiteral("1"));
    QCOMPARE(col(1, "s1_B"), QString());           // null: no compartment B
    QCOMPARE(col(3, "assenza_rete_B"), QString()); // never read
    QVERIFY(!col(3, "s1_B").isEmpty());
    QCOMPARE(col(1, "door"), QStringLiteral("1"));
}

// Both writers start from the same day count, whose zero is 1899-12-30. The fixed values probe
// borders: 999.6 ms and 45000.999999999 lie where rounding may carry into the next second or day,
// -1.25 lies before day zero, and 60 and 61 are 28 February and 1 March 1900, a year without a
// leap day.
void TestImportCli::dateTextAgrees()
{
    // The CSV's date-time text (the calendar of std::chrono) is the one Qt's calendar gives.
    QList<double> values = {0.0,  0.5, 1.0 / 86400000.0 * 999.6, 45000.999999999, -1.25, 2958465.99999, 36526.0, 59.0,
                            60.0, 61.0};
    // Uneven steps vary date and time of day together; the last value is near day 27422, in 1975.
    for (int i = 0; i < 20000; ++i) values << double(i) * 1.37113 + double(i % 1000) / 997.0;
    for (double v : values) {
        std::string s;
        gl::dt::appendIsoText(s, v);
        const QDateTime t = gl::dt::toDateTime(v);
        QCOMPARE(QString::fromStdString(s), t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
}

// Status 2 goes with a wrong command line, 1 with an import that fails. The messages are
// beginnings, not full texts. @bad stands for a folder whose path is known only once errors() has
// made it.
void TestImportCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << QStringList{"summary"} << 2 << "usage: glacelog-cli summary FOLDER";
    QTest::newRow("two folders") << QStringList{"readings", "a", "b"} << 2 << "usage: glacelog-cli readings FOLDER";
    QTest::newRow("missing folder") << QStringList{"summary", "/nonexistent/folder"} << 1
                                    << "glacelog-cli: /nonexistent/folder: no such folder";
    QTest::newRow("bad value") << QStringList{"readings", "@bad"} << 1
                               << "glacelog-cli: @bad/logdb1.db: row id 1, column door: 'x'";
}

void TestImportCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    LogFolder bad;
    bad.write(QStringLiteral("logdb1.db"), {Row{at(2024, 1, 1), {{"door", "x"}}}});
    for (QString &a : args) a.replace(QLatin1String("@bad"), bad.path());
    message.replace(QLatin1String("@bad"), bad.path());
    const auto r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
    // Only status 1 fixes the number of lines, at one. For status 2 the count is compared with
    // itself, so usage text may run over several lines.
    QCOMPARE(r.err.count('\n'), status == 1 ? 1 : int(r.err.count('\n')));
    if (status == 1) QVERIFY(r.out.isEmpty());
}

void TestImportCli::damagedWalWarns()
{
    LogFolder f;
    QVERIFY(gl::test::writeWalWithLostFrames(f, QStringLiteral("logdb1.db")));
    const auto r = cli({QStringLiteral("summary"), f.path()});
    // Lost log frames are a warning, not a failure: the status stays 0 and the six readings that
    // could be read are reported.
    QCOMPARE(r.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o["records"].toInt(), 6);
    const QJsonArray warnings = o["warnings"].toArray();
    QCOMPARE(warnings.size(), 1);
    const QString wal = QDir::toNativeSeparators(f.file(QStringLiteral("logdb1.db-wal")));
    QVERIFY2(warnings[0].toString().startsWith(wal + ": "), qPrintable(warnings[0].toString()));
    // The whole error stream must be this one line, with the same wording as the JSON entry.
    QCOMPARE(QString::fromUtf8(r.err), "glacelog-cli: warning: " + warnings[0].toString() + "\n");
}

// No widgets are used, so a QCoreApplication is enough. The moc include after it is needed because
// the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestImportCli)
#include "test_importcli.moc"
