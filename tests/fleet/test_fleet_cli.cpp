// glacelog-cli fleet over a root of real cabinet folders: one row per
// cabinet whose figures are those `stats` prints for its folder, errors as
// rows, the three formats, shards that add up to the whole, and the cache of
// unchanged cabinets.
#include "FleetFixture.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::readings;
using gl::test::Row;
using gl::test::writeFleetRoot;

namespace {

gl::test::ProgramRun cli(const QStringList &args) { return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args); }

QJsonArray rowsOf(const gl::test::ProgramRun &r)
{
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(r.out, &pe);
    if (pe.error != QJsonParseError::NoError) qWarning("%s", r.out.constData());
    return d.array();
}

QJsonArray rowsOfLines(const QByteArray &out)
{
    QJsonArray rows;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty()) rows.append(QJsonDocument::fromJson(line).object());
    return rows;
}

QStringList keysOf(const QJsonObject &o)
{
    QStringList k = o.keys();
    k.sort();
    return k;
}

// Rows by folder, without the age (it follows the clock between two runs).
QMap<QString, QJsonObject> byFolder(const QJsonArray &rows)
{
    QMap<QString, QJsonObject> m;
    for (const auto &v : rows) {
        QJsonObject o = v.toObject();
        o.remove(QStringLiteral("last_reading_age_s"));
        m.insert(o["folder"].toString(), o);
    }
    return m;
}

QStringList foldersOf(const QJsonArray &rows)
{
    QStringList f;
    for (const auto &v : rows) f << v.toObject()["folder"].toString();
    return f;
}

// The same bytes with a value changed in place, and the modification time
// put back: a change the cache cannot see.
void changeUnseen(const QString &path, const char *sqlText)
{
    const QDateTime mtime = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();
    QVERIFY(gl::test::execSql(path, sqlText));
    QCOMPARE(QFileInfo(path).size(), size);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QFileInfo(path).lastModified().addSecs(60), QFileDevice::FileModificationTime));
}

} // namespace

class TestFleetCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsEqualStats_data();
    void rowsEqualStats();
    void rowsAndVerdicts();
    void formats();
    void shards();
    void cache();
    void errors_data();
    void errors();

private:
    QTemporaryDir cacheHome;
    LogFolder root;
    QString refdb;
};

void TestFleetCli::initTestCase()
{
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    writeFleetRoot(root);
    refdb = root.file(QStringLiteral("Glacelog.db"));
    gl::test::createReferenceDb(refdb, {"insert into ftp (Nome, Host, User, Password, Porta, Cartella) values "
                                        "('site1', '127.0.0.1', 'u', 'p', 22, '/logs')"});
}

void TestFleetCli::rowsEqualStats_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("defaults") << QStringList{};
    QTest::newRow("delay and gap") << QStringList{"--delay", "90", "--gap", "60"};
    QTest::newRow("range") << QStringList{"--from", "2025-03-02", "--to", "2025-03-03"};
    QTest::newRow("user's limits, cumulative delay")
        << QStringList{"--limits-A", "3:5",     "--limits-B", ":-17",         "--warn-A",
                       "3.5:4.5",    "--delay", "120",        "--delay-mode", "cumulative"};
}

void TestFleetCli::rowsEqualStats()
{
    QFETCH(QStringList, options);
    const auto r = cli(QStringList{"fleet", root.path()} + options);
    QCOMPARE(r.status, 1); // the bad folder
    const QJsonArray rows = rowsOf(r);
    QCOMPARE(foldersOf(rows), QStringList({"bad", "cab1", "cab2", "cab10", "site1"}));
    for (const auto &v : rows) {
        const QJsonObject row = v.toObject();
        if (row.contains("error")) continue;
        const QString folder = row["folder"].toString();
        const auto s = cli(QStringList{"stats", root.file(folder)} + options);
        QVERIFY2(s.status == 0, s.err.constData());
        const QJsonObject stats = QJsonDocument::fromJson(s.out).object();
        for (const char *key : {"files", "records", "from", "to", "gaps", "gap_total_s"})
            QVERIFY2(row[key] == stats[key], qPrintable(folder + ": " + key));
        // One count for all sensors' implausible readings, and how many warnings stats lists.
        int implausible =
            stats["monitor"]["TS1"]["implausible"].toInt() + stats["monitor"]["TS2"]["implausible"].toInt();
        for (const char *part : {"A", "B"})
            if (stats[part].isObject()) implausible += stats[part]["implausible"].toInt();
        QVERIFY2(row["implausible"].toInt() == implausible, qPrintable(folder));
        QVERIFY2(row["warnings"].toInt() == stats["warnings"].toArray().size(), qPrintable(folder));
        for (const char *part : {"A", "B"}) {
            QCOMPARE(row[part].isNull(), stats[part].isNull());
            if (stats[part].isNull()) continue;
            const QJsonObject mine = row[part].toObject(), theirs = stats[part].toObject();
            QCOMPARE(keysOf(mine), QStringList({"alarms", "first_alarm_at", "longest_alarm_s", "max", "min", "mkt",
                                                "time_above_s", "time_below_s"}));
            for (const char *key :
                 {"alarms", "time_above_s", "time_below_s", "longest_alarm_s", "first_alarm_at", "mkt"})
                QVERIFY2(mine[key] == theirs[key], qPrintable(folder + ": " + part + "." + key));
            for (const char *key : {"min", "max"})
                QVERIFY2(mine[key] == theirs[key].toObject()["value"], qPrintable(folder + ": " + part + "." + key));
        }
        // Blackouts are the blackout episodes `episodes` lists.
        QStringList episodeOptions = options;
        if (const qsizetype g = episodeOptions.indexOf("--gap"); g >= 0) episodeOptions.remove(g, 2);
        const auto e = cli(QStringList{"episodes", root.file(folder), "--kind", "blackout"} + episodeOptions);
        QCOMPARE(row["blackouts"].toInt(), QJsonDocument::fromJson(e.out).array().size());
    }
}

