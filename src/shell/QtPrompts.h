#pragma once
// The program's Prompts: real Qt dialogs.
#include "Prompts.h"

#include <memory>

class QFileDialog;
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
    std::optional<int> choice(const QString &title, const QString &prompt, const QStringList &items,
                              int current) override;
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
    // Every box of the program: its text quotes values from device files,
    // databases and servers, so it is shown as plain text (an `<img src=...>`
    // in a product code stays those characters) with bidi controls escaped.
    static std::unique_ptr<QMessageBox> plainBox(int icon, const QString &text, QWidget *parent);
    // The open and save dialogs openFile() and saveFile() show, not yet
    // shown: read-only (they cannot rename, delete or create anything).
    static std::unique_ptr<QFileDialog> openDialog(const FileDialogRequest &req, const QString &lastDir,
                                                   QWidget *parent);
    static std::unique_ptr<QFileDialog> saveDialog(const FileDialogRequest &req, QWidget *parent);

private:
    static std::unique_ptr<QFileDialog> fileDialog(const FileDialogRequest &req, const QString &directory,
                                                   QWidget *parent);
    QString lastOpenDir_;
};

} // namespace gl
