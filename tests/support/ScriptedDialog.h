#pragma once
// A scripted answer for one of the program's own dialogs: the dialog is shown
// (not modal, so the test goes on at once), `act` works it as a user would,
// and a dialog `act` left open is cancelled. No timer closes anything.
#include "ScriptedPrompts.h"

#include <QDialog>
#include <functional>

namespace gl::test {

template <class D>
ScriptedPrompts::DialogAnswer actOnDialog(std::function<void(D *)> act)
{
    return [act = std::move(act)](QDialog &d) {
        auto *typed = qobject_cast<D *>(&d);
        if (!typed) return false; // another dialog than the one scripted: cancelled
        d.setResult(QDialog::Rejected);
        d.show();
        act(typed);
        if (d.isVisible()) d.reject();
        return d.result() == QDialog::Accepted;
    };
}

} // namespace gl::test
