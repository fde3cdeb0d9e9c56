#include "ReportRegister.h"

#include "EpisodeNotes.h"
#include "Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace gl::record {

namespace {

QByteArray xmlEscaped(const QString &s) { return s.toHtmlEscaped().toUtf8(); }

} // namespace

QByteArray reportXmp(const QString &title, const QString &creator, int64_t registerId)
{
    QByteArray x;
    x += "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:glacelog='https://glacelog.invalid/ns/1.0/'>\n"
         "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>";
    x += xmlEscaped(title);
    x += "</rdf:li></rdf:Alt></dc:title>\n<xmp:CreatorTool>";
    x += xmlEscaped(creator);
    x += "</xmp:CreatorTool>\n<glacelog:RegisterId>";
    x += QByteArray::number(registerId);
    x += "</glacelog:RegisterId>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return x;
}

std::optional<int64_t> registerIdInPdf(const QByteArray &pdf)
{
    static const QByteArray open = "<glacelog:RegisterId>";
    const qsizetype at = pdf.lastIndexOf(open);
    if (at < 0) return std::nullopt;
    const qsizetype from = at + open.size();
    qsizetype end = from;
    while (end < pdf.size() && end - from < 18 && pdf[end] >= '0' && pdf[end] <= '9') ++end;
    if (end == from || !pdf.mid(end).startsWith("</glacelog:RegisterId>")) return std::nullopt;
    return pdf.mid(from, end - from).toLongLong();
}

ReportRegister::ReportRegister(sql::Connection &conn) : conn_(conn) {}

ReportRegister::~ReportRegister() = default;

void ReportRegister::ensureTable()
{
    conn_.ensureOpen();
    conn_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS report_register ("
                              "id INTEGER PRIMARY KEY, file TEXT NOT NULL, sha256 TEXT NOT NULL, "
                              "size INTEGER NOT NULL, generated_at TEXT NOT NULL, product TEXT NOT NULL, "
                              "range_from TEXT NOT NULL, range_to TEXT NOT NULL, limits TEXT NOT NULL, "
                              "delay_s INTEGER NOT NULL, delay_mode TEXT NOT NULL, scope TEXT NOT NULL, "
                              "reviewer TEXT NOT NULL, notes_hash TEXT NOT NULL, "
                              "prev_hash TEXT NOT NULL, hash TEXT NOT NULL)"));
}

std::vector<ChainField> ReportRegister::fields(const RegisterRow &r)
{
    return {{QStringLiteral("id"), QString::number(r.id)},
            {QStringLiteral("file"), r.file},
            {QStringLiteral("sha256"), QString::fromLatin1(r.sha256)},
            {QStringLiteral("size"), QString::number(r.size)},
            {QStringLiteral("generated_at"), r.generatedAt},
            {QStringLiteral("product"), r.facts.productCode},
            {QStringLiteral("range_from"), r.facts.from},
            {QStringLiteral("range_to"), r.facts.to},
            {QStringLiteral("limits"), r.facts.limits},
            {QStringLiteral("delay_s"), QString::number(r.facts.delayS)},
            {QStringLiteral("delay_mode"), r.facts.delayMode},
            {QStringLiteral("scope"), r.facts.scope},
            {QStringLiteral("reviewer"), r.facts.reviewer},
            {QStringLiteral("notes_hash"), QString::fromLatin1(r.notesHash)}};
}

std::vector<RegisterRow> ReportRegister::all()
{
    if (!tableExists(conn_, tableName())) return {};
    sql::Prepared st(conn_.handle(),
                     QStringLiteral("SELECT id, file, sha256, size, generated_at, product, range_from, range_to, "
                                    "limits, delay_s, delay_mode, scope, reviewer, notes_hash, prev_hash, hash "
                                    "FROM report_register ORDER BY id"));
    std::vector<RegisterRow> out;
    while (st.step()) {
        RegisterRow r;
        r.id = st.int64At(0);
        r.file = st.value(1).toString();
        r.sha256 = st.value(2).toString().toLatin1();
        r.size = st.int64At(3);
        r.generatedAt = st.value(4).toString();
        r.facts.productCode = st.value(5).toString();
        r.facts.from = st.value(6).toString();
        r.facts.to = st.value(7).toString();
        r.facts.limits = st.value(8).toString();
        r.facts.delayS = st.int64At(9);
        r.facts.delayMode = st.value(10).toString();
        r.facts.scope = st.value(11).toString();
        r.facts.reviewer = st.value(12).toString();
        r.notesHash = st.value(13).toString().toLatin1();
        r.prev = st.value(14).toString().toLatin1();
        r.hash = st.value(15).toString().toLatin1();
        out.push_back(std::move(r));
    }
    return out;
}

