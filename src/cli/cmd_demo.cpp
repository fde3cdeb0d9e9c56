// glacelog-cli demo DIR: a demo workspace (reference database and sample
// device logs of a two-compartment cabinet) in DIR.
#include "Command.h"
#include "DemoLogs.h"

#include <QDir>

namespace gl::cli {
namespace {

int runDemo(const QStringList &args)
{
    if (args.size() != 1) throw UsageError();
    const QString dir = QDir(args.first()).absolutePath();
    const devicelog::DemoLogSummary s = devicelog::createDemoWorkspace(dir);
    out() << "demo workspace " << dir << ": Glacelog.db and " << s.files.size() << " device logs, " << s.readings
          << " readings (" << s.doorOpeningsA << " door openings A, " << s.doorOpeningsB << " door openings B, "
          << s.blackouts << " blackout)\n";
    return 0;
}

const CliRegistrar reg({QStringLiteral("demo"), QStringLiteral("demo DIR"), runDemo});

} // namespace
} // namespace gl::cli
