// The access-code settings: only salted hashes are stored, codes compare
// exactly, and an absent or hand-written setting opens nothing.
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

// Each test works on a temporary settings folder of its own: init() points QSettings at it, the
// tests call the store, match and level functions in this process, and the result is then examined
// from outside, as raw text through settingsBytes() or as keys and values through rawSettings().
// Replacing `config` in the next init() deletes the previous folder, so no stored code carries
// over between tests or data rows.
class TestAccessCodes : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> config;

    // A file that cannot be opened also gives an empty array, so a check that some text is absent
    // proves something only after a check that the result is not empty.
    QByteArray settingsBytes() const
    {
        QFile f(gl::views::accessSettingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The caller owns the returned object. Its destructor writes pending changes, so a test that
    // sets values must let it go before the file is read elsewhere.
    static QSettings *rawSettings()
    {
        return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Glacelog"),
                             QStringLiteral("Glacelog"));
    }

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
};

void TestAccessCodes::init()
{
    // Each test starts with a settings folder of its own.
    config = std::make_unique<QTemporaryDir>();
    // setPath() affects only QSettings objects created afterwards, so it has to run before the
    // first call that stores or reads a code.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config->path());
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
    QTest::newRow("same") << "K"
                          << "K" << true;
    QTest::newRow("other case") << "K"
                                << "k" << false;
    QTest::newRow("longer") << "K"
                            << "KK" << false;
    QTest::newRow("trailing blank") << "K"
                                    << "K " << false;
    QTest::newRow("empty typed") << "K"
                                 << "" << false;
    // The two accented rows differ only in the last letter before the comma, so a comparison that
    // folded accents would fail the second one.
    QTest::newRow("accented same") << QStringLiteral("Città,2") << QStringLiteral("Città,2") << true;
    QTest::newRow("accented other") << QStringLiteral("Città,2") << QStringLiteral("Citta,2") << false;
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
    // The null string is the delicate case: with no setting, the typed and the stored side are
    // both empty, and that must not count as a match.
    for (const QString &typed : {QString(), QStringLiteral("A"), QStringLiteral("admin"), QStringLiteral("1")})
        QCOMPARE(gl::views::accessLevelFor(typed), AccessLevel::None);
    {
        // A code written in clear into the file by hand is not a hash and opens nothing.
        std::unique_ptr<QSettings> s(rawSettings());
        s->setValue(QStringLiteral("AdminAccessCode"), QStringLiteral("A"));
        // This value has the prefix of a real hash but no valid remainder, so recognising the
        // prefix alone must not be enough. The end of the scope destroys the QSettings object and
        // so writes both values before the checks below.
        s->setValue(QStringLiteral("ManagerAccessCode"), QStringLiteral("$argon2id$broken"));
    }
    // Being configured means that the setting is present, not that its value can ever match a
    // code.
    QVERIFY(gl::views::accessCodeConfigured(AccessLevel::Administrator));
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("A")), AccessLevel::None);
    // Typing the stored text itself must fail too, which rules out a fallback to plain comparison.
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("$argon2id$broken")), AccessLevel::None);
}

void TestAccessCodes::emptyCodeIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(gl::UserError, gl::views::storeAccessCode(AccessLevel::Manager, QString()));
    QVERIFY(!gl::views::accessCodeConfigured(AccessLevel::Manager));
}

void TestAccessCodes::administratorTriedFirst()
{
    gl::views::storeAccessCode(AccessLevel::Administrator, QStringLiteral("X"));
    gl::views::storeAccessCode(AccessLevel::Manager, QStringLiteral("X"));
    // With the same code in both settings either level would fit, so this is the case where the
    // order of the attempts shows.
    QCOMPARE(gl::views::accessLevelFor(QStringLiteral("X")), AccessLevel::Administrator);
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
        // The unrelated key is read back at the end, to show that storing codes keeps what the
        // file already held.
        f.write("[General]\nOther=1\n");
        f.close();
        // The mode is set after creation because chmod() ignores the umask, while the mode given
        // by open() depends on it.
        QCOMPARE(::chmod(qPrintable(file), mode_t(before)), 0);
    }
    // The umask belongs to the whole process. It is put back before the next check, because a
    // failing QCOMPARE returns at once and would skip a later restore.
    const mode_t oldMask = ::umask(mode_t(umask));
    gl::views::storeAccessCode(AccessLevel::Manager, QStringLiteral("m"));
    // The second store finds the file already there, so the rows that start without a file also
    // cover a rewrite.
    gl::views::storeAccessCode(AccessLevel::Administrator, QStringLiteral("A"));
    ::umask(oldMask);
    struct stat st {};
    QCOMPARE(::stat(qPrintable(file), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray
    // special bit fails as well.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    // The folder's mode is checked only when the store had to create it; in the other rows
    // mkpath() above made it.
    if (before < 0) {
        QCOMPARE(::stat(qPrintable(QFileInfo(file).absolutePath()), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Manager, QStringLiteral("m")));
    QVERIFY(gl::views::accessCodeMatches(AccessLevel::Administrator, QStringLiteral("A")));
    if (before >= 0) QCOMPARE(std::unique_ptr<QSettings>(rawSettings())->value(QStringLiteral("Other")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestAccessCodes)
#include "test_access_codes.moc"
