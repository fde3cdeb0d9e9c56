#include "FSplash.h"

#include <QLabel>

TFRM_Splash::TFRM_Splash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FRM_Splash"));
    setFixedSize(450 + 8, 300 + 8);
    lbProgramma = new QLabel(QStringLiteral("Glacelog 6.1"), this);
    lbProgramma->setObjectName(QStringLiteral("lbProgramma"));
    lbProgramma->setGeometry(39, 24, 380, 32);
    lbProgramma->setAlignment(Qt::AlignCenter);
    lbAvvioInCorso = new QLabel(QStringLiteral("Avvio in corso..."), this);
    lbAvvioInCorso->setObjectName(QStringLiteral("lbAvvioInCorso"));
    lbAvvioInCorso->setGeometry(39, 64, 380, 20);
}
