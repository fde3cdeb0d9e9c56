#pragma once
// A root of cabinet folders for the fleet tests, written through the
// device-file writer.
#include "../devicelog/LogFixture.h"

#include <QDateTime>

namespace gl::test {

// A reading every 30 s from `start`, S1 at 4 °C but where `s1` says otherwise.
inline QList<Row> readings(double start, int count, bool compartmentB, const QMap<int, double> &s1 = {},
                           int skipFrom = -1, int skipTo = -1)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        if (i >= skipFrom && i < skipTo) continue;
        rows << Row{start + i * 30.0 / 86400.0,
                    {{"s1", s1.value(i, 4.0)},
                     {"door", 0},
                     {"door_B", 0},
                     {"assenza_rete", i == 5 || i == 6 || i == 12 ? 1 : 0},
                     {"eventi_A", 0},
                     {"eventi_B", 0},
                     {"eventi_monitor", 0},
                     {"s1_B", -18.0}},
                    compartmentB};
    }
    return rows;
}

// bad: a file the import stops on; cab1: compartment A alone, two files, too
// warm for two minutes; cab2: both compartments, quiet, up to ten minutes
// ago; cab10: both compartments with a data gap; empty: no file; notes: no
// log file; site1: the folder of an SFTP site.
inline void writeFleetRoot(LogFolder &r)
{
    for (const char *name : {"bad", "cab1", "cab2", "cab10", "empty", "notes", "site1"})
        r.makeFolder(QString::fromLatin1(name));
    r.write(QStringLiteral("bad/logdb1.db"), {Row{at(2024, 1, 1), {{"door", "x"}}}});
    QMap<int, double> warm;
    for (int i = 20; i < 24; ++i) warm.insert(i, 9.5);
    r.write(QStringLiteral("cab1/logdb1.db"), readings(at(2025, 3, 1, 8), 30, false, warm));
    r.write(QStringLiteral("cab1/logdb2.db"), readings(at(2025, 3, 1, 8, 15), 30, false));
    QDateTime clock = QDateTime::currentDateTime();
    clock.setTime(QTime(clock.time().hour(), clock.time().minute(), clock.time().second())); // whole seconds
    const double now = gl::dt::fromDateTime(clock);
    r.write(QStringLiteral("cab2/logdb1.db"), readings(now - (600 + 39 * 30) / 86400.0, 40, true));
    r.write(QStringLiteral("cab10/logdb1.db"), readings(at(2025, 3, 2, 8), 60, true, {}, 10, 30));
    r.writeBytes(QStringLiteral("notes/readme.txt"), "not a log");
    r.write(QStringLiteral("site1/logdb3.db"), readings(at(2025, 3, 3, 8), 20, false));
    r.write(QStringLiteral("logdb1.db"), readings(at(2025, 3, 3, 8), 5, false)); // the root's own: no cabinet
}

} // namespace gl::test
