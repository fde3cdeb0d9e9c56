#include "ChartExport.h"

#include "DateTime.h"

#include <QFileInfo>
#include <cmath>

namespace gl::chart {

QString proposedImageName(double startDate, double endDate)
{
    return QStringLiteral("Export grafico ") + dt::formatDmyDash(startDate) + QStringLiteral(" al ") +
           dt::formatDmyDash(endDate) + QStringLiteral(".jpg");
}

FileDialogRequest imageSaveRequest(double startDate, double endDate)
{
    FileDialogRequest req;
    req.defaultExt = QStringLiteral("jpg");
    req.filter = QStringLiteral("Image |*.jpg");
    req.proposedName = proposedImageName(startDate, endDate);
    req.overwritePrompt = true;
    return req;
}

namespace {
bool namesAFormat(const QString &suffix)
{
    const QString s = suffix.toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("png");
}
} // namespace

QString withImageExtension(const QString &path)
{
    // A name without extension, or with one that names no image format the
    // chart writes, gets ".jpg": the bytes always match what the name says.
    if (namesAFormat(QFileInfo(path).suffix())) return path;
    return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("jpg") : QStringLiteral(".jpg"));
}

QByteArray imageFormatOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("png") ? QByteArrayLiteral("png")
                                                                      : QByteArrayLiteral("jpg");
}

QString shownRangeText(const MemTable &chart, double lower, double upper, double startDate, double endDate)
{
    const int n = chart.recordCount();
    const QString charted = dt::formatDmySlash(startDate) + QStringLiteral(" - ") + dt::formatDmySlash(endDate);
    if (n == 0) return charted;
    // Keys are reading positions: the readings in view are those whose key lies within the axis.
    constexpr double eps = 1e-6;
    const int first = int(std::clamp(std::ceil(lower - eps), 0.0, double(n - 1)));
    const int last = int(std::clamp(std::floor(upper + eps), double(first), double(n - 1)));
    if (first == 0 && last == n - 1) return charted;
    const int f = chart.fieldByName(u"Data");
    const auto at = [&](int pos) {
        const double v = chart.floatAt(chart.rowAt(pos), f);
        return dt::formatDmySlash(v) + QLatin1Char(' ') + dt::toDateTime(v).toString(QStringLiteral("HH:mm:ss"));
    };
    return at(first) + QStringLiteral(" - ") + at(last);
}

QString imageFooterText(const QString &productCode, const QDateTime &generatedAt,
                        const std::function<QString(const QString &)> &translate)
{
    const auto tr = [&](const QString &s) { return translate ? translate(s) : s; };
    return tr(QStringLiteral("Product Code")) + QLatin1Char(' ') + productCode + QStringLiteral(" - ") +
           tr(QStringLiteral("Generato il")) + QLatin1Char(' ') +
           generatedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace gl::chart
