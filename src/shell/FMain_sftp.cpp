// Site choice and SFTP download.
#include "FMain.h"

void TFRM_Main::createSceltaFTP() {}
void TFRM_Main::dxBarImportFTPClick() {}
