#pragma once
// Worksheet names for an export: formed from the file's base name and made
// acceptable to spreadsheet programs. libxlsxwriter's own check lets an
// empty name and "History" (reserved by Excel) through, so the rules are
// applied here in full.
#include <QString>
#include <QStringList>

namespace gl::views {

constexpr int kMaxSheetNameLength = 31;

// The base name made valid: each of []:*?/\ becomes "_", leading and
// trailing apostrophes are dropped, the result is cut to 31 characters
// (never inside a surrogate pair); an empty result or "History" (any letter
// case) becomes `fallback` / "History_".
QString validSheetName(const QString &baseName, const QString &fallback = QStringLiteral("Export"));

// The name of the n-th sheet (n >= 2) that continues `first`: "<first> (n)",
// the first part shortened so that the whole stays within 31 characters.
QString continuationSheetName(const QString &first, int n);

// Whether a spreadsheet program accepts `name` as a sheet name.
bool isValidSheetName(const QString &name);

} // namespace gl::views
