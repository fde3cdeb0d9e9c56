// The XLSX export read back with openpyxl: what the workbook holds for a
// grid snapshot, the sheet-name and file-name rules, and that a failed
// export never damages the file it was to replace.
#include "DateTime.h"
#include "Errors.h"
#include "LogTable.h"
#include "MemTableModel.h"
#include "PackageCheck.h"
#include "SheetName.h"
#include "TestSupport.h"
#include "XlsxExport.h"
#include "XlsxTestSupport.h"
#include "ZipSplice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gl;
using gl::views::GridSnapshot;

namespace {

// Rows of cdsLog: (Data, s1, door, prod_code); a null where the variant is null.
std::unique_ptr<MemTable> readings(const QList<QVariantList> &rows)
{
    auto t = devicelog::makeLogTable();
    const int fData = t->fieldByName(u"Data"), fOra = t->fieldByName(u"Ora"), fS1 = t->fieldByName(u"s1"),
              fDoor = t->fieldByName(u"door"), fProd = t->fieldByName(u"prod_code");
    for (const QVariantList &r : rows) {
        t->append();
        t->setValue(fData, r.value(0));
        if (!r.value(0).isNull()) t->setInt(fOra, dt::toDateTime(r.value(0).toDouble()).time().hour());
        t->setValue(fS1, r.value(1));
        t->setValue(fDoor, r.value(2));
        t->setValue(fProd, r.value(3));
        t->post();
    }
    return t;
}

GridSnapshot snapshot(const MemTable &t, const QStringList &fields, const QStringList &captions,
                      std::vector<int32_t> rows)
{
    GridSnapshot s;
    s.table = &t;
    for (const QString &f : fields) s.fields.push_back(t.fieldByName(f));
    s.captions = captions;
    s.rows = std::move(rows);
    return s;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

int openFiles()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    void writesTheGridAsShown();
    void cellTypes_data();
    void cellTypes();
    void emptyGrid();
    void sheetNames_data();
    void sheetNames();
    void continuationNames_data();
    void continuationNames();
    void rowsContinueOnFurtherSheets_data();
    void rowsContinueOnFurtherSheets();
    void severalGridsInOneWorkbook();
    void infoSheetComesLast_data();
    void infoSheetComesLast();
    void targetPath_data();
    void targetPath();
    void targetKinds_data();
    void targetKinds();
    void existingTargetQuestion_data();
    void existingTargetQuestion();
    void progressOnTheCallersThread();
    void damagedPackages_data();
    void damagedPackages();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void cellsMadeApartMatchTheLibrary_data();
    void cellsMadeApartMatchTheLibrary();
    void partWithZip64Sizes();

private:
    QTemporaryDir tmp_;
};

void TestXlsx::writesTheGridAsShown()
{
    // A filter kept three of five readings, the view sorts them by s1 descending,
    // the user moved s1 before Data, renamed two captions and hid Ora.
    const auto t = readings({{dt::fromParts(2024, 3, 1, 8), -18.5, 0, QStringLiteral("P-1")},
                             {dt::fromParts(2024, 3, 1, 9), -17.25, 1, QStringLiteral("P-1")},
                             {dt::fromParts(2024, 3, 1, 10), -20.0, 0, QVariant()},
                             {dt::fromParts(2024, 3, 1, 11), -16.0, 2, QStringLiteral("P-2")},
                             {dt::fromParts(2024, 3, 1, 12), QVariant(), 0, QStringLiteral("P-2")}});
    const GridSnapshot s = snapshot(
        *t, {QStringLiteral("s1"), QStringLiteral("Data"), QStringLiteral("door"), QStringLiteral("prod_code")},
        {QStringLiteral("Sonda 1"), QStringLiteral("Data"), QStringLiteral("Porta"), QStringLiteral("prod_code")},
        {3, 0, 2});
    const QString path = tmp_.filePath(QStringLiteral("asShown.xlsx"));
    views::writeXlsx(s, path);
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].name, QStringLiteral("asShown"));
    QCOMPARE(sheets[0].header(), s.captions);
    QCOMPARE(test::cellValues(sheets[0].rows), test::expectedCells(s));
    QCOMPARE(test::cellValues(sheets[0].rows).at(1).toArray().at(0).toDouble(), -16.0); // the view's first row
}

