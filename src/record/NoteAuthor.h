#pragma once
// The name a user signs notes and reviews with, typed once and proposed the
// next time: kept per user in the program's settings folder (notes.ini).
#include <QString>

namespace gl::record {

QString rememberedAuthor();
void rememberAuthor(const QString &name);

} // namespace gl::record
