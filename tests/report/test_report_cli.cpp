// glacelog-cli report: the document a reader opens (pdfinfo, pdftotext,
// pdfimages), its figures against `stats` and `episodes` of the same folder, the
// dictionary and the event messages, an empty range, a year's page count,
// and the command line's failures.
#include "DateTime.h"
#include "DemoLogs.h"
#include "DeviceLogWriter.h"
#include "LogFixture.h"
#include "ReportContent.h"
#include "RefStatements.h"
#include "ReportTestSupport.h"
#include "SampleReadings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace gl;

namespace {

// Puts the subcommand name in front of the arguments, so callers list only what follows `report`.
// The result carries exit status, standard output and standard error, and the tests below check
// all three.
test::ProgramRun runReport(const QStringList &args)
{
    return test::runProgram(QStringLiteral(GLACELOG_CLI), QStringList{QStringLiteral("report")} + args);
}

// Reads the page count the program announces on standard output: ": 12 pages" gives 12. Without a
// match the captured text is empty and the result is 0, which equals neither a real count nor the
// -1 that readPdf leaves on failure.
int pagesPrinted(const QByteArray &out)
{
    return QRegularExpression(QStringLiteral(": (\\d+) pages")).match(QString::fromUtf8(out)).captured(1).toInt();
}

// A leap year of readings every `stepMinutes` without compartment B, whose
// only episodes are `doors` single door openings spread over the year.
void writeYear(const QString &folder, int stepMinutes, int doors)
{
    QDir().mkpath(folder);
    devicelog::DeviceLogWriter w(folder + QStringLiteral("/logdb1.db"));
    const QStringList cols = devicelog::DeviceLogWriter::allColumns();
    // The sample readings may carry events and door states of their own. Zeroing these columns
    // leaves the door openings set below as the only source of episodes. Each name must be a real
    // column, because indexOf returns -1 for an unknown one and that would then be used as an
    // index.
    QList<qsizetype> quiet;
    for (const char *c : {"door", "assenza_rete", "eventi_A", "eventi_monitor"})
        quiet << cols.indexOf(QString::fromLatin1(c));
    const qsizetype door = cols.indexOf(QStringLiteral("door"));
    // 366 days of 1440 minutes: a step of 10 gives 52704 readings, a step of 5 gives 105408.
    const int n = 366 * 1440 / stepMinutes;
    const double start = dt::fromParts(2024, 1, 1);
    for (int i = 0; i < n; ++i) {
        // Times are counted in days, so minutes are divided by 1440.0. Computing each time from
        // the start, instead of adding a step to the previous one, keeps rounding errors from
        // piling up over the year.
        QVariantList v = devicelog::sampleReadingValues(i + 1, start + i * stepMinutes / 1440.0, false);
        // This must come before the door is set, since the door column is among the zeroed ones.
        for (const qsizetype q : quiet) v[q] = 0;
        // One reading in the middle of each stretch of n / doors readings has the door open. With
        // n = 52704 and 40 doors a stretch is 1317 readings, so indexes 658, 1975 and so on are
        // open, 40 in total. The neighbours stay closed, which makes each opening an episode of
        // its own. The test for doors > 0 comes first to avoid dividing by zero, and doors must
        // not exceed n for the same reason.
        if (doors > 0 && i % (n / doors) == n / doors / 2) v[door] = 1;
        w.addValues(v);
    }
    w.finish();
}

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void timeForm_data();
    void timeForm();
    void demoWeek();
    void dictionaryAndMessages();
    void emptyRange();
    void episodeDays();
    void pagesFollowEpisodes();
    void scopes_data();
    void scopes();
    void failures_data();
    void failures();
    void loadsAsSummary_data();
    void loadsAsSummary();
    void reportProgramBesideTheCli();
    void footerOfOutsideProductCodes_data();
    void footerOfOutsideProductCodes();
    void metadataOnOneLine_data();
    void metadataOnOneLine();

private:
    QTemporaryDir dir_;
    // Both paths lie inside dir_ and disappear with it when the test object is destroyed.
    QString logs_, refdb_;
};

