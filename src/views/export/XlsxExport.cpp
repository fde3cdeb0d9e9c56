#include "XlsxExport.h"

#include "DateTime.h"
#include "Errors.h"
#include "PackageCheck.h"
#include "Prompts.h"
#include "ReplacingFile.h"
#include "SheetName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <xlsxwriter.h>

namespace gl::views {

FileDialogRequest xlsxSaveRequest()
{
    FileDialogRequest req;
    req.defaultExt = QStringLiteral("xlsx");
    req.filter = QStringLiteral("Microsoft Excel |*.xlsx");
    req.proposedName = QStringLiteral("Export.xlsx");
    req.overwritePrompt = true;
    return req;
}

QString xlsxTargetPath(const QString &chosen)
{
    const QFileInfo fi(chosen);
    // "DIR/" or "" would become the hidden "DIR/.xlsx" or "./.xlsx".
    if (fi.fileName().isEmpty() || fi.completeBaseName().isEmpty())
        throw UserError(cannotWriteText(chosen, QStringLiteral("nome di file vuoto")));
    const QString suffix = fi.suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) return chosen;
    QString base = chosen;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    return base + QStringLiteral(".xlsx");
}

std::optional<QString> confirmXlsxTarget(const QString &chosen)
{
    return confirmChangedTarget(chosen, xlsxTargetPath(chosen));
}

namespace {

// Days since 30/12/1899 are the spreadsheet's own date serials from
// 1 March 1900 on; before that spreadsheets count a 29 February 1900 that
// never was, so such (in practice bogus) dates go out as text, with the whole
// year: the grid's short format would make 30/12/1899 read as 30/12/99.
constexpr double kFirstSharedSerial = 61.0;

enum class CellKind { Number, DateTime, Date, Text, Seconds, TwoDecimals };

QString earlyDateText(double v, CellKind kind)
{
    return kind == CellKind::Date ? dt::toDate(v).toString(QStringLiteral("dd/MM/yyyy"))
                                  : dt::toDateTime(v).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

struct Column {
    int field;
    CellKind kind;
};

struct WorkbookGuard {
    lxw_workbook *wb = nullptr;
    ~WorkbookGuard()
    {
        if (!wb) return;
        // Freeing a workbook that was never closed leaves its spill files open.
        lxw_worksheet *ws = nullptr;
        LXW_FOREACH_WORKSHEET(ws, wb)
        {
            if (ws->optimize_tmpfile) std::fclose(ws->optimize_tmpfile);
            ws->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(wb);
    }
};

class Writer {
public:
    Writer(const QString &tempPath, const QString &target, const XlsxExportOptions &o)
        : target_(target), opt_(o), tempPath_(tempPath), tmpdir_(QFile::encodeName(QDir::tempPath()))
    {
        const QByteArray file = QFile::encodeName(tempPath);
        lxw_workbook_options wo{};
        wo.constant_memory = LXW_TRUE;
        wo.tmpdir = const_cast<char *>(tmpdir_.constData()); // honours TMPDIR, unlike tmpfile()
        wb_.wb = workbook_new_opt(file.constData(), &wo);
        if (!wb_.wb) fail(QStringLiteral("memoria insufficiente"));
        dateTimeFmt_ = workbook_add_format(wb_.wb);
        format_set_num_format(dateTimeFmt_, "dd/mm/yyyy hh:mm:ss");
        dateFmt_ = workbook_add_format(wb_.wb);
        format_set_num_format(dateFmt_, "dd/mm/yyyy");
        durationFmt_ = workbook_add_format(wb_.wb);
        format_set_num_format(durationFmt_, "[h]:mm:ss");
        twoDecimalsFmt_ = workbook_add_format(wb_.wb);
        format_set_num_format(twoDecimalsFmt_, "0.00");
    }

    // Each grid on its worksheet(s), in order; the progress counts the rows of all of them.
    void run(const std::vector<XlsxSheet> &grids)
    {
        for (const XlsxSheet &g : grids) total_ += qint64(g.grid.rows.size());
        QStringList used;
        for (const XlsxSheet &g : grids) {
            useGrid(g.grid);
            QString sheetName = g.name;
            for (int n = 2; used.contains(sheetName, Qt::CaseInsensitive); ++n)
                sheetName = continuationSheetName(g.name, n);
            const qint64 total = qint64(grid_->rows.size());
            const qint64 perSheet = std::max(1, opt_.maxDataRowsPerSheet);
            const qint64 sheets = std::max<qint64>(1, (total + perSheet - 1) / perSheet);
            qint64 next = 0;
            for (qint64 s = 0; s < sheets; ++s) {
                QString name = sheetName;
                for (int n = int(s) + 1; s > 0; ++n) {
                    name = continuationSheetName(sheetName, n);
                    if (!used.contains(name, Qt::CaseInsensitive)) break;
                }
                used << name;
                const qint64 end = std::min(total, next + perSheet);
                writeSheet(name, next, end);
                next = end;
            }
            done_ += total;
        }
        if (!opt_.info.empty()) {
            QString name = QStringLiteral("Info");
            // A grid sheet already named so (a file called "info.xlsx") keeps its name.
            for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n)
                name = continuationSheetName(QStringLiteral("Info"), n);
            writeInfoSheet(name);
        }
        close();
    }

private:
    static CellKind kindOf(FieldType t)
    {
        switch (t) {
        case FieldType::DateTime:
            return CellKind::DateTime;
        case FieldType::Date:
            return CellKind::Date;
        case FieldType::Text:
            return CellKind::Text;
        default:
            return CellKind::Number;
        }
    }

    void useGrid(const GridSnapshot &g)
    {
        grid_ = &g;
        t_ = g.table;
        cols_.clear();
        for (size_t c = 0; c < g.fields.size(); ++c) {
            const int f = g.fields[c];
            const CellFormat shown = c < g.formats.size() ? g.formats[c] : CellFormat::Field;
            cols_.push_back({f, shown == CellFormat::Seconds       ? CellKind::Seconds
                                : shown == CellFormat::TwoDecimals ? CellKind::TwoDecimals
                                                                   : kindOf(t_->field(f).type)});
        }
    }

    [[noreturn]] void fail(const QString &reason) const { throw UserError(cannotWriteText(target_, reason)); }
    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR) fail(QString::fromUtf8(lxw_strerror(e)));
    }

