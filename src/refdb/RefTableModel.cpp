#include "RefTableModel.h"

#include "Errors.h"
#include "Prompts.h"
#include "ShownText.h"

#include <cmath>

namespace gl::refdb {

using gl::sql::quoteIdent;

std::vector<RefColumn> erroriColumns()
{
    return {{QStringLiteral("Lingua")},
            {QStringLiteral("Tipologia")},
            {QStringLiteral("Bit_Numero"), true},
            {QStringLiteral("Bit_Errore")}};
}

std::vector<RefColumn> traduzioniColumns()
{
    return {{QStringLiteral("Lingua")}, {QStringLiteral("Italiano")}, {QStringLiteral("Desc_Lingua")}};
}

std::vector<RefColumn> profiliColumns()
{
    const auto mode = [](const QString &text) {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == u"single" || t == u"cumulative") return QString();
        return QStringLiteral("'%1' is not a delay mode (single or cumulative)").arg(text);
    };
    std::vector<RefColumn> cols{{QStringLiteral("Nome")}};
    for (const char *c : {"_A", "_B"}) {
        for (const char *n : {"Min", "Max", "Avviso_Min", "Avviso_Max"})
            cols.push_back({QLatin1String(n) + QLatin1String(c), false, false, true});
        cols.push_back({QStringLiteral("Ritardo") + QLatin1String(c), true});
        cols.push_back({QStringLiteral("Modo_Ritardo") + QLatin1String(c), false, false, false, mode});
    }
    return cols;
}

std::vector<RefColumn> ftpColumns()
{
    // The flags after the name are integer, then masked: Password is masked text, Porta an
    // integer.
    return {{QStringLiteral("Nome")},        {QStringLiteral("Host")},
            {QStringLiteral("User")},        {QStringLiteral("Password"), false, true},
            {QStringLiteral("Porta"), true}, {QStringLiteral("Cartella")}};
}

RefTableModel::RefTableModel(gl::sql::Connection &conn, QString table, std::vector<RefColumn> columns, bool showId,
                             QObject *parent)
    : QAbstractTableModel(parent), conn_(conn), table_(std::move(table)), cols_(std::move(columns)), showId_(showId)
{
    // The connection must outlive the model, since the destructor still calls detach() on it.
    conn_.attach(this);
}

RefTableModel::~RefTableModel() { conn_.detach(this); }

// ---- SQL ----

// Runs one writing statement with its values bound in order; throws with the database's text.
static void runWrite(sqlite3 *db, const QString &sql, const QVariantList &values)
{
    gl::sql::Prepared st(db, sql);
    // SQLite numbers its parameters from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    st.step();
}

// An empty `where` reads the whole table and ignores `id`; otherwise `where` must hold one
// placeholder, which receives `id`.
std::vector<RefTableModel::Row> RefTableModel::load(const QString &where, int64_t id) const
{
    QStringList names{QStringLiteral("ID")};
    for (const RefColumn &c : cols_) names << quoteIdent(c.name);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoteIdent(table_));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ID");
    gl::sql::Prepared st(conn_.handle(), sql);
    if (!where.isEmpty()) st.bind(1, id);
    std::vector<Row> out;
    while (st.step()) {
        Row r;
        r.id = st.int64At(0);
        r.values.reserve(cols_.size());
        // Result column 0 is the ID, so the first entry of cols_ is read from column 1.
        for (size_t c = 0; c < cols_.size(); ++c) r.values.push_back(st.value(int(c) + 1));
        out.push_back(std::move(r));
    }
    return out;
}

// ---- the reader ----

void RefTableModel::activate()
{
    conn_.ensureOpen();
    // Read before the reset begins: if the query throws, the old rows, the edit and the open state
    // stay as they were.
    std::vector<Row> rows = load({}, 0);
    beginResetModel();
    rows_ = std::move(rows);
    editRow_ = -1;
    editNew_ = false;
    const bool was = active_;
    active_ = true;
    endResetModel();
    // Reloading an open table resets the views without announcing a change of state.
    if (!was) emit activeChanged(true);
}

void RefTableModel::deactivate()
{
    if (!active_) return;
    beginResetModel();
    rows_.clear();
    editRow_ = -1;
    editNew_ = false;
    active_ = false;
    endResetModel();
    emit activeChanged(false);
}

void RefTableModel::toggle()
{
    if (!active_) return activate();
    // A pending change is written as leaving its row would write it; a refusal
    // keeps the table open with the change, so nothing typed is lost unseen.
    post();
    deactivate();
}

void RefTableModel::refresh()
{
    if (!active_) return;
    // activate() discards the edit, so it is written first; if that throws, the reload does not
    // happen.
    post();
    activate();
}

// ---- editing ----

bool RefTableModel::modified() const
{
    // changed_ keeps its marks after an edit ends, so it counts only while a row is in edit.
    if (editRow_ < 0) return false;
    for (bool c : changed_)
        if (c) return true;
    return false;
}

