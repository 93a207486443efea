#pragma once

#include <QPointer>

class QVBoxLayout;
class QWidget;

namespace Corvane {

// For views rebuilt from their model at every change: swaps `body`, the host's one child, for a fresh, empty
// one and returns its vertical stack with the given spacing. The old body may be mid-click when the change comes
// (its own button started it), so it is hidden now and deleted on a later turn. The host needs a box layout. Once
// filled, the caller shows the new body, so that it is on screen at once rather than on the layout's next turn.
QVBoxLayout *replaceBody(QWidget &host, QPointer<QWidget> &body, int spacing);

} // namespace Corvane
