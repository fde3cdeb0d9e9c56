#pragma once
// One cabinet as loaded from a folder of its device logs: the folder, the
// files read with the readings each gave, the product code, the warnings of
// the load, the readings (cdsLog) and daily extremes (cdsMinMax), and the
// settings that shape the evidence of a range (days, alarm delay, gap). The
// window, glacelog-cli and glacelog-report all hold their cabinet in one of
// these; loadCabinet (CabinetLoad.h) fills it.
//
// Changes are signalled: `loaded` after every load that got past the folder
// checks (also one an error stopped: what was read stays), `settingsChanged`
// when the range, the delay, the gap or the limits judged by take another value.
#include "Evidence.h"
#include "LogImport.h"
#include "MemTable.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace gl::cabinet {

struct LoadOptions;
struct PreparedLoad;

struct CabinetFile {
    QString name;     // file name, no folder
    int readings = 0; // readings it gave
};

class Cabinet : public QObject {
    Q_OBJECT
public:
    explicit Cabinet(QObject *parent = nullptr);
    ~Cabinet() override;

    // The last load. Before the first one: no folder, no files, empty tables.
    const QString &folder() const { return load_.folder; }
    const QList<CabinetFile> &files() const { return files_; }
    // The product code shown for the cabinet: none before the first load;
    // after one, the last file's last `prod_code`, or empty when no file was
    // read to its end (an earlier folder's code would be wrong).
    const std::optional<QString> &productCode() const { return productCode_; }
    const QList<devicelog::ImportWarning> &warnings() const { return load_.warnings; }
    // Everything the import said (counters, compartment B, error, start time).
    const devicelog::ImportResult &lastLoad() const { return load_; }

    MemTable &log() const { return *log_; }       // cdsLog
    MemTable &minMax() const { return *minMax_; } // cdsMinMax

    // Days of the evidence, inclusive; an absent bound leaves that side open.
    const std::optional<QDate> &from() const { return options_.from; }
    const std::optional<QDate> &to() const { return options_.to; }
    int64_t delayS() const { return options_.delayS; } // alarm delay, seconds
    int64_t gapS() const { return options_.gapS; }     // readings further apart make a gap
    const evidence::EvidenceOptions &evidenceOptions() const { return options_; }
    void setRange(std::optional<QDate> from, std::optional<QDate> to);
    void setDelayS(int64_t seconds);
    void setGapS(int64_t seconds);
    void setEvidenceOptions(const evidence::EvidenceOptions &options); // all at once (limits, profile too)

    // The evidence of the readings under the settings above; computed when
    // first asked after a load or a change of the settings.
    const evidence::Evidence &evidence() const;

    // Everything the user must be told beside the figures, in the core's
    // English: the import's warnings, then the readings' time order (zero
    // date-times, time going back, equal times). `stats` lists these; the
    // fleet counts them.
    QStringList warningTexts() const;

signals:
    void loaded();
    void settingsChanged();

private:
    friend const devicelog::ImportResult &installLoad(Cabinet &, PreparedLoad &, const LoadOptions &);
    template <class T>
    void setOption(T evidence::EvidenceOptions::*option, T value)
    {
        evidence::EvidenceOptions o = options_;
        o.*option = value;
        setEvidenceOptions(o);
    }

    std::unique_ptr<MemTable> log_, minMax_;
    devicelog::ImportResult load_;
    QList<CabinetFile> files_;
    std::optional<QString> productCode_;
    evidence::EvidenceOptions options_;
    mutable std::optional<evidence::Evidence> evidence_;
};

// Cabinet::warningTexts of a load that gave `warnings` and readings whose
// order tells `time`: for a caller that sums a folder up without a cabinet.
QStringList warningTexts(const QList<devicelog::ImportWarning> &warnings, const evidence::TimeWarnings &time);

} // namespace gl::cabinet
