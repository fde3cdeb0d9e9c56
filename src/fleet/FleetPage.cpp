#include "FleetPage.h"

#include "Errors.h"
#include "FleetTable.h"
#include "GridColumns.h"
#include "GridFilterBar.h"
#include "GridView.h"
#include "Prompts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gl::fleet {

namespace {

QColor verdictColor(const QString &verdict)
{
    if (verdict == u"alarm") return QColor(0xf4, 0x6a, 0x6a);
    if (verdict == u"warning") return QColor(0xf7, 0xd3, 0x5c);
    if (verdict == u"error") return QColor(0xb8, 0xb8, 0xb8);
    if (verdict == u"ok") return QColor(0x9c, 0xd9, 0x8f);
    return {};
}

QPushButton *button(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

FleetPage::FleetPage(QWidget *parent) : QWidget(parent), table_(makeFleetTable())
{
    setObjectName(QStringLiteral("FleetPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    lbCartellaFlotta = new QLabel(QStringLiteral("Cartella"), this);
    lbCartellaFlotta->setObjectName(QStringLiteral("lbCartellaFlotta"));
    edCartellaFlotta = new QLineEdit(this);
    edCartellaFlotta->setObjectName(QStringLiteral("edCartellaFlotta"));
    edCartellaFlotta->setReadOnly(true);
    btnCambiaCartella = button(this, "btnCambiaCartella", "Cambia cartella...");
    btnAggiorna = button(this, "btnAggiorna", "Aggiorna");
    btnAnnulla = button(this, "btnAnnulla", "Annulla");
    btnAnnulla->setEnabled(false);
    pbFlotta = new QProgressBar(this);
    pbFlotta->setObjectName(QStringLiteral("pbFlotta"));
    pbFlotta->setFixedWidth(180);
    pbFlotta->setFormat(QStringLiteral("%v / %m"));
    pbFlotta->setValue(0);
    lbStatoFlotta = new QLabel(this);
    lbStatoFlotta->setObjectName(QStringLiteral("lbStatoFlotta"));
    lbStatoFlotta->setTextFormat(Qt::PlainText); // error texts name outside folders
    bar->addWidget(lbCartellaFlotta);
    bar->addWidget(edCartellaFlotta, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{btnCambiaCartella, btnAggiorna, btnAnnulla, pbFlotta})
        bar->addWidget(w);
    v->addLayout(bar);
    v->addWidget(lbStatoFlotta);

    std::vector<views::GridColumn> cols = views::bindColumns(QStringLiteral("cxGridFlottaView"), *table_);
    for (views::GridColumn &c : cols)
        if (isFleetSecondsField(*table_, c.field)) c.format = views::CellFormat::Seconds;
    cxGridFlottaView = new views::GridModel(table_.get(), QStringLiteral("cxGridFlottaView"), std::move(cols), this);
    const int verdictField = table_->fieldByName(kVerdictField);
    cxGridFlottaView->setDrawCellHook([verdictField](const views::GridModel &view, int viewRow, int column) {
        if (view.column(column).field != verdictField) return QVariant();
        const QColor c = verdictColor(view.data(view.index(viewRow, column)).toString());
        return c.isValid() ? QVariant(c) : QVariant();
    });
    gridFlotta = new views::GridView(this);
    gridFlotta->setObjectName(QStringLiteral("gridFlotta"));
    gridFlotta->setGridModel(cxGridFlottaView);
    v->addWidget(gridFlotta, 1);
    v->addWidget(new views::GridFilterBar(gridFlotta, this));

    connect(btnCambiaCartella, &QPushButton::clicked, this, [this] { guarded([this] { changeRoot(); }); });
    connect(btnAggiorna, &QPushButton::clicked, this, [this] { guarded([this] { refresh(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { cancel(); });
    connect(gridFlotta, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = cxGridFlottaView->storageRow(index.row());
        if (row >= 0 && row < paths_.size()) emit cabinetActivated(paths_[row]);
    });
}

FleetPage::~FleetPage()
{
    stopWorker();
    // The widgets and the model go before the table they read.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete cxGridFlottaView;
}

void FleetPage::setRoot(const QString &root)
{
    root_ = root;
    edCartellaFlotta->setText(QDir::toNativeSeparators(root));
}

void FleetPage::changeRoot()
{
    FileDialogRequest req;
    req.title = QStringLiteral("Cambia cartella...");
    req.directory = root_;
    const std::optional<QString> chosen = prompts().openFolder(req);
    if (!chosen) return;
    setRoot(*chosen);
    refresh();
}

void FleetPage::stopWorker()
{
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void FleetPage::cancel()
{
    if (!running()) return;
    cancel_ = true;
    btnAnnulla->setEnabled(false);
}

void FleetPage::refresh()
{
    stopWorker();
    const int generation = ++generation_;
    {
        ViewsSuspended suspended(*table_);
        table_->empty();
    }
    paths_.clear();
    done_ = total_ = 0;
    pbFlotta->setRange(0, 1);
    pbFlotta->setValue(0);
    lbStatoFlotta->clear();
    QStringList folders;
    try {
        folders = cabinetFolders(root_);
    } catch (const UserError &e) {
        lbStatoFlotta->setText(e.text());
        finishedRun_ = true;
        emit runFinished();
        return;
    }
    total_ = int(folders.size());
    pbFlotta->setRange(0, std::max(1, total_));
    now_ = nowAsLogTime();
    cancel_ = false;
    finishedRun_ = false;
    btnAnnulla->setEnabled(true);
    btnAggiorna->setEnabled(false);
    FleetRunOptions options;
    options.jobs = jobs_;
    options.cache = cache_.get();
    options.cancel = &cancel_;
    // The worker gets copies; its rows come back through the page's event
    // queue, so the table is only ever touched on the page's thread.
    worker_ = std::thread([this, generation, root = root_, folders, options, cache = cache_] {
        runFleet(root, folders, options, [this, generation](int, const FleetRow &row) {
            QMetaObject::invokeMethod(
                this, [this, generation, row] { rowDone(generation, row); }, Qt::QueuedConnection);
        });
        if (cache) {
            try {
                cache->save();
            } catch (const UserError &) {
                // Without a cache the next run reads every cabinet again; nothing is lost.
            }
        }
        QMetaObject::invokeMethod(
            this, [this, generation] { runEnded(generation); }, Qt::QueuedConnection);
    });
}

void FleetPage::rowDone(int generation, const FleetRow &row)
{
    if (generation != generation_) return;
    // The user's row stays current while the others come in.
    const int current = table_->recNo();
    appendFleetRow(*table_, row, sites_.value(row.folder), now_);
    if (current >= 0) table_->moveTo(current);
    paths_ << row.path;
    pbFlotta->setValue(++done_);
    if (done_ == 1) gridFlotta->fitColumnWidths();
    emit rowAdded(done_);
}

void FleetPage::runEnded(int generation)
{
    if (generation != generation_) return;
    if (worker_.joinable()) worker_.join();
    finishedRun_ = true;
    btnAnnulla->setEnabled(false);
    btnAggiorna->setEnabled(true);
    if (done_ < total_) lbStatoFlotta->setText(QStringLiteral("Interrotto: %1 di %2 armadi").arg(done_).arg(total_));
    gridFlotta->fitColumnWidths();
    emit runFinished();
}

} // namespace gl::fleet
