#pragma once
// TFRM_Splash: shown while the main window is being created.
#include <QWidget>

class QLabel;
class QTimer;

class TFRM_Splash : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_Splash(QWidget *parent = nullptr);

    QLabel *lbProgramma = nullptr;
    QLabel *lbAvvioInCorso = nullptr;
    QLabel *imgSplash = nullptr; // the picture band at the foot
    QTimer *Timer1 = nullptr;    // 4000 ms; see the constructor

    // The band's picture (drawn, so the program carries no image file).
    static QPixmap picture(const QSize &size);
};
