// "Export Excel".
#include "FMain.h"

void TFRM_Main::dxBarExportExcelClick() {}
