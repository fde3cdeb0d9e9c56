#include "QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace gl {

// The window a dialog belongs to: the active one, but never the splash (it
// is destroyed at the end of start-up and would take the dialog with it).
static QWidget *owner()
{
    QWidget *w = QApplication::activeWindow();
    if (w && w->objectName() == QLatin1String("FRM_Splash")) return nullptr;
    return w;
}

// "Dati|*.db" -> "Dati (*.db)"
static QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}

std::optional<QString> QtPrompts::openFile(const FileDialogRequest &req)
{
    QFileDialog dlg(owner(), req.title, req.directory.isEmpty() ? lastOpenDir_ : req.directory, qtFilter(req.filter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!req.proposedName.isEmpty()) dlg.selectFile(req.proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    const QString f = dlg.selectedFiles().first();
    lastOpenDir_ = QFileInfo(f).absolutePath();
    return f;
}

std::optional<QString> QtPrompts::saveFile(const FileDialogRequest &req)
{
    QFileDialog dlg(owner(), req.title, req.directory, qtFilter(req.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(req.defaultExt);
    if (!req.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setOption(QFileDialog::DontUseNativeDialog, false);
    if (!req.proposedName.isEmpty()) dlg.selectFile(req.proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtPrompts::openFolder(const FileDialogRequest &req)
{
    QFileDialog dlg(owner(), req.title, req.directory);
    dlg.setFileMode(QFileDialog::Directory);
    // Choosing a folder must not let the dialog rename or delete anything.
    dlg.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtPrompts::inputText(const QString &title, const QString &prompt, const QString &initial,
                                            bool masked)
{
    bool ok = false;
    const QString t =
        QInputDialog::getText(owner(), title, prompt, masked ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return t;
}

void QtPrompts::message(const QString &text)
{
    QMessageBox::information(owner(), QApplication::applicationName(), text);
}

bool QtPrompts::question(const QString &text)
{
    return QMessageBox::question(owner(), QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> QtPrompts::defaultNoBox(const QString &text, const QString &yes, const QString &no,
                                                     QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QApplication::applicationName(), text,
                                             QMessageBox::NoButton, parent);
    box->addButton(yes, QMessageBox::YesRole);
    QPushButton *noButton = box->addButton(no, QMessageBox::NoRole);
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    return box;
}

bool QtPrompts::saidYes(const QMessageBox &box)
{
    return box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::YesRole;
}

bool QtPrompts::questionDefaultNo(const QString &text, const QString &yes, const QString &no)
{
    const std::unique_ptr<QMessageBox> box = defaultNoBox(text, yes, no, owner());
    box->exec();
    return saidYes(*box);
}

void QtPrompts::errorReport(const QString &text)
{
    QMessageBox::critical(owner(), QApplication::applicationName(), text);
}

bool QtPrompts::dialog(QDialog &d, const QString &) { return d.exec() == QDialog::Accepted; }

} // namespace gl