void TestReportCli::initTestCase()
{
    logs_ = dir_.filePath(QStringLiteral("logs"));
    refdb_ = dir_.filePath(QStringLiteral("Glacelog.db"));
    devicelog::writeDemoLogs(logs_);
    devicelog::writeDemoReferenceDb(refdb_);
}

// Each row pairs a time, as a day number with a fraction, with the text expected for it. The rows
// sit on the edges where cutting to the minute or rounding to the millisecond could change the
// minute, the day or the year.
void TestReportCli::timeForm_data()
{
    QTest::addColumn<double>("when");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start of a year") << dt::fromParts(2023, 1, 1) << "01/01/2023 00:00";
    // Seconds are dropped, not rounded: 59 seconds past 02:10 is still 02:10.
    QTest::newRow("seconds cut") << dt::fromParts(2025, 11, 6, 2, 10, 59) << "06/11/2025 02:10";
    QTest::newRow("leap day") << dt::fromParts(2024, 2, 29, 23, 59, 30) << "29/02/2024 23:59";
    // The millisecond rounding carries into the next day.
    QTest::newRow("rounded past midnight")
        << dt::fromParts(2024, 2, 29) + (86400000 - 0.4) / 86400000.0 << "01/03/2024 00:00";
    QTest::newRow("last minute of a year") << dt::fromParts(2023, 12, 31, 23, 59) << "31/12/2023 23:59";
}

void TestReportCli::timeForm()
{
    QFETCH(double, when);
    QFETCH(QString, shown);
    QCOMPARE(report::formatTime(when), shown);
    // The report's formatter must also agree with Qt's own formatting of the same moment, so the
    // two ways of showing a time cannot drift apart.
    QCOMPARE(report::formatTime(when), dt::toDateTime(when).toString(QStringLiteral("dd/MM/yyyy hh:mm")));
}

