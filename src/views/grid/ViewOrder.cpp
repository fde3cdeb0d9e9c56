/*
 * Turns typed text into column filters, and filters plus a sort into the list of storage rows a
 * view shows. Text is parsed once, when the filter is built, so filterAccepts only compares values
 * for each row; unreadable text throws before a filter exists. buildViewRows takes the table's
 * index order, drops the refused rows and sorts the rest. Dates are doubles counting days, which
 * is why the bounds below add 1 for a day and divide by 86400 for a second.
 */
#include "ViewOrder.h"

#include "DateTime.h"
#include "Errors.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace gl::views {

namespace {

// Two-digit years of a regional short date mean this century: device logs are recent.
QDate fixTwoDigitYear(QDate d, const QString &format)
{
    // Two-digit years are read as 19xx, so "24" arrives as 1924 and becomes 2000 + 24 = 2024. A
    // format with four digits is left alone, so a typed 1998 stays 1998.
    if (d.isValid() && !format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")) &&
        d.year() < 2000)
        d = QDate(2000 + d.year() % 100, d.month(), d.day());
    return d;
}

QString timeFormatWithSeconds(const QLocale &loc)
{
    QString f = loc.timeFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1Char('s'))) {
        const int at = f.lastIndexOf(QLatin1String("mm"));
        // Inserted right after the minutes, ahead of any AM/PM mark: "h:mm AP" becomes "h:mm:ss
        // AP".
        if (at >= 0) f.insert(at + 2, QStringLiteral(":ss"));
    }
    return f;
}

// The tolerance is absolute up to 1 and relative above it: 1e-9 around 0.5, but 0.001 around
// 1000000. It absorbs the rounding between a typed decimal and a stored double.
bool sameNumber(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

UserError badValue(const QString &text) { return UserError(QStringLiteral("Valore non valido: \"%1\"").arg(text)); }

} // namespace