void TestXlsx::cellTypes_data()
{
    QTest::addColumn<bool>("daily"); // cdsMinMax instead of cdsLog
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("type");  // openpyxl's data type; empty: blank cell
    QTest::addColumn<QVariant>("read"); // the value read back
    QTest::addColumn<QString>("format");

    const double when = dt::fromParts(2024, 3, 5, 14, 30, 15);
    QTest::newRow("float") << false << "s1" << QVariant(-18.5) << "n" << QVariant(-18.5) << "General";
    QTest::newRow("integer") << false << "door" << QVariant(1) << "n" << QVariant(1.0) << "General";
    QTest::newRow("negative event code") << false << "eventi_A" << QVariant(-1) << "n" << QVariant(-1.0) << "General";
    QTest::newRow("null number") << false << "s1" << QVariant() << "" << QVariant() << "";
    QTest::newRow("NaN") << false << "s1" << QVariant(std::nan("")) << "" << QVariant() << "";
    QTest::newRow("infinity") << false << "s1" << QVariant(HUGE_VAL) << "" << QVariant() << "";
    QTest::newRow("text") << false << "prod_code" << QVariant(QStringLiteral("GL-Ä1")) << "s"
                          << QVariant(QStringLiteral("GL-Ä1")) << "General";
    QTest::newRow("digits stay text") << false << "address" << QVariant(QStringLiteral("01")) << "s"
                                      << QVariant(QStringLiteral("01")) << "General";
    QTest::newRow("null text") << false << "prod_code" << QVariant() << "" << QVariant() << "";
    QTest::newRow("reading date-time") << false << "Data" << QVariant(when) << "d"
                                       << QVariant(QStringLiteral("2024-03-05T14:30:15")) << "dd/mm/yyyy hh:mm:ss";
    QTest::newRow("daily date") << true << "Data" << QVariant(when) << "d"
                                << QVariant(QStringLiteral("2024-03-05T00:00:00")) << "dd/mm/yyyy";
    QTest::newRow("daily extreme") << true << "TS1_Min" << QVariant(-21.75) << "n" << QVariant(-21.75) << "General";
    // Spreadsheet serials count a 29/02/1900 that never was: older dates go out as text, with the whole year.
    QTest::newRow("date before March 1900")
        << false << "Data" << QVariant(10.0) << "s" << QVariant(QStringLiteral("09/01/1900 00:00:00")) << "General";
    QTest::newRow("zero date-time (a null Data)")
        << false << "Data" << QVariant(0.0) << "s" << QVariant(QStringLiteral("30/12/1899 00:00:00")) << "General";
    QTest::newRow("year 1") << false << "Data" << QVariant(dt::fromParts(1, 1, 1, 6, 30)) << "s"
                            << QVariant(QStringLiteral("01/01/0001 06:30:00")) << "General";
    QTest::newRow("daily date before March 1900")
        << true << "Data" << QVariant(0.0) << "s" << QVariant(QStringLiteral("30/12/1899")) << "General";
}

void TestXlsx::cellTypes()
{
    QFETCH(bool, daily);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, type);
    QFETCH(QVariant, read);
    QFETCH(QString, format);

    auto t = daily ? devicelog::makeMinMaxTable() : devicelog::makeLogTable();
    const int f = t->fieldByName(field);
    // A second column that is never blank keeps the row in the reader's dump.
    const QString companion = !daily             ? QStringLiteral("id")
                              : field == u"Data" ? QStringLiteral("TS1_Min")
                                                 : QStringLiteral("Data");
    t->append();
    t->setValue(f, value);
    t->setFloat(t->fieldByName(companion), 45000);
    t->post();
    const GridSnapshot s = snapshot(*t, {field, companion}, {field, companion}, {0});
    const QString path = tmp_.filePath(QStringLiteral("types.xlsx"));
    views::writeXlsx(s, path);
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray row = sheets[0].rows.at(1).toArray();
    const QJsonValue cell = row.at(0);
    if (type.isEmpty()) {
        QVERIFY2(cell.isNull() || cell.isUndefined(), qPrintable(QJsonDocument(row).toJson()));
        return;
    }
    const QJsonObject c = cell.toObject();
    QCOMPARE(c.value(QLatin1String("t")).toString(), type);
    QCOMPARE(c.value(QLatin1String("fmt")).toString(), format);
    if (read.isValid()) QCOMPARE(c.value(QLatin1String("v")).toVariant(), read);
    else QCOMPARE(c.value(QLatin1String("v")).toString(), MemTableModel::displayText(*t, 0, f));
}

void TestXlsx::emptyGrid()
{
    const auto t = devicelog::makeLogTable();
    const GridSnapshot s = snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1")},
                                    {QStringLiteral("Data"), QStringLiteral("s1")}, {});
    const QString path = tmp_.filePath(QStringLiteral("empty.xlsx"));
    views::writeXlsx(s, path);
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].rows.size(), 1);
    QCOMPARE(sheets[0].header(), s.captions);
}

void TestXlsx::sheetNames_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("sheet");
    const QString a31(31, QLatin1Char('a'));
    QTest::newRow("plain") << "Letture marzo"
                           << "Letture marzo";
    QTest::newRow("forbidden characters") << "a[1]:b*c?d\\e"
                                          << "a_1__b_c_d_e";
    QTest::newRow("slash") << "x/y"
                           << "x_y";
    QTest::newRow("exactly 31") << a31 << a31;
    QTest::newRow("too long") << a31 + QStringLiteral("bcdef") << a31;
    QTest::newRow("empty") << ""
                           << "Export";
    QTest::newRow("only apostrophes") << "''"
                                      << "Export";
    QTest::newRow("reserved History") << "History"
                                      << "History_";
    QTest::newRow("reserved any case") << "hIsToRy"
                                       << "hIsToRy_";
    QTest::newRow("history inside") << "History 2024"
                                    << "History 2024";
    QTest::newRow("apostrophes at the ends") << "'quoted'"
                                             << "quoted";
    QTest::newRow("apostrophe inside") << "cella d'uno"
                                       << "cella d'uno";
    QTest::newRow("apostrophe left at the cut")
        << QString(30, QLatin1Char('b')) + QStringLiteral("'xyz") << QString(30, QLatin1Char('b'));
    QTest::newRow("pair not split") << QString(30, QLatin1Char('c')) + QStringLiteral("\U0001F600")
                                    << QString(30, QLatin1Char('c'));
}

