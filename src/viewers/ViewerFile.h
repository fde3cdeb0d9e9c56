#pragma once
// Pointing an auxiliary viewer at a file: its connection is re-pointed, its
// reader walks the table in order of the ordering field, and the model takes
// the rows. The file is opened read-only and never created or changed.
#include <QString>

namespace gl::sql {
class Connection;
class TableReader;
}

namespace gl::viewers {

class ViewerModel;

// Closes the reader and the connection, gives the connection the parameters
// "DriverID=SQLite" and "Database=<path>", opens both and loads the model.
// On failure (no such file, not a database, no such table, no ordering
// field) the reader and connection are left closed, the model empty, and the
// error is thrown with its text.
void openViewerFile(sql::Connection &conn, sql::TableReader &reader, ViewerModel &model, const QString &path);

} // namespace gl::viewers
