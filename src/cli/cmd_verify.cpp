// glacelog-cli verify FILE.pdf [--refdb FILE]: is this report one the
// program wrote, and is it still as it was written? The register in the
// reference database keeps every report's hash and size; the PDF names its
// row.
#include "ReportRegister.h"
#include "RecordArgs.h"
#include "Command.h"

#include <QDir>

namespace gl::cli {
namespace {

int runVerify(const QStringList &args)
{
    const RecordArgs ra = parseRecordArgs(args);
    const QString &file = ra.operand, &refdb = ra.refdb;
    if (file.isEmpty()) throw UsageError();
    const auto conn = openReferenceDb(referenceFileOrDefault(refdb));
    record::ReportRegister reg(*conn);
    const record::FileVerdict v = record::verifyFile(reg, file);
    const QString name = QDir::toNativeSeparators(file);
    switch (v.kind) {
    case record::FileVerdict::Unchanged:
        out() << forStdout(name) << ": registered as " << v.id << " on " << forStdout(v.generatedAt) << ", unchanged\n";
        return 0;
    case record::FileVerdict::Changed:
        err() << "glacelog-cli: " << escapeControls(name) << ": registered as " << v.id << " on "
              << escapeControls(v.generatedAt) << ", changed since it was registered"
              << (v.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(escapeControls(v.detail))) << "\n";
        return 1;
    case record::FileVerdict::NotRegistered:
        break;
    }
    err() << "glacelog-cli: " << escapeControls(name) << ": not in the register\n";
    return 1;
}

const CliRegistrar reg({QStringLiteral("verify"), QStringLiteral("verify FILE.pdf [--refdb FILE]"), &runVerify});

} // namespace
} // namespace gl::cli
