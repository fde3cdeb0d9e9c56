#include "ProcessSignals.h"

#include <csignal>

namespace gl {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace gl
