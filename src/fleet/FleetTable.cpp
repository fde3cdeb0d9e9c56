#include "FleetTable.h"

#include "ViewsSuspended.h"

#include <QSet>
#include <algorithm>

namespace gl::fleet {

namespace {

FieldDef field(const QString &name, FieldType type, const QString &label = {}, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.displayLabel = label;
    f.size = size;
    return f;
}

const QSet<QString> &secondsFields()
{
    static const QSet<QString> s{QStringLiteral("Eta"),     QStringLiteral("Durata_Buchi"), QStringLiteral("A_Sopra"),
                                 QStringLiteral("A_Sotto"), QStringLiteral("A_Piu_Lungo"),  QStringLiteral("B_Sopra"),
                                 QStringLiteral("B_Sotto"), QStringLiteral("B_Piu_Lungo")};
    return s;
}

int32_t clampedSeconds(int64_t s) { return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX)); }

} // namespace

std::unique_ptr<MemTable> makeFleetTable(QObject *parent)
{
    std::vector<FieldDef> f{field(QStringLiteral("Cartella"), FieldType::Text, {}, 255),
                            field(QStringLiteral("Esito"), FieldType::Text, {}, 8),
                            field(QStringLiteral("Sito"), FieldType::Text, {}, 20),
                            field(QStringLiteral("Product_Code"), FieldType::Text, QStringLiteral("Product code"), 40),
                            field(QStringLiteral("File"), FieldType::Integer),
                            field(QStringLiteral("Letture"), FieldType::Integer),
                            field(QStringLiteral("Da"), FieldType::DateTime),
                            field(QStringLiteral("A"), FieldType::DateTime),
                            field(QStringLiteral("Eta"), FieldType::Integer, QStringLiteral("Età ultima lettura")),
                            field(QStringLiteral("Buchi"), FieldType::Integer),
                            field(QStringLiteral("Durata_Buchi"), FieldType::Integer, QStringLiteral("Durata buchi")),
                            field(QStringLiteral("Implausibili"), FieldType::Integer),
                            field(QStringLiteral("Avvisi"), FieldType::Integer)};
    for (const QString p : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString vano = QStringLiteral("VANO ") + p + QLatin1Char(' ');
        f.push_back(field(p + "_Allarmi", FieldType::Integer, vano + "allarmi"));
        f.push_back(field(p + "_Sopra", FieldType::Integer, vano + "tempo sopra"));
        f.push_back(field(p + "_Sotto", FieldType::Integer, vano + "tempo sotto"));
        f.push_back(field(p + "_Piu_Lungo", FieldType::Integer, vano + "più lungo"));
        f.push_back(field(p + "_Primo_Allarme", FieldType::DateTime, vano + "primo allarme"));
        f.push_back(field(p + "_MKT", FieldType::Float, vano + "MKT"));
        f.push_back(field(p + "_Min", FieldType::Float, vano + "min"));
        f.push_back(field(p + "_Max", FieldType::Float, vano + "max"));
    }
    f.push_back(field(QStringLiteral("Blackout"), FieldType::Integer));
    f.push_back(field(QStringLiteral("Errore"), FieldType::Text, {}, 1000));
    return std::make_unique<MemTable>(QStringLiteral("cdsFlotta"), std::move(f), parent);
}

void appendFleetRow(MemTable &t, const FleetRow &row, const QString &site, double now)
{
    const auto setText = [&](const char16_t *name, const QString &v) { t.setText(t.fieldByName(name), v); };
    const auto setInt = [&](const QString &name, int64_t v) { t.setInt(t.fieldByName(name), clampedSeconds(v)); };
    const auto setFloat = [&](const QString &name, const std::optional<double> &v) {
        if (v) t.setFloat(t.fieldByName(name), *v);
    };
    t.append();
    setText(u"Cartella", row.folder);
    if (!site.isEmpty()) setText(u"Sito", site);
    setText(u"Esito", verdictName(verdictOf(row, now)));
    if (!row.ok()) {
        setText(u"Errore", row.error);
        t.post();
        return;
    }
    const CabinetFigures &f = row.figures;
    if (f.productCode) setText(u"Product_Code", *f.productCode);
    setInt(QStringLiteral("File"), f.files.size());
    setInt(QStringLiteral("Letture"), f.records);
    setFloat(QStringLiteral("Da"), f.from);
    setFloat(QStringLiteral("A"), f.to);
    if (const auto age = lastReadingAgeS(f, now)) setInt(QStringLiteral("Eta"), *age);
    setInt(QStringLiteral("Buchi"), f.gaps);
    setInt(QStringLiteral("Durata_Buchi"), f.gapTotalS);
    setInt(QStringLiteral("Implausibili"), f.implausible);
    setInt(QStringLiteral("Avvisi"), f.warnings);
    const auto compartment = [&](const QString &p, const CompartmentFigures &c) {
        setInt(p + "_Allarmi", c.alarms);
        setInt(p + "_Sopra", c.timeAboveS);
        setInt(p + "_Sotto", c.timeBelowS);
        setInt(p + "_Piu_Lungo", c.longestAlarmS);
        setFloat(p + "_Primo_Allarme", c.firstAlarmAt);
        setFloat(p + "_MKT", c.mkt);
        setFloat(p + "_Min", c.min);
        setFloat(p + "_Max", c.max);
    };
    compartment(QStringLiteral("A"), f.a);
    if (f.b) compartment(QStringLiteral("B"), *f.b);
    setInt(QStringLiteral("Blackout"), f.blackouts);
    t.post();
}

bool isFleetSecondsField(const MemTable &table, int field)
{
    return table.name() == u"cdsFlotta" && secondsFields().contains(table.field(field).name);
}

} // namespace gl::fleet
