#include "XlsxExport.h"

#include "DateTime.h"
#include "Errors.h"
#include "PackageCheck.h"
#include "Prompts.h"
#include "ReplacingFile.h"
#include "SheetName.h"
#include "SheetXml.h"
#include "ZipSplice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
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

// The number formats the cells use; None: the default.
enum class Style { None, DateTime, Date, Duration, TwoDecimals };

// What one cell of the grid becomes: nothing, a number in a style, or text.
struct CellOut {
    enum What { Blank, Number, Text } what = Blank;
    double number = 0;
    Style style = Style::None;
    QString text;
};

CellOut cellOf(const MemTable &t, int row, const Column &col)
{
    CellOut out;
    if (t.isNullAt(row, col.field)) return out;
    if (col.kind == CellKind::Text) {
        out.text = t.textAt(row, col.field);
        out.what = out.text.isEmpty() ? CellOut::Blank : CellOut::Text;
        return out;
    }
    const double v = t.floatAt(row, col.field);
    // Readers refuse a workbook holding NaN or infinity: those cells stay blank.
    if (!std::isfinite(v)) return out;
    out.what = CellOut::Number;
    out.number = v;
    switch (col.kind) {
    case CellKind::Number:
        break;
    case CellKind::Seconds:
        // A duration as the spreadsheet's own time value (days), shown as it is on screen.
        out.number = v / 86400.0;
        out.style = Style::Duration;
        break;
    case CellKind::TwoDecimals:
        out.style = Style::TwoDecimals;
        break;
    default:
        if (v < kFirstSharedSerial) {
            out.what = CellOut::Text;
            out.text = earlyDateText(v, col.kind);
        } else {
            out.style = col.kind == CellKind::DateTime ? Style::DateTime : Style::Date;
        }
    }
    return out;
}

// Text as the library takes it: UTF-8, ending at a NUL as a C string does.
QByteArray cString(const QString &text)
{
    QByteArray u = text.toUtf8();
    const qsizetype nul = u.indexOf('\0');
    if (nul >= 0) u.truncate(nul);
    return u;
}

// A grid sheet whose cells are made on worker threads once the library has
// written the rest of the workbook.
struct StreamedSheet {
    int number = 0; // of its part, xl/worksheets/sheetN.xml
    const GridSnapshot *grid = nullptr;
    std::vector<Column> cols;
    qint64 from = 0, to = 0; // rows of the grid it holds
    int32_t styles[5] = {};  // the format index of each Style
};

// Rows turned to XML and deflated as one block by one worker.
constexpr qint64 kBlockRows = 2048;

int workerThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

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

