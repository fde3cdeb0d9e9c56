// ReplacingFile in folders other users can reach: planted links are not
// followed, the temporary file cannot be swapped while a library writes it by
// name, and what a killed export left behind is cleared.
#include "Errors.h"
#include "ReplacingFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gl;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the way libxlsxwriter does: opening the temporary file again by name.
void writeByName(const QString &path, const QByteArray &bytes)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(f);
    QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
    std::fclose(f);
}

bool chmodPath(const QString &path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

QStringList hiddenEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestReplacingFile : public QObject {
    Q_OBJECT
private slots:
    void plantedLinks_data();
    void plantedLinks();
    void temporaryCannotBeSwapped();
    void staleTemporaries_data();
    void staleTemporaries();
    void writesThroughTheDevice();
};

void TestReplacingFile::plantedLinks_data()
{
    QTest::addColumn<QString>("folder");  // where the chosen name lies: "own" or "sticky" (mode 1777)
    QTest::addColumn<QString>("link");    // "" (no link), "own", "other" (owned by another user), "chain"
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::newRow("new name in a sticky folder") << "sticky"
                                                 << ""
                                                 << "";
    QTest::newRow("own link in own folder: followed") << "own"
                                                      << "own"
                                                      << "";
    QTest::newRow("own link in a sticky folder") << "sticky"
                                                 << "own"
                                                 << "collegamento simbolico in una cartella condivisa";
    QTest::newRow("another user's link in a sticky folder") << "sticky"
                                                            << "other"
                                                            << "collegamento simbolico in una cartella condivisa";
    QTest::newRow("another user's link in own folder") << "own"
                                                       << "other"
                                                       << "collegamento simbolico di un altro utente";
    QTest::newRow("own link to a link in a sticky folder") << "own"
                                                           << "chain"
                                                           << "collegamento simbolico in una cartella condivisa";
}

void TestReplacingFile::plantedLinks()
{
    QFETCH(QString, folder);
    QFETCH(QString, link);
    QFETCH(QString, refusal);
    if (link == u"other" && !test::otherUserPossible()) QSKIP("only root can give a link to another user");
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home")), shared = root.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(home) && QDir().mkdir(shared));
    QVERIFY(chmodPath(shared, 01777));
    const QString victim = home + QStringLiteral("/precious.txt");
    QVERIFY(writeFile(victim, "the user's own file"));

    const QString dir = folder == u"sticky" ? shared : home;
    const QString chosen = dir + QStringLiteral("/Export.xlsx");
    if (link == u"chain") {
        const QString bait = shared + QStringLiteral("/bait");
        QVERIFY(QFile::link(victim, bait));
        QVERIFY(QFile::link(bait, chosen));
    } else if (!link.isEmpty()) {
        QVERIFY(QFile::link(victim, chosen));
        if (link == u"other")
            QCOMPARE(::lchown(QFile::encodeName(chosen).constData(), test::kOtherUid, test::kOtherUid), 0);
    }

    QString error;
    try {
        views::ReplacingFile out(chosen);
        writeByName(out.tempPath(), "the export");
        out.commit();
    } catch (const UserError &e) {
        error = e.text();
    }
    if (refusal.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readFile(chosen), QByteArray("the export"));
        QCOMPARE(readFile(victim), link == u"own" ? QByteArray("the export") : QByteArray("the user's own file"));
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(readFile(victim), QByteArray("the user's own file"));
    }
    QVERIFY(!hiddenEntries(dir).join(u' ').contains(QLatin1String(".glacelog-")));
}

// In a folder everyone may write (not sticky), another user replaces the
// temporary file with a link to the user's file while the workbook is being
// written by name: the export must neither write through it nor succeed with it.
void TestReplacingFile::temporaryCannotBeSwapped()
{
    if (!test::otherUserPossible()) QSKIP("needs root to act as another user");
    QTemporaryDir root;
    QVERIFY(chmodPath(root.path(), 0755));
    const QString shared = root.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared) && chmodPath(shared, 0777));
    const QString victim = root.filePath(QStringLiteral("precious.txt"));
    QVERIFY(writeFile(victim, "the user's own file"));
    QVERIFY(chmodPath(victim, 0666)); // the link, not the file's mode, is what must stop the write

    const QString target = shared + QStringLiteral("/Export.xlsx");
    views::ReplacingFile out(target);
    const QByteArray temp = QFile::encodeName(out.tempPath()), bait = QFile::encodeName(victim);
    const bool swapped = test::asOtherUser(
        [&] { return ::unlink(temp.constData()) == 0 && ::symlink(bait.constData(), temp.constData()) == 0; });
    QVERIFY2(!swapped, "another user replaced the temporary file");
    writeByName(out.tempPath(), "the export");
    out.commit();
    QCOMPARE(readFile(victim), QByteArray("the user's own file"));
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(readFile(target), QByteArray("the export"));
}

void TestReplacingFile::staleTemporaries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::newRow("loose temporary file of a killed export") << "loose" << true;
    QTest::newRow("private folder of a killed export") << "folder" << true;
    QTest::newRow("private folder of an export still running") << "running" << false;
    QTest::newRow("another user's temporary file") << "other" << false;
    QTest::newRow("a file of the user's that only looks alike") << "lookalike" << false;
}

void TestReplacingFile::staleTemporaries()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    if (entry == u"other" && !test::otherUserPossible()) QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    QString name;
    std::optional<views::ReplacingFile> running;
    if (entry == u"loose" || entry == u"other") {
        name = QStringLiteral(".glacelog-00000000deadbeef.tmp");
        QVERIFY(writeFile(dir.filePath(name), "half a workbook"));
        if (entry == u"other")
            QCOMPARE(::chown(QFile::encodeName(dir.filePath(name)).constData(), test::kOtherUid, test::kOtherUid), 0);
    } else if (entry == u"folder") {
        name = QStringLiteral(".glacelog-AbC123");
        QVERIFY(QDir().mkdir(dir.filePath(name)));
        QVERIFY(writeFile(dir.filePath(name + QStringLiteral("/content.tmp")), "half a workbook"));
    } else if (entry == u"running") {
        running.emplace(dir.filePath(QStringLiteral("other.xlsx")));
        name = QFileInfo(QFileInfo(running->tempPath()).path()).fileName();
    } else {
        name = QStringLiteral("glacelog-notes.tmp");
        QVERIFY(writeFile(dir.filePath(name), "notes"));
    }

    views::ReplacingFile out(dir.filePath(QStringLiteral("Export.xlsx")));
    writeByName(out.tempPath(), "the export");
    out.commit();
    QCOMPARE(!QFileInfo::exists(dir.filePath(name)), removed);
    if (running) {
        writeByName(running->tempPath(), "the other export");
        running->commit();
        QCOMPARE(readFile(dir.filePath(QStringLiteral("other.xlsx"))), QByteArray("the other export"));
    }
}

// Writers that take a device get the temporary file itself; the permissions
// of a replaced file are kept, and a new file is not readable by others
// beyond what the umask allows.
void TestReplacingFile::writesThroughTheDevice()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("chart.png"));
    QVERIFY(writeFile(target, "old"));
    QVERIFY(chmodPath(target, 0640));
    {
        views::ReplacingFile out(target);
        QCOMPARE(out.file().write("new picture"), qint64(11));
        QCOMPARE(readFile(target), QByteArray("old"));
        out.commit();
    }
    QCOMPARE(readFile(target), QByteArray("new picture"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(hiddenEntries(dir.path()), QStringList{QStringLiteral("chart.png")});
}

QTEST_APPLESS_MAIN(TestReplacingFile)
#include "test_replacing_file.moc"
