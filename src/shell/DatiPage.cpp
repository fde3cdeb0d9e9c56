#include "DatiPage.h"

#include "GridColumns.h"
#include "GridFilterBar.h"
#include "HeaderBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gl::shell {

DatiPage::DatiPage(cabinet::Cabinet &cabinet, QWidget *parent) : QWidget(parent)
{
    // The header panel at the top, the readings grid in the middle, the progress bar at the foot.
    auto *dv = new QVBoxLayout(this);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    buildHeaderPanel();
    dv->addWidget(Panel1);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(17);
    ProgressBar->setValue(0);
    btnAnnullaCaricamento = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnullaCaricamento->setObjectName(QStringLiteral("btnAnnullaCaricamento"));
    btnAnnullaCaricamento->setFixedHeight(ProgressBar->height() + 4);
    btnAnnullaCaricamento->setAutoDefault(false);
    btnAnnullaCaricamento->hide();
    MemTable &cdsLog = cabinet.log();
    gridDatiDBTableView1 =
        new views::GridModel(&cdsLog, QStringLiteral("gridDatiDBTableView1"), views::readingsViewColumns(cdsLog), this);
    gridDatiElenco = views::placeFilteredGrid(this, dv, dv->count(), "gridDatiElenco", gridDatiDBTableView1);
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(4);
    foot->addWidget(ProgressBar, 1);
    foot->addWidget(btnAnnullaCaricamento);
    dv->addLayout(foot);
}

void DatiPage::buildHeaderPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(85);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    const auto value = [](QWidget *parent, QLabel *&l, const char *name) {
        l = new QLabel(QStringLiteral("..."), parent);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText); // the product code is the device's text, never markup
        // No fixed minimum: the label's own, its whole text, is what the box keeps for it.
    };
    const auto arrow = [this](QWidget *parent, QPushButton *&b, const char *name, bool forward, const char *kind) {
        b = new QPushButton(forward ? QStringLiteral("->") : QStringLiteral("<-"), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(30, 20);
        b->setFocusPolicy(Qt::TabFocus);
        const QString k = QString::fromLatin1(kind), dir = forward ? QStringLiteral("A") : QStringLiteral("I");
        connect(b, &QPushButton::clicked, this, [this, k, dir] { emit arrowClicked(k, dir); });
    };
    int captionNo = 0;
    const auto row = [&](QGridLayout *g, int r, const QString &caption, QPushButton *&back, const char *backName,
                         QLabel *&label, const char *labelName, QPushButton *&fwd, const char *fwdName,
                         const char *kind) {
        QWidget *box = g->parentWidget();
        if (!caption.isEmpty()) {
            auto *cap = new QLabel(caption, box);
            cap->setObjectName(QStringLiteral("lbRiga%1").arg(++captionNo));
            g->addWidget(cap, r, 0);
        }
        arrow(box, back, backName, false, kind);
        value(box, label, labelName);
        arrow(box, fwd, fwdName, true, kind);
        g->addWidget(back, r, 1);
        g->addWidget(label, r, 2);
        g->addWidget(fwd, r, 3);
    };
    const auto box = [this, h](QGroupBox *&gb, const char *name, const QString &caption, int width) {
        gb = width > 0 ? new HeaderBox(caption, width, Panel1) : new QGroupBox(caption, Panel1);
        gb->setObjectName(QString::fromLatin1(name));
        auto *g = new QGridLayout(gb);
        g->setContentsMargins(6, 2, 6, 4);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(2);
        h->addWidget(gb, width > 0 ? 0 : 1);
        return g;
    };

    QGridLayout *g1 = box(gbAperturaPorte, "gbAperturaPorte", QStringLiteral("APERTURE PORTE"), 192);
    row(g1, 0, QStringLiteral("VANO A"), btnAperturaVanoA_I, "btnAperturaVanoA_I", lbMinutiAperturaVanoA,
        "lbMinutiAperturaVanoA", btnAperturaVanoA_A, "btnAperturaVanoA_A", "door");
    row(g1, 1, QStringLiteral("VANO B"), btn_AperturaVanoB_I, "btn_AperturaVanoB_I", lbMinutiAperturaVanoB,
        "lbMinutiAperturaVanoB", btnAperturaVanoB_A, "btnAperturaVanoB_A", "door_B");
    g1->setColumnStretch(2, 1);

    QGridLayout *g2 = box(gbBlackout, "gbBlackout", QStringLiteral("BLACKOUT"), 218);
    row(g2, 0, QString(), btnBlackOUT_I, "btnBlackOUT_I", lbTotaleBlackOUT, "lbTotaleBlackOUT", btnBlackOUT_A,
        "btnBlackOUT_A", "assenza_rete");
    g2->setColumnStretch(2, 1);

    QGridLayout *g3 = box(gbGuastiEventi, "gbGuastiEventi", QStringLiteral("GUASTI / EVENTI"), 544);
    g3->setVerticalSpacing(1);
    row(g3, 0, QStringLiteral("VANO A"), btnEventiA_I, "btnEventiA_I", lbTotaleEventiA, "lbTotaleEventiA", btnEventiA_A,
        "btnEventiA_A", "eventi_A");
    row(g3, 1, QStringLiteral("VANO B"), btnEventiB_I, "btnEventiB_I", lbTotaleEventiB, "lbTotaleEventiB", btnEventiB_A,
        "btnEventiB_A", "eventi_B");
    row(g3, 2, QStringLiteral("MONITOR"), btnEventiMONITOR_I, "btnEventiMONITOR_I", lbTotaleEventiMONITOR,
        "lbTotaleEventiMONITOR", btnEventiMONITOR_A, "btnEventiMONITOR_A", "eventi_monitor");
    g3->setColumnStretch(2, 1);
    memErrori = new QPlainTextEdit(gbGuastiEventi);
    memErrori->setObjectName(QStringLiteral("memErrori"));
    memErrori->setReadOnly(true);
    memErrori->setFixedWidth(290);
    memErrori->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memErrori->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g3->addWidget(memErrori, 0, 4, 3, 1);
    g3->setContentsMargins(6, 2, 0, 2); // the memo sits at the box's right edge

    QGridLayout *g4 = box(gbDaTogliere, "gbDaTogliere", QString(), 0);
    cbLingua = new QComboBox(gbDaTogliere);
    cbLingua->setObjectName(QStringLiteral("cbLingua"));
    cbLingua->addItem(QStringLiteral("Italiano"), QStringLiteral("IT"));
    cbLingua->addItem(QStringLiteral("Español"), QStringLiteral("ES"));
    cbLingua->addItem(QStringLiteral("Deutsche"), QStringLiteral("DE"));
    cbLingua->addItem(QStringLiteral("Français"), QStringLiteral("FR"));
    cbLingua->addItem(QStringLiteral("English"), QStringLiteral("EN"));
    g4->addWidget(cbLingua, 0, 0, 1, 2);
    auto *pc = new QLabel(QStringLiteral("Product Code"), gbDaTogliere);
    pc->setObjectName(QStringLiteral("lbProductCode"));
    g4->addWidget(pc, 1, 0);
    value(gbDaTogliere, lbProductCodeLetto, "lbProductCodeLetto");
    lbProductCodeLetto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbProductCodeLetto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g4->addWidget(lbProductCodeLetto, 1, 1);
    g4->setColumnStretch(1, 1);
    g4->setRowStretch(2, 1);
}

} // namespace gl::shell
