#include "Prompts.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>

namespace gl {

namespace {
Prompts *g_prompts = nullptr;
std::function<QString(const QString &)> g_wording;

QString worded(const QString &text) { return g_wording ? g_wording(text) : text; }
} // namespace

Prompts &prompts()
{
    if (!g_prompts) throw std::logic_error("no Prompts implementation installed");
    return *g_prompts;
}

void installPrompts(Prompts *p) { g_prompts = p; }

std::optional<QString> confirmChangedTarget(const QString &chosen, const QString &target)
{
    // With `log.db` on disk, typing `log` asks here, while typing `log.db` does not.
    if (target != chosen && QFileInfo::exists(target)) {
        const QString q = QStringLiteral("Il file %1 esiste già. Sostituirlo?").arg(QDir::toNativeSeparators(target));
        if (!prompts().question(q)) return std::nullopt;
    }
    return target;
}

void reportError(const std::exception &e) { prompts().errorReport(worded(errorText(e))); }
void reportError(const QString &text) { prompts().errorReport(worded(text)); }
void setErrorWording(std::function<QString(const QString &)> wording) { g_wording = std::move(wording); }

} // namespace gl
