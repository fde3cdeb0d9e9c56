#pragma once
// The log table cdsLog: one row per reading, 84 fields in the device order.
#include "MemTable.h"

#include <memory>

namespace gl::devicelog {

// How a field's value is taken from the device `log` table.
enum class ReadAs { Integer, Float, DateTime, Text, NotRead };

struct LogField {
    const char *name;
    int group; // 0 key/time, 1 compartment A / cabinet / monitor, 2 compartment B
    FieldType type;
    int size; // text length limit
    ReadAs readAs;
};

// The 84 fields of cdsLog, in table order.
const std::vector<LogField> &logFields();

// A new, empty cdsLog with its index cdsLogIndex_DataOra on "Data;Ora" active.
std::unique_ptr<MemTable> makeLogTable(QObject *parent = nullptr);

// A new, empty cdsMinMax (daily extremes) indexed on "Data".
std::unique_ptr<MemTable> makeMinMaxTable(QObject *parent = nullptr);

} // namespace gl::devicelog
