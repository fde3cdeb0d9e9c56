#pragma once
// The ribbon's command images, drawn here so the program carries no image files.
#include <QIcon>

namespace gl::shell {

enum class RibbonIcon { CaricaLetture, Amministratore, ExportExcel, RapportoPDF, ImportFTP };

QIcon ribbonIcon(RibbonIcon which);

} // namespace gl::shell
