#pragma once
// The export's baseline: a minimal libxlsxwriter program writing the cells of
// a grid in constant-memory mode, from plain column arrays prepared before
// the clock starts: header rows, the same split into worksheets and the same
// date formats as the export, numbers as numbers, text as text, nulls blank.
#include "GridSnapshot.h"
#include "MemTable.h"
#include "XlsxExport.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace gl::bench {

struct MinimalColumn {
    enum Kind { Number, DateTime, Date, Text } kind = Number;
    std::vector<double> numbers; // Number and dates: NaN for null
    std::string texts;           // Text: the values in UTF-8, one after the other
    std::vector<size_t> ends;    // Text: where each row's value ends in `texts` (empty value: null)
};

struct MinimalCells {
    QStringList captions;
    std::vector<MinimalColumn> columns;
    size_t rows = 0;
};

// The cells of `grid` as the baseline writes them.
inline MinimalCells minimalCells(const views::GridSnapshot &grid)
{
    MinimalCells out;
    out.captions = grid.captions;
    out.rows = grid.rows.size();
    const MemTable &t = *grid.table;
    for (int f : grid.fields) {
        MinimalColumn c;
        const FieldType type = t.field(f).type;
        c.kind = type == FieldType::Text       ? MinimalColumn::Text
                 : type == FieldType::DateTime ? MinimalColumn::DateTime
                 : type == FieldType::Date     ? MinimalColumn::Date
                                               : MinimalColumn::Number;
        if (c.kind == MinimalColumn::Text) {
            c.ends.reserve(out.rows);
            for (int32_t r : grid.rows) {
                if (!t.isNullAt(r, f)) c.texts += t.textAt(r, f).toStdString();
                c.ends.push_back(c.texts.size());
            }
        } else {
            c.numbers.reserve(out.rows);
            for (int32_t r : grid.rows) c.numbers.push_back(t.isNullAt(r, f) ? NAN : t.floatAt(r, f));
        }
        out.columns.push_back(std::move(c));
    }
    return out;
}

// Writes `cells` to `path` on worksheets `sheet`, "`sheet` (2)", ...
inline void writeMinimalXlsx(const QString &path, const QString &sheet, const MinimalCells &cells)
{
    const QByteArray file = QFile::encodeName(path), tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    o.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *wb = workbook_new_opt(file.constData(), &o);
    lxw_format *dateTime = workbook_add_format(wb), *date = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    format_set_num_format(date, "dd/mm/yyyy");
    std::vector<QByteArray> captions;
    for (const QString &c : cells.captions) captions.push_back(c.toUtf8());
    std::string text;
    size_t next = 0;
    for (int n = 1; next < cells.rows; ++n) {
        const QByteArray name = (n == 1 ? sheet : QStringLiteral("%1 (%2)").arg(sheet).arg(n)).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        worksheet_set_column(ws, 0, 0, 19, nullptr);
        for (size_t c = 0; c < captions.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), captions[c].constData(), nullptr);
        const size_t end = std::min(cells.rows, next + size_t(views::kMaxDataRowsPerSheet));
        for (lxw_row_t r = 1; next < end; ++next, ++r)
            for (size_t c = 0; c < cells.columns.size(); ++c) {
                const MinimalColumn &col = cells.columns[c];
                if (col.kind == MinimalColumn::Text) {
                    const size_t from = next ? col.ends[next - 1] : 0;
                    if (col.ends[next] == from) continue;
                    text.assign(col.texts, from, col.ends[next] - from);
                    worksheet_write_string(ws, r, lxw_col_t(c), text.c_str(), nullptr);
                    continue;
                }
                const double v = col.numbers[next];
                if (std::isnan(v)) continue;
                worksheet_write_number(ws, r, lxw_col_t(c), v,
                                       col.kind == MinimalColumn::DateTime ? dateTime
                                       : col.kind == MinimalColumn::Date   ? date
                                                                           : nullptr);
            }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) qFatal("minimal libxlsxwriter program: workbook_close failed");
}

} // namespace gl::bench
