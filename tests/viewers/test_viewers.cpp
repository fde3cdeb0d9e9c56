// The access-log and user viewers without a window: what the models show of
// real SQLite files, how failures leave them, and that files stay untouched.
#include "SqliteFixture.h"
#include "Errors.h"
#include "Sqlite.h"
#include "TestSupport.h"
#include "ViewerFile.h"
#include "ViewerLayout.h"
#include "ViewerModel.h"
#include "ViewsSuspended.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using gl::sql::Connection;
using gl::sql::TableReader;
using gl::viewers::ViewerModel;

namespace {

// Has all 17 columns of the user layout, so tests that use it see no column as missing. Tests
// append their own INSERT statements to it.
const char *kUsersFull =
    "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT, surname TEXT, pwd TEXT, tel TEXT, tipo_SMS_sistema INT,"
    " tipo_SMS_alert INT, cfg_SMS_sistema INT, cfg_SMS_alert_temperatura INT, cfg_SMS_alert_eventi_sistema INT,"
    " cfg_SMS_monitoraggio INT, cfg_SMS_comando INT, campo_1 TEXT, campo_2 TEXT, campo_3 TEXT, campo_4 TEXT, priv "
    "INT);";

// One viewer as the window holds it: read-only connection, reader, model.
struct Viewer {
    // The reader is built on the connection, so conn must be declared before it: members are
    // initialised in the order of declaration and destroyed in reverse. The layout supplies the
    // table and order field to the reader and the columns to the model.
    explicit Viewer(const gl::viewers::ViewerLayout &layout, const QString &name)
        : conn(name, Connection::Mode::ReadOnly), reader(conn, layout.table, layout.orderField), model(layout)
    {}
    Connection conn;
    TableReader reader;
    ViewerModel model;

    // Looks a cell up by the layout's spelling of the column, case included. An unknown name
    // returns a marker text, so a typing error in a test can't pass for an empty cell.
    QString cell(int row, const QString &column) const
    {
        const auto &cols = model.layout().columns;
        for (size_t c = 0; c < cols.size(); ++c)
            if (cols[c].name == column) return model.data(model.index(row, int(c))).toString();
        return QStringLiteral("<no column %1>").arg(column);
    }
    // Goes in the model's row order, so comparing with a list checks the sorting along with the
    // values.
    QStringList column(const QString &name) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) out << cell(r, name);
        return out;
    }
};

QStringList headers(const QAbstractItemModel &m)
{
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c) out << m.headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

class TestViewers : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // All tests share one folder for the whole run, so each uses file names of its own.
    // "nothing-here.db" must stay unused, as one test relies on its absence.
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void accessLogShowsListedColumnsInIdOrder();
    void userFileMissingExtraAndMaskedColumns();
    void maskedValueReachesNoRole();
    void valuesAsTheDatabaseReturnsThem();
    void sameFileForBoth();
    void failures_data();
    void failures();
    void goodFileAfterFailedOne();
    void suspendedUpdatesShowOnLastResume();
    void readOnlyModel();
    void captionsCanBeReplaced();
};

