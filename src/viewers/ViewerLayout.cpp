/*
 * Holds the fixed descriptions of the two viewer tables. Each is a function-local static, built on
 * the first call and then shared by reference, so the returned object stays valid for the rest of
 * the run. The order of the entries is the model's column order.
 */
#include "ViewerLayout.h"

namespace gl::viewers {

const ViewerLayout &accessLogLayout()
{
    // Each entry gives name, width and masked by position; the 0 for `ora` leaves that column at
    // the grid's default width.
    static const ViewerLayout l{QStringLiteral("accessi"),
                                QStringLiteral("id"),
                                {{QStringLiteral("id"), 31},
                                 {QStringLiteral("tipoAccesso"), 102},
                                 {QStringLiteral("utente"), 130},
                                 {QStringLiteral("data"), 130},
                                 {QStringLiteral("ora"), 0}}};
    return l;
}

const ViewerLayout &userLayout()
{
    // `pwd` has to spell out its width of 0 to reach the masked flag behind it. Without that flag
    // the model would load the column's stored text.
    static const ViewerLayout l{QStringLiteral("users"),
                                QStringLiteral("id"),
                                {{QStringLiteral("id"), 37},
                                 {QStringLiteral("name")},
                                 {QStringLiteral("surname")},
                                 {QStringLiteral("pwd"), 0, true},
                                 {QStringLiteral("tel")},
                                 {QStringLiteral("tipo_SMS_sistema")},
                                 {QStringLiteral("tipo_SMS_alert")},
                                 {QStringLiteral("cfg_SMS_sistema")},
                                 {QStringLiteral("cfg_SMS_alert_temperatura")},
                                 {QStringLiteral("cfg_SMS_alert_eventi_sistema")},
                                 {QStringLiteral("cfg_SMS_monitoraggio")},
                                 {QStringLiteral("cfg_SMS_comando")},
                                 {QStringLiteral("campo_1")},
                                 {QStringLiteral("campo_2")},
                                 {QStringLiteral("campo_3")},
                                 {QStringLiteral("campo_4")},
                                 {QStringLiteral("priv")}}};
    return l;
}

} // namespace gl::viewers
