#pragma once
// A Prompts implementation for tests: answers come from a queue the test
// fills, and every question asked is recorded for the test to check.
#include "Prompts.h"

#include <QList>
#include <deque>
#include <functional>

namespace gl {

class ScriptedPrompts : public Prompts {
public:
    enum class Kind { OpenFile, SaveFile, InputText, Choice, Message, Question, ErrorReport, Dialog };
    struct Asked {
        Kind kind;
        QString text;           // prompt, message or error text; the dialog's name
        FileDialogRequest file; // for the two file dialogs
        bool masked = false;    // for InputText
        QStringList items;      // for Choice: what was offered
        int current = -1;       // for Choice: the proposal
    };

    // Answers are taken in order; a dialog with no answer queued is cancelled
    // (questions answer no), so a forgotten answer cannot hang a test.
    void answerFile(const QString &path) { files_.push_back(path); }
    void cancelFile() { files_.push_back(std::nullopt); }
    void answerText(const QString &t) { texts_.push_back(t); }
    void cancelText() { texts_.push_back(std::nullopt); }
    void answerQuestion(bool yes) { answers_.push_back(yes); }
    // A choice answered by the index of an item, or cancelled; with none
    // queued the proposal is taken, as a user pressing Enter would.
    void answerChoice(int index) { choices_.push_back(index); }
    void cancelChoice() { choices_.push_back(std::nullopt); }
    // The program's own dialogs: an answer works the dialog as the user would
    // and says whether it was accepted; with none queued the dialog is
    // cancelled without being shown.
    using DialogAnswer = std::function<bool(QDialog &)>;
    void answerDialog(DialogAnswer a) { dialogs_.push_back(std::move(a)); }

    const QList<Asked> &asked() const { return asked_; }
    QList<Asked> askedOf(Kind k) const;
    QStringList messages() const { return textsOf(Kind::Message); }
    QStringList errors() const { return textsOf(Kind::ErrorReport); }
    QStringList questions() const { return textsOf(Kind::Question); }
    QStringList dialogs() const { return textsOf(Kind::Dialog); }
    void clear();

    std::optional<QString> openFile(const FileDialogRequest &req) override;
    std::optional<QString> saveFile(const FileDialogRequest &req) override;
    std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial,
                                     bool masked) override;
    std::optional<int> choice(const QString &title, const QString &prompt, const QStringList &items,
                              int current) override;
    void message(const QString &text) override;
    bool question(const QString &text) override;
    void errorReport(const QString &text) override;
    bool dialog(QDialog &d, const QString &name) override;

private:
    QStringList textsOf(Kind k) const;
    QList<Asked> asked_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> texts_;
    std::deque<bool> answers_;
    std::deque<std::optional<int>> choices_;
    std::deque<DialogAnswer> dialogs_;
};

} // namespace gl