// Checks that the layout, not the file, decides which columns appear and how they are spelled, and
// that rows come sorted by id.
void TestViewers::accessLogShowsListedColumnsInIdOrder()
{
    const QString f = path(QStringLiteral("accessi.db"));
    // Rows stored out of id order, a column spelled in other case, one extra column.
    gl::test::writeDatabase(f,
                            QStringLiteral("CREATE TABLE accessi(ora TEXT, ID INTEGER, TipoAccesso TEXT, utente TEXT,"
                                           " data TEXT, note TEXT);"
                                           "INSERT INTO accessi VALUES('10:00',3,'login','anna','2024-01-03','x3');"
                                           "INSERT INTO accessi VALUES('08:00',1,'login','bruno','2024-01-01','x1');"
                                           "INSERT INTO accessi VALUES('09:00',2,'logout','anna','2024-01-02','x2');"));
    // Taken before the viewer opens the file and compared after it has closed, so any write during
    // the visit would show.
    const QByteArray before = gl::test::fileHash(f);
    Viewer v(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);

    // The file says ID and TipoAccesso, but the headers keep the layout's spelling. The column
    // note is not in the layout and gets no header.
    QCOMPARE(headers(v.model), (QStringList{"id", "tipoAccesso", "utente", "data", "ora"}));
    // The rows went in as 3, 1, 2. The other columns are checked too, to prove that whole rows
    // moved and not just the ids.
    QCOMPARE(v.column("id"), (QStringList{"1", "2", "3"}));
    QCOMPARE(v.column("tipoAccesso"), (QStringList{"login", "logout", "login"}));
    QCOMPARE(v.column("utente"), (QStringList{"bruno", "anna", "anna"}));
    QCOMPARE(v.column("ora"), (QStringList{"08:00", "09:00", "10:00"}));
    QVERIFY(v.conn.isOpen()); // the file stays open until another is chosen
    QCOMPARE(v.conn.params(), (QStringList{"DriverID=SQLite", "Database=" + QFileInfo(f).absoluteFilePath()}));
    v.conn.close();
    QCOMPARE(gl::test::fileHash(f), before);
}

