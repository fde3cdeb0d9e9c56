#pragma once
// The chart's fixed configuration: its 27 series in list order (the index
// the check boxes use), and the 27 check boxes that switch them, by group
// box and column. Plain data, so the window, the tests and the benchmark
// read the same table.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace gl::chart {

enum class SeriesKind { Line, Point };
enum class Marker { None, Rectangle, Diamond };

struct SeriesDef {
    const char *component; // the design's component name (Series1 ...)
    SeriesKind kind;
    const char *title;   // translated with the window
    const char *legend;  // fixed legend text, or nullptr: the legend shows the title
    const char *field;   // field of cdsGrafico the series draws
    uint32_t colour;     // 0xRRGGBB; only meaningful when fixedColour
    bool fixedColour;    // otherwise the palette colour of the series' index
    Marker marker;       // point series only
    uint32_t markerFill; // 0xRRGGBB fill of the marker; only meaningful when fixedFill
    bool fixedFill;      // otherwise the marker is filled with the series colour
    bool activeAtStart;
};

constexpr int kSeriesCount = 27;
const std::array<SeriesDef, kSeriesCount> &chartSeries();

// The colour series `index` is drawn in (fixed, or the palette's).
uint32_t seriesColour(int index);

// How a series is drawn: temperatures as lines on the degrees axis; limits
// and set points as thin dashed steps on the same axis; door, blackout and
// event states as bands in a lane below the plot; the rest (power, mains and
// battery voltage, humidity) on a right-hand axis of their own.
enum class SeriesRole { Temperature, Limit, State, Other };
SeriesRole seriesRole(int index);
// The unit of the values the series draws ("\u00B0C", "%", "V", "W"; empty for states).
QString seriesUnit(int index);
// The series that read compartment-B fields.
bool isCompartmentBSeries(int index);

enum class BoxGroup { VanoA, VanoB, Monitor };
QString groupCaption(BoxGroup g); // " Vano A ", " Vano B ", "Monitor"

struct CheckBoxDef {
    const char *name; // component name, chS1 ...
    const char *caption;
    BoxGroup group;
    int column; // 0 left, 1 right
    int row;    // 0-based, top to bottom
    int series; // index into chartSeries()
};

const std::array<CheckBoxDef, kSeriesCount> &chartCheckBoxes();
const CheckBoxDef *checkBoxByName(const QString &name);

// The compartment-B boxes the compartment-B selection checks, in its order.
const std::array<const char *, 4> &compartmentBSelectionBoxes();

} // namespace gl::chart
