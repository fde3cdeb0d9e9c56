#pragma once
#include <QWidget>

class QLabel;

// The splash shown while the main window is being created.
class TFRM_Splash : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_Splash(QWidget *parent = nullptr);
    QLabel *lbProgramma = nullptr;
    QLabel *lbAvvioInCorso = nullptr;
};
