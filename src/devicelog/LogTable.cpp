/*
 * Defines the columns of the two in-memory tables that an import fills. The static field list is
 * the single source for the log table: makeLogTable turns each entry into a column, and
 * ReadingCopy walks the same list to pair device columns with table fields. A field's position in
 * the list is therefore also its number when values are set.
 */
#include "LogTable.h"

namespace gl::devicelog {

namespace {
using FT = FieldType;
using RA = ReadAs;
// The short forms serve fields whose stored type and way of reading agree; entries written out in
// full below need a length limit or a different way of reading.
constexpr LogField I(const char *n, int g) { return {n, g, FT::Integer, 0, RA::Integer}; }
constexpr LogField F(const char *n, int g) { return {n, g, FT::Float, 0, RA::Float}; }
} // namespace

const std::vector<LogField> &logFields()
{
    // Names double as device column names, and inserting an entry shifts the number of every later
    // field. "address" is stored as text but read as a number, so 2 becomes "2", while "address_B"
    // is read as text and keeps the zero of "02". "stato_IO_A" goes the other way, from text to
    // integer. "assenza_rete_B" is marked NotRead and gets no value from the copy.
    static const std::vector<LogField> fields = {
        I("id", 0),
        {"Data", 0, FT::DateTime, 0, RA::DateTime},
        I("Ora", 0),
        I("Minuto", 0),
        I("idRete", 0),
        {"address", 1, FT::Text, 3, RA::Integer},
        F("s1", 1),
        F("s2", 1),
        F("s3", 1),
        F("setpoint", 1),
        I("watt", 1),
        I("consumo", 1),
        I("tensione", 1),
        F("high_temp_lim", 1),
        F("low_temp_lim", 1),
        {"stato_IO_A", 1, FT::Integer, 0, RA::Text},
        I("ssm", 1),
        I("azione_frigo", 1),
        I("stato_test", 1),
        F("max_evap", 1),
        F("min_evap", 1),
        I("delta", 1),
        F("time_comp_on", 1),
        F("time_comp_off", 1),
        F("tboard", 1),
        I("perc_comp_on", 1),
        I("rl1", 1),
        I("rl2", 1),
        I("rl3", 1),
        I("rl4", 1),
        I("rl5", 1),
        I("rl6", 1),
        I("rl7", 1),
        I("rl8", 1),
        I("door", 1),
        I("twin_mode", 1),
        I("minute_alarm", 1),
        I("onoff", 1),
        I("temp_cond_min", 1),
        I("temp_cond_max", 1),
        I("tensione_batt", 1),
        I("assenza_rete", 1),
        {"prod_code", 1, FT::Text, 25, RA::Text},
        I("eventi_A", 1),
        I("rh_A", 1),
        F("pt100", 1),
        I("eventi_monitor", 1),
        F("TS1", 1),
        F("TS2", 1),
        {"address_B", 2, FT::Text, 3, RA::Text},
        F("s1_B", 2),
        F("s2_B", 2),
        F("s3_B", 2),
        F("setpoint_B", 2),
        I("watt_B", 2),
        I("consumo_B", 2),
        I("tensione_B", 2),
        F("high_temp_lim_B", 2),
        F("low_temp_lim_B", 2),
        I("stato_IO_B", 2),
        I("ssm_B", 2),
        I("azione_frigo_B", 2),
        F("max_evap_B", 2),
        F("min_evap_B", 2),
        F("time_comp_on_B", 2),
        F("time_comp_off_B", 2),
        F("tboard_B", 2),
        I("perc_comp_on_B", 2),
        I("rl1_B", 2),
        I("rl2_B", 2),
        I("rl3_B", 2),
        I("rl4_B", 2),
        I("rl5_B", 2),
        I("rl6_B", 2),
        I("rl7_B", 2),
        I("rl8_B", 2),
        I("door_B", 2),
        I("onoff_B", 2),
        I("temp_cond_min_B", 2),
        I("temp_cond_max_B", 2),
        {"assenza_rete_B", 2, FT::Integer, 0, RA::NotRead},
        I("eventi_B", 2),
        I("rh_B", 2),
        F("pt100_B", 2),
    };
    return fields;
}

std::unique_ptr<MemTable> makeLogTable(QObject *parent)
{
    std::vector<FieldDef> defs;
    // Size comes before group here, whereas LogField holds the group ahead of type and size.
    for (const LogField &f : logFields()) defs.push_back({QString::fromLatin1(f.name), f.type, f.size, f.group, {}});
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsLog"), std::move(defs), parent);
    // tailDateRange relies on this order: its first() must land on the earliest reading, whatever
    // order the files were posted in.
    t->setIndex({QStringLiteral("Data"), QStringLiteral("Ora")}, QStringLiteral("cdsLogIndex_DataOra"));
    return t;
}

std::unique_ptr<MemTable> makeMinMaxTable(QObject *parent)
{
    // Each measured quantity has a minimum and a maximum column beside the day. The day is a plain
    // Date, not the DateTime that the log table keeps.
    std::vector<FieldDef> defs = {
        {QStringLiteral("Data"), FT::Date, 0, 0, {}},
        {QStringLiteral("TS1_Min"), FT::Float, 0, 0, QStringLiteral("TS1 Min")},
        {QStringLiteral("TS1_Max"), FT::Float, 0, 0, QStringLiteral("TS1 Max")},
        {QStringLiteral("TS2_Min"), FT::Float, 0, 0, QStringLiteral("TS2 Min")},
        {QStringLiteral("TS2_Max"), FT::Float, 0, 0, QStringLiteral("TS2 Max")},
        {QStringLiteral("S1_Min"), FT::Float, 0, 0, QStringLiteral("S1 Min")},
        {QStringLiteral("S1_Max"), FT::Float, 0, 0, QStringLiteral("S1 Max")},
        {QStringLiteral("S1B_Min"), FT::Float, 0, 0, QStringLiteral("S1B Min")},
        {QStringLiteral("S1B_Max"), FT::Float, 0, 0, QStringLiteral("S1B Max")},
    };
    auto t = std::make_unique<MemTable>(QStringLiteral("cdsMinMax"), std::move(defs), parent);
    t->setIndex({QStringLiteral("Data")});
    return t;
}

} // namespace gl::devicelog