std::optional<double> parseNumber(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    // The grid shows numbers with a '.': that reading comes first, so "1.500"
    // is one and a half even where '.' groups thousands; "-18,5" then reads
    // regionally.
    bool ok = false;
    double v = QLocale::c().toDouble(s, &ok);
    if (!ok) v = QLocale::system().toDouble(s, &ok);
    // The conversion also accepts texts such as "inf" and "nan", which are useless as filter
    // values.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Gives nothing for blank or unreadable text and leaves the error to the caller. The flag, when
// asked for, is set on every path and tells a whole day from a moment.
std::optional<double> parseDateTime(const QString &text, bool *dateOnly)
{
    const QString s = text.trimmed();
    if (dateOnly) *dateOnly = false;
    if (s.isEmpty()) return std::nullopt;
    if (auto iso = dt::parseIso(s)) {
        // An ISO text without a colon has no time: "2024-03-05" is a day, "2024-03-05 10:00" a
        // moment.
        if (dateOnly) *dateOnly = !s.contains(QLatin1Char(':'));
        return iso;
    }
    const QLocale loc = QLocale::system();
    // The regional short date, the same with a four-digit year (typed more
    // often than shown), then day/month/year.
    const QString shortFmt = loc.dateFormat(QLocale::ShortFormat);
    QString longYear = shortFmt;
    if (!longYear.contains(QLatin1String("yyyy"))) longYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QString dateFmts[] = {shortFmt, longYear, QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")};
    const QString timeFmts[] = {timeFormatWithSeconds(loc), loc.timeFormat(QLocale::ShortFormat),
                                QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")};
    // The first match wins, so the regional order of day and month takes precedence. Where the
    // month comes first, "03/04/2024" is 4 March, and day/month is tried only for texts the
    // regional formats refuse.
    for (const QString &df : dateFmts) {
        for (const QString &tf : timeFmts) {
            const QDateTime t = loc.toDateTime(s, df + QLatin1Char(' ') + tf);
            if (t.isValid()) return dt::fromDateTime(QDateTime(fixTwoDigitYear(t.date(), df), t.time()));
        }
        const QDate d = fixTwoDigitYear(loc.toDate(s, df), df);
        if (d.isValid()) {
            if (dateOnly) *dateOnly = true;
            return dt::fromDate(d);
        }
    }
    return std::nullopt;
}

ColumnFilter equalsFilter(const MemTable &t, int field, const QString &text)
{
    ColumnFilter f;
    f.kind = ColumnFilter::Kind::Equals;
    f.text = text;
    const FieldDef &fd = t.field(field);
    // Blank text on a numeric field asks for empty cells. It is cleared because filterAccepts
    // recognises that request by an empty text, and spaces would not count as one.
    if (text.trimmed().isEmpty() && fd.isNumeric()) {
        f.text.clear(); // empty cells
        return f;
    }
    if (fd.isDateLike()) {
        bool dateOnly = false;
        const auto v = parseDateTime(text, &dateOnly);
        if (!v) throw badValue(text);
        f.number = *v;
        // A day becomes the half-open span from its midnight to the next, so a reading at 10:30
        // matches the bare date. In a Date field a typed time is ignored.
        f.wholeDay = dateOnly || fd.type == FieldType::Date;
        f.dayEnd = dt::dateOnly(*v) + 1;
        if (f.wholeDay) f.number = dt::dateOnly(*v);
    } else if (fd.isNumeric()) {
        const auto v = parseNumber(text);
        if (!v) throw badValue(text);
        f.number = *v;
    }
    return f;
}

// An empty text leaves its side open. A lower bound above the upper one is accepted and simply
// matches no row.
ColumnFilter rangeFilter(const MemTable &t, int field, const QString &fromText, const QString &toText)
{
    const FieldDef &fd = t.field(field);
    if (!fd.isNumeric()) throw UserError(QStringLiteral("Un intervallo vale solo per numeri e date"));
    ColumnFilter f;
    f.kind = ColumnFilter::Kind::Range;
    f.fromText = fromText.trimmed();
    f.toText = toText.trimmed();
    // A day as upper bound ends half a millisecond before the next midnight, because filterAccepts
    // compares with <=. A reading at 23:59:59.999 is still in, one at 00:00:00 of the next day is
    // out.
    const auto bound = [&](const QString &s, bool upper) -> std::optional<double> {
        if (s.isEmpty()) return std::nullopt;
        if (fd.isDateLike()) {
            bool dateOnly = false;
            auto v = parseDateTime(s, &dateOnly);
            if (!v) throw badValue(s);
            // A day given as upper bound includes the whole day.
            if (upper && (dateOnly || fd.type == FieldType::Date)) return dt::dateOnly(*v) + 1 - 0.5 / 86400000.0;
            return dateOnly || fd.type == FieldType::Date ? dt::dateOnly(*v) : *v;
        }
        auto v = parseNumber(s);
        if (!v) throw badValue(s);
        return v;
    };
    f.lo = bound(f.fromText, false);
    f.hi = bound(f.toText, true);
    return f;
}

bool filterAccepts(const ColumnFilter &flt, const MemTable &t, int row, int field)
{
    const bool null = t.isNullAt(row, field);
    const FieldDef &fd = t.field(field);
    if (flt.kind == ColumnFilter::Kind::Range) {
        // An empty cell is outside every range, even one with both sides open.
        if (null) return false;
        const double v = t.floatAt(row, field);
        return (!flt.lo || v >= *flt.lo) && (!flt.hi || v <= *flt.hi);
    }
    // Text must match exactly, letter case and surrounding spaces included; an empty filter text
    // also accepts null cells.
    if (!fd.isNumeric()) return null ? flt.text.isEmpty() : t.textAt(row, field) == flt.text;
    if (flt.text.isEmpty()) return null;
    if (null) return false;
    const double v = t.floatAt(row, field);
    if (fd.isDateLike()) {
        if (flt.wholeDay) return v >= flt.number && v < flt.dayEnd;
        return std::fabs(v - flt.number) < 0.5 / 86400.0; // same second
    }
    return sameNumber(v, flt.number);
}

// Limits of 5 and 10 on a caption "T" give "T da 5 a 10"; an open side is left out.
QString describeFilter(const ColumnFilter &flt, const QString &caption)
{
    if (flt.kind == ColumnFilter::Kind::Equals)
        return flt.text.isEmpty() ? QStringLiteral("%1 vuoto").arg(caption)
                                  : QStringLiteral("%1 = %2").arg(caption, flt.text);
    QString s = caption;
    if (!flt.fromText.isEmpty()) s += QStringLiteral(" da ") + flt.fromText;
    if (!flt.toText.isEmpty()) s += QStringLiteral(" a ") + flt.toText;
    return s;
}

void sortRowsByField(const MemTable &t, std::vector<int32_t> &rows, int field, SortOrder order)
{
    if (order == SortOrder::None || rows.size() < 2) return;
    const bool desc = order == SortOrder::Descending;
    if (t.field(field).isNumeric()) {
        // Sort (key, row) pairs: the keys sit next to their rows, so the
        // comparisons never reach back into the column store.
        constexpr double kNull = -std::numeric_limits<double>::infinity();
        // Nulls get minus infinity as key, so empty cells come first ascending and last
        // descending.
        std::vector<std::pair<double, int32_t>> keyed(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {t.isNullAt(rows[i], field) ? kNull : t.floatAt(rows[i], field), rows[i]};
        // Descending swaps the comparison instead of reversing the result: rows with equal keys
        // then keep their incoming order in both directions.
        if (desc)
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return b.first < a.first; });
        else
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
        return;
    }
    // Text: empty cells sort with the empty text, which comes first.
    std::vector<std::pair<QString, int32_t>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) keyed[i] = {t.textAt(rows[i], field), rows[i]};
    // Compares by character code, not by regional rules, so "Z" sorts before "a".
    const auto less = [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; };
    if (desc) std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(b, a); });
    else std::stable_sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

std::vector<int32_t> buildViewRows(const MemTable &t, const std::vector<FieldFilter> &filters, int sortField,
                                   SortOrder order)
{
    // A reference to the table's own order; the rows are copied from it, so sorting the view
    // leaves the index untouched.
    const std::vector<int32_t> &all = t.order();
    std::vector<int32_t> rows;
    if (filters.empty()) {
        rows = all;
    } else {
        for (int32_t r : all) {
            bool keep = true;
            // A row must pass every filter, and the first refusal ends the test.
            for (const auto &[field, flt] : filters)
                if (!filterAccepts(flt, t, r, field)) {
                    keep = false;
                    break;
                }
            if (keep) rows.push_back(r);
        }
    }
    // Sorting comes last, so keys are read only for the rows that remain. A negative field keeps
    // index order.
    if (sortField >= 0) sortRowsByField(t, rows, sortField, order);
    return rows;
}

} // namespace gl::views
