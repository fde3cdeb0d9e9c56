#include "FSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace {
constexpr int kBorder = 4; // inner border around the client area
constexpr int kClientW = 450, kClientH = 300;
constexpr int kBandH = 134; // picture band at the foot
} // namespace

TFRM_Splash::TFRM_Splash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FRM_Splash"));
    setFixedSize(kClientW + 2 * kBorder, kClientH + 2 * kBorder);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1b, 0x4f, 0x86)); // the border
    setPalette(pal);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("SplashClient"));
    client->setGeometry(kBorder, kBorder, kClientW, kClientH);
    client->setAutoFillBackground(true);
    QPalette cp = client->palette();
    cp.setColor(QPalette::Window, Qt::white);
    cp.setColor(QPalette::WindowText, QColor(0x12, 0x2e, 0x4e));
    client->setPalette(cp);

    lbProgramma = new QLabel(QStringLiteral("Glacelog 6.1"), client);
    lbProgramma->setObjectName(QStringLiteral("lbProgramma"));
    QFont big(QStringLiteral("Verdana"));
    big.setPixelSize(27);
    big.setBold(true);
    lbProgramma->setFont(big);
    lbProgramma->setGeometry((kClientW - 380) / 2, 40, 380, 32);
    lbProgramma->setAlignment(Qt::AlignCenter);

    lbAvvioInCorso = new QLabel(QStringLiteral("Avvio in corso..."), client);
    lbAvvioInCorso->setObjectName(QStringLiteral("lbAvvioInCorso"));
    QFont small(QStringLiteral("Verdana"));
    small.setPixelSize(9);
    lbAvvioInCorso->setFont(small);
    lbAvvioInCorso->setGeometry((kClientW - 380) / 2, 86, 380, 16);
    lbAvvioInCorso->setAlignment(Qt::AlignCenter);

    imgSplash = new QLabel(client);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, kClientH - kBandH, kClientW, kBandH);
    imgSplash->setScaledContents(true); // the picture is stretched over the band
    imgSplash->setPixmap(picture(QSize(kClientW, kBandH)));

    // Start-up removes the splash as soon as the main window exists, and the
    // message loop does not run before that, so normally the timer never fires.
    // It fires only when start-up waits in a message box (an unusable
    // reference database): then the splash steps aside after 4 s instead of
    // standing, always on top, over that box.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(4000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &QWidget::hide);
    Timer1->start();

    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.center() - rect().center());
    }
}

QPixmap TFRM_Splash::picture(const QSize &size)
{
    const int w = size.width(), h = size.height();
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    // A cold sky fading into frost.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0xe6, 0xf1, 0xfb));
    sky.setColorAt(1, QColor(0x6f, 0xa6, 0xd6));
    p.fillRect(pm.rect(), sky);

    // Two compartments' temperatures cycling around their set points.
    const auto trace = [&](double base, double amp, double period, const QColor &c, double phase) {
        QPainterPath path;
        for (int x = 0; x <= w; x += 3) {
            const double y = base + amp * std::sin(x / period + phase) + amp * 0.35 * std::sin(x / (period * 0.37));
            if (x == 0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    p.setPen(QPen(QColor(255, 255, 255, 110), 1, Qt::DashLine));
    for (int y = h / 5; y < h; y += h / 5) p.drawLine(0, y, w, y);
    trace(h * 0.32, h * 0.08, 23.0, QColor(0xd9, 0x48, 0x3b), 0.0);
    trace(h * 0.62, h * 0.07, 31.0, QColor(0x1b, 0x4f, 0x86), 1.3);

    // A two-door cabinet on the right.
    const QRectF cab(w - 120, h * 0.12, 86, h * 0.84);
    p.setPen(QPen(QColor(0x3a, 0x4a, 0x5a), 2));
    p.setBrush(QColor(0xf4, 0xf7, 0xfa));
    p.drawRoundedRect(cab, 5, 5);
    const QRectF doorA(cab.left() + 6, cab.top() + 6, cab.width() - 12, cab.height() * 0.46 - 6);
    const QRectF doorB(cab.left() + 6, doorA.bottom() + 6, cab.width() - 12, cab.bottom() - doorA.bottom() - 12);
    p.setBrush(QColor(0xcf, 0xe3, 0xf4));
    p.drawRoundedRect(doorA, 3, 3);
    p.drawRoundedRect(doorB, 3, 3);
    p.setPen(QPen(QColor(0x3a, 0x4a, 0x5a), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(doorA.right() - 8, doorA.top() + 10), QPointF(doorA.right() - 8, doorA.bottom() - 10));
    p.drawLine(QPointF(doorB.right() - 8, doorB.top() + 10), QPointF(doorB.right() - 8, doorB.bottom() - 10));

    // A snowflake on each door.
    const auto flake = [&](QPointF c, double r) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            const double a = i * M_PI / 3;
            p.drawLine(c + QPointF(r * std::cos(a), r * std::sin(a)), c - QPointF(r * std::cos(a), r * std::sin(a)));
        }
    };
    flake(doorA.center() - QPointF(6, 0), 10);
    flake(doorB.center() - QPointF(6, 0), 10);
    p.end();
    return pm;
}
