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

// The dynamic property that names a widget's element kind where its Qt class
// alone does not tell (pages, the ribbon tab, the toolbar, panels); and the
// value that excludes a widget and everything inside it (record navigators).
inline constexpr const char *kKindProperty = "glacelogKind";
inline constexpr const char *kNotTranslated = "none";
// The caption of a panel (a plain QWidget has no text of its own).
inline constexpr const char *kCaptionProperty = "caption";

// The element kind of a widget ("tlabel", "tbutton", ...), empty when none.
QString elementKind(const QWidget *w);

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
