#pragma once
// Readings put straight into a log table, for the chart tests.
#include "DateTime.h"
#include "LogTable.h"

#include <QVariantMap>

namespace gl::test {

// Appends one reading dated `data`; `values` name further fields of cdsLog
// (a null QVariant leaves the field null). Ora is the hour of `data`.
inline void addReading(MemTable &log, double data, const QVariantMap &values = {})
{
    log.append();
    log.setFloat(log.fieldByName(u"Data"), data);
    log.setInt(log.fieldByName(u"Ora"), dt::toDateTime(data).time().hour());
    for (auto it = values.begin(); it != values.end(); ++it) log.setValue(log.fieldByName(it.key()), it.value());
    log.post();
}

} // namespace gl::test