// The library's workbook when some sheets are made apart: the parts to join
// them into, removed once used (it sits in the private folder beside the target).
struct PartsFile {
    QString path;
    ~PartsFile()
    {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

class Writer {
public:
    Writer(const QString &tempPath, const QString &target, const XlsxExportOptions &o)
        : target_(target), opt_(o), tempPath_(tempPath), tmpdir_(QFile::encodeName(QDir::tempPath()))
    {}

    // Each grid on its worksheet(s), in order; the progress counts the rows of all of them.
    void run(const std::vector<XlsxSheet> &grids)
    {
        for (const XlsxSheet &g : grids) total_ += qint64(g.grid.rows.size());
        // The split, sheet by sheet: (name, first row, end row) of each grid.
        std::vector<std::vector<std::tuple<QString, qint64, qint64>>> plan;
        QStringList used;
        bool apart = false;
        for (const XlsxSheet &g : grids) {
            QString sheetName = g.name;
            for (int n = 2; used.contains(sheetName, Qt::CaseInsensitive); ++n)
                sheetName = continuationSheetName(g.name, n);
            const qint64 total = qint64(g.grid.rows.size());
            const qint64 perSheet = std::max(1, opt_.maxDataRowsPerSheet);
            const qint64 sheets = std::max<qint64>(1, (total + perSheet - 1) / perSheet);
            plan.emplace_back();
            qint64 next = 0;
            for (qint64 s = 0; s < sheets; ++s) {
                QString name = sheetName;
                for (int n = int(s) + 1; s > 0; ++n) {
                    name = continuationSheetName(sheetName, n);
                    if (!used.contains(name, Qt::CaseInsensitive)) break;
                }
                used << name;
                const qint64 end = std::min(total, next + perSheet);
                plan.back().emplace_back(name, next, end);
                apart |= madeApart(g.grid, next, end);
                next = end;
            }
        }
        if (apart) parts_.path = QFileInfo(tempPath_).absoluteDir().filePath(QStringLiteral("parts.xlsx"));
        open(apart ? parts_.path : tempPath_);
        for (size_t g = 0; g < grids.size(); ++g) {
            useGrid(grids[g].grid);
            for (const auto &[name, from, to] : plan[g]) writeSheet(name, from, to);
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
    void open(const QString &path)
    {
        const QByteArray file = QFile::encodeName(path);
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

    bool madeApart(const GridSnapshot &g, qint64 from, qint64 to) const
    {
        return (to - from + 1) * qint64(g.fields.size()) >= opt_.parallelFromCells;
    }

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

    lxw_format *formatOf(Style s) const
    {
        switch (s) {
        case Style::DateTime:
            return dateTimeFmt_;
        case Style::Date:
            return dateFmt_;
        case Style::Duration:
            return durationFmt_;
        case Style::TwoDecimals:
            return twoDecimalsFmt_;
        default:
            return nullptr;
        }
    }

    void writeText(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QString &text)
    {
        if (text.isEmpty()) return;
        const QByteArray u = text.toUtf8();
        check(worksheet_write_string(ws, r, c, u.constData(), nullptr));
    }

    // A worksheet added to the workbook under `name`, counted.
    lxw_worksheet *addSheet(const QString &name)
    {
        const QByteArray n = name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb_.wb, n.constData());
        if (!ws) fail(QStringLiteral("nome di foglio non valido: %1").arg(name));
        ++sheets_;
        return ws;
    }

    void writeSheet(const QString &name, qint64 from, qint64 to)
    {
        lxw_worksheet *ws = addSheet(name);
        // Wide enough that the date columns show their values, not "####".
        for (size_t c = 0; c < cols_.size(); ++c) {
            if (cols_[c].kind == CellKind::DateTime)
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 19, nullptr));
            if (cols_[c].kind == CellKind::Date)
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 11, nullptr));
        }
        if (madeApart(*grid_, from, to)) {
            planApart(from, to);
            return dropEmptySpill(ws);
        }
        for (size_t c = 0; c < cols_.size(); ++c) writeText(ws, 0, lxw_col_t(c), grid_->captions.value(qsizetype(c)));

        lxw_row_t r = 1;
        for (qint64 i = from; i < to; ++i, ++r) {
            const int row = grid_->rows[size_t(i)];
            for (size_t c = 0; c < cols_.size(); ++c) writeCell(ws, r, lxw_col_t(c), row, cols_[c]);
            ++written_;
            if ((i + 1) % opt_.progressEveryRows == 0) {
                checkSpill(ws, false);
                if (opt_.progress) opt_.progress({written_, total_, false});
            }
        }
        checkSpill(ws, true);
        dropEmptySpill(ws);
    }

    // The library closes a sheet's spill file only when it copies cells out
    // of it: a sheet without cells would keep its file open for good.
    static void dropEmptySpill(lxw_worksheet *ws)
    {
        if (ws->dim_rowmin != LXW_ROW_MAX || !ws->optimize_tmpfile) return;
        std::fclose(ws->optimize_tmpfile);
        ws->optimize_tmpfile = nullptr;
        ws->file = nullptr; // the library points it at the sheet's part when it assembles the package
    }

