#pragma once
// Every dialog the program shows goes through Prompts: the window installs
// the Qt implementation, tests install ScriptedPrompts, so no modal box can
// surprise a test run.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class QDialog;

namespace gl {

struct FileDialogRequest {
    QString title;
    QString filter;              // "Dati|*.db": description, bar, pattern (as the window states it)
    QString defaultExt;          // without dot; added to a name typed without extension
    QString proposedName;        // file name or path proposed
    QString directory;           // start folder, empty for the last one used
    bool overwritePrompt = true; // save dialogs ask before replacing a file
};

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual std::optional<QString> openFile(const FileDialogRequest &req) = 0;
    virtual std::optional<QString> saveFile(const FileDialogRequest &req) = 0;
    // An existing folder (`req.directory` the one proposed). Scripted answers
    // come from the same list as the files'.
    virtual std::optional<QString> openFolder(const FileDialogRequest &req) { return openFile(req); }
    // Modal text input: nullopt on cancel. `masked` shows typed characters as bullets.
    virtual std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial,
                                             bool masked) = 0;
    // One of `items` (their index), `current` proposed; nullopt on cancel.
    // Without an implementation of its own, the proposal is taken as it is.
    virtual std::optional<int> choice(const QString &title, const QString &prompt, const QStringList &items,
                                      int current)
    {
        (void)title;
        (void)prompt;
        (void)items;
        return current;
    }
    virtual void message(const QString &text) = 0;  // plain box with OK
    virtual bool question(const QString &text) = 0; // yes / no; true for yes
    // A yes / no question whose safe answer is no: the no button is the
    // default, so Enter and Escape both refuse. `yes` and `no` are the button
    // captions in the language the window shows. Scripted answers go through question().
    virtual bool questionDefaultNo(const QString &text, const QString &yes, const QString &no)
    {
        (void)yes;
        (void)no;
        return question(text);
    }
    virtual void errorReport(const QString &text) = 0; // the general error report
    // One of the program's own dialogs (the site choice), shown modal; true
    // when the user accepted it. `name` is the dialog's object name.
    virtual bool dialog(QDialog &d, const QString &name) = 0;
};

// The installed implementation (the window's or a test's). Never null once
// the program or a test has started.
Prompts &prompts();
void installPrompts(Prompts *p);

// A save dialog asked before replacing the name typed (`chosen`); when the
// file written is another one (`target`, an extension added or replaced)
// that exists, the user is asked here. nullopt: not to be replaced.
std::optional<QString> confirmChangedTarget(const QString &chosen, const QString &target);

// The general error report: the single place where an error that a command
// did not catch itself is shown.
void reportError(const std::exception &e);
void reportError(const QString &text);
// How the error report words a text: the window installs the wording of its
// language (shownErrorText through its dictionary); without one (glacelog-cli,
// logic tests) a text is reported as it stands. An empty function removes it.
void setErrorWording(std::function<QString(const QString &)> wording);

// Runs a handler body and reports anything it throws; returns false when it threw.
template <class F>
bool guarded(F &&body)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        reportError(e);
        return false;
    }
}

} // namespace gl
