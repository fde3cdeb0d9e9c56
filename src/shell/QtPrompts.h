#pragma once
// The program's Prompts: real Qt dialogs.
#include "Prompts.h"

namespace gl {

class QtPrompts : public Prompts {
public:
    std::optional<QString> openFile(const FileDialogRequest &req) override;
    std::optional<QString> saveFile(const FileDialogRequest &req) override;
    std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial,
                                     bool masked) override;
    void message(const QString &text) override;
    bool question(const QString &text) override;
    bool questionDefaultNo(const QString &text, const QString &yes, const QString &no) override;
    void errorReport(const QString &text) override;
    bool dialog(QDialog &d, const QString &name) override;

private:
    QString lastOpenDir_;
};

} // namespace gl
