// The access-code settings: only salted hashes are stored, codes compare
// exactly, and an absent or hand-written setting opens nothing; codes come
// from the one settings file and only from a clean one; short codes are
// refused; wrong codes make the next try wait, and every try is logged.
#include "AccessCodes.h"
#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

using gl::views::AccessLevel;

class TestAccessCodes : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> config;

    QByteArray settingsBytes() const
    {
        QFile f(gl::views::accessSettingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The settings file alone, as QSettings reads an INI file.
    static QSettings *rawSettings() { return new QSettings(gl::views::accessSettingsFile(), QSettings::IniFormat); }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList logLines() const { return gl::views::accessLogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private slots:
    void init();
    void settingsFileInTheConfigFolder();
    void matches_data();
    void matches();
    void onlyTheHashIsStored();
    void absentOrClearSettingOpensNothing();
    void emptyCodeIsRefused();
    void administratorTriedFirst();
    void settingsFileIsPrivate_data();
    void settingsFileIsPrivate();
    void shortCodesRefused_data();
    void shortCodesRefused();
    void onlyACleanSettingsFileHoldsCodes_data();
    void onlyACleanSettingsFileHoldsCodes();
    void waitDoubles_data();
    void waitDoubles();
    void triesWaitAndAreLogged();
};

void TestAccessCodes::init()
{
    // Each test starts with a settings folder of its own.
    config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", config->filePath(QStringLiteral("xdg")).toLocal8Bit());
}

void TestAccessCodes::settingsFileInTheConfigFolder()
{
    QCOMPARE(gl::views::accessSettingsFile(), config->filePath(QStringLiteral("Glacelog/Glacelog.ini")));
    // The key names are pinned as literals because other tests here use the same keys through
    // rawSettings(), past the access functions.
    QCOMPARE(gl::views::accessCodeSetting(AccessLevel::Administrator), QStringLiteral("AdminAccessCode"));
    QCOMPARE(gl::views::accessCodeSetting(AccessLevel::Manager), QStringLiteral("ManagerAccessCode"));
}

void TestAccessCodes::matches_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("match");
    QTest::newRow("same") << "Kappa-77"
                          << "Kappa-77" << true;
    QTest::newRow("other case") << "Kappa-77"
                                << "kappa-77" << false;
    QTest::newRow("longer") << "Kappa-77"
                            << "Kappa-777" << false;
    QTest::newRow("trailing blank") << "Kappa-77"
                                    << "Kappa-77 " << false;
    QTest::newRow("empty typed") << "Kappa-77"
                                 << "" << false;
    QTest::newRow("accented same") << QStringLiteral("Città,2026") << QStringLiteral("Città,2026") << true;
    QTest::newRow("accented other") << QStringLiteral("Città,2026") << QStringLiteral("Citta,2026") << false;
}

void TestAccessCodes::matches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, match);
    gl::views::storeAccessCode(AccessLevel::Manager, stored);
    QCOMPARE(gl::views::accessCodeMatches(AccessLevel::Manager, typed), match);
    // Only the manager setting exists here, so the level follows directly from the match: typing
    // "K" against "K" gives Manager, while "k" or "K " gives None.
    QCOMPARE(gl::views::accessLevelFor(typed), match ? AccessLevel::Manager : AccessLevel::None);
    QVERIFY(!gl::views::accessCodeMatches(AccessLevel::Administrator, stored)); // the other setting is absent
}

void TestAccessCodes::onlyTheHashIsStored()
{
    const QString code = QStringLiteral("Sesamo-81");
    gl::views::storeAccessCode(AccessLevel::Administrator, code);
    const QByteArray file = settingsBytes();
    // Without this, a missing file would satisfy the next check without proving anything.
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains(code.toUtf8()));
    std::unique_ptr<QSettings> s(rawSettings());
    const QString first = s->value(QStringLiteral("AdminAccessCode")).toString();
    QVERIFY2(first.startsWith(QLatin1String("$argon2id$")), qPrintable(first));
    // Salted: the same code stored again gives another hash, and both verify.
    gl::views::storeAccessCode(AccessLevel::Administrator, code);
    s.reset(rawSettings());
    const QString second = s->value(QStringLiteral("AdminAccessCode")).toString();
    QVERIFY(second != first);
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, code));
    QVERIFY(!s->contains(QStringLiteral("ManagerAccessCode")));
}