void TestXlsx::sheetNames()
{
    QFETCH(QString, base);
    QFETCH(QString, sheet);
    QCOMPARE(views::validSheetName(base), sheet);
    QVERIFY(views::isValidSheetName(sheet));
    if (base.isEmpty() || base.contains(QLatin1Char('/'))) return;

    // The reader accepts the workbook and sees that name.
    const auto t = devicelog::makeLogTable();
    const QString path = tmp_.filePath(base + QStringLiteral(".xlsx"));
    views::writeXlsx(snapshot(*t, {QStringLiteral("s1")}, {QStringLiteral("s1")}, {}), path);
    const auto sheets = test::readXlsx(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].name, sheet);
}

void TestXlsx::continuationNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    const QString a31(31, QLatin1Char('a'));
    QTest::newRow("short") << "Export" << 2 << "Export (2)";
    QTest::newRow("two digits") << "Export" << 12 << "Export (12)";
    QTest::newRow("long first") << a31 << 2 << QString(27, QLatin1Char('a')) + QStringLiteral(" (2)");
    QTest::newRow("long first, two digits") << a31 << 10 << QString(26, QLatin1Char('a')) + QStringLiteral(" (10)");
}

void TestXlsx::continuationNames()
{
    QFETCH(QString, first);
    QFETCH(int, n);
    QFETCH(QString, name);
    QCOMPARE(views::continuationSheetName(first, n), name);
    QVERIFY(views::isValidSheetName(name));
}

void TestXlsx::rowsContinueOnFurtherSheets_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sheets");
    QTest::newRow("fits") << 3 << 3 << "Dati" << QStringList{QStringLiteral("Dati")};
    QTest::newRow("one more") << 4 << 3 << "Dati" << QStringList{QStringLiteral("Dati"), QStringLiteral("Dati (2)")};
    QTest::newRow("three sheets") << 8 << 3 << "Dati"
                                  << QStringList{QStringLiteral("Dati"), QStringLiteral("Dati (2)"),
                                                 QStringLiteral("Dati (3)")};
    // A first name that already ends like a continuation must not be repeated.
    const QString clash = QString(27, QLatin1Char('z')) + QStringLiteral(" (2)");
    QTest::newRow("name clash") << 2 << 1 << clash
                                << QStringList{clash, QString(27, QLatin1Char('z')) + QStringLiteral(" (3)")};
}

void TestXlsx::rowsContinueOnFurtherSheets()
{
    QFETCH(int, rows);
    QFETCH(int, limit);
    QFETCH(QString, file);
    QFETCH(QStringList, sheets);

    QList<QVariantList> data;
    for (int i = 0; i < rows; ++i) data.append({dt::fromParts(2024, 1, 1, i), double(i), i % 2, QVariant()});
    const auto t = readings(data);
    const GridSnapshot s = snapshot(*t, {QStringLiteral("s1"), QStringLiteral("Data")},
                                    {QStringLiteral("S1"), QStringLiteral("Data")}, t->order());
    views::XlsxExportOptions opt;
    opt.maxDataRowsPerSheet = limit;
    const QString path = tmp_.filePath(file + QStringLiteral(".xlsx"));
    views::writeXlsx(s, path, opt);

    const auto got = test::readXlsx(path);
    QStringList names;
    QList<double> s1;
    for (const auto &sh : got) {
        names << sh.name;
        QCOMPARE(sh.header(), s.captions);
        QVERIFY(sh.rows.size() - 1 <= limit);
        for (qsizetype r = 1; r < sh.rows.size(); ++r)
            s1 << sh.rows.at(r).toArray().at(0).toObject().value(QLatin1String("v")).toDouble();
    }
    QCOMPARE(names, sheets);
    QList<double> all;
    for (int i = 0; i < rows; ++i) all << double(i);
    QCOMPARE(s1, all); // every row once, in order, across the sheets
}

