#pragma once
// SQLite reads a damaged b-tree without a word as long as each page it
// visits looks like a page: a root replaced by one of its leaves reads as
// that leaf's few rows, a leaf referenced twice reads its rows twice, a write
// left half-done reads as whatever the pages now hold. This looks at the
// whole structure first.
#include "Sqlite.h"

namespace gl::devicelog {

// Throws UserError ("database disk image is malformed (<what SQLite found>)")
// when the file's b-trees do not hold together.
void requireSoundStructure(sql::Connection &conn);

} // namespace gl::devicelog
