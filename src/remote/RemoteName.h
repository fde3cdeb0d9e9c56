#pragma once
// Remote file names as the server sends them: bytes, in no promised encoding.
// They travel as bytes from the listing to the read request and the local
// file; only a name that can be a local file name on this system is fetched,
// and any name is shown escaped, so one name is always one line.
#include <QByteArray>
#include <QString>

namespace gl::remote {

// The name for the eyes: valid UTF-8 as it is, every other byte as \xNN and
// control characters as \n, \r, \t or \xNN (\u00NN for the C1 ones).
QString escapedName(const QByteArray &raw);

// Why `raw` cannot be the name of a file in `folder` (not valid in the local
// encoding, too long, holding a separator or a control character), or an
// empty text when it can. `.` and `..` never reach here.
QString localNameProblem(const QByteArray &raw, const QString &folder);

} // namespace gl::remote