    // The sheet stays empty in the library's workbook. Its formats are
    // registered now, so that the library's styles hold them, in the order
    // the library meets them when it writes the cells itself (the first row
    // using each), which numbers them as it would.
    void planApart(qint64 from, qint64 to)
    {
        StreamedSheet s{sheets_, grid_, cols_, from, to, {}};
        std::vector<size_t> waiting; // columns whose format is not met yet
        for (size_t c = 0; c < cols_.size(); ++c)
            if (cols_[c].kind != CellKind::Number && cols_[c].kind != CellKind::Text) waiting.push_back(c);
        bool met[5] = {};
        for (qint64 i = from; i < to && !waiting.empty(); ++i) {
            const int row = grid_->rows[size_t(i)];
            std::erase_if(waiting, [&](size_t c) {
                const CellOut o = cellOf(*t_, row, cols_[c]);
                if (o.what != CellOut::Number) return false;
                if (!met[int(o.style)]) s.styles[int(o.style)] = lxw_format_get_xf_index(formatOf(o.style));
                met[int(o.style)] = true;
                return true;
            });
        }
        streamed_.push_back(std::move(s));
    }

    // Label in the first column, value in the second (text, number or date
    // value), a file's readings in the third.
    void writeInfoSheet(const QString &name)
    {
        lxw_worksheet *ws = addSheet(name);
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
        const CellOut o = cellOf(*t_, row, col);
        if (o.what == CellOut::Text) return writeText(ws, r, c, o.text);
        if (o.what == CellOut::Number) check(worksheet_write_number(ws, r, c, o.number, formatOf(o.style)));
    }

    // ---- the sheets made apart ----

    // One cell into `xml` (its row opened first when `open` is not yet set).
    void appendCell(SheetXml &xml, bool &open, uint32_t r, uint16_t c, const CellOut &o, const StreamedSheet &s) const
    {
        if (o.what == CellOut::Blank) return;
        QByteArray u;
        if (o.what == CellOut::Text) {
            u = cString(o.text);
            if (u.isEmpty()) return;
            if (SheetXml::textTooLong(u)) fail(QString::fromUtf8(lxw_strerror(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)));
        }
        if (!open) xml.beginRow(r);
        open = true;
        if (o.what == CellOut::Text) xml.text(r, c, u, 0);
        else xml.number(r, c, o.number, s.styles[int(o.style)]);
    }

    // The header row's XML; `cols` gets the columns it fills.
    std::string headerXml(const StreamedSheet &s, std::vector<bool> &cols) const
    {
        std::string out;
        SheetXml xml(out);
        bool open = false;
        cols.assign(s.cols.size(), false);
        for (size_t c = 0; c < s.cols.size(); ++c) {
            CellOut o;
            o.text = s.grid->captions.value(qsizetype(c));
            o.what = o.text.isEmpty() ? CellOut::Blank : CellOut::Text;
            const size_t size = out.size();
            appendCell(xml, open, 0, uint16_t(c), o, s);
            cols[c] = out.size() != size;
        }
        if (open) xml.endRow();
        return out;
    }

    bool hasCell(const StreamedSheet &s, qint64 i, size_t c) const
    {
        const CellOut o = cellOf(*s.grid->table, s.grid->rows[size_t(i)], s.cols[c]);
        return o.what == CellOut::Number || (o.what == CellOut::Text && !cString(o.text).isEmpty());
    }

    bool rowHasCell(const StreamedSheet &s, qint64 i) const
    {
        for (size_t c = 0; c < s.cols.size(); ++c)
            if (hasCell(s, i, c)) return true;
        return false;
    }

