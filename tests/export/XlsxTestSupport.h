#pragma once
// Helpers of the export tests: a workbook read back with a real reader
// (openpyxl, through read_xlsx.py), and a folder that refuses new files.
#include "GridSnapshot.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace gl::test {

struct Sheet {
    QString name;
    QJsonArray rows; // each an array of cells: null or {"t", "v", "fmt"}
    QStringList header() const;
};

// The workbook's sheets; fails the current test (and returns none) when the reader refuses the file.
QList<Sheet> readXlsx(const QString &path);

// The cells of the sheet "Info" by label (column A): each the list of its
// rows' value cells [B, C] ({"t", "v", "fmt"} or null), in sheet order.
QHash<QString, QList<QJsonArray>> infoCells(const Sheet &info);
// The value (column B) of the first line labelled `label`, as the reader gave it; null when none.
QJsonValue infoValue(const Sheet &info, const QString &label);

// Every sheet of the workbook in full, styles and column widths included (read_xlsx.py --styles).
QJsonObject xlsxCellsAndStyles(const QString &path);

// The SHA-256 of each part's uncompressed content, by part name.
QJsonObject xlsxPartDigests(const QString &path);

// The zip container checked by Python's zipfile and, where installed, by
// `unzip -t`: what they found wrong, empty when nothing.
QString zipDefects(const QString &path);

// Uncompressed size of each part of the workbook's zip container.
QHash<QString, qint64> xlsxPartSizes(const QString &path);

// The cells the export should have written for `s` (one array per row, header first), in the
// reader's terms: numbers as doubles, date-times as ISO text, nulls as null.
QJsonArray expectedCells(const gl::views::GridSnapshot &s);

// Only the values of a sheet's cells (null stays null).
QJsonArray cellValues(const QJsonArray &rows);

// Writes `bytes` to `path` (an "earlier file" for a test to replace); false when it cannot.
bool writeBytes(const QString &path, const QByteArray &bytes);

// Makes a folder refuse new files while it lives: read-only permissions, and
// for root (whom permissions do not stop) the immutable flag where the file
// system has one. refuses() tells whether it worked.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString &dir);
    ~UnwritableFolder();
    bool refuses() const { return refuses_; }

private:
    QString dir_;
    bool immutable_ = false;
    bool refuses_ = false;
};

} // namespace gl::test
