/*
 * Builds one made-up reading from an id and a time, with no random source, so a test can rely on
 * its values. sampleReadingValues walks logFields() and appends exactly one value per field,
 * choosing by column name first and by field type only as the last resort. sampleReading then
 * pairs those values by position with DeviceLogWriter::allColumns(), so the two lists must have
 * the same order and length.
 */
#include "SampleReadings.h"

#include "DateTime.h"
#include "DeviceLogWriter.h"
#include "LogTable.h"

#include <cmath>

namespace gl::devicelog {

QVariantList sampleReadingValues(qint64 id, double when, bool compartmentB)
{
    const auto &fs = logFields();
    QVariantList v;
    v.reserve(qsizetype(fs.size()));
    // Rounded to whole minutes because a day fraction can fall just short of its minute: 0.5 gives
    // 720, so 12:00. A time in the last half minute of the day rounds to 1440, which the modulo
    // below turns into 0:00.
    const double minuteOfDay = std::round((when - std::floor(when)) * 1440.0);
    const int hour = int(minuteOfDay / 60) % 24, minute = int(minuteOfDay) % 60;
    // A slow daily swing with a little noise from the id, so extremes differ per day.
    const double swing = std::sin((when - std::floor(when)) * 6.283185307179586);
    // For ids from 0 up the remainder is 0 to 10, so the noise runs from -0.5 to 0.5: id 1 gives
    // 0.5, id 2 gives 0.4.
    const double noise = double((id * 7919) % 11 - 5) / 10.0;
    for (size_t i = 0; i < fs.size(); ++i) {
        const QString n = QString::fromLatin1(fs[i].name);
        // address_B is excepted because it needs a value in either case, "00" when there is no
        // compartment B.
        const bool b = fs[i].group == 2 && n != QLatin1String("address_B");
        if (b && !compartmentB) {
            // The null holds the column's place; skipping it would shift the values after it.
            v << QVariant();
            continue;
        }
        if (n == QLatin1String("id")) v << id;
        else if (n == QLatin1String("Data")) v << dt::toIsoText(when);
        else if (n == QLatin1String("Ora")) v << hour;
        else if (n == QLatin1String("Minuto")) v << minute;
        else if (n == QLatin1String("idRete")) v << 1;
        else if (n == QLatin1String("address")) v << 1;
        else if (n == QLatin1String("stato_IO_A")) v << QStringLiteral("12");
        else if (n == QLatin1String("prod_code")) v << QStringLiteral("GL-TWIN-600");
        else if (n == QLatin1String("address_B")) v << (compartmentB ? QStringLiteral("02") : QStringLiteral("00"));
        else if (n == QLatin1String("s1")) v << 4.0 + 1.5 * swing + noise;
        else if (n == QLatin1String("s1_B")) v << -18.0 + 2.0 * swing + noise;
        else if (n == QLatin1String("TS1")) v << 4.5 + swing + noise;
        else if (n == QLatin1String("TS2")) v << -17.5 + swing - noise;
        else if (n.startsWith(QLatin1String("setpoint"))) v << (b ? -18.0 : 4.0);
        else if (n.startsWith(QLatin1String("high_temp_lim"))) v << (b ? -15.0 : 8.0);
        else if (n.startsWith(QLatin1String("low_temp_lim"))) v << (b ? -22.0 : 0.0);
        else if (n.startsWith(QLatin1String("door"))) v << int(id % 97 == 0);
        else if (n == QLatin1String("assenza_rete")) v << int(id % 1009 == 0);
        else if (n.startsWith(QLatin1String("eventi"))) v << int(id % 211 == 0 ? 4 : 0);
        else if (n == QLatin1String("watt") || n == QLatin1String("watt_B")) v << 350 + int(id % 40);
        else if (n == QLatin1String("tensione") || n == QLatin1String("tensione_B")) v << 230;
        else if (n == QLatin1String("tensione_batt")) v << 13420; // millivolts
        else if (fs[i].readAs == ReadAs::Float) v << std::round((2.0 + swing) * 100.0) / 100.0;
        else v << int(id % 2);
    }
    return v;
}

QVariantMap sampleReading(qint64 id, double when, bool compartmentB)
{
    const QVariantList values = sampleReadingValues(id, when, compartmentB);
    const QStringList cols = DeviceLogWriter::allColumns();
    QVariantMap m;
    for (qsizetype i = 0; i < cols.size(); ++i) m.insert(cols[i], values[i]);
    return m;
}

} // namespace gl::devicelog
