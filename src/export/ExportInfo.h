#pragma once
// The sheet "Info" every workbook the program writes ends with: what the
// exported rows were taken from and judged by, so a file that travels on its
// own still says which cabinet, which files, which range and which limits,
// and who wrote it when. The window and glacelog-cli fill it from their
// cabinet; the labels are Italian, passed through the caller's translation.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace gl::cabinet {
class Cabinet;
}

namespace gl::views {

// The limits the evidence judged by when no user profile is chosen.
inline constexpr const char *kControllerLimits = "Limiti del controllore";

struct ExportInfoFile {
    QString name;
    int readings = 0;
};

struct ExportInfo {
    std::optional<QString> productCode; // none before a load
    QString folder;
    QList<ExportInfoFile> files;
    std::optional<QDate> from, to; // the range, whole days, both included
    // The limits or the profile the evidence used, as the reader is to see it.
    QString limits = QString::fromLatin1(kControllerLimits);
    int64_t delayS = 0;
    QString delayMode = QStringLiteral("single");
    int64_t gapS = 300;
    QDateTime generatedAt;
    QString program; // "Glacelog", "glacelog-cli"
    QString version = programVersion();

    static QString programVersion();
};

// One line of the sheet: a label, its value (text, a number, or a QDateTime
// written as a date value) and, for a file, the readings it gave.
struct InfoRow {
    QString label;
    QVariant value;
    QVariant extra;
};

// The range of `c` with its open sides closed by the first and last day of
// the loaded readings (the rows an unbounded export holds); the rest as the
// cabinet keeps it, generated now, the limits the controller's.
ExportInfo cabinetExportInfo(const cabinet::Cabinet &c, const QString &program);

// The lines of the sheet, labels through `translate` (the Italian text when unset).
std::vector<InfoRow> exportInfoRows(const ExportInfo &info,
                                    const std::function<QString(const QString &)> &translate = {});

} // namespace gl::views
