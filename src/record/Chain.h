#pragma once
// The hash chain that makes the program's append-only tables (the episode
// notes, the report register) show any change made to them outside the
// program. Every row has a canonical text: its fields in a fixed order, each
// as `name:length:value` and a line feed, where length is the value's size in
// bytes of UTF-8 and the last field, `prev`, is the hash of the row before it
// (64 zeros for the first). A row's hash is the SHA-256 of its canonical text,
// in lower-case hex. So a row edited no longer matches its hash, and a row
// deleted, or a hash recomputed, breaks the link of the row after it. The
// README spells the texts out for tools that verify a chain on their own.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace gl::record {

// The hash a first row links to.
QByteArray zeroHash();

// One field of a row's canonical text: its name and its value as text
// (integers in decimal, texts as stored).
using ChainField = std::pair<QString, QString>;

// The canonical text: a first line "glacelog-chain 1 <table>", then each field
// as `name:length:value\n`, then `prev:64:<prevHash>\n`.
QByteArray canonicalText(const QString &table, const std::vector<ChainField> &fields, const QByteArray &prevHash);

// SHA-256 of the canonical text, lower-case hex.
QByteArray chainHash(const QString &table, const std::vector<ChainField> &fields, const QByteArray &prevHash);

// SHA-256 of bytes, lower-case hex.
QByteArray sha256Hex(const QByteArray &bytes);

// Where a chain first fails: empty when it holds.
struct ChainCheck {
    int rows = 0;        // rows read
    int64_t badId = 0;   // the first row whose text or link does not match; 0 when none
    QString fault;       // what is wrong with it, in the core's English; empty when none
    QByteArray lastHash; // hash of the last row (zeroHash() for an empty table)
    bool intact() const { return fault.isEmpty(); }
};

// Walks rows in id order. `next` gives each row's id, fields, stored
// previous hash and stored hash (false at the end); ids run 1, 2, 3, ...
// with none left out.
struct ChainRow {
    int64_t id = 0;
    std::vector<ChainField> fields;
    QByteArray prev, hash;
};
ChainCheck checkChain(const QString &table, const QString &rowWord, const std::vector<ChainRow> &rows);

// The rows a store read (each with its id, prev and hash), checked as a
// chain; `fieldsOf` gives a row's canonical fields.
template <class Stored, class FieldsOf>
ChainCheck checkStoredChain(const QString &table, const QString &rowWord, const std::vector<Stored> &stored,
                            FieldsOf &&fieldsOf)
{
    std::vector<ChainRow> rows;
    for (const Stored &s : stored) rows.push_back({s.id, fieldsOf(s), s.prev, s.hash});
    return checkChain(table, rowWord, rows);
}

// The hash a row appended after `stored` links to.
template <class Stored>
QByteArray nextPrevHash(const std::vector<Stored> &stored)
{
    return stored.empty() ? zeroHash() : stored.back().hash;
}

} // namespace gl::record
