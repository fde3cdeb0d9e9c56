#pragma once
// An editable table of the reference database, read through the program's
// own connection. The connection holds SQLite's exclusive lock for the whole
// run, so a second connection (such as Qt's SQL models would open) could not
// write once the program has written: every read and write of the
// maintenance grids goes through this one handle.
//
// Rows are listed in ID order. One row at a time is being edited: its typed
// values are held until post() writes them (UPDATE by ID, or INSERT for a
// row appended at the end, whose ID the database assigns); cancel() drops
// them. While the table is closed it has no rows.
#include "Sqlite.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <vector>

namespace gl::refdb {

struct RefColumn {
    QString name;
    bool integer = false;                          // 32-bit integer column; other columns are text
    bool masked = false;                           // shown as bullets (passwords)
    bool real = false;                             // a number (64-bit float; a comma may mark the decimals)
    std::function<QString(const QString &)> check; // see setTextCheck()
};

class RefTableModel : public QAbstractTableModel, public gl::sql::Connection::Client {
    Q_OBJECT
public:
    // `showId`: the read-only ID as the first column.
    RefTableModel(gl::sql::Connection &conn, QString table, std::vector<RefColumn> columns, bool showId,
                  QObject *parent = nullptr);
    ~RefTableModel() override;

    const QString &table() const { return table_; }

    // ---- the reader ----
    void activate();   // loads the rows; throws with the database's text (table missing, file locked)
    void deactivate(); // drops the rows and any unposted change
    bool active() const { return active_; }
    void toggle();  // open when closed; posts, then closes when open (stays open when the post throws)
    void refresh(); // posts, then reads the rows again

    // ---- editing ----
    int editingRow() const { return editRow_; } // -1 when no row is being edited
    bool editingNewRow() const { return editRow_ >= 0 && editNew_; }
    bool modified() const;   // the editing row has typed values
    void beginEdit(int row); // posts another editing row first
    int appendRow();         // a new row at the end, in edit; returns its row
    // Throws; the row stays in edit when the database refuses it. A new row
    // with nothing but empty values is dropped instead of written.
    void post();
    void cancel();
    void deleteRow(int row); // DELETE by ID (the caller asks first); throws
    // Sets a value of the editing row (beginEdit on another row posts first); throws.
    void setValue(int row, int column, const QVariant &value);

    int64_t idAt(int row) const;                 // 0 for a row not yet posted
    QVariant valueAt(int row, int column) const; // stored (or typed) value, unmasked; null when empty
    int columnOf(const QString &name) const;     // ignoring case; -1 when absent
    int idColumn() const { return showId_ ? 0 : -1; }
    bool isMasked(int column) const;
    // A rule for the texts typed into a column (by name): it returns why a
    // text is refused, or an empty text. A refused text is not taken, and
    // the reason is shown in the general error report.
    void setTextCheck(const QString &column, std::function<QString(const QString &)> check);

    // ---- QAbstractTableModel ----
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Errors are shown in the general error report and the value is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Horizontal captions start as the column names and can be replaced
    // (the window translation does); Qt::UserRole gives the column name.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    void activeChanged(bool active);

private:
    struct Row {
        int64_t id = 0;
        std::vector<QVariant> values; // one per RefColumn
    };
    void connectionClosing() override { deactivate(); }
    std::vector<Row> load(const QString &where, int64_t id) const;
    QVariant normalise(int col, const QVariant &typed) const; // throws for a bad integer
    int dataColumn(int modelColumn) const { return showId_ ? modelColumn - 1 : modelColumn; }
    void emitRowChanged(int row);
    bool blankNewRow() const; // the new row being edited holds no value

    gl::sql::Connection &conn_;
    QString table_;
    std::vector<RefColumn> cols_;
    bool showId_;
    bool active_ = false;
    std::vector<Row> rows_;
    int editRow_ = -1;
    bool editNew_ = false;
    std::vector<QVariant> buffer_;
    std::vector<bool> changed_;
    QHash<int, QVariant> captions_;
};

// The three tables of the reference database, with the columns their grids show.
std::vector<RefColumn> erroriColumns();     // Lingua, Tipologia, Bit_Numero, Bit_Errore (grid adds ID)
std::vector<RefColumn> traduzioniColumns(); // Lingua, Italiano, Desc_Lingua (grid adds ID)
std::vector<RefColumn> ftpColumns();        // Nome, Host, User, Password (masked), Porta, Cartella
// The alarm profiles (evidence/AlarmProfiles.h): Nome, then per compartment
// Min, Max, Avviso_Min, Avviso_Max (numbers), Ritardo (integer), Modo_Ritardo
// ("single", "cumulative" or empty); the grid adds ID.
std::vector<RefColumn> profiliColumns();

} // namespace gl::refdb
