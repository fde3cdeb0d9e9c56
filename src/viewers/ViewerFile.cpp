/*
 * Moves a viewer to another file: everything is closed and emptied first, then connection, reader
 * and model are brought up in that order, as the rows flow through them.
 */
#include "ViewerFile.h"

#include "Errors.h"
#include "Sqlite.h"
#include "ViewerModel.h"

#include <QFileInfo>

namespace gl::viewers {

void openViewerFile(sql::Connection &conn, sql::TableReader &reader, ViewerModel &model, const QString &path)
{
    reader.deactivate();
    conn.close();
    model.clear();
    // Tested after the teardown, so this error too leaves the model empty.
    if (conn.mode() != sql::Connection::Mode::ReadOnly)
        throw std::logic_error("viewer files must be opened read-only"); // a viewer never changes its file
    conn.params() = {QStringLiteral("DriverID=SQLite"),
                     QStringLiteral("Database=") + QFileInfo(path).absoluteFilePath()};
    try {
        conn.open();
        reader.setTable(model.layout().table);
        reader.activate();
        model.load(reader);
    } catch (...) {
        reader.deactivate();
        conn.close();
        model.clear();
        throw;
    }
}

} // namespace gl::viewers
