#include "Cabinet.h"

#include "DateTime.h"
#include "LogTable.h"

namespace gl::cabinet {

Cabinet::Cabinet(QObject *parent)
    : QObject(parent), log_(devicelog::makeLogTable()), minMax_(devicelog::makeMinMaxTable())
{}

Cabinet::~Cabinet() = default;

void Cabinet::setRange(std::optional<QDate> from, std::optional<QDate> to)
{
    evidence::EvidenceOptions o = options_;
    o.from = from;
    o.to = to;
    setEvidenceOptions(o);
}

void Cabinet::setDelayS(int64_t seconds) { setOption(&evidence::EvidenceOptions::delayS, seconds); }

void Cabinet::setGapS(int64_t seconds) { setOption(&evidence::EvidenceOptions::gapS, seconds); }

void Cabinet::setEvidenceOptions(const evidence::EvidenceOptions &options)
{
    if (options == options_) return;
    options_ = options;
    evidence_.reset();
    emit settingsChanged();
}

const evidence::Evidence &Cabinet::evidence() const
{
    if (!evidence_) evidence_ = evidence::computeEvidence(*log_, options_);
    return *evidence_;
}

QStringList Cabinet::warningTexts() const
{
    QStringList texts;
    for (const auto &x : load_.warnings) texts << x.text;
    const evidence::TimeWarnings w = evidence::timeWarnings(*log_);
    if (w.zeroDate)
        texts << QStringLiteral("%1 readings at the zero date-time (a null Data), left out").arg(w.zeroDate);
    if (w.backwards)
        texts << QStringLiteral("%1 readings earlier than the reading loaded before them, the first at %2")
                     .arg(w.backwards)
                     .arg(dt::toIsoSeconds(*w.firstBackwardsAt));
    if (w.equal) texts << QStringLiteral("%1 readings at the same time as another").arg(w.equal);
    return texts;
}

} // namespace gl::cabinet
