#pragma once
// Errors travel as exceptions carrying a text for the user; the handler
// boundary of the window shows them in the general error report.
#include <QString>
#include <stdexcept>

namespace gl {

class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// The text of any exception, for the error report.
inline QString errorText(const std::exception &e)
{
    if (auto *u = dynamic_cast<const UserError *>(&e)) return u->text();
    return QString::fromUtf8(e.what());
}

} // namespace gl