void TestAccessCodes::absentOrClearSettingOpensNothing()
{
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Administrator));
    for (const QString &typed : {QString(), QStringLiteral("A"), QStringLiteral("admin"), QStringLiteral("1")})
        QCOMPARE(gl::views::accessLevelFor(typed), AccessLevel::None);
    {
        // A code written in clear into the file by hand is not a hash and opens nothing.
        std::unique_ptr<QSettings> s(rawSettings());
        s->setValue(QStringLiteral("AdminAccessCode"), QStringLiteral("A"));
        s->setValue(QStringLiteral("ManagerAccessCode"), QStringLiteral("$argon2id$broken"));
    }
    // Neither is a code hash: the file holds no codes, and says why.
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Administrator));
    QVERIFY(!gl::views::accessSettingsProblem().isEmpty());
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("A")), AccessLevel::None);
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("$argon2id$broken")), AccessLevel::None);
}

void TestAccessCodes::emptyCodeIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(gl::UserError, gl::views::storeAccessCode(AccessLevel::Manager, QString()));
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Manager));
}

void TestAccessCodes::administratorTriedFirst()
{
    gl::views::storeAccessCode(AccessLevel::Administrator, QStringLiteral("X-both-1"));
    gl::views::storeAccessCode(AccessLevel::Manager, QStringLiteral("X-both-1"));
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("X-both-1")), AccessLevel::Administrator);
}

void TestAccessCodes::settingsFileIsPrivate_data()
{
    QTest::addColumn<int>("before"); // mode of a settings file there already; -1: none
    QTest::addColumn<int>("umask");
    // A file created with the common request of 0666 ends up as 0644 under umask 022 and as 0666
    // under umask 0. Neither is the expected 0600, so the store has to narrow the mode itself.
    QTest::newRow("new file") << -1 << 022;
    QTest::newRow("new file, umask 000") << -1 << 0;
    QTest::newRow("world-readable file") << 0644 << 022;
    QTest::newRow("world-writable file") << 0666 << 0;
    QTest::newRow("private file") << 0600 << 022;
}

void TestAccessCodes::settingsFileIsPrivate()
{
    QFETCH(int, before);
    QFETCH(int, umask);
    const QString file = gl::views::accessSettingsFile();
    if (before >= 0) {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\n");
        f.close();
        QCOMPARE(::chmod(qPrintable(file), mode_t(before)), 0);
    }
    const mode_t oldMask = ::umask(mode_t(umask));
    gl::views::storeAccessCode(AccessLevel::Manager, QStringLiteral("manager-1"));
    gl::views::storeAccessCode(AccessLevel::Administrator, QStringLiteral("admin-001"));
    ::umask(oldMask);
    struct stat st {};
    QCOMPARE(::stat(qPrintable(file), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    if (before < 0) {
        QCOMPARE(::stat(qPrintable(QFileInfo(file).absolutePath()), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }
    // The second code stored keeps the first.
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Manager, QStringLiteral("manager-1")));
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, QStringLiteral("admin-001")));
}

void TestAccessCodes::shortCodesRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("stored");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one character") << "A" << false;
    QTest::newRow("seven characters") << "Abc-123" << false;
    QTest::newRow("seven characters, eight bytes") << QStringLiteral("Città-7") << false;
    QTest::newRow("eight characters") << "Abc-1234" << true;
    QTest::newRow("demo administrator code") << "demo-admin" << true;
    QTest::newRow("demo manager code") << "demo-manager" << true;
}

void TestAccessCodes::shortCodesRefused()
{
    QFETCH(QString, code);
    QFETCH(bool, stored);
    if (stored) gl::views::storeAccessCode(AccessLevel::Administrator, code);
    else QVERIFY_THROWS_EXCEPTION(gl::UserError, gl::views::storeAccessCode(AccessLevel::Administrator, code));
    QCOMPARE(gl::views::accessCodeConfigured(AccessLevel::Administrator), stored);
    QCOMPARE(gl::views::accessCodeMatches(AccessLevel::Administrator, code), stored);
}

