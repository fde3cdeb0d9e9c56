#include "ExportInfo.h"

#include "Cabinet.h"
#include "DateTime.h"

#include <QDir>
#include <cmath>

namespace gl::views {

QString ExportInfo::programVersion() { return QStringLiteral(GLACELOG_VERSION); }

namespace {

// First and last day of the loaded readings, or nothing without a dated one.
std::optional<std::pair<QDate, QDate>> loadedDays(const MemTable &log)
{
    const int f = log.fieldByName(u"Data");
    double lo = INFINITY, hi = -INFINITY;
    for (const int32_t row : log.order()) {
        if (log.isNullAt(row, f)) continue;
        const double v = log.floatAt(row, f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (!(lo <= hi)) return std::nullopt;
    return std::pair{dt::toDate(lo), dt::toDate(hi)};
}

} // namespace

ExportInfo cabinetExportInfo(const cabinet::Cabinet &c, const QString &program)
{
    ExportInfo info;
    info.productCode = c.productCode();
    info.folder = c.folder();
    for (const cabinet::CabinetFile &f : c.files()) info.files.push_back({f.name, f.readings});
    info.from = c.from();
    info.to = c.to();
    if (!info.from || !info.to) {
        if (const auto days = loadedDays(c.log())) {
            if (!info.from) info.from = days->first;
            if (!info.to) info.to = days->second;
        }
    }
    info.delayS = c.delayS();
    const evidence::EvidenceOptions &o = c.evidenceOptions();
    // A profile may give each compartment a mode of its own.
    const evidence::DelayMode a = o.delayModeOf(false), b = o.delayModeOf(true);
    info.delayMode =
        a == b ? evidence::delayModeName(a)
               : QStringLiteral("VANO A %1, VANO B %2").arg(evidence::delayModeName(a), evidence::delayModeName(b));
    // A profile by its name; ranges given without one as the command line writes them.
    if (!o.profile.isEmpty()) info.limits = o.profile;
    else if (o.a.limits || o.b.limits) {
        const auto side = [](const std::optional<double> &v) { return v ? QString::number(*v, 'g', 15) : QString(); };
        QStringList parts;
        for (const bool b : {false, true})
            if (const auto &r = o.rule(b).limits)
                parts << (b ? QStringLiteral("VANO B ") : QStringLiteral("VANO A ")) + side(r->low) + u':' +
                             side(r->high);
        info.limits = parts.join(QStringLiteral(", "));
    }
    info.gapS = c.gapS();
    info.generatedAt = QDateTime::currentDateTime();
    info.program = program;
    return info;
}

std::vector<InfoRow> exportInfoRows(const ExportInfo &info, const std::function<QString(const QString &)> &translate)
{
    const auto tr = [&](const char *italian) {
        const QString s = QString::fromUtf8(italian);
        return translate ? translate(s) : s;
    };
    const auto day = [](const std::optional<QDate> &d) {
        return d ? dt::formatDmySlash(dt::fromDate(*d)) : QStringLiteral("...");
    };
    int readings = 0;
    for (const ExportInfoFile &f : info.files) readings += f.readings;

    std::vector<InfoRow> rows;
    rows.push_back({tr("Product Code"), info.productCode.value_or(QString()), {}});
    rows.push_back({tr("Cartella"), QDir::toNativeSeparators(info.folder), {}});
    rows.push_back({tr("File caricati"), tr("%1 file, %2 letture").arg(info.files.size()).arg(readings), {}});
    for (const ExportInfoFile &f : info.files) rows.push_back({tr("File"), f.name, f.readings});
    // The range as the chart title and the report write it.
    rows.push_back({tr("Intervallo"), day(info.from) + QStringLiteral(" - ") + day(info.to), {}});
    // Only the program's own words go through the dictionary, never a profile's name.
    const bool ours = info.limits == QLatin1String(kControllerLimits);
    rows.push_back({tr("Limiti"), ours && translate ? translate(info.limits) : info.limits, {}});
    rows.push_back({tr("Ritardo allarme (s)"), qlonglong(info.delayS), {}});
    rows.push_back({tr("Modo del ritardo"), info.delayMode, {}});
    rows.push_back({tr("Soglia dei buchi (s)"), qlonglong(info.gapS), {}});
    rows.push_back({tr("Generato il"), info.generatedAt, {}});
    rows.push_back({tr("Programma"), info.program, {}});
    rows.push_back({tr("Versione"), info.version, {}});
    return rows;
}

} // namespace gl::views
