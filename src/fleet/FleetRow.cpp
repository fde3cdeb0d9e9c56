#include "FleetRow.h"

#include "DateTime.h"
#include "Errors.h"
#include "CabinetLoad.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>

namespace gl::fleet {

namespace {

constexpr int64_t kStaleS = 2 * 86400;

CompartmentFigures compartmentOf(const evidence::CompartmentStats &s)
{
    CompartmentFigures c;
    c.alarms = s.alarms;
    c.timeAboveS = s.timeAboveS;
    c.timeBelowS = s.timeBelowS;
    c.longestAlarmS = s.longestAlarmS;
    c.firstAlarmAt = s.firstAlarmAt;
    c.mkt = s.mkt;
    if (s.min) c.min = s.min->value;
    if (s.max) c.max = s.max->value;
    return c;
}

int64_t secondsBetween(double from, double to) { return std::llround((to - from) * 86400.0); }

} // namespace

QString verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Ok:
        return QStringLiteral("ok");
    case Verdict::Warning:
        return QStringLiteral("warning");
    case Verdict::Alarm:
        return QStringLiteral("alarm");
    case Verdict::Error:
        break;
    }
    return QStringLiteral("error");
}

CabinetFigures figuresOf(const evidence::Evidence &e, const QStringList &files, const QString &productCode,
                         int warnings)
{
    CabinetFigures f;
    f.productCode = productCode;
    f.files = files;
    f.records = e.records;
    f.from = e.from;
    f.to = e.to;
    f.gaps = int(e.gaps.size());
    f.gapTotalS = e.gapTotalS;
    f.warnings = warnings;
    // Every sensor's readings left out as no temperature, as `stats` gives them one by one.
    f.implausible =
        e.a.implausible + (e.b ? e.b->implausible : 0) + e.monitor.ts1.implausible + e.monitor.ts2.implausible;
    f.a = compartmentOf(e.a);
    if (e.b) f.b = compartmentOf(*e.b);
    for (const auto &ep : e.episodes)
        if (ep.kind == evidence::EpisodeKind::Blackout) ++f.blackouts;
    return f;
}

CabinetFigures figuresOf(const cabinet::Cabinet &c)
{
    QStringList files;
    for (const cabinet::CabinetFile &file : c.files()) files << file.name;
    CabinetFigures f =
        figuresOf(c.evidence(), files, c.productCode().value_or(QString()), int(c.warningTexts().size()));
    f.productCode = c.productCode();
    return f;
}

FleetRow summariseCabinet(const QString &path, const evidence::EvidenceOptions &options)
{
    FleetRow row;
    row.path = path;
    row.folder = QFileInfo(path).fileName();
    try {
        // The one place a cabinet is loaded: the same load and the same
        // statistics as `glacelog-cli stats`. The cabinet and its tables
        // belong to this thread and go at the end of the scope.
        cabinet::LoadOptions load;
        load.throwError = true;
        const std::unique_ptr<cabinet::Cabinet> c = cabinet::loadCabinet(path, load);
        c->setEvidenceOptions(options);
        row.figures = figuresOf(*c);
    } catch (const UserError &e) {
        row.error = e.text();
    } catch (const std::exception &e) {
        row.error = QString::fromLocal8Bit(e.what());
    }
    return row;
}

std::optional<int64_t> lastReadingAgeS(const CabinetFigures &f, double now)
{
    if (!f.to) return std::nullopt;
    return secondsBetween(*f.to, now);
}

double nowAsLogTime() { return dt::fromDateTime(QDateTime::currentDateTime()); }

Verdict verdictOf(const FleetRow &row, double now)
{
    if (!row.ok()) return Verdict::Error;
    const CabinetFigures &f = row.figures;
    if (f.a.alarms > 0 || (f.b && f.b->alarms > 0)) return Verdict::Alarm;
    const auto age = lastReadingAgeS(f, now);
    const int64_t span = f.from && f.to ? secondsBetween(*f.from, *f.to) : 0;
    if (!age || *age > kStaleS || f.gapTotalS * 100 > span || f.implausible > 0 || f.warnings > 0)
        return Verdict::Warning;
    return Verdict::Ok;
}

} // namespace gl::fleet
