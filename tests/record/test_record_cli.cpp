// Notes on episodes and the report register over real device files, through
// glacelog-cli as a user runs it: the chain of notes after adds, supersedes
// and withdrawals, and after the table is changed behind the program's back
// with the sqlite3 shell; the register's verdict on a report unchanged, one
// byte changed, never registered, or whose row was edited; the notes and the
// block "Verifica" in the report as pdftotext reads it.
#include "../devicelog/LogFixture.h"
#include "Chain.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using gl::test::at;
using gl::test::LogFolder;
using gl::test::Row;

namespace {

gl::test::ProgramRun cli(const QStringList &args) { return gl::test::runProgram(QStringLiteral(GLACELOG_CLI), args); }

gl::test::ProgramRun sqliteShell(const QString &db, const QString &sql)
{
    return gl::test::runProgram(QStringLiteral("sqlite3"), {db, sql});
}

QJsonArray jsonArray(const gl::test::ProgramRun &r)
{
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(r.out, &pe);
    if (pe.error != QJsonParseError::NoError) qWarning("%s", r.out.constData());
    return d.array();
}

const char *kExcursion = "2025-11-06 08:01:00"; // high_A: S1 above 8 for two readings
const char *kBlackout = "2025-11-06 08:03:00";

} // namespace

class TestRecordCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void chain_data();
    void chain();
    void noteRefusals_data();
    void noteRefusals();
    void episodesCarryTheNote();
    void canonicalTextAsDocumented();
    void reg_data();
    void reg();
    void reportNotesAndVerification();
    void failedReportLeavesNoRow();

private:
    QString logs() const { return folder.file(QStringLiteral("cab7")); }
    QStringList noteArgs(const char *kind, const char *start, const QStringList &more) const
    {
        return QStringList{"note", logs(), "--kind", kind, "--start", start, "--refdb", refdb} + more;
    }
    LogFolder folder;
    QString refdb;
};

void TestRecordCli::initTestCase()
{
    // 6 November 2025 from 08:00, every 30 s: S1 above the high limit (8) for
    // 08:01:00-08:01:30, then mains absent for 08:03:00-08:03:30.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("cab7")));
    const auto t = [](int s) { return at(2025, 11, 6, 8, 0, 0) + s / 86400.0; };
    QList<Row> rows;
    for (int s = 0; s <= 300; s += 30) {
        QVariantMap m{{"s1", 4.0}, {"door", 0}, {"assenza_rete", 0}, {"eventi_A", 0}, {"eventi_monitor", 0}};
        if (s == 60 || s == 90) m["s1"] = 9.5;
        if (s == 180 || s == 210) m["assenza_rete"] = 1;
        rows << Row{t(s), m, false};
    }
    folder.write(QStringLiteral("cab7/logdb1.db"), rows);
}

void TestRecordCli::init()
{
    // Every case starts from a reference database without notes or register.
    refdb = folder.file(QStringLiteral("Glacelog.db"));
    QFile::remove(refdb);
    gl::test::createReferenceDb(refdb);
}