void TestXlsx::severalGridsInOneWorkbook()
{
    // Three grids: the first named after the file, a name used twice gets " (2)",
    // a grid longer than a sheet goes on under its own name; seconds as time values.
    QList<QVariantList> data;
    for (int i = 0; i < 3; ++i) data.append({dt::fromParts(2024, 1, 1, i), double(i * 1800), 1, QVariant()});
    const auto t = readings(data);
    GridSnapshot durations = snapshot(*t, {QStringLiteral("door"), QStringLiteral("s1")},
                                      {QStringLiteral("Porta"), QStringLiteral("Durata")}, t->order());
    durations.formats = {views::CellFormat::Field, views::CellFormat::Seconds};
    const GridSnapshot plain = snapshot(*t, {QStringLiteral("Data")}, {QStringLiteral("Data")}, {0});
    views::XlsxExportOptions opt;
    opt.maxDataRowsPerSheet = 2;
    qint64 lastTotal = 0;
    opt.progress = [&](const views::XlsxProgress &p) { lastTotal = p.rowsTotal; };
    opt.progressEveryRows = 1;
    const QString path = tmp_.filePath(QStringLiteral("several.xlsx"));
    views::writeXlsx({{plain, QString()}, {durations, QStringLiteral("Lista")}, {plain, QStringLiteral("Lista")}}, path,
                     opt);
    QCOMPARE(lastTotal, 5); // the rows of every grid
    const auto got = test::readXlsx(path);
    QStringList names;
    for (const auto &sh : got) names << sh.name;
    QCOMPARE(names, QStringList({"several", "Lista", "Lista (2)", "Lista (3)"}));
    QCOMPARE(got[1].rows[2].toArray()[1].toObject()["fmt"].toString(), QStringLiteral("[h]:mm:ss"));
    QCOMPARE(got[1].rows[2].toArray()[1].toObject()["v"].toDouble(), 1800.0);
    QCOMPARE(got[2].rows[1].toArray()[1].toObject()["v"].toDouble(), 3600.0);
    QCOMPARE(test::cellValues(got[3].rows), test::expectedCells(plain));
}

void TestXlsx::infoSheetComesLast_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    // The grid split at the row limit keeps its sheets; "Info" follows them.
    QTest::newRow("split grid") << "dati.xlsx" << QStringList{"dati", "dati (2)", "Info"};
    // A grid sheet already called so (letter case aside) keeps its name.
    QTest::newRow("file named info") << "info.xlsx" << QStringList{"info", "info (2)", "Info (3)"};
}

void TestXlsx::infoSheetComesLast()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    QList<QVariantList> data;
    for (int i = 0; i < 3; ++i) data.append({dt::fromParts(2024, 1, 1, i), -18.0 + i, 1, QStringLiteral("PC")});
    const auto t = readings(data);
    const GridSnapshot s = snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1")},
                                    {QStringLiteral("Data"), QStringLiteral("s1")}, t->order());
    views::ExportInfo info;
    info.productCode = QStringLiteral("PC-9");
    info.folder = QStringLiteral("/logs/cella 3");
    info.files = {{QStringLiteral("logdb1.db"), 120}, {QStringLiteral("logdb2.db"), 7}};
    info.from = QDate(2024, 1, 1);
    info.to = QDate(2024, 1, 31);
    info.delayS = 900;
    info.gapS = 600;
    info.generatedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6));
    info.program = QStringLiteral("Glacelog");
    views::XlsxExportOptions opt;
    opt.maxDataRowsPerSheet = 2;
    // Labels through the caller's translation; the limits text too.
    opt.info = views::exportInfoRows(info, [](const QString &it) { return QStringLiteral("<%1>").arg(it); });
    const QString path = tmp_.filePath(file);
    views::writeXlsx(s, path, opt);

    const auto got = test::readXlsx(path);
    QStringList gotNames;
    for (const auto &sh : got) gotNames << sh.name;
    QCOMPARE(gotNames, names);
    QCOMPARE(test::cellValues(got[0].rows), test::expectedCells(snapshot(*t, {"Data", "s1"}, {"Data", "s1"}, {0, 1})));
    QCOMPARE(test::cellValues(got[1].rows), test::expectedCells(snapshot(*t, {"Data", "s1"}, {"Data", "s1"}, {2})));

    const test::Sheet &sheet = got.last();
    const auto cell = [&](int row, int col) { return sheet.rows.at(row).toArray().at(col).toObject(); };
    const QJsonArray want = {
        QJsonArray{"<Product Code>", "PC-9"},
        QJsonArray{"<Cartella>", QDir::toNativeSeparators(QStringLiteral("/logs/cella 3"))},
        QJsonArray{"<File caricati>", "<2 file, 127 letture>"}, // counts go into the translated text
        QJsonArray{"<File>", "logdb1.db", 120},
        QJsonArray{"<File>", "logdb2.db", 7},
        QJsonArray{"<Intervallo>", dt::formatDmySlash(dt::fromParts(2024, 1, 1)) + " - " +
                                       dt::formatDmySlash(dt::fromParts(2024, 1, 31))},
        QJsonArray{"<Limiti>", "<Limiti del controllore>"},
        QJsonArray{"<Ritardo allarme (s)>", 900},
        QJsonArray{"<Modo del ritardo>", "single"},
        QJsonArray{"<Soglia dei buchi (s)>", 600},
        QJsonArray{"<Generato il>", "2024-02-03T04:05:06"},
        QJsonArray{"<Programma>", "Glacelog"},
        QJsonArray{"<Versione>", "6.1"},
    };
    QCOMPARE(test::cellValues(sheet.rows), want);
    QCOMPARE(cell(0, 1)["t"].toString(), QStringLiteral("s"));
    QCOMPARE(cell(3, 2)["t"].toString(), QStringLiteral("n"));
    QCOMPARE(cell(7, 1)["t"].toString(), QStringLiteral("n"));
    QCOMPARE(cell(10, 1)["t"].toString(), QStringLiteral("d"));
    QCOMPARE(cell(10, 1)["fmt"].toString(), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
}