int64_t ReportRegister::begin()
{
    if (tx_) throw UserError(QStringLiteral("a report is already being registered"));
    ensureTable();
    auto tx = std::make_unique<WriteTransaction>(conn_);
    sql::Prepared st(conn_.handle(), QStringLiteral("SELECT max(id) FROM report_register"));
    reserved_ = (st.step() ? st.int64At(0) : 0) + 1;
    tx_ = std::move(tx);
    return *reserved_;
}

RegisterRow ReportRegister::record(const QString &fileName, const QString &writtenPath, const QString &generatedAt,
                                   const ReportFacts &facts)
{
    if (!reserved_) throw UserError(QStringLiteral("the report's register number was not reserved"));
    QFile f(writtenPath);
    if (!f.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("%1: cannot be read back for the register: %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    const std::vector<RegisterRow> rows = all();

    RegisterRow r;
    r.id = *reserved_;
    r.file = fileName;
    r.sha256 = sha256Hex(bytes);
    r.size = bytes.size();
    r.generatedAt = generatedAt;
    r.facts = facts;
    r.notesHash = NoteStore(conn_).lastHash();
    r.prev = nextPrevHash(rows);
    r.hash = chainHash(tableName(), fields(r), r.prev);

    sql::Prepared ins(conn_.handle(),
                      QStringLiteral("INSERT INTO report_register (id, file, sha256, size, generated_at, product, "
                                     "range_from, range_to, limits, delay_s, delay_mode, scope, reviewer, "
                                     "notes_hash, prev_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?)"));
    int i = 0;
    ins.bind(++i, r.id);
    ins.bind(++i, r.file);
    ins.bind(++i, QString::fromLatin1(r.sha256));
    ins.bind(++i, r.size);
    ins.bind(++i, r.generatedAt);
    ins.bind(++i, facts.productCode);
    ins.bind(++i, facts.from);
    ins.bind(++i, facts.to);
    ins.bind(++i, facts.limits);
    ins.bind(++i, facts.delayS);
    ins.bind(++i, facts.delayMode);
    ins.bind(++i, facts.scope);
    ins.bind(++i, facts.reviewer);
    ins.bind(++i, QString::fromLatin1(r.notesHash));
    ins.bind(++i, QString::fromLatin1(r.prev));
    ins.bind(++i, QString::fromLatin1(r.hash));
    ins.step();
    return r;
}

void ReportRegister::commit()
{
    if (!tx_) return;
    tx_->commit();
    tx_.reset();
    reserved_.reset();
}

void ReportRegister::abandon()
{
    tx_.reset(); // rolls back
    reserved_.reset();
}

ChainCheck ReportRegister::verify()
{
    return checkStoredChain(tableName(), QStringLiteral("register row"), all(), &ReportRegister::fields);
}

ChainCheck verifyNotes(sql::Connection &conn)
{
    NoteStore store(conn);
    ChainCheck c = store.verify();
    if (!c.intact()) return c;
    QSet<QByteArray> hashes{zeroHash()};
    for (const Note &n : store.all()) hashes.insert(n.hash);
    for (const RegisterRow &r : ReportRegister(conn).all()) {
        if (hashes.contains(r.notesHash)) continue;
        c.badId = c.rows + 1;
        c.fault = QStringLiteral("notes are missing from the end of the chain: report %1 was written when the "
                                 "last note's hash was %2, which no note has")
                      .arg(r.id)
                      .arg(QString::fromLatin1(r.notesHash));
        break;
    }
    return c;
}

FileVerdict verifyFile(ReportRegister &reg, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw UserError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    const QByteArray hash = sha256Hex(bytes);
    const std::vector<RegisterRow> rows = reg.all();
    const std::optional<int64_t> claimed = registerIdInPdf(bytes);

    FileVerdict v;
    const RegisterRow *row = nullptr;
    for (const RegisterRow &r : rows)
        if (r.sha256 == hash && r.size == bytes.size() && (!claimed || *claimed == r.id)) row = &r;
    if (!row && claimed)
        for (const RegisterRow &r : rows)
            if (r.id == *claimed) row = &r;
    if (!row) return v; // NotRegistered
    v.id = row->id;
    v.generatedAt = row->generatedAt;
    v.kind = row->sha256 == hash && row->size == bytes.size() ? FileVerdict::Unchanged : FileVerdict::Changed;
    // A row that matches the file but not its chain was written by someone else.
    const ChainCheck chain = reg.verify();
    if (v.kind == FileVerdict::Unchanged && !chain.intact() && chain.badId <= row->id) {
        v.kind = FileVerdict::Changed;
        v.detail = chain.fault;
    }
    return v;
}

} // namespace gl::record
