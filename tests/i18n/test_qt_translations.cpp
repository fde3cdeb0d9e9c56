// Qt's own texts follow the language shown: the catalogue of each of the five
// languages loads from Qt's translations folder and replaces the one before.
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { gl::refdb::useQtTranslations(QString()); }
    void switches_data();
    void switches();
};

void TestQtTranslations::switches_data()
{
    QTest::addColumn<QStringList>("codes"); // switched to in turn; the last one counts
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("yes");    // Qt's "&Yes" of the question boxes
    QTest::addColumn<QString>("lookIn"); // the file dialog's "Look in:"
    QTest::newRow("IT") << QStringList{"IT"} << true << "&S\u00ec"
                        << "Cerca in:";
    QTest::newRow("ES") << QStringList{"ES"} << true << "&S\u00ed"
                        << "Ver en:";
    QTest::newRow("DE") << QStringList{"DE"} << true << "&Ja"
                        << "Suchen in:";
    QTest::newRow("FR") << QStringList{"FR"} << true << "&Oui"
                        << "Voir dans :";
    QTest::newRow("EN") << QStringList{"EN"} << true << "&Yes"
                        << "Look in:";
    QTest::newRow("IT, then DE: the earlier one goes") << QStringList{"IT", "DE"} << true << "&Ja"
                                                       << "Suchen in:";
    QTest::newRow("DE, then EN") << QStringList{"DE", "EN"} << true << "&Yes"
                                 << "Look in:";
    QTest::newRow("an unknown code: Qt's English") << QStringList{"IT", "it"} << false << "&Yes"
                                                   << "Look in:";
    QTest::newRow("empty code") << QStringList{"FR", ""} << false << "&Yes"
                                << "Look in:";
}

void TestQtTranslations::switches()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, loaded);
    QFETCH(QString, yes);
    QFETCH(QString, lookIn);
    bool ok = false;
    for (const QString &c : codes) ok = gl::refdb::useQtTranslations(c);
    QCOMPARE(ok, loaded);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
}

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
