// glacelog-report FOLDER OUT.pdf [--from D] [--to D] [--delay S] [--gap S] [--scope summary|alarms|full]
//                 [--context S] [--lang L] [--refdb FILE] [--reviewer NAME]
// The PDF report without a window, run by `glacelog-cli report` (which stays
// free of the widget stack, while the report's chart is a widget): imports
// FOLDER as "Carica Letture" does (loadCabinet) and writes the report "Rapporto PDF"
// writes, rendered offscreen.
#include "CabinetLoad.h"
#include "ControlEscapes.h"
#include "SettingsFolder.h"
#include "Errors.h"
#include "PluginPaths.h"
#include "ProcessSignals.h"
#include "RefStatements.h"
#include "ReportFile.h"
#include "ReportFolder.h"
#include "ReportPdf.h"
#include "ReportRecord.h"
#include "ReportTexts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>

using namespace gl;

namespace {

const char *kUsage = "usage: glacelog-cli report FOLDER OUT.pdf [--from D] [--to D] [--delay S] [--gap S] "
                     "[--scope summary|alarms|full] [--context S] [--lang L] [--refdb FILE] [--reviewer NAME]\n";

struct Usage {
    QString reason; // said before the usage, when there is one
};

QDate parseDay(const QString &text)
{
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) throw UserError(QStringLiteral("'%1' is not a date (YYYY-MM-DD or dd/mm/yyyy)").arg(text));
    return d;
}

int64_t parseSeconds(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0) throw UserError(QStringLiteral("'%1' is not a number of seconds").arg(text));
    return v;
}

int run(const QStringList &argsIn)
{
    QStringList positional;
    std::optional<QDate> from, to;
    int64_t delay = 0, gap = 300, context = evidence::kDefaultContextS;
    report::ReportScope scope = report::kDefaultScope;
    QString lang, refdb, reviewer;
    for (int i = 0; i < argsIn.size(); ++i) {
        const QString &a = argsIn[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= argsIn.size()) throw Usage();
            return argsIn[++i];
        };
        if (a == u"--from") from = parseDay(value());
        else if (a == u"--to") to = parseDay(value());
        else if (a == u"--delay") delay = parseSeconds(value());
        else if (a == u"--gap") gap = parseSeconds(value());
        else if (a == u"--context") context = parseSeconds(value());
        else if (a == u"--scope") {
            const auto s = report::scopeFromName(value());
            if (!s) throw Usage();
            scope = *s;
        } else if (a == u"--lang") lang = value();
        else if (a == u"--refdb") refdb = value();
        else if (a == u"--reviewer") reviewer = value().trimmed();
        else if (a.startsWith(u"--")) throw Usage();
        else positional << a;
    }
    if (positional.size() != 2) throw Usage();
    if (const QString fault = evidence::rangeFault(from, to); !fault.isEmpty()) throw Usage{fault};
    static const QStringList languages{"IT", "ES", "DE", "FR", "EN"};
    if (!lang.isEmpty() && !languages.contains(lang)) throw Usage();

    // The dictionary and the event messages come from a reference database
    // only when one is asked for (by name or by a language); a missing file is
    // an error, never created.
    std::unique_ptr<sql::Connection> conn;
    std::unique_ptr<sql::Statement> qItaliano, qTraduzione, qCreo, qErrori;
    if (!refdb.isEmpty() || !lang.isEmpty()) {
        if (refdb.isEmpty()) refdb = QString::fromLatin1(refdb::kReferenceFile);
        if (lang.isEmpty()) lang = QStringLiteral("IT");
        if (!QFileInfo(refdb).isFile()) throw UserError(QStringLiteral("Reference database not found: %1").arg(refdb));
        conn = std::make_unique<sql::Connection>(QStringLiteral("SQLConnection"));
        refdb::setConnectionParams(*conn, refdb);
        qItaliano = std::make_unique<sql::Statement>(*conn, refdb::sqlCercoTraduzioneItaliano());
        qTraduzione = std::make_unique<sql::Statement>(*conn, refdb::sqlCercoTraduzione());
        qCreo = std::make_unique<sql::Statement>(*conn, refdb::sqlCreoRigaTraduzione());
        qErrori = std::make_unique<sql::Statement>(*conn, refdb::sqlCercaErrori());
    }

    // The notes and the register live in the reference database: the one
    // named, else the working directory's when there is one (only read and
    // appended to; without one the report is written unregistered).
    if (!conn && QFileInfo(QString::fromLatin1(refdb::kReferenceFile)).isFile()) {
        conn = std::make_unique<sql::Connection>(QStringLiteral("SQLConnection"));
        refdb::setConnectionParams(*conn, QString::fromLatin1(refdb::kReferenceFile));
    }

    QTextStream warnings(stderr);
    const std::unique_ptr<cabinet::Cabinet> cabinet =
        cabinet::loadCabinet(positional[0], cabinet::commandLineLoad(warnings));
    cabinet->setDelayS(delay);
    cabinet->setGapS(gap);
    report::ReportRequest r = report::folderReportRequest(*cabinet, from, to);
    r.scope = scope;
    r.contextS = context;
    r.reviewer = reviewer;
    if (qItaliano) {
        r.translate = report::dictionaryTranslation({*qItaliano, *qTraduzione, *qCreo}, lang);
        r.messages = report::eventMessages(*qErrori, lang);
    }
    const QString target = report::withPdfExtension(positional[1]);
    refuseSettingsFolderTarget(target);
    std::optional<record::ReportRegister> reg;
    if (conn) {
        report::attachNotes(r, *conn, *cabinet);
        reg.emplace(*conn);
    }
    const report::ReportResult written = report::writeReport(r, target, reg ? &*reg : nullptr);
    QTextStream(stdout) << QDir::toNativeSeparators(target) << ": " << written.pages << " pages, " << written.records
                        << " readings, " << written.episodes << " episodes\n";
    if (written.registerId > 0) QTextStream(stdout) << "registered as " << written.registerId << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    gl::ignoreFileSizeSignal();
    // No display is needed: the chart is drawn offscreen unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramFolderOutOfPluginPaths pluginPaths;
    QApplication app(argc, argv);
    pluginPaths.applicationCreated();
    try {
        return run(app.arguments().mid(1));
    } catch (const Usage &u) {
        if (!u.reason.isEmpty()) QTextStream(stderr) << "glacelog-cli: " << u.reason << "\n";
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception &e) {
        // One line whatever the message quotes (a folder name, a value).
        QTextStream(stderr) << "glacelog-cli: " << escapeControls(errorText(e)) << "\n";
        return 1;
    }
}
