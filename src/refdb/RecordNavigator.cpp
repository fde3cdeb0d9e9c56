#include "RecordNavigator.h"

#include "Prompts.h"
#include "RefGrid.h"
#include "RefTableModel.h"
#include "WindowTranslation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>

namespace gl::refdb {

RecordNavigator::RecordNavigator(QTableView *view, RefTableModel *model, QWidget *parent)
    : QWidget(parent), view_(view), model_(model)
{
    // Record navigators are not translated: their symbols and hints stay as they are.
    excludeFromTranslation(this);
    struct ButtonDef {
        const char *name, *caption, *hint;
    };
    static const ButtonDef buttons[ButtonCount] = {
        {"First", "|<", "Primo record"},           {"Prior", "<", "Record precedente"},
        {"Next", ">", "Record successivo"},        {"Last", ">|", "Ultimo record"},
        {"Insert", "+", "Inserisci record"},       {"Delete", "-", "Elimina record"},
        {"Edit", "^", "Modifica record"},          {"Post", "\u2713", "Conferma modifiche"},
        {"Cancel", "\u2717", "Annulla modifiche"}, {"Refresh", "\u21BB", "Aggiorna dati"},
    };
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int b = 0; b < ButtonCount; ++b) {
        auto *btn = new QPushButton(QString::fromUtf8(buttons[b].caption), this);
        btn->setObjectName(QStringLiteral("nav") + QString::fromLatin1(buttons[b].name));
        btn->setToolTip(QString::fromUtf8(buttons[b].hint));
        btn->setFixedWidth(28);
        connect(btn, &QPushButton::clicked, this, [this, b] { gl::guarded([&] { run(Button(b)); }); });
        h->addWidget(btn);
        buttons_[b] = btn;
    }
    h->addStretch(1);
    setEnabled(model_->active());
    connect(model_, &RefTableModel::activeChanged, this, &QWidget::setEnabled);
}

void RecordNavigator::moveTo(int row)
{
    const int rows = model_->rowCount();
    if (rows == 0) return;
    // Prior on row 0 asks for -1 and stays on 0; Next without a current row asks for 0. The empty
    // table returned above, as clamp needs an upper bound of at least 0.
    row = std::clamp(row, 0, rows - 1);
    const int col = std::max(view_->currentIndex().column(), 0);
    view_->setCurrentIndex(model_->index(row, col));
    view_->scrollTo(view_->currentIndex());
}

void RecordNavigator::run(Button b)
{
    const int cur = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
    switch (b) {
    case First:
        // The moves post first: if the write is refused, the exception skips moveTo and the
        // current cell stays on the row in edit.
        model_->post();
        moveTo(0);
        break;
    case Prior:
        model_->post();
        moveTo(cur - 1);
        break;
    case Next:
        model_->post();
        moveTo(cur + 1);
        break;
    case Last:
        model_->post();
        // Counted after post(), which can drop a blank new row: of 5 rows with the last one blank,
        // 4 remain and the move goes to row 3.
        moveTo(model_->rowCount() - 1);
        break;
    case Insert: {
        // New rows always go at the end: the database gives them the next ID.
        const int row = model_->appendRow();
        // Skips the ID column, which cannot be edited.
        const int col = model_->idColumn() == 0 ? 1 : 0;
        view_->setCurrentIndex(model_->index(row, col));
        view_->scrollTo(view_->currentIndex());
        view_->edit(view_->currentIndex());
        break;
    }
    case Delete:
        deleteAfterQuestion(model_, cur);
        break;
    case Edit:
        if (cur < 0) return;
        model_->beginEdit(cur);
        view_->edit(view_->currentIndex());
        break;
    case Post:
        model_->post();
        break;
    case Cancel:
        model_->cancel();
        break;
    case Refresh:
        model_->refresh();
        break;
    case ButtonCount:
        break;
    }
}

} // namespace gl::refdb
