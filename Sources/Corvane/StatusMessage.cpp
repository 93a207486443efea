/*
 * Builds a row of a 12-point symbol and a wrapping plain-text label. The error flag picks both the
 * symbol and the colour, and the colour is set as the row's foreground, which the label and the
 * uncoloured icon follow.
 */
#include "Corvane/StatusMessage.h"

#include "Corvane/InspectorStyle.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Corvane {

StatusMessage::StatusMessage(const QString &message, bool isError, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_isError(isError)
{
    setFont(InspectorStyle::secondary());
    PlatformStyle::setForeground(*this, color());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Top alignment keeps the symbol beside the first line when the message wraps.
    layout->addWidget(new SymbolIcon(symbolName(), 12, this), 0, Qt::AlignTop);
    auto *label = new QLabel(message, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Stretch 1 gives the label all remaining width, which is the width it wraps within.
    layout->addWidget(label, 1);
}

StatusMessage::~StatusMessage() = default;

QString StatusMessage::symbolName() const
{
    return m_isError ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle");
}

QColor StatusMessage::color() const
{
    return m_isError ? PlatformStyle::orange() : PlatformStyle::secondary(palette());
}

} // namespace Corvane
