// glacelog-cli episodes and stats over real device files: the shape of their
// JSON and CSV, the options, agreement with the evidence of the same import,
// and the exit codes.
#include "../devicelog/LogFixture.h"
#include "Evidence.h"
#include "LogImport.h"
#include "LogTable.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

// Each call starts the program at the path in the GLACELOG_CLI macro as a separate process, so the
// tests see only what a user would: exit status, standard output and standard error.
gl::test::ProgramRun cli(const QStringList &args) { return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args); }

// Output that doesn't parse is only logged here. The caller then gets a null document, whose array
// and object are empty, so it's the caller's own size or key check that fails, with the raw output
// in the log to explain it.
QJsonDocument json(const gl::test::ProgramRun &r)
{
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(r.out, &pe);
    if (pe.error != QJsonParseError::NoError) qWarning("%s", r.out.constData());
    return d;
}

// The sorted list is compared whole, so an added key fails a test just as a missing one does.
// Expected lists must be in the same case-sensitive order, capitals first: "A", "B", then "files".
QStringList keysOf(const QJsonObject &o)
{
    QStringList k = o.keys();
    k.sort();
    return k;
}

} // namespace

class TestEvidenceCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void episodesJson();
    void episodesContext_data();
    void episodesContext();
    void episodesOptions();
    void episodesCsv();
    void statsAgreeWithTheImport();
    void errors_data();
    void errors();

private:
    LogFolder folder;
    QString refdb;
};

// The expected times and counts in the slots below are worked out by hand from these seven
// readings. Changing one reading here means recalculating them.
void TestEvidenceCli::initTestCase()
{
    // 6 November 2025 from 08:00, every 30 s: S1 above 8 for two readings, a
    // door opening, event code 3 then 1 on compartment A; a second file
    // resumes 10 minutes later with compartment B too warm at its very end.
    const auto t = [](int s) { return at(2025, 11, 6, 8, 0, 0) + s / 86400.0; };
    // Values that start no episode of any kind: the whole folder yields four episodes, and each
    // comes from a value set explicitly in a row below.
    const QVariantMap quiet{{"s1", 4.0},     {"door", 0},     {"door_B", 0},         {"assenza_rete", 0},
                            {"eventi_A", 0}, {"eventi_B", 0}, {"eventi_monitor", 0}, {"s1_B", -18.0}};
    // Fills in only the keys the row leaves out, so a row names just what departs from the quiet
    // state and its own values win.
    const auto with = [&](QVariantMap m) {
        for (auto it = quiet.begin(); it != quiet.end(); ++it)
            if (!m.contains(it.key())) m.insert(it.key(), it.value());
        return m;
    };
    folder.write(QStringLiteral("logdb1.db"), {Row{t(0), with({})}, Row{t(30), with({{"s1", 9.5}, {"door", 1}})},
                                               Row{t(60), with({{"s1", 10.0}, {"eventi_A", 3}})},
                                               Row{t(90), with({{"eventi_A", 1}})}, Row{t(120), with({})}});
    // The readings at 720 s and 750 s are 08:12:00 and 08:12:30. The last reading of the first
    // file is at 120 s, which leaves a gap of 600 s between the files.
    folder.write(QStringLiteral("logdb2.db"), {Row{t(720), with({})}, Row{t(750), with({{"s1_B", -10.0}})}});
    refdb = folder.file(QStringLiteral("Glacelog.db"));
    // Code 1 selects the row with bit 29, and code 3 selects 28 and 29. Italian has no row for 28,
    // so the same codes give two messages in EN but one in IT.
    gl::test::createReferenceDb(
        refdb,
        {
            "insert into Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) values ('EN', 'VANO', 28, 'Probe fault')",
            "insert into Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) values ('EN', 'VANO', 29, 'High "
            "temperature')",
            "insert into Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) values ('IT', 'VANO', 29, 'Alta "
            "temperatura')",
        });
}