void TestAccessCodes::onlyACleanSettingsFileHoldsCodes_data()
{
    // Where a file goes ("user": the settings file; "organisation": the
    // folder-wide Glacelog.ini QSettings also reads; "system": the same in
    // the system's configuration folders), what it holds (HASH stands for the
    // administrator's hash of "Sesamo-2026"), and whether that code opens the
    // administrator view.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("problem"); // the file is said to hold no codes
    QTest::newRow("as written") << "user" << QByteArray("[General]\nAdminAccessCode=HASH\n") << true << false;
    QTest::newRow("quoted, as QSettings wrote it")
        << "user" << QByteArray("[General]\nAdminAccessCode=\"HASH\"\n") << true << false;
    QTest::newRow("CRLF") << "user" << QByteArray("[General]\r\nAdminAccessCode=HASH\r\n") << true << false;
    QTest::newRow("organisation fallback")
        << "organisation" << QByteArray("[General]\nAdminAccessCode=HASH\n") << false << false;
    QTest::newRow("system fallback") << "system" << QByteArray("[General]\nAdminAccessCode=HASH\n") << false << false;
    QTest::newRow("report renamed over it")
        << "user"
        << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Title (GLX\n[General]\nAdminAccessCode=HASH\n) >>\n"
                      "endobj\n%%EOF\n")
        << false << true;
    QTest::newRow("lines after the hash")
        << "user" << QByteArray("[General]\nAdminAccessCode=HASH\nendobj\n") << false << true;
    QTest::newRow("other key") << "user" << QByteArray("[General]\nAdminAccessCode=HASH\nOther=1\n") << false << true;
    QTest::newRow("comment") << "user" << QByteArray("; mine\n[General]\nAdminAccessCode=HASH\n") << false << true;
    QTest::newRow("key twice") << "user" << QByteArray("[General]\nAdminAccessCode=HASH\nAdminAccessCode=HASH\n")
                               << false << true;
    QTest::newRow("other section") << "user" << QByteArray("[General]\n[Other]\nAdminAccessCode=HASH\n") << false
                                   << true;
    QTest::newRow("no section") << "user" << QByteArray("AdminAccessCode=HASH\n") << false << true;
    QTest::newRow("control character") << "user" << QByteArray("[General]\nAdminAccessCode=HASH\x01\n") << false
                                       << true;
    QTest::newRow("NUL") << "user" << QByteArray("[General]\nAdminAccessCode=HASH\n") + QByteArray(1, '\0') + "\n"
                         << false << true;
    QTest::newRow("not UTF-8") << "user" << QByteArray("[General]\n\xff\nAdminAccessCode=HASH\n") << false << true;
    QTest::newRow("far too large") << "user"
                                   << QByteArray("[General]\nAdminAccessCode=HASH\n") + QByteArray(70000, '\n') << false
                                   << true;
}

void TestAccessCodes::onlyACleanSettingsFileHoldsCodes()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(bool, problem);
    const QString code = QStringLiteral("Sesamo-2026");
    gl::views::storeAccessCode(AccessLevel::Administrator, code);
    const QByteArray hash = std::unique_ptr<QSettings>(rawSettings())->value("AdminAccessCode").toString().toLatin1();
    QVERIFY(hash.startsWith("$argon2id$"));
    QVERIFY(QFile::remove(gl::views::accessSettingsFile()));

    const QString path = where == u"user"           ? gl::views::accessSettingsFile()
                         : where == u"organisation" ? config->filePath(QStringLiteral("Glacelog.ini"))
                                                    : config->filePath(QStringLiteral("xdg/Glacelog/Glacelog.ini"));
    writeFile(path, QByteArray(content).replace("HASH", hash));
    if (where == u"system")
        writeFile(config->filePath(QStringLiteral("xdg/Glacelog.ini")), content.replace("HASH", hash));

    QCOMPARE(gl::views::accessCodeConfigured(AccessLevel::Administrator), opens);
    QCOMPARE(gl::views::accessLevelFor(code), opens ? AccessLevel::Administrator : AccessLevel::None);
    const QString said = gl::views::accessSettingsProblem();
    QVERIFY2(said.isEmpty() != problem, qPrintable(said));
    if (problem) QVERIFY(said.contains(gl::views::accessSettingsFile()));

    // Storing a code makes the file clean again, and it holds that code only.
    gl::views::storeAccessCode(AccessLevel::Manager, QStringLiteral("Gestore-1"));
    QCOMPARE(gl::views::accessSettingsProblem(), QString());
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("Gestore-1")), AccessLevel::Manager);
    QCOMPARE(gl::views::accessLevelFor(code), opens ? AccessLevel::Administrator : AccessLevel::None);
}

