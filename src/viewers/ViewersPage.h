#pragma once
// The page "Accessi Log": a cabinet's access log (table `accessi`) and user
// list (table `users`), each with the button that opens its file and a
// read-only grid, and the program's own log of access tries. The window
// opens the files and fills the log.
#include "ViewerModel.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

namespace gl::viewers {

class ViewersPage : public QWidget {
    Q_OBJECT
public:
    explicit ViewersPage(QWidget *parent = nullptr);

    // Components, named as the window names its own.
    QGroupBox *gbAccessi = nullptr, *gbUsers = nullptr;
    QPushButton *btnCaricaAccessi = nullptr, *btnCaricaUser = nullptr;
    QTableView *cxGridDBTableView4 = nullptr, *cxGridDBTableView5 = nullptr; // the grids
    ViewerModel *dsAccessi = nullptr, *dsUser = nullptr;                     // what they show
    QGroupBox *gbTentativiAccesso = nullptr;
    QPlainTextEdit *memTentativiAccesso = nullptr;
};

} // namespace gl::viewers
