#pragma once
// The register of the reports written: one row per PDF in the reference
// database, table `report_register` (created when missing), append-only with
// the hash chain of Chain.h. A row records the file's name, the SHA-256 and
// size of the file as written, when, for which cabinet and range, judged by
// which limits, delay and mode, the report's scope, its reviewer and the hash
// the note chain had then. The PDF carries its row's number in its metadata,
// so a changed copy is still recognised as the report it was.
#include "Chain.h"
#include "Sqlite.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace gl::record {

class WriteTransaction;

// What a report says about itself, before it is written.
struct ReportFacts {
    QString productCode;
    QString from, to; // the range, "YYYY-MM-DD"
    QString limits;   // the limits or profile it judged by
    int64_t delayS = 0;
    QString delayMode; // "single" | "cumulative"
    QString scope;     // "summary" | "alarms" | "full"; empty when the report has none
    QString reviewer;
};

struct RegisterRow {
    int64_t id = 0;
    QString file; // file name, no folder
    QByteArray sha256;
    int64_t size = 0;
    QString generatedAt; // "YYYY-MM-DD HH:MM:SS"
    ReportFacts facts;
    QByteArray notesHash; // the note chain's last hash when the report was written
    QByteArray prev, hash;
};

// The XMP packet of a report's PDF: title, creator and the register number
// (`glacelog:RegisterId`), as QPdfWriter::setDocumentXmpMetadata takes it.
QByteArray reportXmp(const QString &title, const QString &creator, int64_t registerId);
// The register number a PDF's bytes carry; nullopt when none.
std::optional<int64_t> registerIdInPdf(const QByteArray &pdf);

class ReportRegister {
public:
    explicit ReportRegister(sql::Connection &conn);
    ~ReportRegister(); // an unfinished registration is dropped
    static QString tableName() { return QStringLiteral("report_register"); }

    // Starts a registration: the write lock is taken, and the number the
    // next row will have is known (it goes into the PDF). Only one at a time.
    int64_t begin();
    // Appends the row of the file written at `writtenPath` (whose name will
    // be `fileName`), under the number begin() gave. Throws UserError.
    RegisterRow record(const QString &fileName, const QString &writtenPath, const QString &generatedAt,
                       const ReportFacts &facts);
    // Makes the row permanent (after the file took its place); without it the row is dropped.
    void commit();
    void abandon();

    std::vector<RegisterRow> all();
    ChainCheck verify();
    static std::vector<ChainField> fields(const RegisterRow &r);

private:
    void ensureTable();
    sql::Connection &conn_;
    std::optional<int64_t> reserved_;
    std::unique_ptr<WriteTransaction> tx_; // from begin() to commit() or abandon()
};

// The note chain checked (NoteStore::verify), and then against the register:
// every report keeps the hash the chain ended with when it was written, so
// notes cut off the end of the chain are missed there.
ChainCheck verifyNotes(sql::Connection &conn);

// What `glacelog-cli verify` says about a file.
struct FileVerdict {
    enum Kind { Unchanged, Changed, NotRegistered } kind = NotRegistered;
    int64_t id = 0;      // the row, when there is one
    QString generatedAt; // its date
    QString detail;      // why it is changed (a broken register row), in the core's English
};
FileVerdict verifyFile(ReportRegister &reg, const QString &path);

} // namespace gl::record
