// glacelog-cli: the subsystems of Glacelog without windows.
#include "Command.h"
#include "Errors.h"

#include <QCoreApplication>
#include <cstdio>

namespace gl::cli {

static QList<CliCommand> &registry()
{
    static QList<CliCommand> r;
    return r;
}

CliRegistrar::CliRegistrar(CliCommand c) { registry().append(std::move(c)); }
const QList<CliCommand> &commands() { return registry(); }

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

static int usage()
{
    err() << "usage: glacelog-cli COMMAND [ARGS]\n";
    QList<CliCommand> cmds = commands();
    std::sort(cmds.begin(), cmds.end(), [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    for (const auto &c : cmds) err() << "  glacelog-cli " << c.usage << "\n";
    err().flush();
    return 2;
}

} // namespace gl::cli

int main(int argc, char **argv)
{
    using namespace gl::cli;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (c.name != name) continue;
        try {
            const int rc = c.run(args);
            out().flush();
            return rc;
        } catch (const UsageError &) {
            out().flush();
            err() << "usage: glacelog-cli " << c.usage << "\n";
            err().flush();
            return 2;
        } catch (const std::exception &e) {
            out().flush();
            err() << "glacelog-cli: " << gl::errorText(e) << "\n";
            err().flush();
            return 1;
        }
    }
    return usage();
}
