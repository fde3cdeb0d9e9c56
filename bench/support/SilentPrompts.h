#pragma once
// Prompts for a benchmark that runs the window: every dialog is cancelled, and
// messages and errors go to stderr, so nothing waits for a person.
#include "Prompts.h"

#include <cstdio>

namespace gl::bench {

struct SilentPrompts : gl::Prompts {
    std::optional<QString> openFile(const gl::FileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const gl::FileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    void message(const QString &t) override { std::fprintf(stderr, "message: %s\n", qPrintable(t)); }
    bool question(const QString &) override { return false; }
    void errorReport(const QString &t) override { std::fprintf(stderr, "error: %s\n", qPrintable(t)); }
    bool dialog(QDialog &, const QString &) override { return false; }
};

} // namespace gl::bench