    void writeText(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QString &text)
    {
        if (text.isEmpty()) return;
        const QByteArray u = text.toUtf8();
        check(worksheet_write_string(ws, r, c, u.constData(), nullptr));
    }

    void writeSheet(const QString &name, qint64 from, qint64 to)
    {
        const QByteArray n = name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb_.wb, n.constData());
        if (!ws) fail(QStringLiteral("nome di foglio non valido: %1").arg(name));
        // Wide enough that the date columns show their values, not "####".
        for (size_t c = 0; c < cols_.size(); ++c) {
            if (cols_[c].kind == CellKind::DateTime)
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 19, nullptr));
            if (cols_[c].kind == CellKind::Date)
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 11, nullptr));
        }
        for (size_t c = 0; c < cols_.size(); ++c) writeText(ws, 0, lxw_col_t(c), grid_->captions.value(qsizetype(c)));

        lxw_row_t r = 1;
        for (qint64 i = from; i < to; ++i, ++r) {
            const int row = grid_->rows[size_t(i)];
            for (size_t c = 0; c < cols_.size(); ++c) writeCell(ws, r, lxw_col_t(c), row, cols_[c]);
            if ((i + 1) % opt_.progressEveryRows == 0) {
                checkSpill(ws, false);
                if (opt_.progress) opt_.progress({done_ + i + 1, total_, false});
            }
        }
        checkSpill(ws, true);
    }

    // Label in the first column, value in the second (text, number or date
    // value), a file's readings in the third.
    void writeInfoSheet(const QString &name)
    {
        const QByteArray n = name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb_.wb, n.constData());
        if (!ws) fail(QStringLiteral("nome di foglio non valido: %1").arg(name));
        check(worksheet_set_column(ws, 0, 0, 22, nullptr));
        check(worksheet_set_column(ws, 1, 1, 40, nullptr));
        lxw_row_t r = 0;
        for (const InfoRow &row : opt_.info) {
            writeText(ws, r, 0, row.label);
            writeInfoValue(ws, r, 1, row.value);
            writeInfoValue(ws, r, 2, row.extra);
            ++r;
        }
        checkSpill(ws, true);
    }

    void writeInfoValue(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) return;
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime t = v.toDateTime();
            if (t.isValid()) check(worksheet_write_number(ws, r, c, dt::fromDateTime(t), dateTimeFmt_));
            return;
        }
        if (v.typeId() == QMetaType::QString) return writeText(ws, r, c, v.toString());
        check(worksheet_write_number(ws, r, c, v.toDouble(), nullptr));
    }

    // In constant-memory mode libxlsxwriter spills each finished row into a
    // temporary file and never checks those writes: on a full disk it would
    // go on and assemble a truncated, unreadable workbook without a word.
    // The stream's error flag tells us.
    void checkSpill(lxw_worksheet *ws, bool flush) const
    {
        FILE *f = ws->optimize_tmpfile;
        if (!f) return;
        if ((flush && std::fflush(f) != 0) || std::ferror(f))
            fail(QStringLiteral("spazio su disco insufficiente per i dati temporanei in %1")
                     .arg(QDir::toNativeSeparators(QDir::tempPath())));
    }

    void writeCell(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, int row, const Column &col)
    {
        if (t_->isNullAt(row, col.field)) return;
        if (col.kind == CellKind::Text) return writeText(ws, r, c, t_->textAt(row, col.field));
        const double v = t_->floatAt(row, col.field);
        // Readers refuse a workbook holding NaN or infinity: those cells stay blank.
        if (!std::isfinite(v)) return;
        if (col.kind == CellKind::Number) return check(worksheet_write_number(ws, r, c, v, nullptr));
        // A duration as the spreadsheet's own time value (days), shown as it is on screen.
        if (col.kind == CellKind::Seconds) return check(worksheet_write_number(ws, r, c, v / 86400.0, durationFmt_));
        if (col.kind == CellKind::TwoDecimals) return check(worksheet_write_number(ws, r, c, v, twoDecimalsFmt_));
        if (v < kFirstSharedSerial) return writeText(ws, r, c, earlyDateText(v, col.kind));
        check(worksheet_write_number(ws, r, c, v, col.kind == CellKind::DateTime ? dateTimeFmt_ : dateFmt_));
    }

    // Assembling the zip takes a good part of the whole time; with a progress
    // callback it runs on a worker thread (it touches only the workbook, whose
    // cells are all in its temporary files by now, and the new file) so the
    // caller can keep its window painted.
    //
    // libxlsxwriter does not check its writes while it assembles the parts
    // either (and rewinds away the streams' error flags): on a full disk it
    // can report success for a package with a cut-off sheet. So the finished
    // file is read back before it may replace anything.
    void close()
    {
        lxw_workbook *wb = wb_.wb;
        wb_.wb = nullptr; // workbook_close frees it, whatever it returns
        const QString temp = tempPath_;
        const auto finish = [wb, temp]() -> QString { // what went wrong; empty when nothing
            errno = 0;
            const lxw_error e = workbook_close(wb);
            const int code = errno;
            if (e == LXW_NO_ERROR) return packageDefect(temp);
            // The zip error names no cause; the system's (a full disk) is in errno.
            QString text = QString::fromUtf8(lxw_strerror(e));
            if (e == LXW_ERROR_ZIP_FILE_OPERATION && code)
                text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
            return text;
        };
        QString error;
        if (!opt_.progress) {
            error = finish();
        } else {
            const qint64 total = total_;
            opt_.progress({total, total, true});
            std::future<QString> done = std::async(std::launch::async, finish);
            while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                opt_.progress({total, total, true});
            error = done.get();
        }
        if (!error.isEmpty()) fail(error);
    }

    const GridSnapshot *grid_ = nullptr; // the grid being written
    const MemTable *t_ = nullptr;
    qint64 total_ = 0; // rows of every grid
    qint64 done_ = 0;  // rows of the grids written before this one
    QString target_;
    const XlsxExportOptions &opt_;
    WorkbookGuard wb_;
    lxw_format *dateTimeFmt_ = nullptr;
    lxw_format *dateFmt_ = nullptr;
    lxw_format *durationFmt_ = nullptr;
    lxw_format *twoDecimalsFmt_ = nullptr;
    std::vector<Column> cols_;
    QString tempPath_;
    QByteArray tmpdir_; // kept for the workbook's life: the options may point into it
};

} // namespace

void writeXlsx(const GridSnapshot &grid, const QString &path, const XlsxExportOptions &options)
{
    writeXlsx(std::vector<XlsxSheet>{{grid, QString()}}, path, options);
}

void writeXlsx(std::vector<XlsxSheet> sheets, const QString &path, const XlsxExportOptions &options)
{
    for (XlsxSheet &s : sheets) {
        if (!s.grid.table) throw UserError(cannotWriteText(path, QStringLiteral("nessuna tabella")));
        s.name = validSheetName(s.name.isEmpty() ? QFileInfo(path).completeBaseName() : s.name);
    }
    ReplacingFile out(path);
    {
        Writer w(out.tempPath(), out.target(), options);
        w.run(sheets);
    }
    out.commit();
}

} // namespace gl::views