void TestReportCli::demoWeek()
{
    const QString out = dir_.filePath(QStringLiteral("week.pdf"));
    QFile::remove(out);
    const test::ProgramRun run = runReport({logs_, out, QStringLiteral("--scope"), QStringLiteral("full")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.trimmed().isEmpty() || !run.err.contains("glacelog"), run.err.constData());
    const test::PdfFacts pdf = test::readPdf(out);
    QVERIFY(pdf.pages >= 2);
    QCOMPARE(pagesPrinted(run.out), pdf.pages);
    QVERIFY2(pdf.pageSize.contains(QStringLiteral("A4")), qPrintable(pdf.pageSize));
    // The chart is drawn, not pasted as a picture: no raster image at all,
    // and its title and axis labels are text.
    QCOMPARE(pdf.images, 0);
    const QString &text = pdf.text;

    // What `glacelog-cli stats` and `episodes` say about the same folder.
    const auto json = [&](const char *command) {
        const test::ProgramRun r = test::runProgram(QStringLiteral(GLACELOG_CLI), {QLatin1String(command), logs_});
        return QJsonDocument::fromJson(r.out);
    };
    const QJsonObject stats = json("stats").object();
    const QJsonArray episodes = json("episodes").array();
    const auto time = [](const QJsonValue &iso) { return report::formatTime(*dt::parseIso(iso.toString())); };
    const auto temperature = [](const QJsonValue &v) { return report::formatTemperature(v.toDouble()); };
    const double from = *dt::parseIso(stats[u"from"].toString()), to = *dt::parseIso(stats[u"to"].toString());

    QVERIFY(text.contains(QStringLiteral("GLX-2C-0715")));
    QVERIFY(text.contains(dt::formatDmySlash(from) + QStringLiteral(" - ") + dt::formatDmySlash(to)));
    for (const QJsonValue &f : stats[u"files"].toArray())
        QVERIFY2(text.contains(f.toString()), qPrintable(f.toString()));
    QVERIFY(text.contains(QString::number(stats[u"records"].toInt())));
    QVERIFY(text.contains(QStringLiteral("Glacelog 6.1")));
    const QJsonObject monitor = stats[u"monitor"].toObject();
    for (const QJsonValue &sensor : {stats[u"A"], stats[u"B"], monitor[u"TS1"], monitor[u"TS2"]}) {
        const QJsonObject s = sensor.toObject();
        for (const char *x : {"min", "max"}) {
            const QJsonObject e = s[QLatin1String(x)].toObject();
            QVERIFY2(text.contains(temperature(e[u"value"])), qPrintable(temperature(e[u"value"])));
            QVERIFY2(text.contains(time(e[u"at"])), qPrintable(time(e[u"at"])));
        }
        QVERIFY(text.contains(temperature(s[u"mean"])));
        if (!s.contains(u"mkt")) continue; // the monitor's sensors
        QVERIFY(text.contains(temperature(s[u"mkt"])));
        QVERIFY(text.contains(dt::formatDuration(s[u"time_above_s"].toInteger())));
        QVERIFY(text.contains(dt::formatDuration(s[u"time_below_s"].toInteger())));
    }
    const QJsonObject a = stats[u"A"].toObject();
    QCOMPARE(a[u"alarms"].toInt(), 1);
    QVERIFY(text.contains(QStringLiteral("VANO A: 1 allarme")));
    QVERIFY(text.contains(QStringLiteral("VANO B: Nessun allarme")));
    QVERIFY(text.contains(dt::formatDuration(a[u"longest_alarm_s"].toInteger())));
    QVERIFY(text.contains(time(a[u"first_alarm_at"])));
    QVERIFY(text.contains(QStringLiteral("Interruzioni dei dati (oltre 0:05:00): %1").arg(stats[u"gaps"].toInt())));
    // Every episode, alarms first of all, with its start (the day of its
    // group, the time on its row) and duration.
    QVERIFY(episodes.size() > 10);
    const QStringList starts = test::readEpisodeList(out).starts;
    QCOMPARE(starts.size(), episodes.size());
    for (const QJsonValue &v : episodes) {
        const QJsonObject ep = v.toObject();
        const QString start = report::formatTime(*dt::parseIso(ep[u"start"].toString()), true);
        QVERIFY2(starts.contains(start), qPrintable(start));
        QVERIFY(text.contains(dt::formatDuration(ep[u"duration_s"].toInteger())));
    }
    // The daily table, day by day.
    QVERIFY(text.contains(QStringLiteral("Minimo / Massimo")));
    for (double d = std::floor(from); d <= to; d += 1)
        QVERIFY(text.contains(dt::toDate(d).toString(QStringLiteral("dd/MM/yyyy"))));
    // The footer of every page.
    for (int p = 1; p <= pdf.pages; ++p)
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b%1 ?/ ?%2\\b").arg(p).arg(pdf.pages))));
    QVERIFY(
        text.contains(QStringLiteral("Generato il ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
}

void TestReportCli::dictionaryAndMessages()
{
    // A row for English: the report's title in English; its other texts,
    // which have no row yet, stay Italian and fill the dictionary.
    {
        // The connection lives only in this block, so it is gone before the report program opens
        // the same database.
        sql::Connection c(QStringLiteral("seed"));
        refdb::setConnectionParams(c, refdb_);
        c.exec(QStringLiteral("INSERT INTO traduzioni (Lingua, Italiano, Desc_Lingua) "
                              "VALUES ('EN', 'Rapporto delle temperature', 'Temperature report')"));
    }
    const QString out = dir_.filePath(QStringLiteral("en.pdf"));
    const test::ProgramRun run =
        runReport({logs_, out, QStringLiteral("--lang"), QStringLiteral("EN"), QStringLiteral("--refdb"), refdb_});
    QCOMPARE(run.status, 0);
    const QString text = test::readPdf(out).text;
    QVERIFY(text.contains(QStringLiteral("Temperature report")));
    // The Italian title must be absent too, which shows that the translation replaces it and isn't
    // printed beside it.
    QVERIFY(!text.contains(QStringLiteral("Rapporto delle temperature")));
    QVERIFY(text.contains(QStringLiteral("Riepilogo")));
    // The demo's compartment-A event code 2 and its English message.
    QVERIFY2(text.contains(QStringLiteral("High temperature alarm")), qPrintable(text.left(3000)));
    sql::Connection c(QStringLiteral("check"));
    refdb::setConnectionParams(c, refdb_);
    // The run itself added this row. A text without a translation is stored with the Italian
    // wording in both columns, ready to be translated later.
    QCOMPARE(test::queryRows(c, QStringLiteral("SELECT Desc_Lingua FROM traduzioni WHERE Lingua = 'EN' AND "
                                               "Italiano = 'Riepilogo'")),
             QStringList{QStringLiteral("Riepilogo")});
}

// A range without readings is a valid request, not a failure: the program exits with 0 and writes
// a single page that names the range and says there is nothing in it.
void TestReportCli::emptyRange()
{
    const QString out = dir_.filePath(QStringLiteral("empty.pdf"));
    const test::ProgramRun run = runReport({logs_, out, QStringLiteral("--from"), QStringLiteral("2030-01-01"),
                                            QStringLiteral("--to"), QStringLiteral("2030-01-31")});
    QCOMPARE(run.status, 0);
    const test::PdfFacts pdf = test::readPdf(out);
    QCOMPARE(pdf.pages, 1);
    QVERIFY(pdf.text.contains(QStringLiteral("Nessuna lettura nell'intervallo")));
    QVERIFY(pdf.text.contains(QStringLiteral("01/01/2030 - 31/01/2030")));
}

void TestReportCli::episodeDays()
{
    // Two days of readings every minute: on the first a door opening every
    // other minute (pages of them), one from 23:58 to past midnight; on the
    // second one from 10:00 to 10:02.
    const QString folder = dir_.filePath(QStringLiteral("days"));
    QDir().mkpath(folder);
    {
        devicelog::DeviceLogWriter w(folder + QStringLiteral("/logdb1.db"));
        const QStringList cols = devicelog::DeviceLogWriter::allColumns();
        const qsizetype door = cols.indexOf(QStringLiteral("door"));
        QList<qsizetype> quiet;
        for (const char *c : {"assenza_rete", "eventi_A", "eventi_monitor"}) quiet << cols.indexOf(QLatin1String(c));
        const double start = dt::fromParts(2024, 3, 1);
        for (int i = 0; i < 2 * 1440; ++i) {
            QVariantList v = devicelog::sampleReadingValues(i + 1, start + i / 1440.0, false);
            for (const qsizetype q : quiet) v[q] = 0;
            const bool open = (i < 1400 && i % 2 == 1) || (i >= 1438 && i < 1443) || (i >= 2040 && i < 2042);
            v[door] = int(open);
            w.addValues(v);
        }
        w.finish();
    }
    const QString out = folder + QStringLiteral(".pdf");
    const test::ProgramRun run = runReport({folder, out, QStringLiteral("--scope"), QStringLiteral("full")});
    QCOMPARE(run.status, 0);
    const test::EpisodeList list = test::readEpisodeList(out);
    QVERIFY2(list.pages.size() >= 3, qPrintable(QString::number(list.pages.size())));
    QVERIFY(list.starts.contains(QStringLiteral("01/03/2024 00:01:00")));
    QVERIFY(list.starts.contains(QStringLiteral("01/03/2024 23:58:00")));
    QVERIFY(list.starts.contains(QStringLiteral("02/03/2024 10:00:00")));
    QString all;
    for (const QStringList &page : list.pages) all += page.join(QLatin1Char('\n'));
    const auto row = [&](const QString &pattern) { return all.contains(QRegularExpression(pattern)); };
    // An end on the same day is its time, on another day its date and time.
    QVERIFY(row(QStringLiteral("Porta VANO A\\s+10:00:00\\s+10:02:00\\s+0:02:00")));
    QVERIFY(row(QStringLiteral("Porta VANO A\\s+23:58:00\\s+02/03/2024 00:03:00\\s+0:05:00")));
    // Every page of the list starts with its header row, then the day it continues.
    for (const QStringList &page : list.pages) {
        QVERIFY(page.value(0).contains(QStringLiteral("Durata")));
        const QString next = page.value(1).trimmed();
        QVERIFY2(next == QStringLiteral("01/03/2024") || next == QStringLiteral("02/03/2024"), qPrintable(next));
    }
}

void TestReportCli::pagesFollowEpisodes()
{
    const auto pages = [&](int step, int doors) {
        const QString folder = dir_.filePath(QStringLiteral("year-%1-%2").arg(step).arg(doors));
        writeYear(folder, step, doors);
        const QString out = folder + QStringLiteral(".pdf");
        const test::ProgramRun run = runReport({folder, out, QStringLiteral("--gap"), QStringLiteral("3600"),
                                                QStringLiteral("--scope"), QStringLiteral("full")});
        if (run.status != 0) qWarning() << run.err;
        return test::readPdf(out).pages;
    };
    const int few = pages(10, 40), fewDense = pages(5, 40), many = pages(10, 400);
    QVERIFY(few > 0);
    QCOMPARE(fewDense, few); // twice the readings, the same pages
    QVERIFY2(many >= few + 6, qPrintable(QStringLiteral("%1 -> %2 pages").arg(few).arg(many)));
}

void TestReportCli::scopes_data()
{
    // One day of readings every minute: compartment A's high limit lowered
    // from 8 to 7 at 10:00, its door open from 10:20 to 10:23, S1 above the
    // limit from 10:30 to 10:45, and doors again at 15:00 and 20:00.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("omits");
    QTest::addColumn<QStringList>("starts"); // the episode list's rows
    const QStringList always{"Limiti applicati",    "Limiti del controllore",      "Ritardo di allarme",
                             "0:00:00 (singolo)",   "Interruzione dei dati oltre", "Limiti in vigore",
                             "Riepilogo",           "VANO A: 1 allarme",           "Modifiche della configurazione",
                             "01/03/2024 10:00:00", "Limite alto VANO A",          "Grafico",
                             "Minimo / Massimo"};
    const QString door = QStringLiteral("Porta VANO A 10:20:00 (0:03:00)"),
                  change = QStringLiteral("Limite alto VANO A 10:00:00 (8.0 \u2192 7.0)");
    QTest::newRow("summary") << QStringList{"--scope", "summary"} << always
                             << QStringList{"Allarmi ed episodi", "Contesto", door, change} << QStringList{};
    QTest::newRow("alarms, the default") << QStringList{} << always + QStringList{"Allarmi ed episodi", door, change}
                                         << QStringList{"15:00:00"} << QStringList{"01/03/2024 10:30:00"};
    QTest::newRow("alarms, ten minutes before")
        << QStringList{"--scope", "alarms", "--context", "600"}
        << always + QStringList{door, "Contesto delle escursioni", "da 0:10:00 prima dell'inizio alla fine"}
        << QStringList{change} << QStringList{"01/03/2024 10:30:00"};
    QTest::newRow("full") << QStringList{"--scope", "full"} << always + QStringList{"Allarmi ed episodi", door, change}
                          << QStringList{}
                          << QStringList{"01/03/2024 10:20:00", "01/03/2024 10:30:00", "01/03/2024 15:00:00",
                                         "01/03/2024 20:00:00"};
}

void TestReportCli::scopes()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, says);
    QFETCH(QStringList, omits);
    QFETCH(QStringList, starts);
    const QString folder = dir_.filePath(QStringLiteral("scopes"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        devicelog::DeviceLogWriter w(folder + QStringLiteral("/logdb1.db"));
        const QStringList cols = devicelog::DeviceLogWriter::allColumns();
        const auto col = [&](const char *name) { return cols.indexOf(QLatin1String(name)); };
        for (int i = 0; i < 1440; ++i) {
            QVariantList v = devicelog::sampleReadingValues(i + 1, dt::fromParts(2024, 3, 1) + i / 1440.0, false);
            for (const char *quiet : {"assenza_rete", "eventi_A", "eventi_monitor"}) v[col(quiet)] = 0;
            const bool open = (i >= 620 && i < 623) || (i >= 900 && i < 905) || i == 1200;
            v[col("door")] = int(open);
            v[col("s1")] = i >= 630 && i < 645 ? 9.0 : 4.0;
            v[col("low_temp_lim")] = 0.0;
            v[col("high_temp_lim")] = i >= 600 ? 7.0 : 8.0;
            w.addValues(v);
        }
        w.finish();
    }
    const QString out = dir_.filePath(QStringLiteral("scope-%1.pdf").arg(QTest::currentDataTag()));
    const test::ProgramRun run = runReport(QStringList{folder, out} + options);
    QVERIFY2(run.status == 0, run.err.constData());
    // The PDF sets "fi" as its ligature; the reader reads it as two letters.
    const QString text = test::readPdf(out).text.replace(QChar(0xFB01), QStringLiteral("fi"));
    for (const QString &t : says) QVERIFY2(text.contains(t), qPrintable(t));
    for (const QString &t : omits) QVERIFY2(!text.contains(t), qPrintable(t));
    QCOMPARE(test::readEpisodeList(out).starts, starts);
}

// Status 2 goes with the usage text, for a wrong number of arguments, an unknown option or an
// unknown language. Status 1 is for a command that was understood but couldn't be carried out, and
// a date that can't be read counts among these.
void TestReportCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such folder") << QStringList{"/nonexistent/logs", "x.pdf"} << 1 << "no such folder";
    QTest::newRow("folder of the file missing")
        << QStringList{"LOGS", "/nonexistent/dir/x.pdf"} << 1 << "Impossibile scrivere il file";
    QTest::newRow("reference database missing")
        << QStringList{"LOGS", "x.pdf", "--refdb", "/nonexistent/Glacelog.db"} << 1 << "Reference database not found";
    QTest::newRow("bad date") << QStringList{"LOGS", "x.pdf", "--from", "yesterday"} << 1 << "not a date";
    QTest::newRow("unknown language") << QStringList{"LOGS", "x.pdf", "--lang", "XX"} << 2 << "usage:";
    QTest::newRow("one argument") << QStringList{"LOGS"} << 2 << "usage: glacelog-cli report";
    QTest::newRow("unknown option") << QStringList{"LOGS", "x.pdf", "--fast"} << 2 << "usage:";
}

void TestReportCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    // The rows use placeholders because the temporary paths are known only at run time. The
    // replacement works on parts of strings too, so "/nonexistent/dir/x.pdf" becomes a longer path
    // that still lies under a folder that doesn't exist.
    args.replaceInStrings(QStringLiteral("LOGS"), logs_);
    args.replaceInStrings(QStringLiteral("x.pdf"), dir_.filePath(QStringLiteral("x.pdf")));
    const test::ProgramRun run = runReport(args);
    QCOMPARE(run.status, status);
    // Qt may print its own QStandardPaths warnings, depending on the environment. They are removed
    // so that the one-line check below counts only the program's message.
    const QString err =
        QString::fromUtf8(run.err).remove(QRegularExpression(QStringLiteral("QStandardPaths[^\\n]*\\n")));
    QVERIFY2(err.contains(says), qPrintable(err));
    if (status == 1) QCOMPARE(err.trimmed().count(QLatin1Char('\n')), 0); // one clear line
    // No failure may leave a report behind. The rows share this file name, so a leftover would
    // make the following rows fail as well.
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("x.pdf"))));
}

