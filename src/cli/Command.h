#pragma once
// glacelog-cli commands register themselves: each cmd_<name>.cpp defines one
// static CliRegistrar, and main() dispatches on the first argument.
#include "ControlEscapes.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>
#include <string>

namespace gl::cli {

struct CliCommand {
    QString name;
    QString usage;                       // one line: "summary FOLDER"
    int (*run)(const QStringList &args); // args after the command name; returns the exit status
};

// Thrown for a wrong command line: main() prints the reason, when there is
// one, and the usage, and exits with 2.
struct UsageError : std::runtime_error {
    UsageError() : std::runtime_error("usage") {}
    explicit UsageError(const QString &why) : std::runtime_error("usage"), reason(why) {}
    QString reason;
};

struct CliRegistrar {
    explicit CliRegistrar(CliCommand c);
};

const QList<CliCommand> &commands();

QTextStream &out(); // stdout, UTF-8
QTextStream &err(); // stderr, UTF-8

// Writes bytes to stdout (after what out() holds); throws UserError when the
// write fails (a full disk, a closed pipe): output cut short is no success.
void writeOut(const char *data, size_t size);
inline void writeOut(const std::string &s) { writeOut(s.data(), s.size()); }

using gl::escapeControls; // control characters as escapes (ControlEscapes.h)
// `text` as stdout should print it: escaped when stdout is a terminal, as it
// is when the output goes to a file or a pipe.
QString forStdout(const QString &text);

} // namespace gl::cli
