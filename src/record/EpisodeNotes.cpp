#include "EpisodeNotes.h"

#include "Errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDir>

namespace gl::record {

namespace {

// Each decision's name (stored, and what the command line prints and takes)
// and its Italian label; none for Decision::None.
struct DecisionTexts {
    Decision decision;
    QStringView name, label;
};
constexpr DecisionTexts kDecisionTexts[] = {{Decision::Released, u"released", u"rilasciato"},
                                            {Decision::Discarded, u"discarded", u"scartato"},
                                            {Decision::Pending, u"pending", u"in attesa"}};

const DecisionTexts *textsOf(Decision d)
{
    for (const DecisionTexts &t : kDecisionTexts)
        if (t.decision == d) return &t;
    return nullptr;
}

} // namespace

QString decisionName(Decision d)
{
    const DecisionTexts *t = textsOf(d);
    return t ? t->name.toString() : QString();
}

std::optional<Decision> decisionFromName(QStringView name)
{
    for (const Decision d : {Decision::None, Decision::Released, Decision::Discarded, Decision::Pending})
        if (name == decisionName(d)) return d;
    return std::nullopt;
}

QString decisionLabel(Decision d)
{
    const DecisionTexts *t = textsOf(d);
    return t ? t->label.toString() : QString();
}

QString productKey(const std::optional<QString> &productCode, const QString &folder)
{
    if (productCode && !productCode->isEmpty()) return *productCode;
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

WriteTransaction::WriteTransaction(sql::Connection &conn) : conn_(conn)
{
    conn_.ensureOpen();
    conn_.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (done_) return;
    try {
        conn_.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The connection went away with the transaction.
    }
}

void WriteTransaction::commit()
{
    conn_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}

NoteStore::NoteStore(sql::Connection &conn) : conn_(conn) {}

void NoteStore::ensureTable()
{
    conn_.ensureOpen();
    conn_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS episode_notes ("
                              "id INTEGER PRIMARY KEY, product TEXT NOT NULL, kind TEXT NOT NULL, "
                              "start TEXT NOT NULL, cause TEXT NOT NULL, action TEXT NOT NULL, "
                              "decision TEXT NOT NULL, author TEXT NOT NULL, at TEXT NOT NULL, "
                              "supersedes INTEGER NOT NULL, withdrawn INTEGER NOT NULL, "
                              "prev_hash TEXT NOT NULL, hash TEXT NOT NULL)"));
}

std::vector<ChainField> NoteStore::fields(const Note &n)
{
    return {{QStringLiteral("id"), QString::number(n.id)},
            {QStringLiteral("product"), n.product},
            {QStringLiteral("kind"), n.kind},
            {QStringLiteral("start"), n.start},
            {QStringLiteral("cause"), n.cause},
            {QStringLiteral("action"), n.action},
            {QStringLiteral("decision"), decisionName(n.decision)},
            {QStringLiteral("by"), n.by},
            {QStringLiteral("at"), n.at},
            {QStringLiteral("supersedes"), QString::number(n.supersedes)},
            {QStringLiteral("withdrawn"), n.withdrawn ? QStringLiteral("1") : QStringLiteral("0")}};
}

// Reading never creates a table: a reference database without notes has none.
bool tableExists(sql::Connection &conn, const QString &table)
{
    conn.ensureOpen();
    sql::Prepared st(conn.handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    st.bind(1, table);
    return st.step();
}

std::vector<Note> NoteStore::all()
{
    if (!tableExists(conn_, tableName())) return {};
    sql::Prepared st(conn_.handle(),
                     QStringLiteral("SELECT id, product, kind, start, cause, action, decision, author, at, "
                                    "supersedes, withdrawn, prev_hash, hash FROM episode_notes ORDER BY id"));
    std::vector<Note> out;
    while (st.step()) {
        Note n;
        n.id = st.int64At(0);
        n.product = st.value(1).toString();
        n.kind = st.value(2).toString();
        n.start = st.value(3).toString();
        n.cause = st.value(4).toString();
        n.action = st.value(5).toString();
        // A decision text the program never writes reads as none; the chain says the row was changed.
        n.decision = decisionFromName(st.value(6).toString()).value_or(Decision::None);
        n.by = st.value(7).toString();
        n.at = st.value(8).toString();
        n.supersedes = st.int64At(9);
        n.withdrawn = st.int64At(10) != 0;
        n.prev = st.value(11).toString().toLatin1();
        n.hash = st.value(12).toString().toLatin1();
        out.push_back(std::move(n));
    }
    return out;
}

NotesInForce notesInForce(const std::vector<Note> &notes, const QString &product)
{
    NotesInForce out;
    for (const Note &n : notes) {
        if (!product.isEmpty() && n.product != product) continue;
        if (n.withdrawn) out.erase(keyOf(n));
        else out[keyOf(n)] = n;
    }
    return out;
}

NotesInForce NoteStore::inForce(const QString &product) { return notesInForce(all(), product); }

std::optional<Note> NoteStore::inForce(const EpisodeKey &key)
{
    const NotesInForce notes = inForce(key.product);
    const auto it = notes.find(key);
    if (it == notes.end()) return std::nullopt;
    return it->second;
}

Note NoteStore::add(const NewNote &nn)
{
    if (nn.by.trimmed().isEmpty()) throw UserError(QStringLiteral("a note needs the name of who writes it"));
    ensureTable();
    WriteTransaction tx(conn_);
    const std::vector<Note> notes = all();
    const NotesInForce current = notesInForce(notes, nn.key.product);
    const auto it = current.find(nn.key);
    const int64_t inForceId = it == current.end() ? 0 : it->second.id;
    if (nn.supersedes != 0 && nn.supersedes != inForceId)
        throw UserError(inForceId == 0
                            ? QStringLiteral("note %1 is not in force for this episode: it has none").arg(nn.supersedes)
                            : QStringLiteral("note %1 is not in force for this episode: note %2 is")
                                  .arg(nn.supersedes)
                                  .arg(inForceId));
    if (nn.withdraw && inForceId == 0) throw UserError(QStringLiteral("this episode has no note in force to withdraw"));

    Note n;
    n.id = notes.empty() ? 1 : notes.back().id + 1;
    n.product = nn.key.product;
    n.kind = nn.key.kind;
    n.start = nn.key.start;
    n.cause = nn.cause;
    n.action = nn.action;
    n.decision = nn.decision;
    n.by = nn.by.trimmed();
    n.at = nowText();
    n.supersedes = inForceId; // a new note always replaces the one in force
    n.withdrawn = nn.withdraw;
    n.prev = nextPrevHash(notes);
    n.hash = chainHash(tableName(), fields(n), n.prev);

    sql::Prepared ins(conn_.handle(),
                      QStringLiteral("INSERT INTO episode_notes (id, product, kind, start, cause, action, decision, "
                                     "author, at, supersedes, withdrawn, prev_hash, hash) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    ins.bind(1, n.id);
    ins.bind(2, n.product);
    ins.bind(3, n.kind);
    ins.bind(4, n.start);
    ins.bind(5, n.cause);
    ins.bind(6, n.action);
    ins.bind(7, decisionName(n.decision));
    ins.bind(8, n.by);
    ins.bind(9, n.at);
    ins.bind(10, n.supersedes);
    ins.bind(11, int64_t(n.withdrawn ? 1 : 0));
    ins.bind(12, QString::fromLatin1(n.prev));
    ins.bind(13, QString::fromLatin1(n.hash));
    ins.step();
    tx.commit();
    return n;
}

ChainCheck NoteStore::verify()
{
    return checkStoredChain(tableName(), QStringLiteral("note"), all(), &NoteStore::fields);
}

QByteArray NoteStore::lastHash() { return nextPrevHash(all()); }

} // namespace gl::record