void TestReportCli::loadsAsSummary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name"); // of the folder loaded
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // a part of stderr
    QTest::newRow("damaged -wal") << "wal"
                                  << "logs" << 0 << "glacelog-cli: warning: ";
    QTest::newRow("no log file") << "nolog"
                                 << "logs" << 1 << "glacelog-cli: no log files (logdb*.db) in ";
    QTest::newRow("line break in the folder's name") << "nolog"
                                                     << "two\nlines" << 1 << "two\\nlines";
    QTest::newRow("line break, damaged -wal") << "wal"
                                              << "two\nlines" << 0 << "two\\nlines/logdb1.db-wal: ";
}

void TestReportCli::loadsAsSummary()
{
    // The report loads a folder as the window and `summary` do: the same
    // warnings, the same refusal of a folder without log files, the same one
    // line whatever the folder's name holds.
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, says);
    test::LogFolder folder;
    QVERIFY(QDir(folder.path()).mkdir(name));
    const QString logs = folder.file(name);
    if (kind == "wal") {
        test::LogFolder staging;
        QVERIFY(test::writeWalWithLostFrames(staging, QStringLiteral("logdb1.db")));
        for (const char *f : {"logdb1.db", "logdb1.db-wal"})
            QVERIFY(QFile::copy(staging.file(QLatin1String(f)), logs + QLatin1Char('/') + QLatin1String(f)));
    } else {
        QFile other(logs + QStringLiteral("/Glacelog.db"));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("x") == 1);
    }
    const QString pdf = dir_.filePath(QStringLiteral("loads.pdf"));
    QFile::remove(pdf);
    const test::ProgramRun summary = test::runProgram(QStringLiteral(GLACELOG_CLI), {QStringLiteral("summary"), logs});
    const test::ProgramRun report = runReport({logs, pdf});
    const QString err =
        QString::fromUtf8(report.err).remove(QRegularExpression(QStringLiteral("QStandardPaths[^\\n]*\\n")));
    QCOMPARE(summary.status, status);
    QCOMPARE(report.status, status);
    QVERIFY2(err.contains(says), qPrintable(err));
    QCOMPARE(err, QString::fromUtf8(summary.err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QCOMPARE(QFileInfo::exists(pdf), status == 0);
}

void TestReportCli::reportProgramBesideTheCli()
{
    // A glacelog-cli without glacelog-report in its folder says so, even with
    // one on PATH: the command runs only the program built with it.
    QTemporaryDir alone;
    const QString cli = alone.filePath(QStringLiteral("glacelog-cli"));
    // The copy stands alone in a fresh folder, so a lookup beside the running program finds
    // nothing there.
    QVERIFY(QFile::copy(QStringLiteral(GLACELOG_CLI), cli));
    const QString built = QFileInfo(QStringLiteral(GLACELOG_CLI)).absolutePath();
    // The report program must exist in the build folder, or the PATH set next would offer nothing
    // and the test would pass for the wrong reason.
    QVERIFY(QFileInfo::exists(built + QStringLiteral("/glacelog-report")));
    // The build folder goes to the front of PATH. The change lasts for the rest of the process,
    // which does no harm to the other tests because this slot is declared last.
    qputenv("PATH", (built + QStringLiteral(":") + qEnvironmentVariable("PATH")).toLocal8Bit());
    const QString out = dir_.filePath(QStringLiteral("alone.pdf"));
    const test::ProgramRun run = test::runProgram(cli, {QStringLiteral("report"), logs_, out});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("glacelog-report not found"), run.err.constData());
    QVERIFY(!QFileInfo::exists(out));
}