void TestEvidenceCli::episodesJson()
{
    const auto r = cli({"episodes", folder.path(), "--refdb", refdb, "--lang", "EN"});
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY(r.err.isEmpty());
    const QJsonArray list = json(r).array();
    QCOMPARE(list.size(), 4);
    const QJsonObject door = list[0].toObject(), high = list[1].toObject(), events = list[2].toObject(),
                      highB = list[3].toObject();
    QCOMPARE(keysOf(door),
             QStringList({"duration_s", "end", "kind", "note", "open", "open_start", "peak", "readings", "start"}));
    QVERIFY(door["note"].isNull()); // no note was written
    QCOMPARE(door["kind"].toString(), QStringLiteral("door_A"));
    QCOMPARE(door["start"].toString(), QStringLiteral("2025-11-06 08:00:30"));
    QCOMPARE(door["end"].toString(), QStringLiteral("2025-11-06 08:01:00"));
    QCOMPARE(door["duration_s"].toInt(), 30);
    QCOMPARE(door["peak"].toDouble(), 9.5);

    QCOMPARE(keysOf(high), QStringList({"alarm", "context", "duration_s", "end", "kind", "note", "open", "open_start",
                                        "peak", "readings", "start"}));
    QCOMPARE(high["kind"].toString(), QStringLiteral("high_A"));
    QCOMPARE(high["readings"].toInt(), 2);
    QCOMPARE(high["peak"].toDouble(), 10.0);
    QCOMPARE(high["alarm"].toBool(), true);
    QCOMPARE(high["open"].toBool(), false);

    QCOMPARE(keysOf(events), QStringList({"codes", "duration_s", "end", "kind", "messages", "note", "open",
                                          "open_start", "readings", "start"}));
    QCOMPARE(events["codes"].toArray(), QJsonArray({3, 1}));
    // Code 3 gives both messages, code 1 the second again: each once, as the arrows decode them.
    QCOMPARE(events["messages"].toArray(), QJsonArray({"Probe fault", "High temperature"}));
    QCOMPARE(events["duration_s"].toInt(), 60);

    // The run reaching the last reading is open, its end that reading's time.
    QCOMPARE(highB["kind"].toString(), QStringLiteral("high_B"));
    QCOMPARE(highB["open"].toBool(), true);
    QCOMPARE(highB["start"].toString(), highB["end"].toString());
    QCOMPARE(highB["duration_s"].toInt(), 0);

    // Without a reference database: no messages.
    const auto plain = cli({"episodes", folder.path()});
    QCOMPARE(plain.status, 0);
    QVERIFY(!json(plain).array()[2].toObject().contains("messages"));
}

void TestEvidenceCli::episodesContext_data()
{
    // The fixture: a door open from 08:00:30 to 08:01:00 and events from
    // 08:01:00 to 08:02:00 inside compartment A's excursion (08:00:30 to
    // 08:01:30), then no reading until 08:12:00, and compartment B's
    // excursion on the last reading, 08:12:30.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("contextA");
    QTest::addColumn<QString>("contextB");
    QTest::newRow("the default hour") << QStringList{} << "door_A 08:00:30-08:01:00; events_A 08:01:00-08:02:00"
                                      << "door_A 08:00:30-08:01:00; events_A 08:01:00-08:02:00; gap 08:02:00-08:12:00";
    QTest::newRow("half a minute: the gap's end touches B's window")
        << QStringList{"--context", "30"} << "door_A 08:00:30-08:01:00; events_A 08:01:00-08:02:00"
        << "gap 08:02:00-08:12:00";
    QTest::newRow("none before the start")
        << QStringList{"--context", "0"} << "door_A 08:00:30-08:01:00; events_A 08:01:00-08:02:00"
        << "";
}

