/*
 * Derives a view's columns from the fields of its table, then lays the view's own settings over
 * them. bindColumns makes the neutral list; readingsViewColumns adds visibility and tags to it,
 * and minMaxViewColumns returns it unchanged.
 */
#include "GridColumns.h"

namespace gl::views {

std::vector<GridColumn> bindColumns(const QString &viewName, const MemTable &table)
{
    std::vector<GridColumn> cols;
    cols.reserve(size_t(table.fieldCount()));
    // Column position and field number start out equal. The null caption makes the header follow
    // the field's label until a caption is set.
    for (int f = 0; f < table.fieldCount(); ++f)
        cols.push_back({viewName + table.field(f).name, f, QString(), 0, true});
    return cols;
}

const QStringList &compartmentBTaggedFields()
{
    // Built once, on the first call, so the returned reference stays good for later callers.
    static const QStringList names = {
        QStringLiteral("s1_B"),           QStringLiteral("setpoint_B"), QStringLiteral("high_temp_lim_B"),
        QStringLiteral("low_temp_lim_B"), QStringLiteral("door_B"),     QStringLiteral("onoff_B"),
        QStringLiteral("assenza_rete_B"), QStringLiteral("eventi_B"),   QStringLiteral("rh_B"),
        QStringLiteral("pt100_B"),
    };
    return names;
}

const QStringList &userProfileFields()
{
    static const QStringList names = {
        QStringLiteral("Data"),
        QStringLiteral("Ora"),
        QStringLiteral("Minuto"),
        QStringLiteral("s1"),
        QStringLiteral("pt100"),
        QStringLiteral("rh_A"),
        QStringLiteral("s1_B"),
        QStringLiteral("pt100_B"),
        QStringLiteral("rh_B"),
        QStringLiteral("TS1"),
        QStringLiteral("TS2"),
        QStringLiteral("setpoint"),
        QStringLiteral("high_temp_lim"),
        QStringLiteral("low_temp_lim"),
        QStringLiteral("setpoint_B"),
        QStringLiteral("high_temp_lim_B"),
        QStringLiteral("low_temp_lim_B"),
        QStringLiteral("door"),
        QStringLiteral("door_B"),
        QStringLiteral("eventi_monitor"),
        QStringLiteral("eventi_A"),
        QStringLiteral("eventi_B"),
        QStringLiteral("onoff"),
        QStringLiteral("onoff_B"),
        QStringLiteral("assenza_rete"),
        QStringLiteral("assenza_rete_B"),
    };
    return names;
}

std::vector<GridColumn> readingsViewColumns(const MemTable &cdsLog)
{
    std::vector<GridColumn> cols = bindColumns(QStringLiteral("gridDatiDBTableView1"), cdsLog);
    const int firstHidden = cdsLog.fieldByName(u"address_B");
    for (GridColumn &c : cols) {
        // Visibility goes by field position, not by name: if address_B were field 12, fields 0 to
        // 11 would show and 12 onwards start hidden.
        c.visible = c.field < firstHidden;
        // The tag is set whether or not the column is visible, so setTaggedColumnsVisible can
        // later switch the group by tag 2.
        if (compartmentBTaggedFields().contains(cdsLog.field(c.field).name, Qt::CaseInsensitive)) c.tag = 2;
    }
    return cols;
}

std::vector<GridColumn> minMaxViewColumns(const MemTable &cdsMinMax)
{
    return bindColumns(QStringLiteral("cxGridDBTableView6"), cdsMinMax);
}

} // namespace gl::views
