/*
 * Decides in two stages which cells are red: the caption selects a rule from a fixed table, then
 * the value of the rule's bound field in that row is tested. That field need not be the painted
 * column's own.
 */
#include "Highlighting.h"

#include "GridModel.h"

namespace gl::views {

const std::vector<HighlightRule> &highlightRules()
{
    // Built on first use and never changed, so the pointers ruleForCaption returns stay valid.
    static const std::vector<HighlightRule> rules = {
        {QStringLiteral("door"), QStringLiteral("door"), RedWhen::EqualsOne},
        {QStringLiteral("assenza_rete"), QStringLiteral("assenza_rete"), RedWhen::EqualsOne},
        {QStringLiteral("eventi_a"), QStringLiteral("eventi_A"), RedWhen::DiffersFromZero},
        {QStringLiteral("eventi_monitor"), QStringLiteral("eventi_monitor"), RedWhen::EqualsOne},
        {QStringLiteral("door_b"), QStringLiteral("door_B"), RedWhen::DiffersFromZero},
        {QStringLiteral("eventi_b"), QStringLiteral("eventi_B"), RedWhen::DiffersFromZero},
    };
    return rules;
}

const HighlightRule *ruleForCaption(const QString &caption)
{
    // Only the argument is lowered, so a rule's caption must itself be lower case to match.
    const QString lower = caption.toLower();
    for (const HighlightRule &r : highlightRules())
        if (r.caption == lower) return &r;
    return nullptr;
}

bool redTestHolds(RedWhen when, bool isNull, double value)
{
    // A value of 2 fails here but passes the test for differing from zero.
    if (when == RedWhen::EqualsOne) return !isNull && value == 1.0;
    return isNull || value != 0.0;
}

bool cellHighlighted(const GridModel &view, int viewRow, int column)
{
    const GridModel::BoundRule &rule = view.highlightRule(column);
    if (rule.field < 0) return false;
    const int row = view.storageRow(viewRow);
    if (row < 0) return false;
    const MemTable &t = *view.table();
    return redTestHolds(rule.when, t.isNullAt(row, rule.field), t.floatAt(row, rule.field));
}

} // namespace gl::views