// The file lacks most of the user layout's columns and has one the layout doesn't know. Missing
// ones must appear empty, the unknown one not at all.
void TestViewers::userFileMissingExtraAndMaskedColumns()
{
    const QString f = path(QStringLiteral("users.db"));
    gl::test::writeDatabase(f, QStringLiteral("CREATE TABLE users(id INTEGER, name TEXT, surname TEXT, pwd TEXT,"
                                              " secret_extra TEXT, priv INT);"
                                              "INSERT INTO users VALUES(2,'Bea','Neri','hunter22','EXTRA',1);"
                                              "INSERT INTO users VALUES(1,'Ugo','Rossi','',NULL,0);"
                                              "INSERT INTO users VALUES(3,'Eva','Bianchi',NULL,NULL,2);"));
    Viewer v(gl::viewers::userLayout(), QStringLiteral("ConnectionIUser"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);

    QCOMPARE(headers(v.model), (QStringList{"id", "name", "surname", "pwd", "tel", "tipo_SMS_sistema", "tipo_SMS_alert",
                                            "cfg_SMS_sistema", "cfg_SMS_alert_temperatura",
                                            "cfg_SMS_alert_eventi_sistema", "cfg_SMS_monitoraggio", "cfg_SMS_comando",
                                            "campo_1", "campo_2", "campo_3", "campo_4", "priv"}));
    QCOMPARE(v.column("id"), (QStringList{"1", "2", "3"}));
    QCOMPARE(v.column("name"), (QStringList{"Ugo", "Bea", "Eva"}));
    QCOMPARE(v.column("tel"), (QStringList{"", "", ""})); // listed, but not in the file
    QCOMPARE(v.column("priv"), (QStringList{"0", "1", "2"}));
    // In id order the stored values are '', 'hunter22' and NULL, so only the middle row has
    // something to mask.
    QCOMPARE(v.column("pwd"), (QStringList{"", ViewerModel::maskText(), ""})); // empty and null show nothing
    // Searches every cell, not just the headers, in case the unlisted value slipped into a
    // neighbouring column.
    for (int r = 0; r < v.model.rowCount(); ++r)
        for (int c = 0; c < v.model.columnCount(); ++c)
            QVERIFY(!v.model.data(v.model.index(r, c)).toString().contains(QLatin1String("EXTRA")));
}

// A view or a copy action may ask for other roles than the displayed text, so the stored value
// must be absent from all those tried here.
void TestViewers::maskedValueReachesNoRole()
{
    const QString f = path(QStringLiteral("pwd.db"));
    gl::test::writeDatabase(f,
                            QString::fromLatin1(kUsersFull) +
                                QStringLiteral("INSERT INTO users(id, name, pwd) VALUES(1, 'a', 'Zq9-long-password');"
                                               "INSERT INTO users(id, name, pwd) VALUES(2, 'b', 'x');"));
    Viewer v(gl::viewers::userLayout(), QStringLiteral("ConnectionIUser"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);
    // The mask does not even tell the length apart.
    QCOMPARE(v.column("pwd"), (QStringList{ViewerModel::maskText(), ViewerModel::maskText()}));
    // Qt::UserRole is 256, so roles 0 to 264 are asked for: the built-in ones such as edit and
    // tool tip, and the first few custom ones.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < v.model.columnCount(); ++c)
            for (int role = 0; role <= Qt::UserRole + 8; ++role) {
                const QString t = v.model.data(v.model.index(r, c), role).toString();
                // "Zq9" is unusual enough to search for as a part. The one-letter password is
                // compared whole, since an x could occur inside an ordinary text.
                QVERIFY2(!t.contains(QLatin1String("Zq9")) && t != QLatin1String("x"), qPrintable(t));
            }
}

// Apart from id the columns have no declared type, so SQLite stores each value as given: 21.5 as a
// real, 7 as an integer. The text shown must come from the value itself.
void TestViewers::valuesAsTheDatabaseReturnsThem()
{
    const QString f = path(QStringLiteral("values.db"));
    gl::test::writeDatabase(
        f, QStringLiteral("CREATE TABLE accessi(id INTEGER PRIMARY KEY, tipoAccesso, utente, data, ora);"
                          "INSERT INTO accessi VALUES(1, 21.5, 7, NULL, '07:05:00');"
                          "INSERT INTO accessi VALUES(2, 0.1, -3, 45123.25, 'è ora');"));
    Viewer v(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);
    QCOMPARE(v.column("tipoAccesso"), (QStringList{"21.5", "0.1"}));
    QCOMPARE(v.column("utente"), (QStringList{"7", "-3"}));
    // The number in the date column stays "45123.25"; it is not turned into a date.
    QCOMPARE(v.column("data"), (QStringList{"", "45123.25"}));
    // Column 3 is data. The text of an invalid value is empty too, so only isValid() tells NULL
    // from an empty string.
    QVERIFY(!v.model.data(v.model.index(0, 3)).isValid()); // null is an empty cell, not "0"
    QCOMPARE(v.column("ora"), (QStringList{"07:05:00", QStringLiteral("è ora")}));
}

// Two connections with different names hold one file open together, each reading its own table.
void TestViewers::sameFileForBoth()
{
    const QString f = path(QStringLiteral("both.db"));
    gl::test::writeDatabase(f, QString::fromLatin1(kUsersFull) +
                                   QStringLiteral("INSERT INTO users(id, name) VALUES(5, 'Lia');"
                                                  "CREATE TABLE accessi(id INTEGER, tipoAccesso, utente, data, ora);"
                                                  "INSERT INTO accessi VALUES(9, 'login', 'Lia', 'd', 'o');"
                                                  "INSERT INTO accessi VALUES(8, 'login', 'Lia', 'd', 'o');"));
    const QByteArray before = gl::test::fileHash(f);
    Viewer a(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    Viewer u(gl::viewers::userLayout(), QStringLiteral("ConnectionIUser"));
    gl::viewers::openViewerFile(a.conn, a.reader, a.model, f);
    gl::viewers::openViewerFile(u.conn, u.reader, u.model, f);
    // The rows were inserted as 9, 8, so this also shows that the order field works next to a
    // second table.
    QCOMPARE(a.column("id"), (QStringList{"8", "9"}));
    QCOMPARE(u.column("name"), QStringList{"Lia"});
    // Both connections are closed before the hash is taken, so it covers the file as the two
    // viewers leave it.
    a.conn.close();
    u.conn.close();
    QCOMPARE(gl::test::fileHash(f), before);
}

// Each row names a file that failures() prepares and a piece of the message expected for it.
void TestViewers::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error"); // a part of the error text
    QTest::addColumn<bool>("exists");   // whether the file exists before (and must after)

    QTest::newRow("not a database") << "garbage.db"
                                    << "not a database" << true;
    QTest::newRow("no such table") << "other.db"
                                   << "no such table" << true;
    // The table is there but has no column to sort by, so the message must name the absent field
    // in quotes.
    QTest::newRow("no id column") << "noid.db"
                                  << "'id'" << true;
    QTest::newRow("no such file") << "missing.db"
                                  << "unable to open" << false;
    QTest::newRow("a folder") << "folder.db"
                              << "unable to open" << true;
}

// All the files are made afresh for each row, though only one is opened, so rows can run singly or
// in any order.
void TestViewers::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QFETCH(bool, exists);
    const QString f = path(file);
    gl::test::writeBytes(path("garbage.db"), QByteArray(4096, 'G'));
    gl::test::writeDatabase(path("other.db"), QStringLiteral("CREATE TABLE users(id INTEGER, name TEXT);"));
    gl::test::writeDatabase(path("noid.db"), QStringLiteral("CREATE TABLE accessi(num INTEGER, tipoAccesso TEXT);"
                                                            "INSERT INTO accessi VALUES(2,'b');"
                                                            "INSERT INTO accessi VALUES(1,'a');"));
    // A folder with a database's name: it exists, but SQLite can't open it as a file.
    QDir(dir.path()).mkpath(QStringLiteral("folder.db"));
    // Makes sure the name is free, whatever an earlier row left behind.
    QFile::remove(path("missing.db"));
    // For the missing file and the folder the hash is empty both before and after; there the check
    // on existence is the one that counts.
    const QByteArray before = gl::test::fileHash(f);

    // A good file is on view first: a failed open must not leave it half there.
    const QString good = path(QStringLiteral("good.db"));
    gl::test::writeDatabase(good, QStringLiteral("CREATE TABLE accessi(id, tipoAccesso, utente, data, ora);"
                                                 "INSERT INTO accessi VALUES(1,'a','b','c','d');"));
    Viewer v(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, good);
    // Makes sure there is a row to lose; otherwise the later check for zero rows would prove
    // nothing.
    QCOMPARE(v.model.rowCount(), 1);

    try {
        gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);
        QFAIL("the open should have failed");
    } catch (const gl::UserError &e) {
        // Only part of the text is matched, ignoring case, and the full message is printed when it
        // differs.
        QVERIFY2(e.text().contains(error, Qt::CaseInsensitive), qPrintable(e.text()));
    }
    // Model, reader and connection must all be back to empty or closed: the good file isn't
    // restored after a failed open.
    QCOMPARE(v.model.rowCount(), 0);
    QVERIFY(!v.reader.active());
    QVERIFY(!v.conn.isOpen());
    QCOMPARE(QFileInfo::exists(f), exists); // a missing name is never created
    QCOMPARE(gl::test::fileHash(f), before);
}

