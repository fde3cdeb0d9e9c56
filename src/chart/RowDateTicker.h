#pragma once
// Tick labels for an axis that counts the rows of a table: a tick stands on
// a whole row and shows that row's date-time field as regional date-time text.
#include "MemTable.h"

#include <qcustomplot.h>

namespace gl::chart {

class RowDateTicker : public QCPAxisTicker {
public:
    RowDateTicker(const MemTable *table, int dateField) : table_(table), field_(dateField) {}

    // The label of the row at `key`; empty between rows and outside the table.
    QString labelFor(double key) const;

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override;

private:
    const MemTable *table_;
    int field_;
};

} // namespace gl::chart
