// Event codes: the grouped binary text, the code notations the Test page
// accepts, and the messages read from a real reference database.
#include "Errors.h"
#include "EventDecoding.h"
#include "RefStatements.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace gl;

// Checks three things in turn: the 24-digit grouped binary text of a value, the parser of typed
// codes, and the decoder that turns a code into messages. A slot ending in _data fills the table
// from which the slot of the same name fetches one row per run. The reference database is built
// before them and shared by the message rows, each of which opens its own connection and statement
// on it. The last test goes to an empty directory instead, to see how a missing table is reported.
class TestEventDecoding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void groupedText_data();
    void groupedText();
    void codeNotations_data();
    void codeNotations();
    void badCodes_data();
    void badCodes();
    void messages_data();
    void messages();
    void missingTableReachesTheCaller();

private:
    // Deleted with the test object, and the database file inside it goes too, so db is usable only
    // while this object lives.
    QTemporaryDir dir;
    QString db;
};

// Qt Test runs this slot once before the first test function, so the message rows find the table
// already filled.
void TestEventDecoding::initTestCase()
{
    db = dir.filePath(QStringLiteral("Glacelog.db"));
    // Positions as stored in Errori.Bit_Numero: 0 and 1 both read bit 23,
    // 5 is a blank, 14 carries an empty message, 26 has two rows.
    test::createReferenceDb(
        db,
        {QStringLiteral("INSERT INTO Errori (Lingua, Tipologia, Bit_Numero, Bit_Errore) VALUES "
                        "('IT','VANO',0,'p0 bit23'), ('IT','VANO',1,'p1 bit23'), ('IT','VANO',2,'p2 bit22'),"
                        "('IT','VANO',5,'p5 blank'), ('IT','VANO',14,''), ('IT','VANO',26,'p26 first'),"
                        "('IT','VANO',26,'p26 second'), ('IT','VANO',28,'p28 bit1'), ('IT','VANO',29,'p29 bit0'),"
                        "('IT','VANO',30,'p30 beyond'), ('EN','VANO',29,'en bit0'), ('IT','MONITOR',29,'monitor bit0'),"
                        "('it','VANO',29,'lower-case language')")});
}

void TestEventDecoding::groupedText_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "0000 0000 0000 0000 0000 0000";
    QTest::newRow("3") << 3u << "0000 0000 0000 0000 0000 0011";
    QTest::newRow("bit 23") << 8388608u << "1000 0000 0000 0000 0000 0000";
    // 16777216 is 2^24, one bit above the 24 shown, so nothing of it appears and the text equals
    // that of 0.
    QTest::newRow("bit 24 only") << 16777216u << "0000 0000 0000 0000 0000 0000";
    QTest::newRow("all bits") << 0xFFFFFFFFu << "1111 1111 1111 1111 1111 1111";
    // The top byte 0x12 is dropped and the other six hex digits give one group each, A as 1010 to
    // F as 1111. As no two groups are alike, a swapped or repeated group would show.
    QTest::newRow("each group distinct") << 0x12ABCDEFu << "1010 1011 1100 1101 1110 1111";
}

void TestEventDecoding::groupedText()
{
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(events::IntToBin(value), text);
}

void TestEventDecoding::codeNotations_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("code");
    QTest::newRow("decimal") << "3" << 3;
    QTest::newRow("minus") << "-1" << -1;
    QTest::newRow("plus") << "+7" << 7;
    // Fourteen characters for the value 12: the range of the value is what limits a code, not the
    // length of the text.
    QTest::newRow("leading zeros") << "00000000000012" << 12;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type than the int column declared above.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("hex 0x") << "0x800000" << 8388608;
    QTest::newRow("hex 0X mixed case") << "0XfF" << 255;
    QTest::newRow("hex dollar") << "$1F" << 31;
    // Hex may fill all 32 bits and is then read as a signed pattern, whereas a decimal above
    // 2147483647 is refused in the bad codes below.
    QTest::newRow("hex full pattern is negative") << "0xFFFFFFFF" << -1;
}

void TestEventDecoding::codeNotations()
{
    QFETCH(QString, typed);
    QFETCH(int, code);
    QCOMPARE(events::parseEventCode(typed), code);
}

void TestEventDecoding::badCodes_data()
{
    QTest::addColumn<QString>("typed");
    for (const char *t : {"", "abc", " 3", "3 ", "1.5", "--1", "-", "0x", "$", "0x123456789", "2147483648",
                          "-2147483649", "99999999999", "0xG1", "\u0663", "-0x10"})
        QTest::newRow(t[0] ? t : "empty") << QString::fromUtf8(t);
}