    // The sheet's <dimension> as the library gives it ("A1:Z9", "B3", or
    // empty when the sheet holds no cell). Found from the edges inwards: the
    // header row usually spans every column, and the last rows hold cells.
    std::string dimension(const StreamedSheet &s, const std::vector<bool> &headerCols) const
    {
        qint64 firstRow = -1, lastRow = -1; // rows of the grid; -1 stands for the header
        bool header = false;
        int firstCol = -1, lastCol = -1;
        for (size_t c = 0; c < headerCols.size(); ++c)
            if (headerCols[c]) {
                if (firstCol < 0) firstCol = int(c);
                lastCol = int(c);
                header = true;
            }
        qint64 i = s.from;
        if (!header)
            while (i < s.to && !rowHasCell(s, i)) ++i;
        if (!header && i == s.to) return {};
        firstRow = header ? -1 : i;
        for (lastRow = s.to - 1; lastRow >= s.from && !rowHasCell(s, lastRow); --lastRow) {}
        if (lastRow < s.from) lastRow = -1;
        const auto columnHasCell = [&](size_t c) {
            for (qint64 r = std::max(firstRow, s.from); r <= lastRow; ++r)
                if (hasCell(s, r, c)) return true;
            return false;
        };
        for (int c = 0; c < int(s.cols.size()) && (firstCol < 0 || c < firstCol); ++c)
            if (columnHasCell(size_t(c))) {
                firstCol = c;
                break;
            }
        for (int c = int(s.cols.size()) - 1; c > lastCol; --c)
            if (columnHasCell(size_t(c))) {
                lastCol = c;
                break;
            }
        const auto sheetRow = [&](qint64 r) { return uint32_t(r < 0 ? 0 : r - s.from + 1); };
        std::string out;
        SheetXml::appendCellName(out, sheetRow(firstRow), uint16_t(firstCol));
        if (firstRow != lastRow || firstCol != lastCol) {
            out += ':';
            SheetXml::appendCellName(out, sheetRow(lastRow), uint16_t(lastCol));
        }
        return out;
    }

    // Whether the sheet's XML may reach 4 GB: every cell at its longest
    // (a text cell with each byte escaped).
    bool mayPass4G(const StreamedSheet &s) const
    {
        constexpr qint64 kCell = 64, kRow = 24, kLimit = qint64(0xFFFFFFFFu) - (qint64(1) << 20);
        std::vector<int> texts;
        for (const Column &c : s.cols)
            if (c.kind == CellKind::Text) texts.push_back(c.field);
        const qint64 rows = s.to - s.from + 1;
        qint64 bound = rows * (kRow + kCell * qint64(s.cols.size()));
        for (const int f : texts)
            for (qint64 i = s.from; i < s.to && bound < kLimit; ++i)
                bound += 7 * 3 * s.grid->table->textAt(s.grid->rows[size_t(i)], f).size();
        for (int c = 0; c < s.grid->captions.size(); ++c) bound += 7 * 3 * s.grid->captions[c].size();
        return bound >= kLimit;
    }

    // Rows [from, to) of the grid as the sheet's XML, deflated; sheet row 1 is grid row s.from.
    DeflatedBlock block(const StreamedSheet &s, qint64 from, qint64 to) const
    {
        std::string out;
        out.reserve(size_t(to - from) * (s.cols.size() * 36 + 16));
        SheetXml xml(out);
        for (qint64 i = from; i < to; ++i) {
            const uint32_t r = uint32_t(i - s.from + 1);
            const int row = s.grid->rows[size_t(i)];
            bool open = false;
            for (size_t c = 0; c < s.cols.size(); ++c)
                appendCell(xml, open, r, uint16_t(c), cellOf(*s.grid->table, row, s.cols[c]), s);
            if (open) xml.endRow();
        }
        return deflateBlock(out, false);
    }

    void writeApart(ZipSplice &zip, const ZipSplice::Entry &e, const StreamedSheet &s)
    {
        // The library's sheet: everything but its cells, which go in place of
        // the empty <sheetData/>, the range they fill in place of "A1".
        const QByteArray lib = zip.content(e);
        const QByteArray emptyDim = "<dimension ref=\"A1\"/>", emptyData = "<sheetData/>";
        const qsizetype dimAt = lib.indexOf(emptyDim), dataAt = lib.indexOf(emptyData);
        if (dimAt < 0 || dataAt < dimAt) fail(QStringLiteral("foglio inatteso dalla libreria"));
        std::vector<bool> headerCols;
        const std::string header = headerXml(s, headerCols);
        const std::string dim = dimension(s, headerCols);
        if (dim.empty()) {
            zip.copy(e);
            written_ += s.to - s.from;
            return;
        }
        std::string head(lib.constData(), size_t(dimAt));
        head += "<dimension ref=\"" + dim + "\"/>";
        head.append(lib.constData() + dimAt + emptyDim.size(), size_t(dataAt - dimAt - emptyDim.size()));
        head += "<sheetData>" + header;
        std::string tail = "</sheetData>";
        tail.append(lib.constData() + dataAt + emptyData.size(), size_t(lib.size() - dataAt - emptyData.size()));

        zip.beginPart(e, mayPass4G(s));
        zip.addBlock(deflateBlock(head, false));
        // Blocks are made by up to `window` workers at a time and joined in
        // order as they come back: memory holds only those blocks (a couple
        // more than threads, so that one slow block does not stall the rest).
        const size_t window = size_t(workerThreads()) + 2;
        struct Pending {
            qint64 from, to;
            std::future<DeflatedBlock> block;
        };
        std::deque<Pending> pending;
        for (qint64 next = s.from; next < s.to || !pending.empty();) {
            if (next < s.to && pending.size() < window) {
                const qint64 end = std::min(s.to, next + kBlockRows);
                pending.push_back(
                    {next, end, std::async(std::launch::async, [this, &s, next, end] { return block(s, next, end); })});
                next = end;
                continue;
            }
            zip.addBlock(pending.front().block.get());
            const qint64 from = pending.front().from, to = pending.front().to;
            pending.pop_front();
            rowsJoined(from, to);
        }
        zip.addBlock(deflateBlock(tail, true));
        zip.endPart();
    }

