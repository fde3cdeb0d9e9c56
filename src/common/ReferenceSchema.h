#pragma once
// The reference database's schema (schema/Glacelog.sql), built into the
// program so that creating a database does not need the source tree.
#include <QString>

namespace gl {

QString referenceSchemaSql();

} // namespace gl