void RefTableModel::beginEdit(int row)
{
    if (!active_) throw UserError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(table_));
    // Returning for the row already in edit keeps its buffer; refilling it would lose the value
    // typed in one cell when the next cell is set.
    if (row < 0 || row >= int(rows_.size()) || row == editRow_) return;
    // This may remove a blank new row, but that one is last, so `row` still points to the same
    // record.
    post();
    editRow_ = row;
    editNew_ = false;
    // The buffer starts as a full copy because valueAt() reads the editing row from it, untouched
    // columns included.
    buffer_ = rows_[size_t(row)].values;
    changed_.assign(cols_.size(), false);
    emit headerDataChanged(Qt::Vertical, row, row);
}

int RefTableModel::appendRow()
{
    if (!active_) throw UserError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(table_));
    post();
    // Taken after post(), which may have dropped a blank new row: with 4 rows, the last one blank,
    // the new row is again row 3.
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    // ID 0 marks a row the database does not hold yet; valueAt() shows it as null.
    rows_.push_back(Row{0, std::vector<QVariant>(cols_.size())});
    editRow_ = row;
    editNew_ = true;
    buffer_.assign(cols_.size(), QVariant());
    changed_.assign(cols_.size(), false);
    endInsertRows();
    return row;
}

bool RefTableModel::blankNewRow() const
{
    if (!editingNewRow()) return false;
    // Empty strings count as no value, since a text column can hold one after its cell is cleared.
    for (const QVariant &v : buffer_)
        if (v.isValid() && !v.isNull() && !v.toString().isEmpty()) return false;
    return true;
}

void RefTableModel::post()
{
    if (editRow_ < 0) return;
    // A row appended by a stray key or an editor closed unchanged holds
    // nothing: it is given up, not written as an empty record.
    if (blankNewRow()) return cancel();
    sqlite3 *db = conn_.handle();
    if (!db) throw UserError(QStringLiteral("%1: the database is closed").arg(table_));
    int64_t id = rows_[size_t(editRow_)].id;
    if (editNew_) {
        // A new row is written whole; ID is left to the database.
        QStringList names, marks;
        QVariantList values;
        for (size_t c = 0; c < cols_.size(); ++c) {
            names << quoteIdent(cols_[c].name);
            marks << QStringLiteral("?");
            values << buffer_[c];
        }
        runWrite(db,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(quoteIdent(table_), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 values);
        // The row held ID 0 until now; the real one is needed to read it back and for later
        // updates and deletes.
        id = conn_.lastInsertId();
    } else if (modified()) {
        // Columns that were not set are left out of the UPDATE. An edit begun without setting a
        // value writes nothing and is just read again.
        QStringList sets;
        QVariantList values;
        for (size_t c = 0; c < cols_.size(); ++c)
            if (changed_[c]) {
                sets << quoteIdent(cols_[c].name) + QStringLiteral(" = ?");
                values << buffer_[c];
            }
        // The ID goes last to match the WHERE mark: with two changed columns it is bound as the
        // third value.
        values << QVariant(qlonglong(id));
        runWrite(
            db,
            QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(quoteIdent(table_), sets.join(QStringLiteral(", "))),
            values);
    }
    // Show the row as the database now holds it.
    const int row = editRow_;
    std::vector<Row> fresh = load(QStringLiteral("ID = ?"), id);
    // No row comes back if the record is gone by then; the typed values then stand in for it.
    if (!fresh.empty()) rows_[size_t(row)] = std::move(fresh.front());
    else rows_[size_t(row)] = Row{id, buffer_};
    // A refused write throws before this point, so the row stays in edit with its typed values.
    editRow_ = -1;
    editNew_ = false;
    emitRowChanged(row);
}

void RefTableModel::cancel()
{
    if (editRow_ < 0) return;
    const int row = editRow_;
    // Cleared before the row is removed: the removal can move the view's current cell, and the
    // grid's handler would otherwise post the row being given up. For a stored row this is enough
    // to undo the edit, since rows_ still holds the old values.
    editRow_ = -1;
    if (editNew_) {
        editNew_ = false;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    } else {
        emitRowChanged(row);
    }
}

void RefTableModel::deleteRow(int row)
{
    if (row < 0 || row >= int(rows_.size())) return;
    // A new row has no record to delete, so dropping it is all there is to do.
    if (row == editRow_ && editNew_) {
        cancel();
        return;
    }
    // A pending edit is dropped, not posted. If it was a new row it stood last, so `row` keeps its
    // meaning.
    if (editRow_ >= 0) cancel();
    sqlite3 *db = conn_.handle();
    if (!db) throw UserError(QStringLiteral("%1: the database is closed").arg(table_));
    runWrite(db, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(quoteIdent(table_)),
             {QVariant(qlonglong(rows_[size_t(row)].id))});
    // The list changes after the DELETE has succeeded, so a refusal leaves the row visible.
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

QVariant RefTableModel::normalise(int col, const QVariant &typed) const
{
    if (typed.isNull() || !typed.isValid()) return {};
    if (cols_[size_t(col)].real) {
        if (typed.typeId() == QMetaType::Double && std::isfinite(typed.toDouble())) return typed.toDouble();
        QString text = typed.toString().trimmed();
        if (text.isEmpty()) return {};
        text.replace(u',', u'.');
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw UserError(QStringLiteral("'%1' is not a valid number").arg(typed.toString()));
        return v;
    }
    if (!cols_[size_t(col)].integer) {
        const QString text = typed.toString();
        if (const auto &check = cols_[size_t(col)].check) {
            const QString problem = check(text);
            if (!problem.isEmpty()) throw UserError(problem);
        }
        return text;
    }
    if (typed.typeId() == QMetaType::Int || typed.typeId() == QMetaType::LongLong) {
        const qlonglong v = typed.toLongLong();
        if (v >= INT32_MIN && v <= INT32_MAX) return QVariant(v);
    }
    const QString text = typed.toString();
    if (text.trimmed().isEmpty()) return {};
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw UserError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return QVariant(qlonglong(v));
}

void RefTableModel::setValue(int row, int column, const QVariant &value)
{
    const int c = dataColumn(column);
    if (c < 0 || c >= int(cols_.size()) || row < 0 || row >= int(rows_.size())) return;
    // Checked before beginEdit(), so a bad integer neither posts another row nor starts an edit.
    const QVariant v = normalise(c, value);
    beginEdit(row);
    buffer_[size_t(c)] = v;
    changed_[size_t(c)] = true;
    emit dataChanged(index(row, column), index(row, column));
}

int64_t RefTableModel::idAt(int row) const { return row < 0 || row >= int(rows_.size()) ? 0 : rows_[size_t(row)].id; }

QVariant RefTableModel::valueAt(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size())) return {};
    if (showId_ && column == 0) return rows_[size_t(row)].id ? QVariant(qlonglong(rows_[size_t(row)].id)) : QVariant();
    const int c = dataColumn(column);
    if (c < 0 || c >= int(cols_.size())) return {};
    return row == editRow_ ? buffer_[size_t(c)] : rows_[size_t(row)].values[size_t(c)];
}