    // Grid rows [from, to) are in the file: the progress as the library's
    // way reports it, every progressEveryRows rows of the grid.
    void rowsJoined(qint64 from, qint64 to)
    {
        for (qint64 i = from; i < to; ++i) {
            ++written_;
            if ((i + 1) % opt_.progressEveryRows == 0 && opt_.progress) opt_.progress({written_, total_, false});
        }
    }

    // The library's workbook, then the sheets made apart joined into it.
    //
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
        // With sheets still to join, the library's part is quick: no "finishing" before their rows.
        QString error = meanwhile(streamed_.empty(), [wb]() -> QString { // what went wrong; empty when nothing
            errno = 0;
            const lxw_error e = workbook_close(wb);
            const int code = errno;
            if (e == LXW_NO_ERROR) return {};
            // The zip error names no cause; the system's (a full disk) is in errno.
            QString text = QString::fromUtf8(lxw_strerror(e));
            if (e == LXW_ERROR_ZIP_FILE_OPERATION && code)
                text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
            return text;
        });
        if (!error.isEmpty()) fail(error);
        if (!streamed_.empty()) {
            ZipSplice zip(parts_.path, tempPath_, [this](const QString &why) { fail(why); });
            for (const ZipSplice::Entry &e : zip.entries()) {
                const StreamedSheet *s = nullptr;
                for (const StreamedSheet &st : streamed_)
                    if (e.name == QByteArray("xl/worksheets/sheet") + QByteArray::number(st.number) + ".xml") s = &st;
                if (s) writeApart(zip, e, *s);
                else zip.copy(e);
            }
            zip.finish();
        }
        const QString temp = tempPath_;
        error = meanwhile(true, [temp] { return packageDefect(temp); });
        if (!error.isEmpty()) fail(error);
    }

    // `work` on a worker thread while the caller's progress says the file is
    // being finished; on the caller's thread when nobody follows the progress
    // or the file is not being finished yet.
    QString meanwhile(bool finishing, const std::function<QString()> &work) const
    {
        if (!opt_.progress || !finishing) return work();
        const qint64 total = total_;
        opt_.progress({total, total, true});
        std::future<QString> done = std::async(std::launch::async, work);
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            opt_.progress({total, total, true});
        return done.get();
    }

    const GridSnapshot *grid_ = nullptr; // the grid being written
    const MemTable *t_ = nullptr;
    qint64 total_ = 0;   // rows of every grid
    qint64 written_ = 0; // rows in the workbook so far
    int sheets_ = 0;     // worksheets added
    QString target_;
    const XlsxExportOptions &opt_;
    WorkbookGuard wb_;
    lxw_format *dateTimeFmt_ = nullptr;
    lxw_format *dateFmt_ = nullptr;
    lxw_format *durationFmt_ = nullptr;
    lxw_format *twoDecimalsFmt_ = nullptr;
    std::vector<Column> cols_;
    std::vector<StreamedSheet> streamed_;
    QString tempPath_;
    PartsFile parts_;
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
