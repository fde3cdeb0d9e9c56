#include "WindowTranslation.h"

#include "ShownText.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVariant>
#include <QWidget>

namespace gl::refdb {

namespace {

// The dynamic property that holds a widget's element kind when it is set
// (setElementKind); kExcluded leaves the widget and its contents alone.
constexpr const char *kKindProperty = "glacelogKind";
constexpr int kExcluded = -1;

// Which of our classes stands for which element kind. Classes are matched by
// their exact name, as the kinds are: a subclass under another name is not
// recognised unless it has a row of its own.
struct ClassKind {
    const char *className;
    ElementKind kind;
};
const ClassKind kClassKinds[] = {
    {"QLabel", ElementKind::Label},
    {"QPushButton", ElementKind::Button},
    {"QCheckBox", ElementKind::CheckBox},
    {"QGroupBox", ElementKind::GroupBox},
    {"QToolButton", ElementKind::ToolbarButton},
    {"QTableView", ElementKind::TableGrid},
    {"gl::views::GridView", ElementKind::TableGrid},
    {"QCustomPlot", ElementKind::Chart},
};

enum class Text { Caption, Hint, Items, Columns, Series };

// Each kind, the type names the rules give it, and the texts translated for
// it, in order.
struct KindRule {
    ElementKind kind;
    std::vector<const char *> typeNames;
    std::vector<Text> texts;
};
const std::vector<KindRule> &kindRules()
{
    using K = ElementKind;
    static const std::vector<KindRule> rules = {
        {K::Label, {"tlabel", "tdblabel"}, {Text::Caption, Text::Hint}},
        {K::Picture, {"timage", "tdbimage"}, {Text::Hint}},
        {K::Button, {"tbutton"}, {Text::Caption, Text::Hint}},
        {K::PictureButton, {"tbitbtn"}, {Text::Caption, Text::Hint}},
        {K::FlatButton, {"tspeedbutton"}, {Text::Caption, Text::Hint}},
        {K::CheckBox, {"tcheckbox", "tdbcheckbox"}, {Text::Caption, Text::Hint}},
        {K::RadioGroup, {"tradiogroup", "tdbradiogroup"}, {Text::Caption, Text::Hint, Text::Items}},
        {K::GroupBox, {"tgroupbox"}, {Text::Caption, Text::Hint}},
        {K::Toolbar, {"tdxbar"}, {Text::Caption}},
        {K::LargeToolbarButton, {"tdxbarlargebutton"}, {Text::Caption}},
        {K::RibbonTab, {"tdxribbontab"}, {Text::Caption}},
        {K::TableGrid, {"tcxgriddbtableview"}, {Text::Columns}},
        {K::PlainGrid, {"tdbgrid"}, {Text::Columns}},
        {K::Page, {"ttabsheet"}, {Text::Caption, Text::Hint}},
        {K::ToolbarSubMenu, {"tdxbarsubitem"}, {Text::Caption, Text::Hint}},
        {K::ToolbarList, {"tdxbarlistitem"}, {Text::Caption, Text::Hint, Text::Items}},
        {K::ToolbarButton, {"tdxbarbutton"}, {Text::Caption, Text::Hint}},
        {K::Panel, {"tpanel"}, {Text::Caption, Text::Hint}},
        {K::Chart, {"tdbchart"}, {Text::Series}},
    };
    return rules;
}

const KindRule *ruleOf(ElementKind kind)
{
    for (const KindRule &rule : kindRules())
        if (rule.kind == kind) return &rule;
    return nullptr;
}

// A page of a tab widget: its tab carries the caption and the hint.
QTabWidget *tabOwner(QWidget *page)
{
    for (QWidget *p = page->parentWidget(); p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    return nullptr;
}

QString caption(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
    if (QTabWidget *tabs = tabOwner(w)) return tabs->tabText(tabs->indexOf(w));
    if (w->property(kCaptionProperty).isValid()) return w->property(kCaptionProperty).toString();
    return w->windowTitle();
}

void setCaption(QWidget *w, const QString &t)
{
    if (auto *l = qobject_cast<QLabel *>(w)) {
        l->setTextFormat(Qt::PlainText); // the dictionary's text, never markup
        return l->setText(t);
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->setText(t);
    if (auto *g = qobject_cast<QGroupBox *>(w)) return g->setTitle(t);
    if (QTabWidget *tabs = tabOwner(w)) return tabs->setTabText(tabs->indexOf(w), t);
    if (w->property(kCaptionProperty).isValid()) return void(w->setProperty(kCaptionProperty, t));
    w->setWindowTitle(t);
}

// A dictionary row is outside text: a hint that looks like markup would be
// rendered as such (and load the pictures it names), so it is shown escaped,
// the text itself kept beside it for the next translation to look up.
constexpr const char *kPlainHint = gl::kPlainToolTipProperty;

QString hint(QWidget *w)
{
    if (w->property(kPlainHint).isValid()) return w->property(kPlainHint).toString();
    if (QTabWidget *tabs = tabOwner(w)) return tabs->tabToolTip(tabs->indexOf(w));
    return w->toolTip();
}

void setHint(QWidget *w, const QString &t)
{
    const bool markup = Qt::mightBeRichText(t);
    w->setProperty(kPlainHint, markup ? QVariant(t) : QVariant());
    const QString shown = markup ? gl::plainToolTip(t) : t;
    if (QTabWidget *tabs = tabOwner(w)) return tabs->setTabToolTip(tabs->indexOf(w), shown);
    w->setToolTip(shown);
}

// The inner parts of Qt's composite widgets (the tab bar's scroll buttons, a
// spin box's edit, a combo box's list, a grid's header and corner button) are
// Qt's, not components of ours, whatever their class.
bool qtCompositePart(const QWidget *parent)
{
    return qobject_cast<const QTabBar *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent) ||
           qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractItemView *>(parent) ||
           qobject_cast<const QCalendarWidget *>(parent) || qobject_cast<const QMenu *>(parent);
}

// Widgets that are never translated with everything inside them: the status
// bar, record navigators and anything marked so, and Qt's own inner widgets.
bool excluded(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w; p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QStatusBar *>(p)) return true;
        if (p->property(kKindProperty) == QVariant(kExcluded)) return true;
        if (p != w && qtCompositePart(p)) return true;
    }
    return false;
}

void translateTexts(QWidget *w, const KindRule &rule, const std::function<QString(const QString &)> &tr,
                    const WindowTranslationHooks &hooks)
{
    for (Text t : rule.texts) {
        switch (t) {
        case Text::Caption:
            setCaption(w, tr(caption(w)));
            break;
        case Text::Hint:
            setHint(w, tr(hint(w)));
            break;
        case Text::Items:
            if (auto *c = qobject_cast<QComboBox *>(w))
                for (int i = 0; i < c->count(); ++i) c->setItemText(i, tr(c->itemText(i)));
            break;
        case Text::Columns:
            if (auto *v = qobject_cast<QTableView *>(w); v && v->model()) {
                QAbstractItemModel *m = v->model();
                for (int i = 0; i < m->columnCount(); ++i)
                    m->setHeaderData(i, Qt::Horizontal, tr(m->headerData(i, Qt::Horizontal).toString()));
            }
            break;
        case Text::Series:
            if (hooks.seriesTitles && hooks.setSeriesTitle) {
                const QStringList titles = hooks.seriesTitles(w);
                for (int i = 0; i < titles.size(); ++i) hooks.setSeriesTitle(w, i, tr(titles[i]));
            }
            break;
        }
    }
}

} // namespace

