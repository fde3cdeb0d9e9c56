// Access levels and the access-log / user viewers page.
#include "FMain.h"

void TFRM_Main::dxBarAmministratoreClick() {}
void TFRM_Main::VisualizzaDatiAmministratore() {}
void TFRM_Main::VisualizzaDatiGestore() {}
void TFRM_Main::buildPageAccessiLog() {}