void TestEventDecoding::badCodes()
{
    QFETCH(QString, typed);
    try {
        events::parseEventCode(typed);
        // Reached only when the parser returns instead of throwing. An exception of another type
        // is not caught below and fails the test as well.
        QFAIL("accepted");
    } catch (const UserError &e) {
        // The message quotes the input exactly as typed, with its blanks: " 3" gives "' 3' is not
        // a valid integer value".
        QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(typed));
    }
}

void TestEventDecoding::messages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("decoded");
    // Every message is followed by this line end, the last one included.
    const QString crlf = QStringLiteral("\r\n");
    QTest::newRow("0: no look-up") << 0 << "IT"
                                   << "VANO"
                                   << "";
    // Positions count the characters of the grouped text from 1, blanks included. Code 3 ends in
    // 0011, so its two ones are characters 28 and 29, and messages follow in that order.
    QTest::newRow("3: position 28 before 29") << 3 << "IT"
                                              << "VANO"
                                              << "p28 bit1" + crlf + "p29 bit0" + crlf;
    QTest::newRow("bit 23: positions 0 then 1") << 8388608 << "IT"
                                                << "VANO"
                                                << "p0 bit23" + crlf + "p1 bit23" + crlf;
    QTest::newRow("bit 24 never decodes") << 16777216 << "IT"
                                          << "VANO"
                                          << "";
    // All 24 digits are 1, yet position 5 is a blank between groups, 14 has no text, 26 yields its
    // first row only, and 30 lies past the 29 characters.
    QTest::newRow("-1: every position, blanks and empty rows skipped, first duplicate")
        << -1 << "IT"
        << "VANO"
        << "p0 bit23" + crlf + "p1 bit23" + crlf + "p2 bit22" + crlf + "p26 first" + crlf + "p28 bit1" + crlf +
               "p29 bit0" + crlf;
    // 4096 is 2^12, which is character 14 of the grouped text, the row with the empty message. Not
    // even a line end is added for it.
    QTest::newRow("empty message adds nothing") << 4096 << "IT"
                                                << "VANO"
                                                << "";
    // Bit 1 is set as well, but the EN rows have no position 28, and the Italian text does not
    // stand in for it.
    QTest::newRow("other language") << 3 << "EN"
                                    << "VANO"
                                    << "en bit0" + crlf;
    QTest::newRow("language without rows") << 3 << "DE"
                                           << "VANO"
                                           << "";
    QTest::newRow("monitor family") << 1 << "IT"
                                    << "MONITOR"
                                    << "monitor bit0" + crlf;
    // Upper and lower case are different languages both ways: "it" finds just its own row, and the
    // "IT" rows above do not pick that one up.
    QTest::newRow("language codes compared as stored") << 1 << "it"
                                                       << "VANO"
                                                       << "lower-case language" + crlf;
    QTest::newRow("family taken as typed") << 1 << "IT"
                                           << "vano "
                                           << "";
}

void TestEventDecoding::messages()
{
    QFETCH(int, code);
    QFETCH(QString, lang);
    QFETCH(QString, family);
    QFETCH(QString, decoded);
    sql::Connection conn;
    refdb::setConnectionParams(conn, db);
    // Declared after the connection so that it is destroyed first, while the connection it uses
    // still exists.
    sql::Statement q(conn, refdb::sqlCercaErrori());
    QCOMPARE(events::DecodificoErrore(q, lang, family, code), decoded);
}

void TestEventDecoding::missingTableReachesTheCaller()
{
    QTemporaryDir empty;
    sql::Connection conn;
    refdb::setConnectionParams(conn, empty.filePath(QStringLiteral("Glacelog.db")));
    sql::Statement q(conn, refdb::sqlCercaErrori());
    // Code 0 returns before any query runs, so the missing table goes unnoticed. It also shows
    // that preparing the connection and statement does not fail by itself.
    QCOMPARE(events::DecodificoErrore(q, QStringLiteral("IT"), QStringLiteral("VANO"), 0), QString());
    try {
        events::DecodificoErrore(q, QStringLiteral("IT"), QStringLiteral("VANO"), 1);
        QFAIL("no error");
    } catch (const UserError &e) {
        // The comparison is case-sensitive, so the message must name the table in lower case.
        QVERIFY2(e.text().contains(QStringLiteral("errori")), qPrintable(e.text()));
    }
}

// No application object is created, so the code under test has to work without one.
QTEST_APPLESS_MAIN(TestEventDecoding)
#include "test_event_decoding.moc"