void TestXlsx::targetPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    QTest::newRow("xlsx kept") << "/d/Export.xlsx"
                               << "/d/Export.xlsx";
    QTest::newRow("upper-case xlsx kept") << "/d/Export.XLSX"
                                          << "/d/Export.XLSX";
    QTest::newRow("other extension replaced") << "/d/dati.csv"
                                              << "/d/dati.xlsx";
    QTest::newRow("xls replaced") << "/d/dati.xls"
                                  << "/d/dati.xlsx";
    QTest::newRow("only the last extension") << "/d/dati.2024.txt"
                                             << "/d/dati.2024.xlsx";
    QTest::newRow("no extension") << "/d/dati"
                                  << "/d/dati.xlsx";
    QTest::newRow("dot in the folder only") << "/d.v1/dati"
                                            << "/d.v1/dati.xlsx";
    // No name at all would become the hidden ".xlsx".
    QTest::newRow("folder only") << "/d/"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("extension only") << "/d/.xlsx"
                                    << "";
}

void TestXlsx::targetPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    if (!target.isEmpty()) {
        QCOMPARE(views::xlsxTargetPath(chosen), target);
        return;
    }
    try {
        const QString t = views::xlsxTargetPath(chosen);
        QFAIL(qPrintable(QStringLiteral("accepted as %1").arg(t)));
    } catch (const UserError &e) {
        QVERIFY2(e.text().contains(QLatin1String("nome di file vuoto")), qPrintable(e.text()));
    }
}

void TestXlsx::targetKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::newRow("new file") << "new"
                              << "";
    QTest::newRow("name of 250 characters") << "long"
                                            << "";
    QTest::newRow("link to a file: the file replaced, the link kept") << "link"
                                                                      << "";
    QTest::newRow("FIFO") << "fifo"
                          << "non è un file regolare";
    QTest::newRow("link to a FIFO") << "linkfifo"
                                    << "non è un file regolare";
    QTest::newRow("link to nothing") << "dangling"
                                     << "collegamento simbolico interrotto";
    // Planted where others can reach: the file it points to is the user's.
    QTest::newRow("link in a shared sticky folder") << "sticky"
                                                    << "collegamento simbolico in una cartella condivisa";
    QTest::newRow("another user's link") << "foreign"
                                         << "collegamento simbolico di un altro utente";
}

void TestXlsx::targetKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QString path = dir.filePath(kind == "long" ? QString(245, QLatin1Char('n')) + QStringLiteral(".xlsx")
                                               : QStringLiteral("out.xlsx"));
    const QString elsewhere = dir.filePath(QStringLiteral("real.xlsx"));
    const bool planted = kind == "sticky" || kind == "foreign";
    if (kind == "foreign" && ::geteuid() != 0) QSKIP("only root can give a link to another user");
    if (kind == "sticky") QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    if (kind == "link" || kind == "linkfifo" || kind == "dangling" || planted) {
        if (kind == "link" || planted) QVERIFY(test::writeBytes(elsewhere, "old"));
        if (kind == "linkfifo") QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
        QVERIFY(QFile::link(elsewhere, path));
        if (kind == "foreign") QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QStringList before = entries(dir.path());
    const auto t = readings({{dt::fromParts(2024, 1, 1), 4.5, 1, QVariant()}});
    const GridSnapshot s = snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1")},
                                    {QStringLiteral("Data"), QStringLiteral("s1")}, t->order());
    QString error;
    try {
        views::writeXlsx(s, path);
    } catch (const UserError &e) {
        error = e.text();
    }
    if (!refusal.isEmpty()) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(entries(dir.path()), before);
        if (planted)
            QCOMPARE(test::fileHash(elsewhere), QCryptographicHash::hash("old", QCryptographicHash::Sha256).toHex());
        else if (kind != "dangling") QVERIFY(!QFileInfo(kind == "fifo" ? path : elsewhere).isFile());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(test::readXlsx(path).size(), 1);
    if (kind == "link") {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(test::readXlsx(elsewhere).size(), 1);
    }
}

void TestXlsx::existingTargetQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("xlsx typed, dialog confirmed") << "q.xlsx" << true << false << false << true;
    QTest::newRow("csv typed, no xlsx there") << "q.csv" << false << false << false << true;
    QTest::newRow("csv typed, xlsx there, yes") << "q.csv" << true << true << true << true;
    QTest::newRow("csv typed, xlsx there, no") << "q.csv" << true << false << true << false;
}