void TestEvidenceCli::episodesContext()
{
    QFETCH(QStringList, options);
    QFETCH(QString, contextA);
    QFETCH(QString, contextB);
    const auto r = cli(QStringList{"episodes", folder.path(), "--refdb", refdb, "--lang", "EN"} + options);
    QVERIFY2(r.status == 0, r.err.constData());
    QStringList found[2];
    for (const QJsonValue &v : json(r).array()) {
        const QJsonObject ep = v.toObject();
        const QString kind = ep["kind"].toString();
        // Only the temperature kinds carry a context.
        QCOMPARE(ep.contains("context"), kind.startsWith(u"high_") || kind.startsWith(u"low_"));
        if (!ep.contains("context")) continue;
        QStringList &items = found[kind.endsWith(u"_B") ? 1 : 0];
        for (const QJsonValue &c : ep["context"].toArray()) {
            const QJsonObject item = c.toObject();
            const QString name = item["kind"].toString();
            QCOMPARE(keysOf(item), name == u"events_A" ? QStringList({"codes", "end", "kind", "messages", "start"})
                                                       : QStringList({"end", "kind", "start"}));
            if (name == u"events_A") {
                QCOMPARE(item["codes"].toArray(), QJsonArray({3, 1}));
                QCOMPARE(item["messages"].toArray(), QJsonArray({"Probe fault", "High temperature"}));
            }
            items << QStringLiteral("%1 %2-%3")
                         .arg(name, item["start"].toString().mid(11), item["end"].toString().mid(11));
        }
    }
    QCOMPARE(found[0].join(QStringLiteral("; ")), contextA);
    QCOMPARE(found[1].join(QStringLiteral("; ")), contextB);

    // A change comes as the moment it was made, its field and both values.
    LogFolder changed;
    const auto t = [](int s) { return at(2025, 11, 6, 8, 0, 0) + s / 86400.0; };
    const auto quietWith = [](double high) {
        return QVariantMap{{"s1", 4.0},         {"high_temp_lim", high}, {"low_temp_lim", 0.0}, {"door", 0},
                           {"assenza_rete", 0}, {"eventi_A", 0},         {"eventi_monitor", 0}};
    };
    changed.write(QStringLiteral("logdb1.db"), {Row{t(0), quietWith(8.0), false}, Row{t(60), quietWith(3.5), false},
                                                Row{t(120), quietWith(3.5), false}});
    const auto c = cli({"episodes", changed.path(), "--kind", "high_A"});
    QVERIFY2(c.status == 0, c.err.constData());
    const QJsonArray list = json(c).array();
    QCOMPARE(list.size(), 1);
    QCOMPARE(
        list[0].toObject()["context"].toArray(),
        QJsonArray({QJsonObject{
            {"kind", "change"}, {"at", "2025-11-06 08:01:00"}, {"field", "high_temp_lim"}, {"from", 8}, {"to", 3.5}}}));
}

void TestEvidenceCli::episodesOptions()
{
    // Kinds chosen; a delay longer than the excursion keeps it but not as an alarm.
    auto r = cli({"episodes", folder.path(), "--kind", "high_A", "--kind", "events_A", "--delay", "61"});
    QVERIFY2(r.status == 0, r.err.constData());
    QJsonArray list = json(r).array();
    // Repeated --kind options add up; the door_A and high_B episodes are left out.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].toObject()["kind"].toString(), QStringLiteral("high_A"));
    // The excursion lasts from 08:00:30 to 08:01:30, 60 s, one second short of the delay.
    QCOMPARE(list[0].toObject()["alarm"].toBool(), false);
    QCOMPARE(list[1].toObject()["kind"].toString(), QStringLiteral("events_A"));

    // A range that ends before the day: nothing; an empty array is still JSON.
    r = cli({"episodes", folder.path(), "--to", "2025-11-05"});
    QCOMPARE(r.status, 0);
    // Needed beside the size check, because output that failed to parse would also give an array
    // of size 0.
    QVERIFY(json(r).isArray());
    QCOMPARE(json(r).array().size(), 0);
    // The same day at both ends selects that whole day: --to includes its day, otherwise the door
    // opening at 08:00:30 would be missing.
    r = cli({"episodes", folder.path(), "--from", "2025-11-06", "--to", "2025-11-06", "--kind", "door_A"});
    QCOMPARE(json(r).array().size(), 1);
}

