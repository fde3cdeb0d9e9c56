#pragma once
// A group box of the header panel of "Dati": as wide as designed, and wider
// when its texts need it (a translated row caption, a long count), so that no
// label is ever clipped: a clipped number reads as another number. When the
// row is tight it gives back what it has beyond its texts' needs.
//
// Deliberately without Q_OBJECT: to the window translation it is a plain
// group box ("tgroupbox"), which it is in every other respect.
#include <QGroupBox>

namespace gl::shell {

class HeaderBox : public QGroupBox {
public:
    HeaderBox(const QString &title, int designWidth, QWidget *parent)
        : QGroupBox(title, parent), designWidth_(designWidth)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        QSize s = QGroupBox::sizeHint();
        s.setWidth(std::max(s.width(), designWidth_));
        return s;
    }

private:
    int designWidth_;
};

} // namespace gl::shell