void TestAccessCodes::waitDoubles_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("three") << 3 << 4;
    QTest::newRow("five") << 5 << 16;
    QTest::newRow("six: at most 30 s") << 6 << 30;
    QTest::newRow("many") << 1000 << 30;
}

void TestAccessCodes::waitDoubles()
{
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(gl::views::waitAfterFailures(failures), std::chrono::milliseconds(seconds * 1000));
}

void TestAccessCodes::triesWaitAndAreLogged()
{
    using namespace std::chrono_literals;
    using gl::views::accessWaitRemaining;
    using gl::views::tryAccessCode;
    const QString code = QStringLiteral("Sesamo-2026"), where = QStringLiteral("test");
    gl::views::storeAccessCode(AccessLevel::Administrator, code);
    const QDateTime t0 = QDateTime(QDate(2026, 12, 21), QTime(10, 0), Qt::UTC);
    QCOMPARE(accessWaitRemaining(t0), 0ms);

    QCOMPARE(tryAccessCode(QStringLiteral("wrong-code"), where, AccessLevel::None, t0), AccessLevel::None);
    QCOMPARE(accessWaitRemaining(t0), 1000ms);
    QCOMPARE(accessWaitRemaining(t0.addMSecs(400)), 600ms);
    QCOMPARE(accessWaitRemaining(t0.addSecs(1)), 0ms);
    // Too early, the right code is refused unchecked, and the wait doubles.
    QCOMPARE(tryAccessCode(code, where, AccessLevel::None, t0.addMSecs(500)), AccessLevel::None);
    QCOMPARE(accessWaitRemaining(t0.addMSecs(500)), 2000ms);
    // A clock set back does not lengthen the wait.
    QCOMPARE(accessWaitRemaining(t0.addSecs(-3600)), 2000ms);
    // Once the wait is over, the right code opens and ends the run of wrong ones.
    QCOMPARE(tryAccessCode(code, where, AccessLevel::None, t0.addMSecs(2500)), AccessLevel::Administrator);
    QCOMPARE(accessWaitRemaining(t0.addMSecs(2500)), 0ms);
    // A cancelled prompt is no try.
    QCOMPARE(tryAccessCode(QString(), where, AccessLevel::None, t0.addSecs(3)), AccessLevel::None);
    // A try for one level alone.
    QCOMPARE(tryAccessCode(code, where, AccessLevel::Manager, t0.addSecs(4)), AccessLevel::None);

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4);
    const auto fields = [&](int i) { return lines[i].split(QLatin1Char('\t')); };
    QCOMPARE(fields(0), (QStringList{"2026-12-21T10:00:00.000Z", "test", "any", "refused"}));
    QCOMPARE(fields(1)[3], QStringLiteral("refused (tried before the wait was over)"));
    QCOMPARE(fields(2), (QStringList{"2026-12-21T10:00:02.500Z", "test", "administrator", "accepted"}));
    QCOMPARE(fields(3), (QStringList{"2026-12-21T10:00:04.000Z", "test", "manager", "refused"}));
    // Only the user reads the log.
    QCOMPARE(QFileInfo(gl::views::accessLogFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    // The wait lives in the log, so it holds for the next run of the program too.
    QCOMPARE(accessWaitRemaining(t0.addSecs(4)), 1000ms);
}

QTEST_GUILESS_MAIN(TestAccessCodes)
#include "test_access_codes.moc"
