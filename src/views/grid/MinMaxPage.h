#pragma once
// The page "Minimo / Massimo": the grid of a cabinet's daily extremes
// (cdsMinMax), with its filter bar. The window gives the view its cell
// colours (the same highlighting as the readings grid).
#include "Cabinet.h"
#include "GridModel.h"
#include "GridView.h"

#include <QWidget>

namespace gl::views {

class MinMaxPage : public QWidget {
    Q_OBJECT
public:
    explicit MinMaxPage(cabinet::Cabinet &cabinet, QWidget *parent = nullptr);

    // Components, named as the window names its own.
    GridModel *cxGridDBTableView6 = nullptr; // columns, captions, sort and filter of the grid
    GridView *gridMinMax = nullptr;          // view cxGridDBTableView6 over cdsMinMax
};

} // namespace gl::views
