/*
 * Holds the fixed tables of chart series and check boxes, and answers questions about a series
 * from its index. That index is the position in chartSeries(), and it ties everything together:
 * the palette, the role and unit switches, the compartment B range and the `series` number of each
 * check box all rely on it. Inserting or moving a series therefore means updating all of them
 * together. Both tables are built on first use and never change afterwards.
 */
#include "ChartSeries.h"

namespace gl::chart {

namespace {
constexpr uint32_t kRed = 0xFF0000, kSalmon = 0xFF8080, kYellow = 0xFFFF00, kOliveBrown = 0x8C800F;

// Builds a line series without a colour of its own: fixedColour is false, so the 0 is not black
// but a sign that seriesColour() takes the palette entry. The null legend makes the title serve as
// legend text.
constexpr SeriesDef line(const char *component, const char *title, const char *field, bool active = false)
{
    return {component, SeriesKind::Line, title, nullptr, field, 0, false, Marker::None, 0, false, active};
}
// Like line(), but the colour given is final and the palette is passed over. Such a series starts
// switched off.
constexpr SeriesDef lineIn(const char *component, const char *title, const char *field, uint32_t colour)
{
    return {component, SeriesKind::Line, title, nullptr, field, colour, true, Marker::None, 0, false, false};
}
// Builds a marker series in its palette colour, with the marker filled in that same colour because
// fixedFill is false.
constexpr SeriesDef points(const char *component, const char *title, const char *field, Marker m)
{
    return {component, SeriesKind::Point, title, nullptr, field, 0, false, m, 0, false, false};
}

// Colours for the series without a fixed one, one per series index, picked
// so that no two series (the fixed colours included) are near twins in
// perceived colour: a limit, a set point or a marker lane can always be told
// from the line beside it. None white or pale on the white background.
constexpr std::array<uint32_t, kSeriesCount> kPalette = {
    0x0000FF, 0x006666, 0x663366, 0xFF0000, 0xFF8080, 0xFFFF00, 0x00CC33, 0x660099, 0x0033CC,
    0xCC66CC, 0x0099FF, 0xFF00CC, 0x003399, 0x8C800F, 0x663300, 0xCC99CC, 0x9966FF, 0x669900,
    0xCC9966, 0xCC6600, 0x006600, 0x990000, 0x996666, 0xCC00FF, 0xCC0066, 0x669966, 0x006699,
};
} // namespace

// The order of the entries is the series index, and the numbers in the component names do not
// follow it: "Series4" is at index 2, "Series3" at 3 and "Series19" at 24. Entries written out in
// full need something the helpers do not offer, such as a legend that differs from the title or a
// marker fill of its own.
const std::array<SeriesDef, kSeriesCount> &chartSeries()
{
    static const std::array<SeriesDef, kSeriesCount> series = {{
        {"Series1", SeriesKind::Line, "S1", "S1", "S1", 0, false, Marker::None, 0, false, true},
        {"Series2", SeriesKind::Line, "S2", "S2", "S2", 0, false, Marker::None, 0, false, false},
        {"Series4", SeriesKind::Line, "S3", "S3", "S3", 0, false, Marker::None, 0, false, false},
        {"Series3", SeriesKind::Point, "Blackout_A", "BlackOUT", "assenza_rete", kRed, true, Marker::Rectangle, kRed,
         true, false},
        lineIn("Series5", "TS1", "TS1", kSalmon),
        lineIn("Series6", "TS2", "TS2", kYellow),
        line("Series7", "SetPoint", "setpoint"),
        line("Series8", "Watt", "watt"),
        line("Series9", "Tensione", "tensione"),
        line("Series10", "RH", "rh"),
        line("Series11", "HightTempLim", "high_temp_lim", true),
        line("Series12", "LowTempLim", "low_temp_lim", true),
        points("Series13", "Eventi", "eventi", Marker::Rectangle),
        lineIn("Series14", "S1 B", "S1_B", kOliveBrown),
        line("Series15", "S2 B", "S2_B"),
        line("Series16", "S3 B", "S3_B"),
        line("Series17", "SetPoint B", "setpoint_B"),
        line("Series18", "Watt B", "watt_B"),
        line("Series20", "RH B", "rh_B"),
        line("Series21", "HightTempLim B", "high_temp_lim_B"),
        line("Series22", "LowTempLim B", "low_temp_lim_B"),
        points("Series23", "Blackout B", "assenza_rete_B", Marker::Rectangle),
        points("Series25", "Eventi B", "eventi_B", Marker::Rectangle),
        {"Series24", SeriesKind::Point, "Door B", nullptr, "door_B", 0, false, Marker::Diamond, kSalmon, true, false},
        points("Series19", "Door", "door", Marker::Diamond),
        points("Series26", "Eventi Monitor", "eventi_monitor", Marker::Rectangle),
        line("Series27", "Tensione Batt.", "tensione_batt"),
    }};
    return series;
}

// `index` must be 0 .. 26, as neither array access checks it. Index 0 gives the palette's
// 0x0000FF, while index 13 gives its own 0x8C800F.
uint32_t seriesColour(int index)
{
    const SeriesDef &s = chartSeries()[size_t(index)];
    return s.fixedColour ? s.colour : kPalette[size_t(index)];
}

// The cases are positions in chartSeries(), so they must be renumbered if its order changes. The
// State cases are exactly the entries of kind Point.
SeriesRole seriesRole(int index)
{
    switch (index) {
    case 3:
    case 12:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
        return SeriesRole::State;
    case 6:
    case 10:
    case 11:
    case 16:
    case 19:
    case 20:
        return SeriesRole::Limit;
    case 7:
    case 8:
    case 9:
    case 17:
    case 18:
    case 26:
        return SeriesRole::Other;
    // What remains is 0 to 2, 4, 5 and 13 to 15, the measured temperatures. A new series lands
    // here too unless it is given a case above.
    default:
        return SeriesRole::Temperature;
    }
}

QString seriesUnit(int index)
{
    switch (index) {
    case 7:
    case 17:
        return QStringLiteral("W");
    case 8:
    case 26:
        return QStringLiteral("V");
    case 9:
    case 18:
        return QStringLiteral("%");
    default:
        // Limits and set points share the degree unit with the temperatures, so only states are
        // left without one. A new series of role Other needs its own case above, or it would be
        // shown in degrees.
        return seriesRole(index) == SeriesRole::State ? QString() : QStringLiteral("\u00B0C");
    }
}

// Works as a plain range because the compartment B series are contiguous. Index 24, the door
// without the B suffix, comes right after them and must stay outside.
bool isCompartmentBSeries(int index) { return index >= 13 && index <= 23; }

QString groupCaption(BoxGroup g)
{
    switch (g) {
    case BoxGroup::VanoA:
        return QStringLiteral(" Vano A ");
    case BoxGroup::VanoB:
        return QStringLiteral(" Vano B ");
    case BoxGroup::Monitor:
        break;
    }
    return QStringLiteral("Monitor");
}

// The numbers in each entry are column, row and series index. Each series has exactly one box, but
// the boxes follow the screen layout rather than the series order: "chLowTempLim" comes before
// "chHighTempLim" yet switches series 11, and the other switches 10. Captions repeat between the
// compartments, so only the name identifies a box.
const std::array<CheckBoxDef, kSeriesCount> &chartCheckBoxes()
{
    using G = BoxGroup;
    static const std::array<CheckBoxDef, kSeriesCount> boxes = {{
        {"chS1", "S1", G::VanoA, 0, 0, 0},
        {"chS2", "S2", G::VanoA, 0, 1, 1},
        {"chS3", "S3", G::VanoA, 0, 2, 2},
        {"chBlackout", "Blackout", G::VanoA, 0, 3, 3},
        {"chEventi", "Eventi", G::VanoA, 0, 4, 12},
        {"chDoor", "Door", G::VanoA, 0, 5, 24},
        {"chSetPoint", "Set Point", G::VanoA, 1, 0, 6},
        {"chWatt", "Watt", G::VanoA, 1, 1, 7},
        {"chRH", "RH", G::VanoA, 1, 2, 9},
        {"chTensione", "Tensione", G::VanoA, 1, 3, 8},
        {"chLowTempLim", "Low Temp Lim", G::VanoA, 1, 4, 11},
        {"chHighTempLim", "High Temp Lim", G::VanoA, 1, 5, 10},
        {"chS1B", "S1", G::VanoB, 0, 0, 13},
        {"chS2B", "S2", G::VanoB, 0, 1, 14},
        {"chS3B", "S3", G::VanoB, 0, 2, 15},
        {"chBlackoutB", "Blackout", G::VanoB, 0, 3, 21},
        {"chEventiB", "Eventi", G::VanoB, 0, 4, 22},
        {"chDoorB", "Door", G::VanoB, 0, 5, 23},
        {"chSetPointB", "Set Point", G::VanoB, 1, 0, 16},
        {"chWattB", "Watt", G::VanoB, 1, 1, 17},
        {"chRHB", "RH", G::VanoB, 1, 2, 18},
        {"chLowTempLimB", "Low Temp Lim", G::VanoB, 1, 3, 20},
        {"chHighTempLimB", "High Temp Lim", G::VanoB, 1, 4, 19},
        {"chTS1", "TS1", G::Monitor, 0, 0, 4},
        {"chTS2", "TS2", G::Monitor, 0, 1, 5},
        {"chTensione_batt", "Tensione Batt.", G::Monitor, 1, 0, 26},
        {"chEventi_monitor", "Eventi Monitor", G::Monitor, 1, 1, 25},
    }};
    return boxes;
}

// The match is exact, including case, and an unknown name gives nullptr. The pointer refers to the
// static table, so it stays valid and must not be deleted.
const CheckBoxDef *checkBoxByName(const QString &name)
{
    for (const CheckBoxDef &b : chartCheckBoxes())
        if (name == QLatin1String(b.name)) return &b;
    return nullptr;
}

// Each name must match an entry of chartCheckBoxes() for checkBoxByName() to find it. These four
// lead to series 13, 16, 19 and 20.
const std::array<const char *, 4> &compartmentBSelectionBoxes()
{
    static const std::array<const char *, 4> boxes = {"chS1B", "chSetPointB", "chHighTempLimB", "chLowTempLimB"};
    return boxes;
}

} // namespace gl::chart