void TestEvidenceCli::episodesCsv()
{
    const auto r = cli({"episodes", folder.path(), "--csv", "--refdb", refdb, "--lang", "IT", "--kind", "events_A",
                        "--kind", "high_A"});
    QVERIFY2(r.status == 0, r.err.constData());
    const QStringList lines = QString::fromUtf8(r.out).split(QStringLiteral("\r\n"));
    QCOMPARE(
        lines,
        QStringList({"kind,start,end,duration_s,readings,open,peak,codes,alarm,open_start,messages",
                     "high_A,2025-11-06 08:00:30,2025-11-06 08:01:30,60,2,false,10,,true,false,",
                     "events_A,2025-11-06 08:01:00,2025-11-06 08:02:00,60,2,false,,3 1,,false,Alta temperatura", ""}));
}

void TestEvidenceCli::statsAgreeWithTheImport()
{
    const auto r = cli({"stats", folder.path(), "--gap", "60", "--delay", "30"});
    QVERIFY2(r.status == 0, r.err.constData());
    const QJsonObject o = json(r).object();
    QCOMPARE(keysOf(o), QStringList({"A", "B", "changes", "files", "from", "gap_list", "gap_total_s", "gaps",
                                     "longest_gap_s", "monitor", "records", "time_order", "to", "warnings"}));
    QCOMPARE(o["files"].toArray(), QJsonArray({"logdb1.db", "logdb2.db"}));
    QCOMPARE(o["records"].toInt(), 7);
    QCOMPARE(o["from"].toString(), QStringLiteral("2025-11-06 08:00:00"));
    QCOMPARE(o["to"].toString(), QStringLiteral("2025-11-06 08:12:30"));
    QCOMPARE(o["gaps"].toInt(), 1);
    QCOMPARE(o["gap_total_s"].toInt(), 600);
    QCOMPARE(o["gap_list"].toArray()[0].toObject()["from"].toString(), QStringLiteral("2025-11-06 08:02:00"));

    // The same numbers as the evidence of the window's import of the folder.
    auto log = gl::devicelog::makeLogTable();
    auto minMax = gl::devicelog::makeMinMaxTable();
    QVERIFY(gl::devicelog::importFolder(folder.path(), *log, *minMax).ok());
    gl::evidence::EvidenceOptions opt;
    opt.gapS = 60;
    opt.delayS = 30;
    const gl::evidence::Evidence e = gl::evidence::computeEvidence(*log, opt);
    const QJsonObject a = o["A"].toObject();
    QCOMPARE(keysOf(a),
             QStringList({"alarms", "first_alarm_at", "first_implausible_at", "implausible", "limits",
                          "longest_alarm_s", "max", "mean", "min", "mkt", "readings", "time_above_s", "time_below_s"}));
    QCOMPARE(a["readings"].toInt(), e.a.readings);
    QCOMPARE(a["mean"].toDouble(), *e.a.mean); // shortest form reads back exactly
    QCOMPARE(a["mkt"].toDouble(), *e.a.mkt);
    QCOMPARE(a["max"].toObject()["value"].toDouble(), 10.0);
    QCOMPARE(a["max"].toObject()["at"].toString(), QStringLiteral("2025-11-06 08:01:00"));
    QCOMPARE(a["time_above_s"].toInt(), 60);
    QCOMPARE(a["alarms"].toInt(), 1);
    QCOMPARE(a["first_alarm_at"].toString(), QStringLiteral("2025-11-06 08:00:30"));
    const QJsonObject b = o["B"].toObject();
    QCOMPARE(b["readings"].toInt(), 7);
    QCOMPARE(b["alarms"].toInt(), 0); // 0 s open excursion, shorter than the delay
    QVERIFY(b["first_alarm_at"].isNull());
    QCOMPARE(keysOf(o["monitor"].toObject()["TS1"].toObject()),
             QStringList({"first_implausible_at", "implausible", "max", "mean", "min", "readings"}));
    QCOMPARE(o["monitor"].toObject()["TS2"].toObject()["mean"].toDouble(), *e.monitor.ts2.mean);

    // Without compartment B, B is null.
    LogFolder onlyA;
    onlyA.write(QStringLiteral("logdb1.db"), {Row{at(2025, 1, 1), {}, false}});
    const auto ra = cli({"stats", onlyA.path()});
    QCOMPARE(ra.status, 0);
    QVERIFY(json(ra).object()["B"].isNull());
}

