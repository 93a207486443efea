#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// Pieces of the Mission Control diagnostic lines (blank-separated key=value texts). They go to diagnostic logs only;
// keeping them in one place keeps the lines of the tracker, the tree dump and the attribute dump alike.
namespace QuilletKit::MissionControlDiagnosticText {

// "nil" when absent, else the text in apostrophes with every inner apostrophe written as a backslash and an
// apostrophe ('O\'Neil'), so that a title holding blanks stays one value.
QString quoted(const std::optional<QString> &text);
// The text as is, or "nil".
QString orNil(const std::optional<QString> &text);
// "yes", "no" or "unknown".
QString truth(std::optional<bool> value);
// "[1, 2, 3]", "[]" when empty.
QString integerList(const QList<int> &values);
// The standardised rectangle (left edge, bottom edge, positive size) as four integers rounded half away from zero,
// joined by "," ("11,20,300,181").
QString standardizedFrameText(const QRectF &frame);

} // namespace QuilletKit::MissionControlDiagnosticText
