#pragma once
// Red cells of the readings grid: door, blackout and event cells. A rule is
// chosen by the column's caption, lower-cased, so a translated caption that
// no longer reads "door" loses its highlighting; the value tested is that of
// the view's column bound to the rule's field.
#include <QString>
#include <vector>

namespace gl::views {

class GridModel;

enum class RedWhen { EqualsOne, DiffersFromZero };

struct HighlightRule {
    QString caption; // lower-cased caption that selects the rule
    QString field;   // field whose value is tested
    RedWhen when;
};

// The six rules, in the order they are tried.
const std::vector<HighlightRule> &highlightRules();

// The first rule whose caption equals `caption` lower-cased; null when none.
const HighlightRule *ruleForCaption(const QString &caption);

// An empty cell equals neither 0 nor 1: never red under "equals 1", always
// red under "differs from 0".
bool redTestHolds(RedWhen when, bool isNull, double value);

// Whether a cell of `view` (a row in view order, a column) is painted red.
bool cellHighlighted(const GridModel &view, int viewRow, int column);

} // namespace gl::views
