// "Carica Letture": the log import.
#include "FMain.h"

void TFRM_Main::dxCaricaLettureClick()
{
    // The import lands with the device-log subsystem.
}
