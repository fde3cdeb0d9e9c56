// glacelog-cli decode CODE --family FAMILY --lang LANG [--refdb FILE]
// Prints the grouped binary text of CODE, then each message the reference
// database holds for its set bits, one per line: the Test page's decoding.
#include "Command.h"
#include "Errors.h"
#include "EventDecoding.h"
#include "RefStatements.h"

#include <QDir>
#include <QFileInfo>

namespace {

int runDecode(const QStringList &args)
{
    QString code, family, lang, refdb = QString::fromLatin1(gl::refdb::kReferenceFile);
    bool haveCode = false, haveFamily = false, haveLang = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size()) throw gl::cli::UsageError();
            return args[++i];
        };
        if (a == QLatin1String("--family")) family = value(), haveFamily = true;
        else if (a == QLatin1String("--lang")) lang = value(), haveLang = true;
        else if (a == QLatin1String("--refdb")) refdb = value();
        else if (!haveCode && (!a.startsWith(QLatin1String("--")) || a.size() == 2)) code = a, haveCode = true;
        else throw gl::cli::UsageError();
    }
    if (!haveCode || !haveFamily || !haveLang) throw gl::cli::UsageError();
    const int32_t value = gl::events::parseEventCode(code);
    // Unlike the window, a command line never creates a missing reference
    // database: a mistyped path would leave an empty file behind.
    if (!QFileInfo(refdb).isFile()) throw gl::UserError(QStringLiteral("Reference database not found: %1").arg(refdb));
    // It only reads: opened read-only, without the window's pragmas (which
    // would switch a WAL-mode file back to a rollback journal).
    gl::sql::Connection conn(QStringLiteral("SQLConnection"), gl::sql::Connection::Mode::ReadOnly);
    gl::refdb::setConnectionParams(conn, refdb);
    gl::sql::Statement qryCercaErrori(conn, gl::refdb::sqlCercaErrori());
    QString decoded;
    try {
        decoded = gl::events::decodeEventCode(qryCercaErrori, lang, family, value);
    } catch (const gl::UserError &e) {
        throw gl::UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(refdb), e.text()));
    }
    auto &out = gl::cli::out();
    out << gl::events::IntToBin(uint32_t(value)) << "\n";
    // The messages are the reference database's texts: on a terminal, none may drive it.
    const QStringList lines = gl::events::memoEntry(decoded).split(QLatin1Char('\n'));
    if (!decoded.isEmpty())
        for (const QString &l : lines) out << gl::cli::forStdout(l) << "\n";
    return 0;
}

const gl::cli::CliRegistrar reg({QStringLiteral("decode"),
                                 QStringLiteral("decode CODE --family FAMILY --lang LANG [--refdb FILE]"), &runDecode});

} // namespace
