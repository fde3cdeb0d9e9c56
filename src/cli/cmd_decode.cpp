// glacelog-cli decode CODE --family FAMILY --lang LANG [--refdb FILE]
// Prints the grouped binary text of CODE, then each message the reference
// database holds for its set bits, one per line: the Test page's decoding.
#include "Command.h"
#include "Errors.h"
#include "EventDecoding.h"
#include "RefStatements.h"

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
    gl::sql::Connection conn(QStringLiteral("SQLConnection"));
    gl::refdb::setConnectionParams(conn, refdb);
    gl::sql::Statement qryCercaErrori(conn, gl::refdb::sqlCercaErrori());
    const QString decoded = gl::events::DecodificoErrore(qryCercaErrori, lang, family, value);
    auto &out = gl::cli::out();
    out << gl::events::IntToBin(uint32_t(value)) << "\n";
    const QString lines = gl::events::memoEntry(decoded);
    if (!decoded.isEmpty()) out << lines << "\n";
    return 0;
}

const gl::cli::CliRegistrar reg({QStringLiteral("decode"),
                                 QStringLiteral("decode CODE --family FAMILY --lang LANG [--refdb FILE]"), &runDecode});

} // namespace
