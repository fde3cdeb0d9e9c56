#pragma once
// glacelog-cli commands register themselves: each cmd_<name>.cpp defines one
// static CliRegistrar, and main() dispatches on the first argument.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>

namespace gl::cli {

struct CliCommand {
    QString name;
    QString usage; // one line: "summary FOLDER"
    int (*run)(const QStringList &args); // args after the command name; returns the exit status
};

// Thrown for a wrong command line: main() prints the usage and exits with 2.
struct UsageError : std::runtime_error {
    UsageError() : std::runtime_error("usage") {}
};

struct CliRegistrar {
    explicit CliRegistrar(CliCommand c);
};

const QList<CliCommand> &commands();

QTextStream &out(); // stdout, UTF-8
QTextStream &err(); // stderr, UTF-8

} // namespace gl::cli
