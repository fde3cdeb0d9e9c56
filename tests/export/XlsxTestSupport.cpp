#include "XlsxTestSupport.h"

#include "DateTime.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <cmath>

namespace gl::test {

QStringList Sheet::header() const
{
    QStringList h;
    for (const QJsonValue &c : rows.at(0).toArray()) h << c.toObject().value(QLatin1String("v")).toString();
    return h;
}

namespace {
// read_xlsx.py's JSON; fails the current test when the reader refuses the file.
QJsonObject runReader(const QStringList &args)
{
    const ProgramRun r = runProgram(QStringLiteral("/usr/bin/python3"),
                                    QStringList{sourceDir() + QStringLiteral("/tests/export/read_xlsx.py")} + args);
    if (r.status != 0) {
        QTest::qFail(qPrintable(QStringLiteral("reader refused %1: %2").arg(args.join(u' '), QString::fromUtf8(r.err))),
                     __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(r.out).object();
}
} // namespace

QJsonObject xlsxCellsAndStyles(const QString &path) { return runReader({QStringLiteral("--styles"), path}); }

QJsonObject xlsxPartDigests(const QString &path) { return runReader({QStringLiteral("--digests"), path}); }

QString zipDefects(const QString &path)
{
    QString out;
    const QJsonValue bad = runReader({QStringLiteral("--testzip"), path}).value(QLatin1String("bad"));
    if (!bad.isNull()) out += QStringLiteral("zipfile: %1 ").arg(bad.toString());
    const QString unzip = QStringLiteral("/usr/bin/unzip");
    if (QFileInfo::exists(unzip)) {
        const ProgramRun r = runProgram(unzip, {QStringLiteral("-tqq"), path});
        if (r.status != 0)
            out += QStringLiteral("unzip -t: %1%2").arg(QString::fromUtf8(r.out), QString::fromUtf8(r.err));
    }
    return out;
}

QHash<QString, qint64> xlsxPartSizes(const QString &path)
{
    QHash<QString, qint64> sizes;
    const QJsonObject o = runReader({QStringLiteral("--sizes"), path});
    for (auto it = o.begin(); it != o.end(); ++it) sizes.insert(it.key(), qint64(it.value().toDouble()));
    return sizes;
}

QList<Sheet> readXlsx(const QString &path)
{
    QList<Sheet> sheets;
    const QJsonObject doc = runReader({path});
    for (const QJsonValue &v : doc.value(QLatin1String("sheets")).toArray()) {
        const QJsonObject o = v.toObject();
        sheets.append({o.value(QLatin1String("name")).toString(), o.value(QLatin1String("rows")).toArray()});
    }
    return sheets;
}

QHash<QString, QList<QJsonArray>> infoCells(const Sheet &info)
{
    QHash<QString, QList<QJsonArray>> out;
    for (const QJsonValue &row : info.rows) {
        const QJsonArray cells = row.toArray();
        const QString label = cells.at(0).toObject().value(QLatin1String("v")).toString();
        out[label].append(QJsonArray{cells.at(1), cells.at(2)});
    }
    return out;
}

QJsonValue infoValue(const Sheet &info, const QString &label)
{
    const QList<QJsonArray> rows = infoCells(info).value(label);
    return rows.isEmpty() ? QJsonValue() : rows.first().at(0).toObject().value(QLatin1String("v"));
}

QJsonArray expectedCells(const gl::views::GridSnapshot &s)
{
    QJsonArray rows;
    rows.append(QJsonArray::fromStringList(s.captions));
    for (int32_t r : s.rows) {
        QJsonArray row;
        for (int f : s.fields) {
            const FieldDef &fd = s.table->field(f);
            if (s.table->isNullAt(r, f)) row.append(QJsonValue::Null);
            else if (fd.type == FieldType::Text) row.append(s.table->textAt(r, f));
            else if (fd.isDateLike())
                row.append(dt::toDateTime(s.table->floatAt(r, f)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            else if (!std::isfinite(s.table->floatAt(r, f))) row.append(QJsonValue::Null);
            else row.append(s.table->floatAt(r, f));
        }
        while (!row.isEmpty() && row.last().isNull()) row.removeLast();
        rows.append(row);
    }
    while (!rows.isEmpty() && rows.last().toArray().isEmpty()) rows.removeLast();
    return rows;
}

QJsonArray cellValues(const QJsonArray &rows)
{
    QJsonArray out;
    for (const QJsonValue &r : rows) {
        QJsonArray row;
        for (const QJsonValue &c : r.toArray())
            row.append(c.isNull() ? QJsonValue() : c.toObject().value(QLatin1String("v")));
        out.append(row);
    }
    return out;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

namespace {
bool canCreateIn(const QString &dir)
{
    QFile probe(dir + QStringLiteral("/.probe"));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}
} // namespace

UnwritableFolder::UnwritableFolder(const QString &dir) : dir_(dir)
{
    QFile::setPermissions(dir_, QFile::ReadOwner | QFile::ExeOwner);
    if (canCreateIn(dir_)) immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir_}) == 0;
    refuses_ = !canCreateIn(dir_);
}

UnwritableFolder::~UnwritableFolder()
{
    if (immutable_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir_});
    QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace gl::test
