#pragma once
// The status bar's keyboard-state panel: "CAPS", "NUM", "SCRL" and "INS" or
// "OVR", each drawn dark when its state is on and grey when it is off.
//
// Lock states come from the X server's keyboard indicators where the window
// system is X11; elsewhere they follow the lock keys pressed while the program
// runs. Qt has no insert mode of its own, so the insert state is the
// program's: it starts as inserting and the Insert key toggles it.
#include <QPointer>
#include <QWidget>

class KeyStatePanel : public QWidget {
    Q_OBJECT
public:
    explicit KeyStatePanel(QWidget *parent = nullptr);
    ~KeyStatePanel() override;

    bool capsLock() const { return caps_; }
    bool numLock() const { return num_; }
    bool scrollLock() const { return scroll_; }
    bool inserting() const { return insert_; }
    // The four texts in panel order, for the tests and the accessibility name.
    QStringList texts() const;

    void refreshFromSystem(); // reads the indicators where the platform tells them

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool caps_ = false, num_ = false, scroll_ = false, insert_ = true;
    // The last key event seen, to know it again on its way up the parents.
    const QEvent *lastKey_ = nullptr;
    int lastKeyType_ = 0;
    quint64 lastKeyStamp_ = 0;
    QPointer<QWidget> lastReceiver_;
};