void TestRecordCli::chain_data()
{
    // Steps: "add K by [decision]", "supersede ID by", "withdraw ID by" and
    // "report" (one written and registered) through the program; "sql TEXT"
    // through the sqlite3 shell. Then the
    // notes in force (kind:by, or "-" for none) and what --verify says.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("inForce");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");

    QTest::newRow("empty") << QStringList{} << QStringList{} << 0 << "0 notes, chain intact";
    QTest::newRow("one note") << QStringList{"add high_A Rossi released"} << QStringList{"high_A:Rossi"} << 0
                              << "1 note, chain intact";
    QTest::newRow("two episodes") << QStringList{"add high_A Rossi", "add blackout Bianchi pending"}
                                  << QStringList{"high_A:Rossi", "blackout:Bianchi"} << 0 << "2 notes, chain intact";
    QTest::newRow("superseded") << QStringList{"add high_A Rossi", "supersede 1 Bianchi"}
                                << QStringList{"high_A:Bianchi"} << 0 << "2 notes, chain intact";
    QTest::newRow("a new note supersedes the one in force")
        << QStringList{"add high_A Rossi", "add high_A Verdi"} << QStringList{"high_A:Verdi"} << 0
        << "2 notes, chain intact";
    QTest::newRow("withdrawn") << QStringList{"add high_A Rossi", "add blackout Bianchi", "withdraw 1 Rossi"}
                               << QStringList{"blackout:Bianchi"} << 0 << "3 notes, chain intact";
    QTest::newRow("withdrawn, then noted again")
        << QStringList{"add high_A Rossi", "withdraw 1 Rossi", "add high_A Verdi"} << QStringList{"high_A:Verdi"} << 0
        << "3 notes, chain intact";
    QTest::newRow("cause edited with sqlite3")
        << QStringList{"add high_A Rossi", "add blackout Bianchi",
                       "sql update episode_notes set cause = 'nothing happened' where id = 1"}
        << QStringList{"high_A:Rossi", "blackout:Bianchi"} << 1 << "note 1: its text does not match its hash";
    QTest::newRow("decision edited on the last note")
        << QStringList{"add high_A Rossi pending", "add blackout Bianchi discarded",
                       "sql update episode_notes set decision = 'released' where id = 2"}
        << QStringList{"high_A:Rossi", "blackout:Bianchi"} << 1 << "note 2: its text does not match its hash";
    QTest::newRow("hash recomputed after an edit breaks the next link")
        << QStringList{"add high_A Rossi", "add blackout Bianchi",
                       "sql update episode_notes set hash = "
                       "'0000000000000000000000000000000000000000000000000"
                       "000000000000001' where id = 1"}
        << QStringList{"high_A:Rossi", "blackout:Bianchi"} << 1 << "note 1: its text does not match its hash";
    QTest::newRow("a row deleted") << QStringList{"add high_A Rossi", "add blackout Bianchi", "supersede 1 Verdi",
                                                  "sql delete from episode_notes where id = 2"}
                                   << QStringList{"high_A:Verdi"} << 1 << "note 2 is missing (the next one is 3)";
    QTest::newRow("the first row deleted")
        << QStringList{"add high_A Rossi", "add blackout Bianchi", "sql delete from episode_notes where id = 1"}
        << QStringList{"blackout:Bianchi"} << 1 << "note 1 is missing (the next one is 2)";
    QTest::newRow("a link broken")
        << QStringList{"add high_A Rossi", "add blackout Bianchi", "add high_A Verdi",
                       "sql update episode_notes set prev_hash = (select hash from episode_notes where id = 1) "
                       "where id = 3"}
        << QStringList{"high_A:Verdi", "blackout:Bianchi"} << 1 << "note 3: its link to the one before does not match";
    QTest::newRow("the last note deleted after a report was written")
        << QStringList{"add high_A Rossi", "add blackout Bianchi", "report",
                       "sql delete from episode_notes where id = 2"}
        << QStringList{"high_A:Rossi"} << 1 << "notes are missing from the end of the chain: report 1";
    QTest::newRow("the last note deleted before any report")
        << QStringList{"add high_A Rossi", "add blackout Bianchi", "sql delete from episode_notes where id = 2"}
        << QStringList{"high_A:Rossi"} << 0 << "1 note, chain intact";
    QTest::newRow("a report, then more notes")
        << QStringList{"add high_A Rossi", "report", "add blackout Bianchi"}
        << QStringList{"high_A:Rossi", "blackout:Bianchi"} << 0 << "2 notes, chain intact";
    QTest::newRow("rows renumbered") << QStringList{"add high_A Rossi", "add blackout Bianchi",
                                                    "sql delete from episode_notes where id = 1",
                                                    "sql update episode_notes set id = 1 where id = 2"}
                                     << QStringList{"blackout:Bianchi"} << 1
                                     << "note 1: its link to the one before does not match";
}

