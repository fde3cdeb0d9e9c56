#include "GridFilterBar.h"

#include "GridView.h"
#include "ShownText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace gl::views {

GridFilterBar::GridFilterBar(GridView *view, QWidget *parent) : QWidget(parent), view_(view)
{
    setObjectName(view->objectName() + QStringLiteral("FilterBar"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 1, 4, 1);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText); // a filter quotes cell values: never markup
    label_->setObjectName(objectName() + QStringLiteral("Text"));
    clear_ = new QPushButton(QStringLiteral("Togli filtro"), this);
    clear_->setObjectName(objectName() + QStringLiteral("Clear"));
    h->addWidget(label_, 1);
    h->addWidget(clear_);
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (view_->gridModel()) view_->gridModel()->clearFilters();
    });
    if (GridModel *m = view_->gridModel()) {
        connect(m, &GridModel::viewOrderChanged, this, &GridFilterBar::refresh);
        connect(m, &QAbstractItemModel::headerDataChanged, this, &GridFilterBar::refresh);
        connect(m, &GridModel::currentRowChanged, this, [this] {
            if (!view_->gridModel()->filtered()) refresh();
        });
    }
    refresh();
}

QString GridFilterBar::text() const { return label_->text(); }

void GridFilterBar::showNotice(const QString &text)
{
    label_->setText(escapedForDisplay(text));
    clear_->setVisible(false);
    setVisible(true);
}

void GridFilterBar::refresh()
{
    clear_->setVisible(true);
    GridModel *m = view_->gridModel();
    const bool on = m && m->filtered();
    label_->setText(on ? QStringLiteral("Filtro: ") + escapedForDisplay(m->filterDescription()) : QString());
    setVisible(on);
}

GridView *placeFilteredGrid(QWidget *page, QBoxLayout *layout, int at, const char *name, GridModel *model)
{
    auto *view = new GridView(page);
    view->setObjectName(QString::fromLatin1(name));
    view->setGridModel(model);
    layout->insertWidget(at, view, 1);
    layout->insertWidget(at + 1, new GridFilterBar(view, page));
    return view;
}

} // namespace gl::views
