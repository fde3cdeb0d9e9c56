#pragma once
// Signals whose default action would end the program without a word.

namespace gl {

// A file-size limit (ulimit -f) kills a process that writes past it with
// SIGXFSZ, leaving no message and no totals. Ignored, the write fails with
// EFBIG instead and is reported like any other write error. Called first
// thing in every main().
void ignoreFileSizeSignal();

} // namespace gl