void TestRecordCli::chain()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, inForce);
    QFETCH(int, status);
    QFETCH(QString, says);
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("sql "))) {
            const auto r = sqliteShell(refdb, step.mid(4));
            QVERIFY2(r.status == 0, r.err.constData());
            continue;
        }
        if (step == u"report") {
            const QString pdf = folder.file("chain.pdf");
            QFile::remove(pdf);
            const auto r = cli({"report", logs(), pdf, "--refdb", refdb});
            QVERIFY2(r.status == 0, r.err.constData());
            continue;
        }
        const QStringList w = step.split(u' ');
        QStringList args;
        if (w[0] == u"add") {
            args = noteArgs(w[1] == u"high_A" ? "high_A" : "blackout", w[1] == u"high_A" ? kExcursion : kBlackout,
                            {"--by", w[2], "--cause", "cause of " + w[2], "--action", "action of " + w[2]});
            if (w.size() > 3) args << "--decision" << w[3];
        } else {
            // supersede / withdraw ID: the episode of that note.
            const auto list = sqliteShell(refdb, "select kind, start from episode_notes where id = " + w[1]);
            const QStringList ks = QString::fromUtf8(list.out).trimmed().split(u'|');
            QCOMPARE(ks.size(), 2);
            args = QStringList{"note", logs(), "--kind", ks[0],     "--start",          ks[1],          "--refdb",
                               refdb,  "--by", w[2],     "--cause", "cause of " + w[2], "--supersedes", w[1]};
            if (w[0] == u"withdraw") args << "--withdraw";
        }
        const auto r = cli(args);
        QVERIFY2(r.status == 0, qPrintable(step + ": " + r.err));
    }

    const auto listed = cli({"notes", logs(), "--refdb", refdb});
    QCOMPARE(listed.status, 0);
    QStringList shown;
    for (const QJsonValue &v : jsonArray(listed)) {
        const QJsonObject o = v.toObject();
        QCOMPARE(o.keys(), (QStringList{"action", "at", "by", "cause", "decision", "id", "kind", "start"}));
        if (status == 0) QCOMPARE(o["cause"].toString(), "cause of " + o["by"].toString());
        shown << o["kind"].toString() + ":" + o["by"].toString();
    }
    std::sort(shown.begin(), shown.end());
    std::sort(inForce.begin(), inForce.end());
    QCOMPARE(shown, inForce);

    const auto v = cli({"notes", "--verify", "--refdb", refdb});
    QCOMPARE(v.status, status);
    QVERIFY2((status == 0 ? v.out : v.err).contains(says.toUtf8()), (v.out + v.err).constData());
}

void TestRecordCli::noteRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // A note exists on the excursion (note 1) before each row runs.
    QTest::newRow("no episode starts then")
        << QStringList{"--kind", "high_A", "--start", "2025-11-06 08:01:30", "--by", "X"} << 1
        << "no high_A episode starts at 2025-11-06 08:01:30";
    QTest::newRow("another kind starts then") << QStringList{"--kind", "door_A", "--start", kExcursion, "--by", "X"}
                                              << 1 << "no door_A episode starts at 2025-11-06 08:01:00";
    QTest::newRow("unknown kind") << QStringList{"--kind", "hot", "--start", kExcursion, "--by", "X"} << 1
                                  << "'hot' is no kind of episode";
    QTest::newRow("supersedes a note not in force")
        << QStringList{"--kind", "blackout", "--start", kBlackout, "--by", "X", "--supersedes", "1"} << 1
        << "note 1 is not in force for this episode";
    QTest::newRow("withdraws what is not there")
        << QStringList{"--kind", "blackout", "--start", kBlackout, "--by", "X", "--supersedes", "1", "--withdraw"} << 1
        << "note 1 is not in force for this episode";
    QTest::newRow("empty name") << QStringList{"--kind", "high_A", "--start", kExcursion, "--by", " "} << 2
                                << "--by needs a name";
    QTest::newRow("no name") << QStringList{"--kind", "high_A", "--start", kExcursion} << 2 << "usage";
    QTest::newRow("wrong decision") << QStringList{"--kind", "high_A", "--start",    kExcursion,
                                                   "--by",   "X",      "--decision", "ok"}
                                    << 2 << "--decision is released, discarded or pending";
    QTest::newRow("missing reference database")
        << QStringList{"--kind", "high_A", "--start", kExcursion, "--by", "X", "--refdb", "/nonexistent/G.db"} << 1
        << "Reference database not found";
}

