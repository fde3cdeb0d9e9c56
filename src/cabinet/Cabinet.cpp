#include "Cabinet.h"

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
    if (options.from == options_.from && options.to == options_.to && options.delayS == options_.delayS &&
        options.gapS == options_.gapS)
        return;
    options_ = options;
    evidence_.reset();
    emit settingsChanged();
}

const evidence::Evidence &Cabinet::evidence() const
{
    if (!evidence_) evidence_ = evidence::computeEvidence(*log_, options_);
    return *evidence_;
}

} // namespace gl::cabinet
