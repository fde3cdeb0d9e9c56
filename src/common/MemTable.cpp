#include "MemTable.h"

#include "Errors.h"

#include <algorithm>

namespace gl {

MemTable::MemTable(QString name, std::vector<FieldDef> fields, QObject *parent)
    : QObject(parent), name_(std::move(name)), fields_(std::move(fields)), store_(fields_)
{
    for (size_t i = 0; i < fields_.size(); ++i) byName_.insert(fields_[i].name.toCaseFolded(), int(i));
}

MemTable::~MemTable() = default;

int MemTable::fieldIndex(QStringView name) const { return byName_.value(name.toString().toCaseFolded(), -1); }

int MemTable::fieldByName(QStringView name) const
{
    const int f = fieldIndex(name);
    if (f < 0) throw UserError(QStringLiteral("%1: Field '%2' not found").arg(name_, name.toString()));
    return f;
}

void MemTable::setDisplayLabel(int f, const QString &label)
{
    fields_[size_t(f)].displayLabel = label;
    emit fieldLabelChanged(f);
}

void MemTable::setIndex(const QStringList &fields, const QString &indexName)
{
    std::vector<int> idx;
    for (const QString &n : fields) idx.push_back(fieldByName(n));
    indexName_ = indexName;
    if (idx == indexFields_) return;
    if (state_ != State::Browse) post();
    indexFields_ = std::move(idx);
    if (indexFields_.empty()) {
        std::sort(order_.begin(), order_.end()); // back to append order
        sorted_ = true;
    } else {
        sorted_ = false;
    }
    posValid_ = false;
    changed();
    moved();
}

void MemTable::takeRows(MemTable &other)
{
    if (other.fieldCount() != fieldCount() || state_ != State::Browse || other.state_ != State::Browse)
        throw UserError(QStringLiteral("%1: rows of another kind of table").arg(name_));
    std::swap(store_, other.store_);
    order_.swap(other.order_);
    pos_.swap(other.pos_);
    std::swap(sorted_, other.sorted_);
    std::swap(posValid_, other.posValid_);
    std::swap(cur_, other.cur_);
    std::swap(bof_, other.bof_);
    std::swap(eof_, other.eof_);
    // Rows in another index's order are put in this one's before their next positional use.
    if (indexFields_ != other.indexFields_) sorted_ = posValid_ = other.sorted_ = other.posValid_ = false;
    changed();
    moved();
}

void MemTable::empty()
{
    if (state_ != State::Browse) cancel();
    store_.clear();
    order_.clear();
    order_.shrink_to_fit();
    pos_.clear();
    pos_.shrink_to_fit();
    sorted_ = true;
    posValid_ = true;
    cur_ = -1;
    bof_ = eof_ = true;
    changed();
    moved();
}

void MemTable::removeRowsFrom(int rows)
{
    if (state_ != State::Browse) cancel();
    if (rows >= store_.rows()) return;
    store_.removeRowsFrom(rows);
    // What stays of an ordered index is still in order.
    std::erase_if(order_, [rows](int32_t r) { return r >= rows; });
    posValid_ = false;
    // Where the last of the remaining rows' posts left it.
    cur_ = rows > 0 ? rows - 1 : -1;
    bof_ = eof_ = rows <= 0;
    changed();
    moved();
}

void MemTable::reserve(int rows) { order_.reserve(size_t(std::max(rows, 0))); }

// ---- ordering ----

void MemTable::ensureSorted() const
{
    if (sorted_) return;
    // Stable: rows with equal keys keep the order in which they arrived.
    store_.sortRows(order_, indexFields_);
    sorted_ = true;
    posValid_ = false;
}

void MemTable::ensurePositions() const
{
    ensureSorted();
    if (posValid_) return;
    pos_.assign(size_t(store_.rows()), -1);
    for (size_t i = 0; i < order_.size(); ++i) pos_[size_t(order_[i])] = int32_t(i);
    posValid_ = true;
}

const std::vector<int32_t> &MemTable::order() const
{
    ensureSorted();
    return order_;
}

int MemTable::rowAt(int pos) const
{
    ensureSorted();
    return (pos >= 0 && pos < int(order_.size())) ? order_[size_t(pos)] : -1;
}

int MemTable::recNo() const
{
    if (cur_ < 0 || cur_ == pendingRow_) return -1;
    if (indexFields_.empty()) return cur_; // append order: the position is the storage row
    ensurePositions();
    return pos_[size_t(cur_)];
}

// ---- cursor ----
// A move that runs into an end leaves the cursor on the first or last row
// and sets bof() or eof(); any move clears the test of the other end.

void MemTable::first()
{
    if (state_ != State::Browse) post();
    cur_ = rowAt(0);
    bof_ = true;
    eof_ = order_.empty();
    moved();
}

void MemTable::last()
{
    if (state_ != State::Browse) post();
    cur_ = rowAt(recordCount() - 1);
    eof_ = true;
    bof_ = order_.empty();
    moved();
}

void MemTable::next()
{
    if (state_ != State::Browse) post();
    const int p = recNo();
    if (p < 0) {
        bof_ = eof_ = true; // empty table
    } else if (p + 1 >= recordCount()) {
        bof_ = false;
        eof_ = true;
    } else {
        cur_ = order_[size_t(p + 1)];
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::prior()
{
    if (state_ != State::Browse) post();
    const int p = recNo();
    if (p < 0) {
        bof_ = eof_ = true;
    } else if (p == 0) {
        bof_ = true;
        eof_ = false;
    } else {
        cur_ = order_[size_t(p - 1)];
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::moveTo(int pos)
{
    if (state_ != State::Browse) post();
    if (order_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        pos = std::clamp(pos, 0, recordCount() - 1);
        cur_ = rowAt(pos);
        bof_ = eof_ = false;
    }
    moved();
}

void MemTable::moveToRow(int row)
{
    if (state_ != State::Browse) post();
    if (row < 0 || row >= store_.rows() || row == pendingRow_) return;
    cur_ = row;
    bof_ = eof_ = false;
    moved();
}

// ---- editing ----

void MemTable::notEditing() const
{
    throw UserError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(name_));
}

void MemTable::append()
{
    if (state_ != State::Browse) post();
    const int row = store_.appendRow();
    pendingRow_ = row;
    cur_ = row;
    state_ = State::Insert;
    bof_ = eof_ = false;
}

void MemTable::edit()
{
    if (state_ != State::Browse) return;
    if (cur_ < 0) throw UserError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name_));
    editBackup_.clear();
    for (int f = 0; f < fieldCount(); ++f) editBackup_.push_back(valueAt(cur_, f));
    state_ = State::Edit;
}

void MemTable::post()
{
    if (state_ == State::Browse) return;
    if (state_ == State::Insert) {
        const int row = pendingRow_;
        pendingRow_ = -1;
        placeAppended(row);
    } else {
        // An edit may have changed a key field: let the index place the row again.
        for (int f : indexFields_)
            if (valueAt(cur_, f) != editBackup_[size_t(f)]) {
                sorted_ = false;
                posValid_ = false;
                break;
            }
        editBackup_.clear();
    }
    state_ = State::Browse;
    bof_ = eof_ = false;
    changed();
    moved();
}

void MemTable::placeAppended(int row)
{
    order_.push_back(row);
    if (indexFields_.empty()) {
        // Rows stay in append order, so a position is the storage row
        // (recNo) and there is nothing to place.
        posValid_ = false;
    } else {
        // In key order the index only grows at its end; otherwise one sort
        // before the next positional use places every late row at once.
        if (sorted_ && order_.size() > 1 && store_.rowLess(indexFields_, row, order_[order_.size() - 2]))
            sorted_ = false;
        if (posValid_) {
            if (sorted_) {
                if (pos_.size() < size_t(store_.rows())) pos_.resize(size_t(store_.rows()), -1);
                pos_[size_t(row)] = int32_t(order_.size() - 1);
            } else {
                posValid_ = false;
            }
        }
    }
}

void MemTable::appendRows(int count, const std::function<void(ColumnStore &store, int firstRow)> &fill)
{
    if (state_ != State::Browse) post();
    if (count <= 0) return;
    const int first = store_.rows();
    for (int k = 0; k < count; ++k) store_.appendRow();
    fill(store_, first);
    store_.settleNulls();
    // The index of a big load grows by a quarter, not by doubling: a year's
    // log just past a power of two would otherwise hold twice the room it needs
    // (and both copies at once while it moves).
    const size_t need = order_.size() + size_t(count);
    if (need > order_.capacity()) order_.reserve(std::max(need, order_.capacity() + order_.capacity() / 4));
    for (int k = 0; k < count; ++k) placeAppended(first + k);
    cur_ = first + count - 1;
    bof_ = eof_ = false;
    changed();
    moved();
}

void MemTable::cancel()
{
    if (state_ == State::Insert) {
        // The pending row is always the last storage row: it goes back to
        // null, as every slot past the last row is, for the next append.
        store_.removeLastRow();
        pendingRow_ = -1;
        state_ = State::Browse;
        // Back where an append leaves the cursor once it is undone: the last row.
        cur_ = rowAt(recordCount() - 1);
        bof_ = eof_ = order_.empty();
        changed();
        moved();
    } else if (state_ == State::Edit) {
        state_ = State::Browse;
        // The values read back before the edit are of each field's own
        // kind, so they go back unchanged.
        for (int f = 0; f < fieldCount(); ++f) store_.setValue(cur_, f, editBackup_[size_t(f)]);
        editBackup_.clear();
        changed();
    }
}

// ---- search ----

bool MemTable::findNearest(const QVariantList &keys)
{
    if (state_ != State::Browse) post();
    if (indexFields_.empty()) throw UserError(QStringLiteral("%1: No index currently active").arg(name_));
    if (keys.size() > qsizetype(indexFields_.size()))
        throw UserError(QStringLiteral("%1: Too many key values").arg(name_));
    ensureSorted();
    const auto before = [this, &keys](int32_t row) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (const int r = store_.compareKey(indexFields_[size_t(k)], keys[k], row)) return r > 0;
        return false;
    };
    const auto it = std::partition_point(order_.begin(), order_.end(), before);
    if (it == order_.end()) {
        // Past the last row: a walk "while not eof" that starts here runs no turn.
        cur_ = order_.empty() ? -1 : order_.back();
        eof_ = true;
        bof_ = order_.empty();
        moved();
        return false;
    }
    cur_ = *it;
    bof_ = eof_ = false;
    moved();
    return true;
}

bool MemTable::locate(int f, const QVariant &v)
{
    if (state_ != State::Browse) post();
    ensureSorted();
    const qsizetype k = store_.find(f, v, order_);
    if (k < 0) return false;
    cur_ = order_[size_t(k)];
    bof_ = eof_ = false;
    moved();
    return true;
}

// ---- view updates ----

void MemTable::disableControls() { ++disabled_; }

void MemTable::enableControls()
{
    if (disabled_ == 0) return;
    if (--disabled_ == 0) {
        emit dataReset();
        emit cursorMoved(recNo());
    }
}

void MemTable::changed()
{
    if (!disabled_) emit dataReset();
}

void MemTable::moved()
{
    // The position costs a sort after late rows: only work it out for a listener.
    if (!disabled_ && isSignalConnected(QMetaMethod::fromSignal(&MemTable::cursorMoved))) emit cursorMoved(recNo());
}

size_t MemTable::storageBytes() const { return order_.capacity() * 4 + pos_.capacity() * 4 + store_.bytes(); }

} // namespace gl
