#include "AlarmProfiles.h"

#include "Errors.h"
#include "RefStatements.h"

#include <cmath>
#include <sqlite3.h>

namespace gl::evidence {

namespace {

// The columns of one compartment, as the table names them with its suffix.
struct Columns {
    const char *min, *max, *warnMin, *warnMax, *delay, *mode;
};
constexpr Columns kColumnsA{"Min_A", "Max_A", "Avviso_Min_A", "Avviso_Max_A", "Ritardo_A", "Modo_Ritardo_A"};
constexpr Columns kColumnsB{"Min_B", "Max_B", "Avviso_Min_B", "Avviso_Max_B", "Ritardo_B", "Modo_Ritardo_B"};

// A real column: null, an integer or a real (a text that is a number is
// taken as the number SQLite's column affinity would have made of it).
std::optional<double> realOf(const QVariant &v, const char *column, QString &problem)
{
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    if (v.toString().trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        if (problem.isEmpty())
            problem = QStringLiteral("%1 '%2' is not a temperature").arg(QLatin1String(column), v.toString().left(40));
        return std::nullopt;
    }
    return d;
}

std::optional<TemperatureRange> rangeOf(const std::optional<double> &low, const std::optional<double> &high)
{
    if (!low && !high) return std::nullopt;
    return TemperatureRange{low, high};
}

CompartmentRule ruleOf(sql::Prepared &st, int first, const Columns &c, QString &problem)
{
    CompartmentRule r;
    r.limits = rangeOf(realOf(st.value(first), c.min, problem), realOf(st.value(first + 1), c.max, problem));
    r.warn = rangeOf(realOf(st.value(first + 2), c.warnMin, problem), realOf(st.value(first + 3), c.warnMax, problem));
    for (const auto &[range, what] : {std::pair{&r.limits, c.min}, std::pair{&r.warn, c.warnMin}})
        if (*range && problem.isEmpty())
            if (const QString p = rangeProblem(**range); !p.isEmpty())
                problem = QStringLiteral("%1: %2").arg(QLatin1String(what), p);
    const QVariant delay = st.value(first + 4);
    if (!delay.isNull() && !delay.toString().trimmed().isEmpty()) {
        bool ok = false;
        const qlonglong s = delay.toString().trimmed().toLongLong(&ok);
        if ((!ok || s < 0) && problem.isEmpty())
            problem = QStringLiteral("%1 '%2' is not a number of seconds")
                          .arg(QLatin1String(c.delay), delay.toString().left(40));
        else if (ok && s >= 0) r.delayS = s;
    }
    const QString mode = st.value(first + 5).toString().trimmed();
    if (!mode.isEmpty()) {
        r.delayMode = delayModeFromName(mode);
        if (!r.delayMode && problem.isEmpty())
            problem =
                QStringLiteral("%1 '%2' is neither single nor cumulative").arg(QLatin1String(c.mode), mode.left(40));
    }
    return r;
}

} // namespace

QString alarmProfileTable() { return QString::fromLatin1(refdb::kProfileTable); }

std::vector<AlarmProfile> readAlarmProfiles(sql::Connection &conn)
{
    conn.ensureOpen();
    sqlite3 *db = conn.handle();
    {
        sql::Prepared exists(db, QStringLiteral("SELECT 1 FROM pragma_table_list WHERE schema = 'main' AND "
                                                "name = 'profili_allarme' COLLATE NOCASE AND type = 'table'"));
        if (!exists.step()) return {};
    }
    QStringList names{QStringLiteral("ID"), QStringLiteral("Nome")};
    for (const Columns &c : {kColumnsA, kColumnsB})
        for (const char *n : {c.min, c.max, c.warnMin, c.warnMax, c.delay, c.mode}) names << QLatin1String(n);
    sql::Prepared st(db, QStringLiteral("SELECT %1 FROM profili_allarme ORDER BY ID").arg(names.join(u", ")));
    std::vector<AlarmProfile> out;
    while (st.step()) {
        AlarmProfile p;
        p.id = st.int64At(0);
        p.name = st.value(1).toString();
        p.a = ruleOf(st, 2, kColumnsA, p.problem);
        p.b = ruleOf(st, 8, kColumnsB, p.problem);
        if (!p.problem.isEmpty()) p.problem = QStringLiteral("alarm profile '%1': %2").arg(p.name, p.problem);
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<AlarmProfile> findAlarmProfile(const std::vector<AlarmProfile> &profiles, const QString &name)
{
    for (const AlarmProfile &p : profiles)
        if (p.name == name) return p;
    return std::nullopt;
}

void applyAlarmProfile(EvidenceOptions &options, const AlarmProfile &profile)
{
    if (!profile.problem.isEmpty()) throw UserError(profile.problem);
    options.a = profile.a;
    options.b = profile.b;
    options.profile = profile.name;
}

void clearAlarmProfile(EvidenceOptions &options)
{
    options.a = {};
    options.b = {};
    options.profile.clear();
}

QString rangeProblem(const TemperatureRange &r)
{
    for (const auto &side : {r.low, r.high})
        if (side && !std::isfinite(*side)) return QStringLiteral("a limit must be a finite number");
    if (r.low && r.high && !(*r.low < *r.high))
        return QStringLiteral("the low limit %1 is not below the high limit %2")
            .arg(QString::number(*r.low, 'g', 15), QString::number(*r.high, 'g', 15));
    return {};
}

} // namespace gl::evidence