void TestRecordCli::noteRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    QCOMPARE(cli(noteArgs("high_A", kExcursion, {"--by", "Rossi"})).status, 0);
    const auto r = cli(QStringList{"note", logs(), "--refdb", refdb} + args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
    // Nothing was added: the chain still holds the one note.
    QCOMPARE(cli({"notes", "--verify", "--refdb", refdb}).out.trimmed(), QByteArray("1 note, chain intact"));
}

void TestRecordCli::episodesCarryTheNote()
{
    QCOMPARE(
        cli(noteArgs("high_A", kExcursion,
                     {"--by", "Rossi", "--cause", "door left open", "--action", "closed", "--decision", "discarded"}))
            .status,
        0);
    const auto r = cli({"episodes", logs(), "--refdb", refdb});
    QCOMPARE(r.status, 0);
    int noted = 0;
    for (const QJsonValue &v : jsonArray(r)) {
        const QJsonObject o = v.toObject();
        QVERIFY(o.contains("note"));
        if (o["kind"] == "high_A") {
            const QJsonObject n = o["note"].toObject();
            QCOMPARE(n["cause"].toString(), QString("door left open"));
            QCOMPARE(n["action"].toString(), QString("closed"));
            QCOMPARE(n["decision"].toString(), QString("discarded"));
            QCOMPARE(n["by"].toString(), QString("Rossi"));
            QCOMPARE(n["start"].toString(), QString(kExcursion));
            ++noted;
        } else {
            QVERIFY(o["note"].isNull());
        }
    }
    QCOMPARE(noted, 1);

    // An episode that only a warning band makes: found with the same rules as `episodes` takes.
    const QStringList band{"--warn-A", "3:5"};
    QCOMPARE(cli(noteArgs("warn_high_A", kExcursion, QStringList{"--by", "Verdi"})).status, 1);
    QCOMPARE(cli(noteArgs("warn_high_A", kExcursion, QStringList{"--by", "Verdi"} + band)).status, 0);
    const auto warned = cli(QStringList{"episodes", logs(), "--refdb", refdb, "--kind", "warn_high_A"} + band);
    QCOMPARE(warned.status, 0);
    const QJsonArray list = jsonArray(warned);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].toObject()["note"].toObject()["by"].toString(), QString("Verdi"));
}