int RefTableModel::columnOf(const QString &name) const
{
    if (showId_ && name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) return 0;
    // The result is a column of the model, so a shown ID shifts it by one: Italiano is 1 without
    // the ID and 2 with it.
    for (size_t c = 0; c < cols_.size(); ++c)
        if (cols_[c].name.compare(name, Qt::CaseInsensitive) == 0) return int(c) + (showId_ ? 1 : 0);
    return -1;
}

void RefTableModel::setTextCheck(const QString &column, std::function<QString(const QString &)> check)
{
    for (RefColumn &c : cols_)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) c.check = check;
}

bool RefTableModel::isMasked(int column) const
{
    const int c = dataColumn(column);
    return c >= 0 && c < int(cols_.size()) && cols_[size_t(c)].masked;
}

void RefTableModel::emitRowChanged(int row)
{
    // The header is announced separately because dataChanged covers cells only, and the edit mark
    // sits in the vertical header.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

// ---- QAbstractTableModel ----

int RefTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RefTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cols_.size()) + (showId_ ? 1 : 0);
}

QVariant RefTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    const QVariant v = valueAt(index.row(), index.column());
    const int c = dataColumn(index.column());
    const bool masked = c >= 0 && cols_[size_t(c)].masked;
    switch (role) {
    case Qt::DisplayRole:
        if (v.isNull()) return QString();
        // A stored password never reaches the screen: one bullet per character.
        // Bidi controls in a stored text are shown escaped; editing shows the text itself.
        return masked ? QString(v.toString().size(), QChar(0x25CF)) : escapedForDisplay(v.toString());
    case Qt::EditRole:
        return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    case Qt::TextAlignmentRole:
        if (c < 0 || cols_[size_t(c)].integer || cols_[size_t(c)].real)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool RefTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    return gl::guarded([&] {
        const int row = index.row(), c = dataColumn(index.column());
        const QVariant v = normalise(c, value);
        const QVariant &stored = rows_[size_t(row)].values[size_t(c)];
        // An editor closed without a change leaves a row that is not being edited alone.
        const bool same = v.toString() == stored.toString();
        // In the row being edited even the stored value must pass: after changing 20 to 21, typing
        // 20 again has to replace the 21 in the buffer.
        if (row != editRow_ && same) return;
        setValue(row, index.column(), v);
    });
}

Qt::ItemFlags RefTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!(showId_ && index.column() == 0)) f |= Qt::ItemIsEditable; // the database owns ID
    return f;
}

QVariant RefTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole) return {};
        if (section == editRow_) return editNew_ ? QStringLiteral("*") : QStringLiteral("I");
        return QString();
    }
    if (section < 0 || section >= columnCount()) return {};
    const QString name = showId_ && section == 0 ? QStringLiteral("ID") : cols_[size_t(dataColumn(section))].name;
    // Answered before the captions are consulted, so code can find a column by name after its
    // caption was replaced.
    if (role == Qt::UserRole) return name;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const auto it = captions_.constFind(section);
    return it != captions_.constEnd() ? *it : QVariant(name);
}

bool RefTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Captions are kept apart from the rows, so closing or reloading the table does not lose them.
    captions_[section] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace gl::refdb