void TestXlsx::existingTargetQuestion()
{
    QFETCH(QString, typed);
    QFETCH(bool, targetExists);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, goesOn);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("q.xlsx"));
    if (targetExists) QVERIFY(test::writeBytes(target, {}));
    test::PromptsScope scope;
    scope.prompts.answerQuestion(answer);
    const auto got = views::confirmXlsxTarget(dir.filePath(typed));
    QCOMPARE(scope.prompts.questions().size(), asked ? 1 : 0);
    if (asked) QVERIFY(scope.prompts.questions().at(0).contains(QDir::toNativeSeparators(target)));
    QCOMPARE(got.has_value(), goesOn);
    if (goesOn) QCOMPARE(*got, target);
}

void TestXlsx::progressOnTheCallersThread()
{
    // The window repaints from the callback: it must never run on the thread that assembles the file.
    QList<QVariantList> data;
    for (int i = 0; i < 7; ++i) data.append({dt::fromParts(2024, 1, 1, i), double(i), 0, QVariant()});
    const auto t = readings(data);
    views::XlsxExportOptions opt;
    opt.progressEveryRows = 2;
    QList<qint64> done;
    bool finished = false, elsewhere = false;
    const QThread *caller = QThread::currentThread();
    opt.progress = [&](const views::XlsxProgress &p) {
        elsewhere |= QThread::currentThread() != caller;
        QCOMPARE(p.rowsTotal, 7);
        if (p.finishing) finished = true;
        else done << p.rowsDone;
    };
    views::writeXlsx(snapshot(*t, {QStringLiteral("s1")}, {QStringLiteral("s1")}, t->order()),
                     tmp_.filePath(QStringLiteral("progress.xlsx")), opt);
    QVERIFY(!elsewhere);
    QCOMPARE(done, (QList<qint64>{2, 4, 6}));
    QVERIFY(finished);
}

void TestXlsx::damagedPackages_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("complete");
    QTest::newRow("as written") << "none" << true;
    QTest::newRow("cut short") << "cut" << false;
    QTest::newRow("a byte changed in the middle") << "flip" << false;
    QTest::newRow("not a zip") << "text" << false;
}

void TestXlsx::damagedPackages()
{
    QFETCH(QString, damage);
    QFETCH(bool, complete);
    QList<QVariantList> data;
    for (int i = 0; i < 2000; ++i)
        data.append({dt::fromParts(2024, 1, 1) + i / 1440.0, std::sin(i) * 20, i % 3, QVariant()});
    const auto t = readings(data);
    const QString path = tmp_.filePath(QStringLiteral("package.xlsx"));
    views::writeXlsx(snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1")},
                              {QStringLiteral("Data"), QStringLiteral("s1")}, t->order()),
                     path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == u"cut") bytes.truncate(bytes.size() / 2);
    if (damage == u"flip") bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x5A);
    if (damage == u"text") bytes = "no zip at all";
    f.resize(0);
    f.seek(0);
    f.write(bytes);
    f.close();
    QCOMPARE(views::packageDefect(path).isEmpty(), complete);
}

void TestXlsx::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("apart"); // the cells made on worker threads, not by the library
    QTest::newRow("folder refuses new files") << "unwritable" << false;
    QTest::newRow("disk full while writing") << "full" << false;
    QTest::newRow("disk full while assembling") << "full at the end" << false;
    QTest::newRow("interrupted while writing") << "interrupted" << false;
    QTest::newRow("target is a folder") << "folder" << false;
    QTest::newRow("read-only file") << "read-only" << false;
    QTest::newRow("cells made apart, disk full while writing") << "full" << true;
    // Only the package's last bytes find no room.
    QTest::newRow("cells made apart, disk full at the end") << "full at the end" << true;
    QTest::newRow("cells made apart, interrupted") << "interrupted" << true;
}

