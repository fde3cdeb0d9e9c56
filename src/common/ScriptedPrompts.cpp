#include "ScriptedPrompts.h"

namespace gl {

QList<ScriptedPrompts::Asked> ScriptedPrompts::askedOf(Kind k) const
{
    QList<Asked> out;
    for (const auto &a : asked_)
        if (a.kind == k) out.append(a);
    return out;
}

QStringList ScriptedPrompts::textsOf(Kind k) const
{
    QStringList out;
    for (const auto &a : asked_)
        if (a.kind == k) out.append(a.text);
    return out;
}

void ScriptedPrompts::clear()
{
    asked_.clear();
    files_.clear();
    texts_.clear();
    answers_.clear();
    choices_.clear();
    dialogs_.clear();
}

// An empty queue and a queued cancel both give nullopt, but only the cancel uses up an entry.
static std::optional<QString> take(std::deque<std::optional<QString>> &q)
{
    std::optional<QString> v;
    if (!q.empty()) {
        v.swap(q.front());
        q.pop_front();
    }
    return v;
}

std::optional<QString> ScriptedPrompts::openFile(const FileDialogRequest &req)
{
    asked_.append({Kind::OpenFile, req.title, req, false});
    return take(files_);
}

std::optional<QString> ScriptedPrompts::saveFile(const FileDialogRequest &req)
{
    asked_.append({Kind::SaveFile, req.title, req, false});
    return take(files_);
}

std::optional<QString> ScriptedPrompts::inputText(const QString &title, const QString &prompt, const QString &,
                                                  bool masked)
{
    // The prompt takes `text`, so the title travels in the file request; the initial text is not
    // recorded.
    Asked a{Kind::InputText, prompt, {}, masked};
    a.file.title = title;
    asked_.append(a);
    return take(texts_);
}

std::optional<int> ScriptedPrompts::choice(const QString &title, const QString &prompt, const QStringList &items,
                                           int current)
{
    Asked a{Kind::Choice, prompt, {}, false};
    a.file.title = title;
    a.items = items;
    a.current = current;
    asked_.append(a);
    if (choices_.empty()) return current;
    const std::optional<int> v = choices_.front();
    choices_.pop_front();
    return v;
}

void ScriptedPrompts::message(const QString &text) { asked_.append({Kind::Message, text, {}, false}); }

bool ScriptedPrompts::question(const QString &text)
{
    asked_.append({Kind::Question, text, {}, false});
    if (answers_.empty()) return false;
    const bool v = answers_.front();
    answers_.pop_front();
    return v;
}

void ScriptedPrompts::errorReport(const QString &text) { asked_.append({Kind::ErrorReport, text, {}, false}); }

bool ScriptedPrompts::dialog(QDialog &d, const QString &name)
{
    asked_.append({Kind::Dialog, name, {}, false});
    if (dialogs_.empty()) return false;
    // Taken off the queue before it runs, so an answer that opens another dialog gets the next
    // entry, not itself again.
    const DialogAnswer answer = std::move(dialogs_.front());
    dialogs_.pop_front();
    return answer(d);
}

} // namespace gl