// The same connection, reader and model are used for both opens, so a failed one must leave them
// fit for use.
void TestViewers::goodFileAfterFailedOne()
{
    const QString bad = path(QStringLiteral("bad.db")), good = path(QStringLiteral("good2.db"));
    // Close to a real file, whose header begins "SQLite format 3", but with another digit.
    gl::test::writeBytes(bad, "SQLite format 2\0 this is no database");
    gl::test::writeDatabase(good, QStringLiteral("CREATE TABLE accessi(id, tipoAccesso, utente, data, ora);"
                                                 "INSERT INTO accessi VALUES(2,'b','','','');"
                                                 "INSERT INTO accessi VALUES(1,'a','','','');"));
    Viewer v(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    QVERIFY_THROWS_EXCEPTION(gl::UserError, gl::viewers::openViewerFile(v.conn, v.reader, v.model, bad));
    // Attached after the failed open, so that it counts only signals from the good one.
    QSignalSpy inserted(&v.model, &QAbstractItemModel::rowsInserted);
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, good);
    // Two rows arrive in a single insertion, not one signal per row.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(v.column("tipoAccesso"), (QStringList{"a", "b"}));
}

// Suspensions nest: the model keeps its old rows and sends no signals until the last holder is
// gone.
void TestViewers::suspendedUpdatesShowOnLastResume()
{
    const QString f = path(QStringLiteral("susp.db"));
    gl::test::writeDatabase(f, QStringLiteral("CREATE TABLE accessi(id, tipoAccesso, utente, data, ora);"
                                              "INSERT INTO accessi VALUES(1,'a','','','');"));
    Viewer v(gl::viewers::accessLogLayout(), QStringLiteral("ConnectionIAccessi"));
    QSignalSpy inserted(&v.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&v.model, &QAbstractItemModel::rowsRemoved);
    {
        gl::ViewsSuspended outer(v.model);
        {
            gl::ViewsSuspended inner(v.model);
            // Opened with two holders alive. When the inner one ends the outer still holds, so the
            // rows just read must not show yet.
            gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);
        }
        QCOMPARE(v.model.rowCount(), 0); // still what the grid showed
        QCOMPARE(inserted.count(), 0);
    }
    QCOMPARE(v.model.suspendCount(), 0);
    QCOMPARE(v.model.rowCount(), 1);
    // The whole change arrives as one insertion. Nothing is removed, as the model was empty
    // before.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 0);
    // A failure while suspended still ends with the updates on and the grid empty.
    try {
        // The exception destroys this holder before the catch block is entered, so updates are on
        // again by the time of the checks below.
        gl::ViewsSuspended hold(v.model);
        gl::viewers::openViewerFile(v.conn, v.reader, v.model, path(QStringLiteral("nothing-here.db")));
    } catch (const gl::UserError &) {}
    QCOMPARE(v.model.suspendCount(), 0);
    QCOMPARE(v.model.rowCount(), 0);
    // The one row from the first open is taken out when the updates resume, in one removal.
    QCOMPARE(removed.count(), 1);
}

