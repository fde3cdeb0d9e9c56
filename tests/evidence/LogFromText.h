#pragma once
// Small logs written as text, for the tests of the evidence and of what it
// reads beside it: "T field=value ...; T ...", T in seconds after kBase.
#include "DateTime.h"
#include "LogTable.h"

#include <QVariantMap>
#include <cmath>
#include <memory>

namespace gl::evidence {
namespace {

// 6 November 2025, 00:00: the offsets of the readings below count from it.
const double kBase = dt::fromParts(2025, 11, 6);

double at(qint64 seconds) { return kBase + double(seconds) / 86400.0; }
qint64 offsetOf(double data) { return std::llround((data - kBase) * 86400.0); }

// A log from "T field=value ...; T ...": T is seconds after kBase, a value
// "null" leaves the field null, 'quoted' is text. Every reading starts as a quiet reading of
// compartment A within its limits (s1 4 in 0..8); the word B makes it a
// compartment-B reading (address_B "02", s1_B -18 in -25..-15).
std::unique_ptr<MemTable> logFrom(const QString &text)
{
    auto log = devicelog::makeLogTable();
    const QVariantMap quietA{{"s1", 4.0},         {"low_temp_lim", 0.0}, {"high_temp_lim", 8.0}, {"door", 0},
                             {"assenza_rete", 0}, {"eventi_A", 0},       {"eventi_monitor", 0},  {"TS1", 5.0},
                             {"TS2", 6.0},        {"address_B", "00"}};
    const QVariantMap quietB{{"address_B", "02"},        {"s1_B", -18.0}, {"low_temp_lim_B", -25.0},
                             {"high_temp_lim_B", -15.0}, {"door_B", 0},   {"eventi_B", 0}};
    for (const QString &reading : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = reading.split(u' ', Qt::SkipEmptyParts);
        QVariantMap v = quietA;
        if (words.contains(QStringLiteral("B")))
            for (auto it = quietB.begin(); it != quietB.end(); ++it) v[it.key()] = it.value();
        for (const QString &w : words.mid(1)) {
            if (w == u"B") continue;
            const QString name = w.section(u'=', 0, 0), value = w.section(u'=', 1);
            bool number = false;
            const double d = value.toDouble(&number);
            if (value.startsWith(u'\'')) v[name] = value.mid(1, value.size() - 2); // 'text'
            else v[name] = value == u"null" ? QVariant() : number ? QVariant(d) : QVariant(value);
        }
        const double data = at(words.first().toLongLong());
        log->append();
        log->setFloat(log->fieldByName(u"Data"), data);
        log->setInt(log->fieldByName(u"Ora"), dt::toDateTime(data).time().hour());
        for (auto it = v.begin(); it != v.end(); ++it) log->setValue(log->fieldByName(it.key()), it.value());
        log->post();
    }
    return log;
}

} // namespace
} // namespace gl::evidence
