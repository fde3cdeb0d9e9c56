#pragma once
// Rewrites a zip package (the workbook libxlsxwriter assembled) into a new
// file, copying its parts as they are except the ones given anew, which are
// streamed in as raw deflate blocks that were compressed independently (on
// worker threads, as pigz does): each block a deflate stream of its own ended
// by a sync flush, the part's last one finished, the part's CRC-32 combined
// from the blocks'. Sizes past 4 GB use the zip64 records, only where needed.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gl::views {

struct DeflatedBlock {
    std::string data;  // raw deflate
    uint32_t crc = 0;  // of the uncompressed bytes
    uint64_t size = 0; // uncompressed
};

// `raw` compressed at the library's level; `last` ends the part's stream.
DeflatedBlock deflateBlock(const std::string &raw, bool last);

class ZipSplice {
public:
    struct Entry {
        QByteArray name;
        uint16_t versionMadeBy = 0, flags = 0, method = 0, time = 0, date = 0, internal = 0;
        uint32_t external = 0, crc = 0;
        uint64_t packed = 0, size = 0, offset = 0;
        bool zip64Sizes = false; // given in a zip64 record whatever they are
    };
    // `fail` throws with the reason; it is called for every error.
    ZipSplice(const QString &from, const QString &to, std::function<void(const QString &)> fail);

    const std::vector<Entry> &entries() const { return in_; }
    // A (small) part of the package read, inflated.
    QByteArray content(const Entry &e);
    void copy(const Entry &e);

    // A part written anew under e's name, from blocks given in order, the
    // last one finished. `mayPass4G`: the part may reach 4 GB (it then gets
    // zip64 sizes in its local header).
    void beginPart(const Entry &e, bool mayPass4G);
    void addBlock(const DeflatedBlock &b);
    void endPart();

    // The central directory; the file is complete and closed after it.
    void finish();

private:
    void write(const char *p, qint64 n);
    void write(const QByteArray &b) { write(b.constData(), b.size()); }
    void readAt(uint64_t at, char *p, qint64 n);
    uint64_t dataStart(const Entry &e);

    std::function<void(const QString &)> fail_;
    QFile src_, out_;
    std::vector<Entry> in_, written_;
    uint64_t pos_ = 0;
    // The part being streamed.
    Entry part_;
    uint64_t headerAt_ = 0;
    bool localZip64_ = false;
    QByteArray buffer_;
};

} // namespace gl::views