void TestXlsx::failedWriteKeepsOldFile()
{
    QFETCH(QString, failure);
    QFETCH(bool, apart);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("old.xlsx"));
    if (failure == u"folder") {
        path = dir.filePath(QStringLiteral("sub.xlsx"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.xlsx")));
        QVERIFY(test::writeBytes(path + QStringLiteral("/keep"), "old"));
    } else {
        QVERIFY(test::writeBytes(path, "the workbook of an earlier export"));
    }
    const QByteArray before =
        failure == u"folder" ? test::fileHash(path + QStringLiteral("/keep")) : test::fileHash(path);
    const QStringList entriesBefore = entries(dir.path());

    QList<QVariantList> data;
    for (int i = 0; i < 30000; ++i)
        data.append({dt::fromParts(2024, 1, 1) + i / 1440.0, std::sin(i) * 20, i % 3, QVariant()});
    const auto t = readings(data);
    const GridSnapshot s = snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1"), QStringLiteral("door")},
                                    {QStringLiteral("Data"), QStringLiteral("s1"), QStringLiteral("door")}, t->order());
    views::XlsxExportOptions opt;
    if (apart) opt.parallelFromCells = 0;
    if (failure == u"interrupted")
        opt.progress = [](const views::XlsxProgress &p) {
            if (p.rowsDone >= 16384) throw std::runtime_error("interrupted");
        };
    if (failure == u"read-only") {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (QFileInfo(path).isWritable()) QSKIP("root may write any file");
    }
    std::optional<test::UnwritableFolder> locked;
    if (failure == u"unwritable") {
        locked.emplace(dir.path());
        if (!locked->refuses()) QSKIP("this file system lets root write anywhere");
    }
    const int filesBefore = openFiles();

    // The file-size limit stands in for a full disk: writes past it fail with EFBIG.
    // "full at the end" lets the spilled cells through and cuts only the sheet as
    // assembled at the end, which holds those cells and a few hundred bytes more.
    rlimit old{};
    rlim_t limit = 0;
    if (failure == u"full") limit = 64 * 1024;
    if (failure == u"full at the end") {
        const QString probe = dir.filePath(QStringLiteral("probe.xlsx"));
        views::writeXlsx(s, probe, opt);
        if (apart) {
            // Nothing but the package is written: its end is what fails.
            limit = rlim_t(QFileInfo(probe).size() - 10);
        } else {
            limit = rlim_t(test::xlsxPartSizes(probe).value(QStringLiteral("xl/worksheets/sheet1.xml")) - 10);
            QVERIFY(qint64(limit) > QFileInfo(probe).size());
        }
        QFile::remove(probe);
    }
    if (limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    QString error;
    try {
        views::writeXlsx(s, path, opt);
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (limit) setrlimit(RLIMIT_FSIZE, &old);
    locked.reset();

    QVERIFY2(!error.isEmpty(), "the export reported success");
    if (failure != u"interrupted") QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QCOMPARE(failure == u"folder" ? test::fileHash(path + QStringLiteral("/keep")) : test::fileHash(path), before);
    QCOMPARE(entries(dir.path()), entriesBefore); // no temporary file left behind
    QCOMPARE(openFiles(), filesBefore);           // nor an open spill file
}

void TestXlsx::cellsMadeApartMatchTheLibrary_data()
{
    QTest::addColumn<int>("limit");   // rows per sheet
    QTest::addColumn<int>("repeats"); // copies of the fixture's rows
    QTest::addColumn<bool>("blankEdges");
    QTest::newRow("every kind of cell") << views::kMaxDataRowsPerSheet << 1 << false;
    QTest::newRow("split at the row limit") << 4 << 1 << false;
    // A first column without a value, captions missing at both ends, the last rows blank.
    QTest::newRow("blank edges") << 5 << 1 << true;
    // Sheets of several blocks of rows each, the last one cut short.
    QTest::newRow("many blocks") << 3000 << 400 << false;
}

void TestXlsx::cellsMadeApartMatchTheLibrary()
{
    // The same grid written by libxlsxwriter cell by cell and with the cells
    // made on worker threads: every cell, style, width and part the same.
    QFETCH(int, limit);
    QFETCH(int, repeats);
    QFETCH(bool, blankEdges);
    const double day = dt::fromParts(2024, 1, 1);
    const QString nul = QStringLiteral("nul") + QChar(0) + QStringLiteral("after");
    const QList<QVariantList> fixture = {
        {day, -18.3, 1, QStringLiteral("P-1")},
        {0.0, 9.3, 0, QStringLiteral(" lead & <tag> \"q\" 'a'")}, // the zero date-time goes out as text
        {QVariant(), qQNaN(), QVariant(), QStringLiteral("ctl\x01\x0B\ttab\n")},
        {day + 30.0 / 86400, 1e20, 2, nul},
        {day + 1, -0.0, 3, QString()},
        {day + 2.5, qInf(), 4, QStringLiteral("\u00fcn\u00efc\u00f8d\u00e9 \u20ac")},
        {day + 3, 0.1 + 0.2, 5, QStringLiteral("  ")},
        {day + 4, 1.5e-7, 6, QStringLiteral("_x0041_")},
        {day + 5, 123456789012345678.0, 7, QVariant()},
        {day + 6, 1e15, -8, QStringLiteral("end ")},
        {QVariant(), QVariant(), QVariant(), QVariant()},
    };
    QList<QVariantList> data;
    for (int r = 0; r < repeats; ++r) data += fixture;
    const auto t = readings(data);
    std::vector<int32_t> order = t->order();
    QStringList fields{"Data", "s1", "s1", "s1", "door", "prod_code", "Ora"};
    QStringList captions{"Data", "S1", "Durata", "Due decimali", "Porta", "Prodotto", "Ora"};
    if (blankEdges) {
        fields.prepend(QStringLiteral("s2")); // never set
        captions.prepend(QString());
        captions.last() = QString();
        std::reverse(order.begin(), order.end());
        order.insert(order.end(), {int32_t(order.size() - 1), int32_t(order.size() - 1)}); // blank rows last
    }
    GridSnapshot s = snapshot(*t, fields, captions, order);
    s.formats.assign(s.fields.size(), views::CellFormat::Field);
    s.formats[size_t(fields.indexOf(QStringLiteral("s1"))) + 1] = views::CellFormat::Seconds;
    s.formats[size_t(fields.indexOf(QStringLiteral("s1"))) + 2] = views::CellFormat::TwoDecimals;

    views::ExportInfo info;
    info.productCode = QStringLiteral("PC-9");
    info.files = {{QStringLiteral("logdb1.db"), 120}};
    info.generatedAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6));
    info.program = QStringLiteral("Glacelog");
    const auto write = [&](qint64 parallelFrom, const QString &name) {
        views::XlsxExportOptions opt;
        opt.maxDataRowsPerSheet = limit;
        opt.parallelFromCells = parallelFrom;
        opt.info = views::exportInfoRows(info);
        const QString path = tmp_.filePath(name);
        views::writeXlsx({{s, QStringLiteral("Dati")}, {s, QStringLiteral("Dati")}}, path, opt);
        return path;
    };
    const QString library = write(std::numeric_limits<qint64>::max(), QStringLiteral("library.xlsx"));
    const QString apart = write(0, QStringLiteral("apart.xlsx"));

    QCOMPARE(test::zipDefects(apart), QString());
    QVERIFY(views::packageDefect(apart).isEmpty());
    const QJsonObject want = test::xlsxCellsAndStyles(library), got = test::xlsxCellsAndStyles(apart);
    QVERIFY(!want.value(QLatin1String("sheets")).toArray().isEmpty());
    QCOMPARE(got.value(QLatin1String("sheets")).toArray().size(), want.value(QLatin1String("sheets")).toArray().size());
    for (qsizetype i = 0; i < want.value(QLatin1String("sheets")).toArray().size(); ++i) {
        const QJsonObject a = want.value(QLatin1String("sheets")).toArray().at(i).toObject(),
                          b = got.value(QLatin1String("sheets")).toArray().at(i).toObject();
        QCOMPARE(b.value(QLatin1String("name")), a.value(QLatin1String("name")));
        QCOMPARE(b.value(QLatin1String("dimension")), a.value(QLatin1String("dimension")));
        QCOMPARE(b.value(QLatin1String("widths")), a.value(QLatin1String("widths")));
        const QJsonArray ra = a.value(QLatin1String("rows")).toArray(), rb = b.value(QLatin1String("rows")).toArray();
        QCOMPARE(rb.size(), ra.size());
        for (qsizetype r = 0; r < ra.size(); ++r)
            QVERIFY2(rb.at(r) == ra.at(r),
                     qPrintable(QStringLiteral("sheet %1 row %2: %3 instead of %4")
                                    .arg(i)
                                    .arg(r + 1)
                                    .arg(QString::fromUtf8(QJsonDocument(rb.at(r).toArray()).toJson()),
                                         QString::fromUtf8(QJsonDocument(ra.at(r).toArray()).toJson()))));
    }
    // Byte for byte too, but for the time of writing.
    const QJsonObject partsWant = test::xlsxPartDigests(library), partsGot = test::xlsxPartDigests(apart);
    QCOMPARE(partsGot.keys(), partsWant.keys());
    QStringList differ;
    for (const QString &part : partsWant.keys())
        if (partsGot.value(part) != partsWant.value(part) && part != u"docProps/core.xml") differ << part;
    QCOMPARE(differ, QStringList());
}