void TestFleetCli::rowsAndVerdicts()
{
    const auto r = cli({"fleet", root.path(), "--refdb", refdb});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.isEmpty());
    const QJsonArray rows = rowsOf(r);
    QCOMPARE(rows.size(), 5);
    const QJsonObject bad = rows[0].toObject(), cab1 = rows[1].toObject(), cab2 = rows[2].toObject(),
                      cab10 = rows[3].toObject(), site1 = rows[4].toObject();
    QCOMPARE(keysOf(bad), QStringList({"error", "folder", "site", "verdict"}));
    QCOMPARE(bad["verdict"].toString(), QStringLiteral("error"));
    QVERIFY(bad["error"].toString().startsWith(root.file("bad/logdb1.db") + ": row id 1, column door: 'x'"));
    QCOMPARE(keysOf(cab1),
             QStringList({"A", "B", "blackouts", "files", "folder", "from", "gap_total_s", "gaps", "implausible",
                          "last_reading_age_s", "product_code", "records", "site", "to", "verdict", "warnings"}));
    QVERIFY(cab1["B"].isNull());
    QCOMPARE(cab1["files"].toArray(), QJsonArray({"logdb1.db", "logdb2.db"}));
    QCOMPARE(cab1["records"].toInt(), 60);
    QCOMPARE(cab1["blackouts"].toInt(), 4); // two runs in each file
    QCOMPARE(cab1["A"].toObject()["alarms"].toInt(), 1);
    QCOMPARE(cab1["A"].toObject()["max"].toDouble(), 9.5);
    QCOMPARE(cab1["verdict"].toString(), QStringLiteral("alarm"));
    QVERIFY(cab1["site"].isNull());
    QVERIFY(cab1["product_code"].isString());

    QVERIFY(cab2["B"].isObject());
    QCOMPARE(cab2["verdict"].toString(), QStringLiteral("ok"));
    const qint64 age = cab2["last_reading_age_s"].toInteger();
    QVERIFY2(age >= 600 && age < 3600, qPrintable(QString::number(age)));

    QCOMPARE(cab10["gaps"].toInt(), 1);
    QCOMPARE(cab10["gap_total_s"].toInt(), 630);
    QCOMPARE(cab10["verdict"].toString(), QStringLiteral("warning"));
    QVERIFY(cab10["last_reading_age_s"].toInteger() > 2 * 86400);

    QCOMPARE(site1["site"].toString(), QStringLiteral("site1"));
    QCOMPARE(site1["verdict"].toString(), QStringLiteral("warning")); // its last reading is old
    QCOMPARE(site1["implausible"].toInt(), 1);

    // One worker gives the same rows as many.
    QCOMPARE(byFolder(rowsOf(cli({"fleet", root.path(), "--refdb", refdb, "--jobs", "1"}))), byFolder(rows));
}

void TestFleetCli::formats()
{
    const QJsonArray whole = rowsOf(cli({"fleet", root.path()}));
    const auto lines = cli({"fleet", root.path(), "--jsonl"});
    QCOMPARE(lines.status, 1);
    QCOMPARE(lines.out.count('\n'), 5);
    QCOMPARE(byFolder(rowsOfLines(lines.out)), byFolder(whole));

    const auto csv = cli({"fleet", root.path(), "--csv"});
    QCOMPARE(csv.status, 1);
    const QStringList rows = QString::fromUtf8(csv.out).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 7); // header, five rows, the empty rest after the last line break
    const QStringList header = rows[0].split(',');
    QCOMPARE(header.first(), QStringLiteral("folder"));
    QCOMPARE(header.last(), QStringLiteral("error"));
    for (int i = 1; i <= 5; ++i) QCOMPARE(rows[i].split(',').size(), header.size() + (i == 1 ? 1 : 0));
    QVERIFY(rows[1].startsWith(QStringLiteral("bad,")));
    QVERIFY(rows[1].contains(QStringLiteral(",error,")));
    const QStringList cab1 = rows[2].split(',');
    QCOMPARE(cab1[header.indexOf("files")], QStringLiteral("logdb1.db logdb2.db"));
    QCOMPARE(cab1[header.indexOf("records")], QStringLiteral("60"));
    QCOMPARE(cab1[header.indexOf("A_max")], QStringLiteral("9.5"));
    QCOMPARE(cab1[header.indexOf("B_mkt")], QString());
    QCOMPARE(cab1[header.indexOf("verdict")], QStringLiteral("alarm"));
}

