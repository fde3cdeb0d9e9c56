#pragma once
// Plausible readings of a cabinet, every device column set: the rows tests,
// benchmarks and the demo write through DeviceLogWriter, changed where a
// case needs it.
#include <QVariantList>
#include <QVariantMap>

namespace gl::devicelog {

// The reading with device id `id` taken at `when` (days since 30/12/1899).
// With `compartmentB` its `address_B` is "02" and the compartment-B columns
// hold values; without it `address_B` is "00".
QVariantMap sampleReading(qint64 id, double when, bool compartmentB);

// The same values in the order of DeviceLogWriter::allColumns(), for
// DeviceLogWriter::addValues (no map per row when writing a year of readings).
QVariantList sampleReadingValues(qint64 id, double when, bool compartmentB);

} // namespace gl::devicelog
