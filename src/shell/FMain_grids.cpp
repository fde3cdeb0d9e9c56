// The readings grid, the daily-extremes grid and the column profiles.
#include "FMain.h"

#include <QVBoxLayout>

void TFRM_Main::buildGrids()
{
    gridDatiElenco = new QTableView(pageDati);
    gridDatiElenco->setObjectName(QStringLiteral("gridDatiElenco"));
    gridDatiElenco->setModel(new gl::MemTableModel(cdsLog.get(), gridDatiElenco));
    static_cast<QVBoxLayout *>(pageDati->layout())->addWidget(gridDatiElenco, 1);

    auto *mv = new QVBoxLayout(pageMinimoMassimo);
    mv->setContentsMargins(0, 0, 0, 0);
    gridMinMax = new QTableView(pageMinimoMassimo);
    gridMinMax->setObjectName(QStringLiteral("gridMinMax"));
    gridMinMax->setModel(new gl::MemTableModel(cdsMinMax.get(), gridMinMax));
    mv->addWidget(gridMinMax);
}

void TFRM_Main::VisualizzaDatiUtente() {}
void TFRM_Main::VisualizzoTutteLeColonne(bool) {}
void TFRM_Main::VisualizzaDatiVanoB(bool) { compartmentBChartSelection(); }

gl::views::GridSnapshot TFRM_Main::gridSnapshot(QTableView *grid) const
{
    // Every column and every row in index order until the grid keeps its own view state.
    auto *model = static_cast<gl::MemTableModel *>(grid->model());
    gl::views::GridSnapshot s;
    s.table = model->table();
    for (int f = 0; f < s.table->fieldCount(); ++f) {
        if (grid->isColumnHidden(f)) continue;
        s.fields.push_back(f);
        s.captions << model->headerData(f, Qt::Horizontal).toString();
    }
    s.rows = s.table->order();
    return s;
}
