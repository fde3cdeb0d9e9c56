#include "QtPrompts.h"

#include "ShownText.h"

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
    // May be null when no window of the program is active; the dialog then opens without a parent.
    QWidget *w = QApplication::activeWindow();
    if (w && w->objectName() == QLatin1String("FRM_Splash")) return nullptr;
    return w;
}

// "Dati|*.db" -> "Dati (*.db)"
static QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken as label and pattern pairs: "Dati|*.db|Tutti|*.*" gives "Dati (*.db);;Tutti
    // (*.*)". A last label without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> QtPrompts::fileDialog(const FileDialogRequest &req, const QString &directory,
                                                   QWidget *parent)
{
    auto dlg = std::make_unique<QFileDialog>(parent, req.title, directory, qtFilter(req.filter));
    // A file dialog chooses a file and nothing else: Qt's own dialog would
    // otherwise rename, delete and create files and folders from its context
    // menu, which turns any dialog into a way round what the program refuses
    // to write. The platform's dialog does not honour the read-only option,
    // so Qt's is used always.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setOption(QFileDialog::ReadOnly, true);
    return dlg;
}

std::unique_ptr<QFileDialog> QtPrompts::openDialog(const FileDialogRequest &req, const QString &lastDir,
                                                   QWidget *parent)
{
    auto dlg = fileDialog(req, req.directory.isEmpty() ? lastDir : req.directory, parent);
    dlg->setFileMode(QFileDialog::ExistingFile);
    if (!req.proposedName.isEmpty()) dlg->selectFile(req.proposedName);
    return dlg;
}

std::unique_ptr<QFileDialog> QtPrompts::saveDialog(const FileDialogRequest &req, QWidget *parent)
{
    auto dlg = fileDialog(req, req.directory, parent);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setDefaultSuffix(req.defaultExt);
    if (!req.overwritePrompt) dlg->setOption(QFileDialog::DontConfirmOverwrite);
    if (!req.proposedName.isEmpty()) dlg->selectFile(req.proposedName);
    return dlg;
}

std::optional<QString> QtPrompts::openFile(const FileDialogRequest &req)
{
    const std::unique_ptr<QFileDialog> dlg = openDialog(req, lastOpenDir_, owner());
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return std::nullopt;
    const QString f = dlg->selectedFiles().first();
    lastOpenDir_ = QFileInfo(f).absolutePath();
    return f;
}

std::optional<QString> QtPrompts::saveFile(const FileDialogRequest &req)
{
    const std::unique_ptr<QFileDialog> dlg = saveDialog(req, owner());
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return std::nullopt;
    return dlg->selectedFiles().first();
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
    // Cancel gives nullopt, while OK on an empty field gives an empty string; callers can tell the
    // two apart.
    if (!ok) return std::nullopt;
    return t;
}

std::optional<int> QtPrompts::choice(const QString &title, const QString &prompt, const QStringList &items, int current)
{
    QInputDialog d(owner());
    d.setWindowTitle(title);
    d.setLabelText(prompt);
    d.setComboBoxItems(items);
    d.setComboBoxEditable(false);
    if (current >= 0 && current < items.size()) d.setTextValue(items[current]);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    const int chosen = int(items.indexOf(d.textValue()));
    if (chosen < 0) return std::nullopt;
    return chosen;
}

std::unique_ptr<QMessageBox> QtPrompts::plainBox(int icon, const QString &text, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Icon(icon), QApplication::applicationName(),
                                             escapedForDisplay(text), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtPrompts::message(const QString &text)
{
    const std::unique_ptr<QMessageBox> box = plainBox(QMessageBox::Information, text, owner());
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

bool QtPrompts::question(const QString &text)
{
    const std::unique_ptr<QMessageBox> box = plainBox(QMessageBox::Question, text, owner());
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> QtPrompts::defaultNoBox(const QString &text, const QString &yes, const QString &no,
                                                     QWidget *parent)
{
    auto box = plainBox(QMessageBox::Question, text, parent);
    box->addButton(yes, QMessageBox::YesRole);
    QPushButton *noButton = box->addButton(no, QMessageBox::NoRole);
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    return box;
}

bool QtPrompts::saidYes(const QMessageBox &box)
{
    // clickedButton() is null until a button has been chosen, which counts as no.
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
    const std::unique_ptr<QMessageBox> box = plainBox(QMessageBox::Critical, text, owner());
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

// The dialog stays the caller's, so its fields can still be read after it closes. The second
// argument is not used here.
bool QtPrompts::dialog(QDialog &d, const QString &) { return d.exec() == QDialog::Accepted; }

} // namespace gl
