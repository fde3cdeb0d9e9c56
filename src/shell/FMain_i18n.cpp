// Window translation and the language box.
#include "FMain.h"

void TFRM_Main::TraducoOggetti(QWidget *, const QString &, const QString &) {}
void TFRM_Main::cbLinguaClick() {}
