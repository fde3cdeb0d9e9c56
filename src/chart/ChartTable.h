#pragma once
// The chart table cdsGrafico: 29 fields, no index (rows in append order).
#include "MemTable.h"

#include <memory>

namespace gl::chart {

std::unique_ptr<MemTable> makeChartTable(QObject *parent = nullptr);

} // namespace gl::chart
