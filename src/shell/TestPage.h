#pragma once
// The page "Test": the event-code test box (a code and its family decoded
// into its bits and messages, and the two column switches of the readings
// grid) and the memo memfileScaricati, where "Import FTP" lists what the
// servers hold. The window runs the buttons.
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace gl::shell {

class TestPage : public QWidget {
    Q_OBJECT
public:
    explicit TestPage(QWidget *parent = nullptr);

    // Components, named as the window names its own.
    QGroupBox *gbTest = nullptr;
    QLineEdit *edErrore = nullptr, *edTipoErrore = nullptr, *edRisultato = nullptr;
    QPushButton *btnTestErrore = nullptr, *bntVisualizzoTuttiCampi = nullptr, *btnNascondoCampiVanoB = nullptr;
    QPlainTextEdit *memErroriTEST = nullptr;
    QPlainTextEdit *memfileScaricati = nullptr;
};

} // namespace gl::shell