void TestRecordCli::canonicalTextAsDocumented()
{
    // The chain as the README tells another tool to check it: each row's
    // canonical text hashed, every row linking to the hash before.
    QCOMPARE(
        cli(noteArgs("high_A", kExcursion, {"--by", "Rossi", "--cause", "a\nb:c", "--decision", "pending"})).status, 0);
    QCOMPARE(cli(noteArgs("high_A", kExcursion, {"--by", "Verdi", "--supersedes", "1", "--withdraw"})).status, 0);
    const auto rows = sqliteShell(refdb, "select id, product, kind, start, cause, action, decision, author, at, "
                                         "supersedes, withdrawn, prev_hash, hash from episode_notes order by id");
    // sqlite3 prints one row per line; the cause holds a line break.
    const QStringList lines = QString::fromUtf8(rows.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QStringList first = (lines[0] + "\n" + lines[1]).split(u'|'), second = lines[2].split(u'|');
    QByteArray prev(64, '0');
    for (const QStringList &f : {first, second}) {
        QCOMPARE(f.size(), 13);
        const char *names[] = {"id",       "product", "kind", "start",      "cause",    "action",
                               "decision", "by",      "at",   "supersedes", "withdrawn"};
        QByteArray text = "glacelog-chain 1 episode_notes\n";
        for (int i = 0; i < 11; ++i) {
            const QByteArray v = f[i].toUtf8();
            text += QByteArray(names[i]) + ':' + QByteArray::number(v.size()) + ':' + v + '\n';
        }
        QCOMPARE(f[11].toLatin1(), prev);
        text += "prev:64:" + prev + '\n';
        const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
        QCOMPARE(f[12].toLatin1(), hash);
        prev = hash;
    }
    QCOMPARE(first[1], QString("GL-TWIN-600"));
    QCOMPARE(second[9], QString("1"));
    QCOMPARE(second[10], QString("1"));
}

void TestRecordCli::reg_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("unchanged") << "" << 0 << "registered as 2 on ";
    QTest::newRow("one byte changed") << "byte" << 1 << "registered as 2 on .*changed since it was registered";
    QTest::newRow("one byte appended") << "append" << 1 << "changed since it was registered";
    QTest::newRow("not registered") << "other" << 1 << "not in the register";
    QTest::newRow("written without a register") << "unregistered" << 1 << "not in the register";
    QTest::newRow("register row edited") << "row" << 1 << "changed since it was registered";
    QTest::newRow("register row's hash forged to the file's") << "forged" << 1 << "changed since it was registered";
}

void TestRecordCli::reg()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Two reports: the second is the one checked.
    const QString first = folder.file("first.pdf"), pdf = folder.file("checked.pdf");
    QFile::remove(first);
    QFile::remove(pdf);
    QCOMPARE(cli({"report", logs(), first, "--refdb", refdb}).status, 0);
    if (change == "unregistered") {
        QCOMPARE(cli({"report", logs(), pdf}).status, 0); // no reference database here: not registered
    } else {
        const auto r = cli({"report", logs(), pdf, "--refdb", refdb, "--reviewer", "Anna Bianchi"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("registered as 2"), r.out.constData());
    }
    const auto row = sqliteShell(refdb, "select file, size, sha256, reviewer, range_from, range_to, product from "
                                        "report_register where id = 2");
    if (change != "unregistered") {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString expected = QStringLiteral("checked.pdf|%1|%2|Anna Bianchi|2025-11-06|2025-11-06|GL-TWIN-600")
                                     .arg(bytes.size())
                                     .arg(QString::fromLatin1(gl::record::sha256Hex(bytes)));
        QCOMPARE(QString::fromUtf8(row.out).trimmed(), expected);
    }

    QString target = pdf;
    if (change == "byte" || change == "append") {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        if (change == "byte") bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 1);
        else bytes += ' ';
        f.seek(0);
        f.write(bytes);
    } else if (change == "other") {
        target = folder.file("other.pdf");
        QFile::remove(target);
        QVERIFY(QFile::copy(folder.file("cab7/logdb1.db"), target));
    } else if (change == "row") {
        QCOMPARE(sqliteShell(refdb, "update report_register set reviewer = 'Someone Else' where id = 2").status, 0);
    } else if (change == "forged") {
        // The file changed, and the register's row made to say the new hash.
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::Append));
        f.write(" ");
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(sqliteShell(refdb, QStringLiteral("update report_register set sha256 = '%1', size = %2 where id = 2")
                                        .arg(QString::fromLatin1(gl::record::sha256Hex(bytes)))
                                        .arg(bytes.size()))
                     .status,
                 0);
    }
    const auto v = cli({"verify", target, "--refdb", refdb});
    QCOMPARE(v.status, status);
    const QString said = QString::fromUtf8(status == 0 ? v.out : v.err);
    QVERIFY2(said.contains(QRegularExpression(says)), qPrintable(said));
    if (status == 0) QVERIFY2(said.trimmed().endsWith(", unchanged"), qPrintable(said));
    // The first report is unchanged whatever happened to the second's row,
    // unless the register's chain broke before it.
    QCOMPARE(cli({"verify", first, "--refdb", refdb}).status, 0);
}

