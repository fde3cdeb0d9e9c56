#include "OutsideText.h"

#include "ShownText.h"

#include <QLabel>
#include <QVariant>

namespace gl::ui {

static const char kFullText[] = "glacelogFullText";

void setOutsideText(QLabel *label, const QString &text, int maxWidth)
{
    label->setTextFormat(Qt::PlainText);
    label->setProperty(kFullText, text);
    const QString shown = escapedForDisplay(text);
    const QString cut = maxWidth > 0 ? label->fontMetrics().elidedText(shown, Qt::ElideRight, maxWidth) : shown;
    label->setText(cut);
    label->setToolTip(cut == shown ? QString() : plainToolTip(shown));
    label->setProperty(kPlainToolTipProperty, cut == shown ? QVariant() : QVariant(shown));
}

QString outsideText(const QLabel *label)
{
    const QVariant v = label->property(kFullText);
    return v.isValid() ? v.toString() : label->text();
}

} // namespace gl::ui