QStringList kindTypeNames(ElementKind kind)
{
    QStringList names;
    if (const KindRule *rule = ruleOf(kind))
        for (const char *n : rule->typeNames) names << QString::fromLatin1(n);
    return names;
}

void setElementKind(QWidget *w, ElementKind kind) { w->setProperty(kKindProperty, int(kind)); }

void excludeFromTranslation(QWidget *w) { w->setProperty(kKindProperty, kExcluded); }

ElementKind elementKind(const QWidget *w)
{
    const QVariant k = w->property(kKindProperty);
    if (k.isValid()) return k.toInt() == kExcluded ? ElementKind::None : ElementKind(k.toInt());
    // Qt's own inner widgets (calendar buttons, scroll-area parts) are no components of ours.
    if (w->objectName().startsWith(QLatin1String("qt_"))) return ElementKind::None;
    const char *cls = w->metaObject()->className();
    // A page of a page control is a plain widget; its tab makes it a sheet.
    if (qstrcmp(cls, "QWidget") == 0 && tabOwner(const_cast<QWidget *>(w))) return ElementKind::Page;
    for (const ClassKind &ck : kClassKinds)
        if (qstrcmp(ck.className, cls) == 0) return ck.kind;
    return ElementKind::None;
}

void translateWindow(QWidget *window, const std::function<QString(const QString &)> &translate,
                     const WindowTranslationHooks &hooks)
{
    window->setWindowTitle(translate(window->windowTitle()));

    // findChildren lists in creation order within each parent, parents before
    // their children: walking it backwards takes the last created first.
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        QWidget *w = *it;
        const KindRule *rule = ruleOf(elementKind(w));
        if (!rule || excluded(w, window)) continue;
        translateTexts(w, *rule, translate, hooks);
    }
}

} // namespace gl::refdb
