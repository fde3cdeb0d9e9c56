#pragma once
// What was done about an episode: notes kept in the reference database
// Glacelog.db, table `episode_notes` (created when missing; the program's
// other tables are left as they are). A note is keyed by the cabinet's product
// code (the folder's name when it has none), the episode's kind (its CLI
// name, "high_A") and its start ("YYYY-MM-DD HH:MM:SS"), and says the cause,
// the corrective action, the decision about the product, who wrote it and
// when.
//
// The table is append-only: a change is a new note that supersedes the one
// in force, a withdrawal a note that says so, and nothing is ever updated or
// deleted. Each row carries the hash chain of Chain.h, so `verify()` tells
// when the table was changed by anything else.
#include "Chain.h"
#include "Sqlite.h"

#include <QString>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace gl::record {

enum class Decision { None, Released, Discarded, Pending };

// "released", "discarded", "pending"; empty for none.
QString decisionName(Decision d);
// The names above ("" is none); nullopt for any other text.
std::optional<Decision> decisionFromName(QStringView name);
// "rilasciato", "scartato", "in attesa"; empty for none. Italian: shown through the dictionary.
QString decisionLabel(Decision d);

struct Note {
    int64_t id = 0;
    QString product; // product code, or the folder's name
    QString kind;    // the episode kind's name
    QString start;   // the episode's start, "YYYY-MM-DD HH:MM:SS"
    QString cause, action;
    Decision decision = Decision::None;
    QString by;             // who wrote it
    QString at;             // when, "YYYY-MM-DD HH:MM:SS" (local time)
    int64_t supersedes = 0; // the note it replaces; 0 when none
    bool withdrawn = false; // the note withdraws the one it supersedes: no note in force
    QByteArray prev, hash;
};

// The key of an episode's notes.
struct EpisodeKey {
    QString product, kind, start;
    bool operator<(const EpisodeKey &o) const
    {
        return std::tie(product, kind, start) < std::tie(o.product, o.kind, o.start);
    }
    bool operator==(const EpisodeKey &o) const = default;
};
inline EpisodeKey keyOf(const Note &n) { return {n.product, n.kind, n.start}; }

// The notes in force of one product, by kind and start.
using NotesInForce = std::map<EpisodeKey, Note>;

// The product a cabinet's notes are kept under: its product code, or the
// name of its folder when it has none.
QString productKey(const std::optional<QString> &productCode, const QString &folder);

// What a new note says; `supersedes` 0 means "the note in force, if any".
struct NewNote {
    EpisodeKey key;
    QString cause, action;
    Decision decision = Decision::None;
    QString by;
    int64_t supersedes = 0;
    bool withdraw = false;
};

class NoteStore {
public:
    // `conn` is the reference database's connection (opened when closed).
    explicit NoteStore(sql::Connection &conn);

    static QString tableName() { return QStringLiteral("episode_notes"); }

    // Appends a note at the end of the chain and returns it. Throws UserError
    // when it cannot: no name, a withdrawal with nothing in force, a
    // `supersedes` that is not the episode's note in force.
    Note add(const NewNote &n);

    // Every note, in id order (no check).
    std::vector<Note> all();
    // The notes in force of `product`, or of every product when empty.
    NotesInForce inForce(const QString &product = {});
    // The episode's note in force.
    std::optional<Note> inForce(const EpisodeKey &key);

    // The whole chain checked.
    ChainCheck verify();
    // Hash of the last note (zeroHash() when there is none), as the chain has it.
    QByteArray lastHash();

    // The canonical fields of a note (every one but `prev`).
    static std::vector<ChainField> fields(const Note &n);

private:
    void ensureTable();
    sql::Connection &conn_;
};

// The notes in force when the chain is left out of account: the last note of
// each key, unless that one withdraws.
NotesInForce notesInForce(const std::vector<Note> &notes, const QString &product = {});

// Whether the database has the table (looked up, never created).
bool tableExists(sql::Connection &conn, const QString &table);

// Current local time as "YYYY-MM-DD HH:MM:SS".
QString nowText();

// A transaction on the reference database, rolled back unless committed:
// appends that compute their number and their link from the last row must
// not interleave with another writer's.
class WriteTransaction {
public:
    explicit WriteTransaction(sql::Connection &conn);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    sql::Connection &conn_;
    bool done_ = false;
};

} // namespace gl::record