// Tries each way of editing in turn: the flags, a cell, adding a row, removing one, and finally
// SQL on the connection.
void TestViewers::readOnlyModel()
{
    const QString f = path(QStringLiteral("ro.db"));
    gl::test::writeDatabase(f, QString::fromLatin1(kUsersFull) + QStringLiteral("INSERT INTO users(id) VALUES(1);"));
    const QByteArray before = gl::test::fileHash(f);
    Viewer v(gl::viewers::userLayout(), QStringLiteral("ConnectionIUser"));
    gl::viewers::openViewerFile(v.conn, v.reader, v.model, f);
    // Column 1 is name, an ordinary unmasked column, so a refusal here isn't due to masking.
    const QModelIndex i = v.model.index(0, 1);
    QVERIFY(!(v.model.flags(i) & Qt::ItemIsEditable));
    QVERIFY(!v.model.setData(i, QStringLiteral("x")));
    QVERIFY(!v.model.insertRows(0, 1));
    QVERIFY(!v.model.removeRows(0, 1));
    // A false return isn't enough; the row count shows that nothing was added or removed on the
    // way.
    QCOMPARE(v.model.rowCount(), 1);
    // Even the connection itself cannot write to a viewer file.
    QVERIFY_THROWS_EXCEPTION(gl::UserError, v.conn.exec(QStringLiteral("DELETE FROM users")));
    v.conn.close();
    QCOMPARE(gl::test::fileHash(f), before);
}

// Needs no file, because the headers come from the layout that the model is built with.
void TestViewers::captionsCanBeReplaced()
{
    ViewerModel m(gl::viewers::accessLogLayout());
    QSignalSpy changed(&m, &QAbstractItemModel::headerDataChanged);
    QVERIFY(m.setHeaderData(2, Qt::Horizontal, QStringLiteral("User")));
    QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("User"));
    QCOMPARE(changed.count(), 1);
    // The access log has five columns, 0 to 4, so 5 is the first index past the end and must be
    // refused.
    QVERIFY(!m.setHeaderData(5, Qt::Horizontal, QStringLiteral("out of range")));
}

// The models need no widgets, so a plain QCoreApplication is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestViewers)
#include "test_viewers.moc"