void TestReportCli::footerOfOutsideProductCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown"); // a part of the footer as pdftotext reads it
    QTest::newRow("3,000 characters") << QString(3000, QLatin1Char('W')) << "WWWW";
    QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egpj.exe") << "evil\\u202Egpj.exe";
    QTest::newRow("isolates and marks") << QStringLiteral("a\u2066b\u2069c\u200Fd\u061C")
                                        << "a\\u2066b\\u2069c\\u200Fd\\u061C";
}

// The product code is the device's text: the footer shows its bidi controls
// escaped and never runs into the page number, however long the code.
void TestReportCli::footerOfOutsideProductCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    QDir().mkpath(folder);
    {
        devicelog::DeviceLogWriter w(folder + QStringLiteral("/logdb1.db"));
        const qsizetype pc = devicelog::DeviceLogWriter::allColumns().indexOf(QStringLiteral("prod_code"));
        for (int i = 0; i < 3; ++i) {
            QVariantList v = devicelog::sampleReadingValues(i + 1, dt::fromParts(2024, 3, 1) + i / 1440.0, false);
            v[pc] = code;
            w.addValues(v);
        }
        w.finish();
    }
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    const test::ProgramRun run = runReport({folder, out});
    QVERIFY2(run.status == 0, run.err.constData());
    const QString bbox =
        QString::fromUtf8(test::runProgram(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("1"), out, QStringLiteral("-")})
                              .out);
    // The footer band: words below 785 pt (the content ends at 782), left to right.
    struct Word {
        double xMin, xMax;
        QString text;
    };
    QList<Word> footer;
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2).toDouble() > 785)
            footer.append({m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4)});
    }
    std::sort(footer.begin(), footer.end(), [](const Word &a, const Word &b) { return a.xMin < b.xMin; });
    QVERIFY2(footer.size() >= 4, qPrintable(bbox.right(2000)));
    // "1 / N" at the right; everything else ends before it, inside the page.
    QCOMPARE(footer[footer.size() - 2].text, QStringLiteral("/"));
    const double pageNumberStart = footer[footer.size() - 3].xMin;
    QStringList left;
    for (qsizetype i = 0; i < footer.size() - 3; ++i) {
        QVERIFY2(footer[i].xMax < pageNumberStart, qPrintable(footer[i].text.left(80)));
        left << footer[i].text;
    }
    QVERIFY(footer.last().xMax <= 595);
    QVERIFY2(left.join(u' ').contains(shown), qPrintable(left.join(u' ').left(200)));
    for (const QChar c : left.join(QString()))
        QVERIFY2(!(c.unicode() >= 0x202A && c.unicode() <= 0x202E) &&
                     !(c.unicode() >= 0x2066 && c.unicode() <= 0x2069) && c.unicode() != 0x200E &&
                     c.unicode() != 0x200F && c.unicode() != 0x061C,
                 "a bidi control reached the page");
}

