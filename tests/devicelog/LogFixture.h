#pragma once
// Device log folders for the import tests: each file is written by
// DeviceLogWriter with sample readings, changed where the test says.
#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "SampleReadings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>

namespace gl::test {

// A reading to write: its time, whether it has compartment B, and the
// columns the case sets (a null QVariant writes NULL).
struct Row {
    double when;
    QVariantMap set = {};
    bool compartmentB = true;
};

inline double at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) { return dt::fromParts(y, mo, d, h, mi, s); }

// Files below `folder` that this process holds open (no device file may stay open after an import).
inline QStringList openFilesUnder(const QString &folder)
{
    QStringList open;
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(root)) open << fd.symLinkTarget();
    return open;
}

class LogFolder {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

    // Writes `name` with the rows, ids from 1 in row order unless a row sets "id".
    void write(const QString &name, const QList<Row> &rows, const QStringList &columns = devicelog::DeviceLogWriter::allColumns(),
               bool wal = false)
    {
        devicelog::DeviceLogWriter w(file(name), columns, wal);
        qint64 id = 0;
        for (const Row &r : rows) {
            QVariantMap m = devicelog::sampleReading(++id, r.when, r.compartmentB);
            for (auto it = r.set.cbegin(); it != r.set.cend(); ++it) m.insert(it.key(), it.value());
            w.add(m);
        }
        w.finish();
    }
    // A file of raw bytes (not a database, a journal, anything).
    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    void makeFolder(const QString &name) const { QDir(path()).mkdir(name); }

private:
    QTemporaryDir dir_;
};

} // namespace gl::test