// Status 2 goes with a usage line for the subcommand that was called, status 1 with well-formed
// arguments whose data can't be read. The @ok and @bad marks stand for folders whose paths
// errors() fills in.
void TestEvidenceCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString episodes = QStringLiteral("usage: glacelog-cli episodes FOLDER ");
    const QString stats = QStringLiteral("usage: glacelog-cli stats FOLDER ");
    QTest::newRow("no folder") << QStringList{"episodes"} << 2 << episodes;
    QTest::newRow("two folders") << QStringList{"stats", "@ok", "@ok"} << 2 << stats;
    QTest::newRow("unknown kind") << QStringList{"episodes", "@ok", "--kind", "door"} << 2 << episodes;
    QTest::newRow("negative delay") << QStringList{"episodes", "@ok", "--delay", "-1"} << 2 << episodes;
    // The value must be a number as a whole; the leading 5 isn't taken on its own.
    QTest::newRow("delay not a number") << QStringList{"stats", "@ok", "--delay", "5m"} << 2 << stats;
    QTest::newRow("not a day") << QStringList{"stats", "@ok", "--from", "06/11/2025"} << 2 << stats;
    QTest::newRow("option without value") << QStringList{"stats", "@ok", "--to"} << 2 << stats;
    QTest::newRow("gap is for stats") << QStringList{"episodes", "@ok", "--gap", "60"} << 2 << episodes;
    QTest::newRow("csv is for episodes") << QStringList{"stats", "@ok", "--csv"} << 2 << stats;
    QTest::newRow("language without database") << QStringList{"episodes", "@ok", "--lang", "EN"} << 2 << episodes;
    QTest::newRow("missing reference database")
        << QStringList{"episodes", "@ok", "--refdb", "/nonexistent/Glacelog.db", "--lang", "EN"} << 1
        << "glacelog-cli: Reference database not found: /nonexistent/Glacelog.db";
    QTest::newRow("missing folder") << QStringList{"stats", "/nonexistent/folder"} << 1
                                    << "glacelog-cli: /nonexistent/folder: no such folder";
    QTest::newRow("import error names the file")
        << QStringList{"episodes", "@bad"} << 1 << "glacelog-cli: @bad/logdb1.db: row id 1, column door: 'x'";
    QTest::newRow("import error, stats") << QStringList{"stats", "@bad"} << 1
                                         << "glacelog-cli: @bad/logdb1.db: row id 1, column door: 'x'";
}

void TestEvidenceCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Written afresh for each data row, with text in the door column so that the import stops at
    // row id 1.
    LogFolder bad;
    bad.write(QStringLiteral("logdb1.db"), {Row{at(2024, 1, 1), {{"door", "x"}}}});
    for (QString &a : args) a.replace(QLatin1String("@bad"), bad.path()).replace(QLatin1String("@ok"), folder.path());
    message.replace(QLatin1String("@bad"), bad.path());
    const auto r = cli(args);
    QCOMPARE(r.status, status);
    // Only the start is compared, since the usage rows hold just the beginning of the line.
    QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1); // one line
    // A failed run leaves standard output empty, so an error can't be mistaken for a partial
    // result.
    QVERIFY(r.out.isEmpty());
}

// Runs on QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestEvidenceCli)
#include "test_evidence_cli.moc"
