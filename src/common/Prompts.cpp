#include "Prompts.h"

#include "Errors.h"

namespace gl {

namespace {
Prompts *g_prompts = nullptr;
}

Prompts &prompts()
{
    if (!g_prompts) throw std::logic_error("no Prompts implementation installed");
    return *g_prompts;
}

void installPrompts(Prompts *p) { g_prompts = p; }

void reportError(const std::exception &e) { prompts().errorReport(errorText(e)); }
void reportError(const QString &text) { prompts().errorReport(text); }

} // namespace gl