void TestXlsx::partWithZip64Sizes()
{
    // A sheet that may pass 4 GB gets its sizes in zip64 records: readers and
    // the export's own check take them (shown here on a small sheet, given
    // as two blocks deflated apart).
    QList<QVariantList> data;
    for (int i = 0; i < 50; ++i) data.append({dt::fromParts(2024, 1, 1, i % 24), -18.0 + i, i % 2, QVariant()});
    const auto t = readings(data);
    const QString plain = tmp_.filePath(QStringLiteral("plain.xlsx")),
                  big = tmp_.filePath(QStringLiteral("zip64.xlsx"));
    views::writeXlsx(snapshot(*t, {QStringLiteral("Data"), QStringLiteral("s1")},
                              {QStringLiteral("Data"), QStringLiteral("s1")}, t->order()),
                     plain);
    {
        views::ZipSplice zip(plain, big, [](const QString &why) { throw std::runtime_error(why.toStdString()); });
        for (const auto &e : zip.entries()) {
            if (e.name != "xl/worksheets/sheet1.xml") {
                zip.copy(e);
                continue;
            }
            const QByteArray xml = zip.content(e);
            zip.beginPart(e, true);
            zip.addBlock(views::deflateBlock(xml.left(xml.size() / 2).toStdString(), false));
            zip.addBlock(views::deflateBlock(xml.mid(xml.size() / 2).toStdString(), true));
            zip.endPart();
        }
        zip.finish();
    }
    QCOMPARE(test::zipDefects(big), QString());
    QCOMPARE(views::packageDefect(big), QString());
    const auto want = test::readXlsx(plain), got = test::readXlsx(big);
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) QCOMPARE(got[i].rows, want[i].rows);
}

QTEST_APPLESS_MAIN(TestXlsx)
#include "test_xlsx.moc"
