// glacelog-cli report FOLDER OUT.pdf [...]: the PDF report. Its chart is a
// QCustomPlot widget and the document QtGui's PDF writer, which this program
// does without; glacelog-report, built into the same folder, does the work
// offscreen. It is found beside this program, never on PATH, and runs with
// the same arguments; its output and exit status are this command's.
#include "Command.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace gl::cli {
namespace {

QString reportProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("glacelog-report.exe");
#else
    const QString name = QStringLiteral("glacelog-report");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

int runReport(const QStringList &args)
{
    const QString program = reportProgram();
    if (!QFileInfo(program).isExecutable())
        throw UserError(QStringLiteral("%1 not found: the report needs it beside glacelog-cli")
                            .arg(QDir::toNativeSeparators(program)));
    out().flush();
    err().flush();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(program, args);
    if (!p.waitForStarted(-1))
        throw UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(program), p.errorString()));
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        throw UserError(
            QStringLiteral("%1 stopped without finishing the report").arg(QDir::toNativeSeparators(program)));
    return p.exitCode();
}

const CliRegistrar reg({QStringLiteral("report"),
                        QStringLiteral("report FOLDER OUT.pdf [--from D] [--to D] [--delay S] [--gap S] "
                                       "[--scope summary|alarms|full] [--context S] [--lang L] [--refdb FILE] "
                                       "[--reviewer NAME]"),
                        &runReport});

} // namespace
} // namespace gl::cli