void TestReportCli::metadataOnOneLine_data()
{
    // A product code from a device log, and the title's start it gives.
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("title");
    QTest::newRow("settings lines") << QStringLiteral("GLX\n[General]\nAdminAccessCode=x\n")
                                    << QStringLiteral("GLX [General] AdminAccessCode=x");
    QTest::newRow("CR LF") << QStringLiteral("A\r\nB") << QStringLiteral("A B");
    QTest::newRow("escape sequence") << QStringLiteral("A\x1b[31mB") << QStringLiteral("A [31mB");
    QTest::newRow("tab and DEL") << QStringLiteral("A\t\x7f B") << QStringLiteral("A  B");
    QTest::newRow("NEL") << QStringLiteral("A\u0085B") << QStringLiteral("A B");
    QTest::newRow("line separator") << QStringLiteral("A\u2028B\u2029C") << QStringLiteral("A B C");
    QTest::newRow("plain") << QStringLiteral("GLX-2C-0715") << QStringLiteral("GLX-2C-0715");
}

void TestReportCli::metadataOnOneLine()
{
    QFETCH(QString, productCode);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("logs")), out = dir.filePath(QStringLiteral("r.pdf"));
    QVERIFY(QDir().mkpath(logs));
    {
        devicelog::DeviceLogWriter w(logs + QStringLiteral("/logdb1.db"));
        const qsizetype code = devicelog::DeviceLogWriter::allColumns().indexOf(QStringLiteral("prod_code"));
        for (int i = 0; i < 20; ++i) {
            QVariantList v = devicelog::sampleReadingValues(i + 1, dt::fromParts(2025, 11, 3, 10, i), false);
            v[code] = productCode;
            w.addValues(v);
        }
    }
    const test::ProgramRun run = runReport({logs, out, QStringLiteral("--refdb"), refdb_});
    QCOMPARE(run.status, 0);
    const test::ProgramRun info = test::runProgram(QStringLiteral("pdfinfo"), {out});
    const QString shown =
        QRegularExpression(QStringLiteral("(?m)^Title:\\s*(.*)$")).match(QString::fromUtf8(info.out)).captured(1);
    QVERIFY2(shown.startsWith(title + QLatin1Char(' ')), qPrintable(shown));
    // No line of the file (its XMP metadata is plain text) starts with a line of the product code.
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (const char *line : {"\nAdminAccessCode", "\n[General]", "\rAdminAccessCode"})
        QVERIFY2(!bytes.contains(line), line + 1);
}

// The test needs no window system: it runs programs and reads files, so a core application is
// enough. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestReportCli)
#include "test_report_cli.moc"