void TestRecordCli::reportNotesAndVerification()
{
    QCOMPARE(cli(noteArgs("blackout", kBlackout,
                          {"--by", "Mario Rossi", "--cause", "Mains cut by the site", "--action", "Product moved",
                           "--decision", "pending"}))
                 .status,
             0);
    const QString pdf = folder.file("noted.pdf");
    QFile::remove(pdf);
    // The whole scope, so the blackout is listed too.
    auto r = cli({"report", logs(), pdf, "--refdb", refdb, "--reviewer", "Dr. Anna Bianchi", "--scope", "full"});
    QVERIFY2(r.status == 0, r.err.constData());
    QString text = gl::test::readPdf(pdf).text;
    // The alarm (the excursion) has no note; the blackout's note is under it.
    QVERIFY2(text.contains("Allarmi senza nota: 1"), qPrintable(text));
    QVERIFY(text.contains("Senza nota"));
    QVERIFY(text.contains("Causa: Mains cut by the site"));
    QVERIFY(text.contains("Azione: Product moved"));
    QVERIFY(text.contains("Decisione: in attesa"));
    QVERIFY(text.contains("Mario Rossi, "));
    const qsizetype block = text.indexOf("Verifica\n");
    QVERIFY2(block > 0, qPrintable(text));
    const QString tail = text.mid(block);
    QVERIFY(tail.contains("Verificato da"));
    QVERIFY(tail.contains("Dr. Anna Bianchi"));
    QVERIFY(tail.contains(QDate::currentDate().toString("dd/MM/yyyy")));
    QVERIFY(tail.contains("Firma"));
    QVERIFY(tail.contains("______"));
    QVERIFY(tail.contains("Registro dei rapporti"));
    // The register keeps the scope and the reviewer the report was written with.
    QCOMPARE(sqliteShell(refdb, "SELECT scope || '|' || reviewer FROM report_register ORDER BY id DESC LIMIT 1")
                 .out.trimmed(),
             QByteArray("full|Dr. Anna Bianchi"));

    // Noted: no alarm is left without a note; without a reviewer the lines stay blank to sign.
    QCOMPARE(cli(noteArgs("high_A", kExcursion, {"--by", "Mario Rossi", "--decision", "released"})).status, 0);
    QFile::remove(pdf);
    r = cli({"report", logs(), pdf, "--refdb", refdb});
    QVERIFY2(r.status == 0, r.err.constData());
    text = gl::test::readPdf(pdf).text;
    QVERIFY(text.contains("Allarmi senza nota: 0"));
    QVERIFY(!text.contains("Senza nota"));
    QVERIFY(text.contains("Decisione: rilasciato"));
    QVERIFY(!text.mid(text.indexOf("Verifica\n")).contains("Dr. Anna Bianchi"));
    QCOMPARE(cli({"verify", pdf, "--refdb", refdb}).status, 0);
}

void TestRecordCli::failedReportLeavesNoRow()
{
    // A report that cannot be written takes no number: the next one is 1, and the register's chain holds.
    const auto failed = cli({"report", logs(), folder.file("no/such/folder/x.pdf"), "--refdb", refdb});
    QCOMPARE(failed.status, 1);
    const QString pdf = folder.file("after.pdf");
    QFile::remove(pdf);
    const auto r = cli({"report", logs(), pdf, "--refdb", refdb});
    QVERIFY2(r.out.contains("registered as 1"), r.out.constData());
    QCOMPARE(QString::fromUtf8(sqliteShell(refdb, "select id, file from report_register").out).trimmed(),
             QString("1|after.pdf"));
    const auto v = cli({"verify", pdf, "--refdb", refdb});
    QCOMPARE(v.status, 0);
    QVERIFY2(v.out.contains("registered as 1 on "), v.out.constData());
}

QTEST_GUILESS_MAIN(TestRecordCli)
#include "test_record_cli.moc"
