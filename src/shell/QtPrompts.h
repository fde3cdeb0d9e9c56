#pragma once
// The program's Prompts: real Qt dialogs.
#include "Prompts.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace gl {

class QtPrompts : public Prompts {
public:
    std::optional<QString> openFile(const FileDialogRequest &req) override;
    std::optional<QString> saveFile(const FileDialogRequest &req) override;
    std::optional<QString> openFolder(const FileDialogRequest &req) override;
    std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial,
                                     bool masked) override;
    void message(const QString &text) override;
    bool question(const QString &text) override;
    bool questionDefaultNo(const QString &text, const QString &yes, const QString &no) override;
    void errorReport(const QString &text) override;
    bool dialog(QDialog &d, const QString &name) override;

    // The box questionDefaultNo() shows, not yet shown, and whether its
    // user answered yes: apart, so a test can work the real box.
    static std::unique_ptr<QMessageBox> defaultNoBox(const QString &text, const QString &yes, const QString &no,
                                                     QWidget *parent);
    static bool saidYes(const QMessageBox &box);

private:
    QString lastOpenDir_;
};

} // namespace gl
