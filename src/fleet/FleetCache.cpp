#include "FleetCache.h"

#include "Errors.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace gl::fleet {

namespace {

// Raised to drop the caches of older layouts.
constexpr int kFormat = 2;

QJsonValue optionalNumber(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(); }

std::optional<double> numberOf(const QJsonValue &v)
{
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

QJsonObject compartmentJson(const CompartmentFigures &c)
{
    return {{"alarms", c.alarms},
            {"above", qint64(c.timeAboveS)},
            {"below", qint64(c.timeBelowS)},
            {"longest", qint64(c.longestAlarmS)},
            {"first", optionalNumber(c.firstAlarmAt)},
            {"mkt", optionalNumber(c.mkt)},
            {"min", optionalNumber(c.min)},
            {"max", optionalNumber(c.max)}};
}

CompartmentFigures compartmentFrom(const QJsonObject &o)
{
    CompartmentFigures c;
    c.alarms = o["alarms"].toInt();
    c.timeAboveS = o["above"].toInteger();
    c.timeBelowS = o["below"].toInteger();
    c.longestAlarmS = o["longest"].toInteger();
    c.firstAlarmAt = numberOf(o["first"]);
    c.mkt = numberOf(o["mkt"]);
    c.min = numberOf(o["min"]);
    c.max = numberOf(o["max"]);
    return c;
}

QJsonObject figuresJson(const CabinetFigures &f)
{
    return {{"product_code", f.productCode ? QJsonValue(*f.productCode) : QJsonValue()},
            {"files", QJsonArray::fromStringList(f.files)},
            {"records", f.records},
            {"from", optionalNumber(f.from)},
            {"to", optionalNumber(f.to)},
            {"gaps", f.gaps},
            {"gap_total", qint64(f.gapTotalS)},
            {"implausible", f.implausible},
            {"warnings", f.warnings},
            {"A", compartmentJson(f.a)},
            {"B", f.b ? QJsonValue(compartmentJson(*f.b)) : QJsonValue()},
            {"blackouts", f.blackouts}};
}

CabinetFigures figuresFrom(const QJsonObject &o)
{
    CabinetFigures f;
    if (o["product_code"].isString()) f.productCode = o["product_code"].toString();
    for (const QJsonValue &name : o["files"].toArray()) f.files << name.toString();
    f.records = o["records"].toInt();
    f.from = numberOf(o["from"]);
    f.to = numberOf(o["to"]);
    f.gaps = o["gaps"].toInt();
    f.gapTotalS = o["gap_total"].toInteger();
    f.implausible = o["implausible"].toInt();
    f.warnings = o["warnings"].toInt();
    f.a = compartmentFrom(o["A"].toObject());
    if (o["B"].isObject()) f.b = compartmentFrom(o["B"].toObject());
    f.blackouts = o["blackouts"].toInt();
    return f;
}

// What the file holds; nothing when it is missing, damaged or of another layout.
template <class Entries>
Entries readEntries(const QString &path)
{
    Entries entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return entries;
    const QJsonObject root = doc.object();
    if (root["format"].toInt() != kFormat || !root["cabinets"].isObject()) return entries;
    const QJsonObject cabinets = root["cabinets"].toObject();
    for (auto it = cabinets.begin(); it != cabinets.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        if (!e["key"].isString() || !e["figures"].isObject()) continue;
        entries.insert(it.key(), {e["key"].toString(), figuresFrom(e["figures"].toObject())});
    }
    return entries;
}

} // namespace

QString FleetCache::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Glacelog/fleet.json");
}

FleetCache::FleetCache(QString path) : path_(std::move(path)) { entries_ = readEntries<decltype(entries_)>(path_); }

QString FleetCache::keyOf(const QString &folderPath, const QString &optionsText)
{
    QString key = optionsText;
    const QFileInfoList files =
        QDir(folderPath)
            .entryInfoList({QStringLiteral("logdb*")},
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : files) {
        key += QLatin1Char('\n') + fi.fileName() + QLatin1Char('\t') + QString::number(fi.size()) + QLatin1Char('\t') +
               QString::number(fi.lastModified().toMSecsSinceEpoch()) +
               (fi.isFile() ? QString() : QStringLiteral("\tother"));
    }
    return key;
}

std::optional<CabinetFigures> FleetCache::find(const QString &folderPath, const QString &key) const
{
    const std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(folderPath);
    if (it == entries_.cend() || it->key != key) return std::nullopt;
    return it->figures;
}

void FleetCache::put(const QString &folderPath, const QString &key, const CabinetFigures &figures)
{
    const std::lock_guard lock(mutex_);
    entries_.insert(folderPath, {key, figures});
    changed_.insert(folderPath, {key, figures});
}

void FleetCache::save()
{
    const std::lock_guard lock(mutex_);
    if (changed_.isEmpty()) return;
    QHash<QString, Entry> all = readEntries<QHash<QString, Entry>>(path_);
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it) all.insert(it.key(), it.value());
    QJsonObject cabinets;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        cabinets.insert(it.key(), QJsonObject{{"key", it->key}, {"figures", figuresJson(it->figures)}});
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"format", kFormat}, {"cabinets", cabinets}}).toJson(QJsonDocument::Compact);

    QDir().mkpath(QFileInfo(path_).absolutePath());
    views::ReplacingFile target(path_);
    QFile file(target.tempPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw UserError(views::cannotWriteText(path_, file.errorString()));
    file.close();
    target.commit();
    entries_ = std::move(all);
    changed_.clear();
}

} // namespace gl::fleet
