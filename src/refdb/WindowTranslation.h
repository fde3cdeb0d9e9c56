#pragma once
// Walks a window and passes every caption, hint, item text, grid column
// caption and chart series title it recognises through a translator.
//
// Each widget is matched to an element kind by one table (our Qt classes
// and the kinds they stand for); a second table says which texts each kind
// has translated, in order. A new element kind is one row of each table.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace gl::refdb {

// The kinds of element the translation knows, one per row of its rules: each
// has its texts translated in a fixed order. The dictionary's rules name them
// by the component type names of the program's first toolkit (kindTypeNames).
enum class ElementKind {
    None, // not translated itself (a memo, a date box); what it holds may be
    Label,
    Picture,
    Button,
    PictureButton,
    FlatButton,
    CheckBox,
    RadioGroup,
    GroupBox,
    Toolbar,
    LargeToolbarButton,
    RibbonTab,
    TableGrid, // a grid view bound to a table
    PlainGrid,
    Page, // a page of a page control
    ToolbarSubMenu,
    ToolbarList,
    ToolbarButton,
    Panel,
    Chart,
};

// The type names a kind stands for in the translation rules, lower case
// ("tlabel", "tdblabel" for a label); none for ElementKind::None.
QStringList kindTypeNames(ElementKind kind);

// Gives a widget its element kind where its Qt class alone does not tell
// (the ribbon tab, the toolbar, panels, a combo box that is a list).
void setElementKind(QWidget *w, ElementKind kind);
// Leaves a widget and everything inside it untranslated (record navigators).
void excludeFromTranslation(QWidget *w);
// The caption of a panel (a plain QWidget has no text of its own).
inline constexpr const char *kCaptionProperty = "caption";

// The element kind of a widget.
ElementKind elementKind(const QWidget *w);

struct WindowTranslationHooks {
    // Series titles of a chart widget, in list order (the chart keeps them
    // apart from its legend texts, which are not translated).
    std::function<QStringList(QWidget *chart)> seriesTitles;
    std::function<void(QWidget *chart, int index, const QString &title)> setSeriesTitle;
};

// Translates the window's caption, then its components from the last created
// to the first. An exception from `translate` ends the walk at that element.
void translateWindow(QWidget *window, const std::function<QString(const QString &)> &translate,
                     const WindowTranslationHooks &hooks = {});

} // namespace gl::refdb
