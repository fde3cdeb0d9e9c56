#pragma once
// The page "Flotta": every cabinet folder under a root at a glance, one row
// per cabinet in the project's grid (sort, filters, column chooser), the
// verdict cells coloured. A run sums the cabinets up on worker threads; rows
// appear as they finish, the bar counts them, "Annulla" stops starting new
// ones. Each worker loads its cabinet into tables of its own: nothing of a
// run touches the page's widgets or tables but through the page's thread.
#include "FleetRun.h"
#include "GridModel.h"

#include <QHash>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace gl::views {
class GridView;
}

namespace gl::fleet {

class FleetPage : public QWidget {
    Q_OBJECT
public:
    explicit FleetPage(QWidget *parent = nullptr);
    ~FleetPage() override;

    void setRoot(const QString &root); // shown; the next run reads it
    QString root() const { return root_; }
    void setSites(QHash<QString, QString> sitesByFolder) { sites_ = std::move(sitesByFolder); }
    void setCache(std::shared_ptr<FleetCache> cache) { cache_ = std::move(cache); }
    void setJobs(int jobs) { jobs_ = jobs; } // workers of a run; 0 (the default): the processor count

    // Empties the grid and sums up the root's cabinets anew (a run under
    // way is stopped first). An unreadable root shows its error on the page.
    void refresh();
    void cancel(); // no further cabinet is started; the rows done stay
    bool running() const { return worker_.joinable() && !finishedRun_; }
    bool hasRun() const { return generation_ > 0; }
    // "Cambia cartella...": asks for the root, then refreshes.
    void changeRoot();

    // Components, named as the window names its own.
    MemTable *cdsFlotta() const { return table_.get(); }
    views::GridModel *cxGridFlottaView = nullptr;
    views::GridView *gridFlotta = nullptr;
    QLineEdit *edCartellaFlotta = nullptr;
    QPushButton *btnCambiaCartella = nullptr, *btnAggiorna = nullptr, *btnAnnulla = nullptr;
    QProgressBar *pbFlotta = nullptr;
    QLabel *lbCartellaFlotta = nullptr, *lbStatoFlotta = nullptr;

signals:
    void cabinetActivated(const QString &folderPath); // double click on its row
    void rowAdded(int rows);                          // a cabinet's row is in the grid, the bar counts it
    void runFinished();

private:
    void rowDone(int generation, const FleetRow &row);
    void runEnded(int generation);
    void stopWorker();

    std::unique_ptr<MemTable> table_;
    QString root_;
    QHash<QString, QString> sites_;
    std::shared_ptr<FleetCache> cache_;
    QStringList paths_; // by storage row of cdsFlotta
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    int generation_ = 0;
    bool finishedRun_ = true;
    int jobs_ = 0;
    int total_ = 0, done_ = 0;
    double now_ = 0;
};

} // namespace gl::fleet
