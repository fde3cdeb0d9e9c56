/*
 * Lays out the in-memory table that buildChartTable empties and refills, one appended row per log
 * reading it copies.
 */
#include "ChartTable.h"

namespace gl::chart {

std::unique_ptr<MemTable> makeChartTable(QObject *parent)
{
    using FT = FieldType;
    const auto I = [](const char *n) { return FieldDef{QString::fromLatin1(n), FT::Integer, 0, 0, {}}; };
    const auto C = [](const char *n) { return FieldDef{QString::fromLatin1(n), FT::Currency, 0, 0, {}}; };
    // buildChartTable finds these fields by the chart names in kCopies, so a renamed field must
    // change there too; the order here does not matter to it. The _B fields stay null on rows
    // whose address_B is not "02".
    std::vector<FieldDef> defs = {
        {QStringLiteral("Data"), FT::DateTime, 0, 0, {}},
        C("S1"),
        C("S2"),
        C("S3"),
        I("assenza_rete"),
        C("TS1"),
        C("TS2"),
        C("setpoint"),
        I("watt"),
        I("tensione"),
        I("rh"),
        C("high_temp_lim"),
        C("low_temp_lim"),
        I("tensione_batt"),
        I("door"),
        I("eventi"),
        C("S1_B"),
        C("S2_B"),
        C("S3_B"),
        C("setpoint_B"),
        I("watt_B"),
        C("tensione_B"),
        I("rh_B"),
        C("high_temp_lim_B"),
        C("low_temp_lim_B"),
        I("assenza_rete_B"),
        I("door_B"),
        I("eventi_B"),
        I("eventi_monitor"),
    };
    return std::make_unique<MemTable>(QStringLiteral("cdsGrafico"), std::move(defs), parent);
}

} // namespace gl::chart
