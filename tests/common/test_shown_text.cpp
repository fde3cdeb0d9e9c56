// Outside texts as the program shows them: bidi controls escaped, tooltips
// that never turn into markup.
#include "ShownText.h"

#include <QtTest>

class TestShownText : public QObject {
    Q_OBJECT
private slots:
    void escapedForDisplay_data();
    void escapedForDisplay();
    void plainToolTip_data();
    void plainToolTip();
};

void TestShownText::escapedForDisplay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "GLX-2C-0715"
                           << "GLX-2C-0715";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("accents and other scripts kept")
        << QStringLiteral("Français العربية") << QStringLiteral("Français العربية");
    QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egpj.exe") << "evil\\u202Egpj.exe";
    for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067', u'\u2068',
                             u'\u2069', u'\u200E', u'\u200F', u'\u061C'}) {
        const QString hex = QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        QTest::newRow(qPrintable(QStringLiteral("U+") + hex))
            << (QStringLiteral("a") + QChar(c) + QStringLiteral("b")) << (QStringLiteral("a\\u") + hex + "b");
    }
    QTest::newRow("at both ends") << QStringLiteral("\u2067x\u2069") << "\\u2067x\\u2069";
    QTest::newRow("neighbours of the ranges kept") << QStringLiteral("\u2029\u202F\u2065\u206A\u200D\u061B")
                                                   << QStringLiteral("\u2029\u202F\u2065\u206A\u200D\u061B");
}

void TestShownText::escapedForDisplay()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(gl::escapedForDisplay(text), shown);
}

void TestShownText::plainToolTip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("picture") << "<img src=/etc/x.png>";
    QTest::newRow("font") << "<font color=red>X</font>";
    QTest::newRow("entities") << "a &amp; b &lt;";
    QTest::newRow("two lines") << "first\nsecond";
}

void TestShownText::plainToolTip()
{
    QFETCH(QString, text);
    const QString tip = gl::plainToolTip(text);
    // No tag of the text survives as a tag; its characters read back as they were.
    QVERIFY(!tip.contains(QLatin1String("<img")) && !tip.contains(QLatin1String("<font")));
    QVERIFY(tip.contains(text.toHtmlEscaped()));
    QCOMPARE(gl::plainToolTip(QString()), QString());
}

QTEST_APPLESS_MAIN(TestShownText)
#include "test_shown_text.moc"
