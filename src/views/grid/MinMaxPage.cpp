#include "MinMaxPage.h"

#include "GridColumns.h"
#include "GridFilterBar.h"

#include <QVBoxLayout>

namespace gl::views {

MinMaxPage::MinMaxPage(cabinet::Cabinet &cabinet, QWidget *parent) : QWidget(parent)
{
    MemTable &cdsMinMax = cabinet.minMax();
    cxGridDBTableView6 =
        new GridModel(&cdsMinMax, QStringLiteral("cxGridDBTableView6"), minMaxViewColumns(cdsMinMax), this);
    auto *mv = new QVBoxLayout(this);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(0);
    gridMinMax = placeFilteredGrid(this, mv, 0, "gridMinMax", cxGridDBTableView6);
}

} // namespace gl::views
