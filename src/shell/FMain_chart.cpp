// The page "Grafici": chart, series check boxes, date range and commands.
#include "FMain.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

void TFRM_Main::buildPageGrafici()
{
    auto *v = new QVBoxLayout(pageGrafici);
    v->setContentsMargins(0, 0, 0, 0);
    Grafico = new QCustomPlot(pageGrafici);
    Grafico->setObjectName(QStringLiteral("Grafico"));
    Grafico->plotLayout()->insertRow(0);
    Grafico->plotLayout()->addElement(0, 0, new QCPTextElement(Grafico, QString()));
    v->addWidget(Grafico, 1);

    auto *bar = new QWidget(pageGrafici);
    auto *h = new QHBoxLayout(bar);
    h->addWidget(new QLabel(QStringLiteral("Data da"), bar));
    edDataDa = new QDateEdit(bar);
    edDataDa->setObjectName(QStringLiteral("edDataDa"));
    edDataDa->setCalendarPopup(true);
    h->addWidget(edDataDa);
    h->addWidget(new QLabel(QStringLiteral("al"), bar));
    edDataA = new QDateEdit(bar);
    edDataA->setObjectName(QStringLiteral("edDataA"));
    edDataA->setCalendarPopup(true);
    h->addWidget(edDataA);
    btnCalcoloCDSperGrafico = new QPushButton(QStringLiteral("Creo Grafico"), bar);
    btnCalcoloCDSperGrafico->setObjectName(QStringLiteral("btnCalcoloCDSperGrafico"));
    btnSalvaGrafico = new QPushButton(QStringLiteral("Salva Grafico"), bar);
    btnSalvaGrafico->setObjectName(QStringLiteral("btnSalvaGrafico"));
    btnNoZoom = new QPushButton(QStringLiteral("No Zoom"), bar);
    btnNoZoom->setObjectName(QStringLiteral("btnNoZoom"));
    h->addWidget(btnCalcoloCDSperGrafico);
    h->addWidget(btnSalvaGrafico);
    h->addWidget(btnNoZoom);
    h->addStretch(1);
    v->addWidget(bar);
}

QString TFRM_Main::chartTitleText() const
{
    auto *t = qobject_cast<QCPTextElement *>(Grafico->plotLayout()->element(0, 0));
    return t ? t->text() : QString();
}

void TFRM_Main::setChartTitleLines(const QStringList &lines)
{
    if (auto *t = qobject_cast<QCPTextElement *>(Grafico->plotLayout()->element(0, 0))) t->setText(lines.join(QLatin1Char('\n')));
}

void TFRM_Main::chartReload() {}
void TFRM_Main::compartmentBChartSelection() {}
void TFRM_Main::btnCalcoloCDSperGraficoClick() {}
void TFRM_Main::btnSalvaGraficoClick() {}
void TFRM_Main::btnNoZoomClick() {}
QStringList TFRM_Main::chartSeriesTitles() const { return {}; }
void TFRM_Main::setChartSeriesTitle(int, const QString &) {}
