#pragma once
// Writes device log files (table `log`) the way a cabinet controller does.
// Tests, the benchmarks and the demo workspace all make their device files
// through this one writer.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace gl::devicelog {

class DeviceLogWriter {
public:
    // Every column of a controller's `log` table: the 84 of cdsLog, with
    // `assenza_rete_B` among them (controllers write it; the import never reads it).
    static QStringList allColumns();

    // Creates `path` (replacing nothing: an existing file is an error) with a
    // `log` table of `columns` (id INTEGER PRIMARY KEY, the others typed as a
    // controller declares them). `walMode` leaves the file in WAL journal mode.
    explicit DeviceLogWriter(const QString &path, const QStringList &columns = allColumns(), bool walMode = false);
    ~DeviceLogWriter(); // finishes

    // Values for columns a row does not name (default: null).
    void setDefaults(const QVariantMap &defaults);
    // One row; keys are column names. "Data" may be given as a QDateTime, a
    // double (days since 30/12/1899, written as ISO text) or any text/number,
    // written as it is. Without "id" the database numbers the row.
    void add(const QVariantMap &row);
    // One row given as values in the order of the writer's columns (no map per
    // row: for writing a year of readings); same value rules as add().
    void addValues(const QVariantList &values);
    void finish(); // commits and closes

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace gl::devicelog
