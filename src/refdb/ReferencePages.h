#pragma once
// The two maintenance pages of the reference database: "Gestione Database"
// (the tables "Errori" and "Traduzioni", and the alarm profiles) and
// "Gestione FTP" (the site list).
// Each table has its grid, the button that opens and closes it, and its
// record navigator; the window runs the buttons.
#include "RecordNavigator.h"
#include "RefTableModel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

namespace gl::refdb {

class DatabasePage : public QWidget {
    Q_OBJECT
public:
    // The models are the window's table readers; they outlive the page.
    DatabasePage(RefTableModel &tbErrori, RefTableModel &tbTraduzioni, RefTableModel &tbProfili,
                 QWidget *parent = nullptr);

    // Components, named as the window names its own.
    QGroupBox *gbErrori = nullptr, *gbTraduzioni = nullptr, *gbProfili = nullptr;
    QTableView *gridErrori = nullptr, *gridTraduzioni = nullptr, *gridProfili = nullptr;
    QPushButton *btnAproTabellaErrori = nullptr, *btnAproTabellaTraduzioni = nullptr, *btnAproTabellaProfili = nullptr;
    RecordNavigator *navErrori = nullptr, *navTraduzioni = nullptr, *navProfili = nullptr;
};

class SitesPage : public QWidget {
    Q_OBJECT
public:
    explicit SitesPage(RefTableModel &tbFTP, QWidget *parent = nullptr);

    QTableView *gridFTP = nullptr;
    QPushButton *btnAproTabellaFTP = nullptr;
    RecordNavigator *navFTP = nullptr;
};

} // namespace gl::refdb
