#pragma once
// The page "Grafici": the chart of the readings of a date range, the 27
// series boxes in three group boxes, and the bar with the two date editors
// and the buttons "Creo Grafico", "Salva Grafico" and "No Zoom". The window
// runs the buttons' handlers (they report through it); the page does the
// work. The boxes are one array with one click handler.
//
// The page charts the readings of `cabinet` (its cdsLog) through `table`
// (cdsGrafico); both outlive it.
#include "Cabinet.h"
#include "ChartSeries.h"
#include "MemTable.h"
#include "Work.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCustomPlot;
class QGroupBox;
class QHBoxLayout;
class QPushButton;

namespace gl::chart {

class ChartPlot;

class ChartPage : public QWidget {
    Q_OBJECT
public:
    ChartPage(cabinet::Cabinet &cabinet, MemTable &table, QWidget *parent = nullptr);

    // The chart's Italian texts in the language shown.
    void setTranslation(std::function<QString(const QString &)> translate);
    // The product code the title and the saved picture name (as the header shows it).
    void setProductCode(std::function<QString()> productCode);
    // How the chart's rows are copied and its series read: the window runs
    // that on a worker thread with a bar and "Annulla"; by default it runs here.
    void setWorkRunner(WorkRunner run) { run_ = std::move(run); }

    // Components, named as the window names its own.
    QCustomPlot *Grafico = nullptr;
    ChartPlot *chartPlot = nullptr; // series, zoom and image of Grafico (a child of it)
    QDateEdit *edDataDa = nullptr, *edDataA = nullptr;
    QPushButton *btnCalcoloCDSperGrafico = nullptr, *btnSalvaGrafico = nullptr, *btnNoZoom = nullptr;
    QGroupBox *gbGraficoVanoA = nullptr, *gbGraficoVanoB = nullptr, *gbGraficoMonitor = nullptr;
    // The 27 series boxes (chS1 ... chEventi_monitor), in the order of chartCheckBoxes().
    std::array<QCheckBox *, kSeriesCount> chartBoxes{};
    QCheckBox *chartBox(const char *name) const; // by its component name

    // The click handler of every series box: on every change of box `index`,
    // its series is active exactly when it is checked.
    void chartBoxClick(int index);
    void compartmentBSelection(); // the four compartment-B boxes checked, their series on

    // "Creo Grafico": the date editors' range of the log into the chart table,
    // drawn. Cancelled, the chart, its table and the log's cursor stay as they were.
    void createChart();
    // "Salva Grafico": the picture, to the file the user names; that file, or nullopt when cancelled.
    std::optional<QString> saveImage();
    QImage image(); // the picture "Salva Grafico" writes
    void unzoom();  // "No Zoom"
    void reload();  // every series re-reads the chart table
    // After an import: the chart of the date editors' range, the log's cursor left as it was.
    void chartLoadedRange();
    // An episode (from `start` to `end`, first reading at log position `firstPos`) charted with a margin,
    // its first reading under the log's cursor and marked; charts the date editors' range first when the
    // chart does not hold it.
    void chartEpisode(double start, double end, int firstPos);
    void markLogCursor(); // the chart marks the log cursor's reading

    QString titleText() const; // lines joined by "\n"
    void setTitleLines(const QStringList &lines);
    QStringList seriesTitles() const; // in list order (translated with the window; legend texts are not)
    void setSeriesTitle(int index, const QString &title);

signals:
    void readingActivated(); // double click on a charted reading: the log's cursor is on it

private:
    QDateEdit *makeDateEditor(QWidget *bar, QHBoxLayout *h, const QString &name);
    bool rowToLogCursor(int row); // false when the row is not in the log

    // The bands of the chart built last, judged by the cabinet's rules of now.
    void judgeBuiltRange();

    cabinet::Cabinet &cabinet_;
    MemTable &log_;
    MemTable &table_;
    std::optional<std::pair<double, double>> builtRange_; // from, to of the chart built, none before
    std::function<QString(const QString &)> translate_;
    std::function<QString()> productCode_;
    WorkRunner run_ = runHere;
};

} // namespace gl::chart