void TestFleetCli::shards()
{
    const QJsonArray whole = rowsOf(cli({"fleet", root.path()}));
    QJsonArray joined;
    for (int i = 0; i < 3; ++i) {
        const auto r = cli({"fleet", root.path(), "--jsonl", "--shard", QStringLiteral("%1/3").arg(i)});
        const QJsonArray part = rowsOfLines(r.out);
        for (const auto &v : part) {
            // Position in the whole list modulo 3 is the shard.
            QCOMPARE(foldersOf(whole).indexOf(v.toObject()["folder"].toString()) % 3, i);
            joined.append(v);
        }
        QCOMPARE(r.status, i == 0 ? 1 : 0); // "bad" is the first folder
    }
    QCOMPARE(joined.size(), whole.size());
    QCOMPARE(byFolder(joined), byFolder(whole));
}

void TestFleetCli::cache()
{
    LogFolder r;
    writeFleetRoot(r);
    const QString cacheFile = cacheHome.path() + QStringLiteral("/Glacelog/fleet.json");
    const auto maxA = [&](const QString &folder) {
        return byFolder(rowsOf(cli({"fleet", r.path()})))[folder]["A"].toObject()["max"].toDouble();
    };
    QCOMPARE(maxA("cab1"), 9.5);
    QVERIFY(QFileInfo(cacheFile).isFile());

    // Unchanged names, sizes and times: the row comes from the cache, not the file.
    changeUnseen(r.file("cab1/logdb2.db"), "update log set s1 = 12.5 where id = 3");
    QCOMPARE(maxA("cab1"), 9.5);
    // Touched: read again.
    touch(r.file("cab1/logdb2.db"));
    QCOMPARE(maxA("cab1"), 12.5);

    // A new file in one cabinet reads that cabinet only.
    changeUnseen(r.file("cab10/logdb1.db"), "update log set s1 = 7.5 where id = 1");
    r.write(QStringLiteral("site1/logdb4.db"), readings(at(2025, 3, 4, 8), 10, false));
    auto now = byFolder(rowsOf(cli({"fleet", r.path()})));
    QCOMPARE(now["site1"]["records"].toInt(), 30);
    QCOMPARE(now["site1"]["files"].toArray(), QJsonArray({"logdb3.db", "logdb4.db"}));
    QCOMPARE(now["cab10"]["A"].toObject()["max"].toDouble(), 4.0);

    // Other options are other entries.
    QCOMPARE(byFolder(rowsOf(cli({"fleet", r.path(), "--delay", "1"})))["cab10"]["A"].toObject()["max"].toDouble(),
             7.5);

    // A damaged cache is passed over and written anew.
    for (const QByteArray &damage :
         {QByteArray("{\"format\": 1, \"cabinets\": {\"x\": 3"), QByteArray("\x00\x01", 2), QByteArray("[]")}) {
        QFile f(cacheFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damage);
        f.close();
        const auto run = cli({"fleet", r.path()});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(byFolder(rowsOf(run))["cab10"]["A"].toObject()["max"].toDouble(), 7.5);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(f.readAll()).isObject());
    }
}

void TestFleetCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString usage = QStringLiteral("usage: glacelog-cli fleet ROOT ");
    QTest::newRow("no root") << QStringList{"fleet"} << 2 << usage;
    QTest::newRow("two formats") << QStringList{"fleet", "@root", "--csv", "--jsonl"} << 2 << usage;
    QTest::newRow("no workers") << QStringList{"fleet", "@root", "--jobs", "0"} << 2 << usage;
    QTest::newRow("shard past the count") << QStringList{"fleet", "@root", "--shard", "3/3"} << 2 << usage;
    QTest::newRow("shard not I/N") << QStringList{"fleet", "@root", "--shard", "1"} << 2 << usage;
    QTest::newRow("missing root") << QStringList{"fleet", "/nonexistent/root"} << 1
                                  << "glacelog-cli: /nonexistent/root: no such folder";
    QTest::newRow("missing reference database")
        << QStringList{"fleet", "@root", "--refdb", "/nonexistent/Glacelog.db"} << 1
        << "glacelog-cli: reference database not found: /nonexistent/Glacelog.db";
}

void TestFleetCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    for (QString &a : args) a.replace(QLatin1String("@root"), root.path());
    const auto r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestFleetCli)
#include "test_fleet_cli.moc"
