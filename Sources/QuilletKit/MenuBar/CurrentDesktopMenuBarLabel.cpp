/*
 * Turns the store's overlay records and the runtime's current desktop position into the picture
 * for the menu-bar item. menuBarContent keeps only records with a known visible order. It narrows
 * them to the position's display, or, for the shared identifier, requires them all to sit on one
 * display. It then checks their number against the position's desktop count and picks the record
 * at the position's local order. statusImage asks for that content only while the preview setting
 * is on, and draws either a coloured name badge or the two-window symbol. Each runtime or store
 * value is reported to the optional tracking object before it is read, so an observer can redraw
 * when any of them changes.
 */
#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"

#include "QuilletKit/MenuBar/ObservationTracking.h"

#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>

namespace QuilletKit {

namespace {

// A position whose display identifier equals this string takes the shared branch of menuBarContent
// instead of being filtered by display.
const QString sharedSpacesIdentifier = QStringLiteral("Main");
const QString fallbackSymbolName = QStringLiteral("rectangle.on.rectangle");
// Counted in user-perceived characters: badge() shows names up to this length whole, and longer
// ones as their first 7 characters plus an ellipsis.
constexpr qsizetype badgeMaximumCharacters = 8;
constexpr qreal badgeHeight = 20;
// A badge whose text plus both insets is wider than this is drawn at this width, with the end of
// its text elided.
constexpr qreal badgeMaximumWidth = 88;
constexpr qreal badgeTextInset = 6;
constexpr qreal badgeCornerRadius = 4;
constexpr int menuBarFontPixelSize = 12;

qreal devicePixelRatio()
{
    // Falls back to 1 when there is no application object or it is not a QGuiApplication, so
    // images can still be built without a GUI application.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
}

QImage transparentImage(const QSizeF &size)
{
    const qreal ratio = devicePixelRatio();
    // The pixel size is the logical size times the ratio, rounded up: a 20×16 symbol at ratio 2 is
    // 40×32 pixels, and an 88-wide badge at 1.5 is 132 pixels wide.
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage starts with undefined pixels, so it must be cleared: the badge's rounded
    // corners and the symbol's background depend on this transparency.
    image.fill(Qt::transparent);
    return image;
}

QFont menuBarFont()
{
    QFont font = QGuiApplication::font();
    // A pixel size, so the badge text keeps the same logical height whatever point size the
    // application font has.
    font.setPixelSize(menuBarFontPixelSize);
    return font;
}

} // namespace

std::optional<MenuBarDesktopContent> menuBarContent(const AppDesktopStateStore &store,
                                                    const std::optional<ActiveDesktopPosition> &position,
                                                    ObservationTracking *tracking)
{
    if (!position) {
        return std::nullopt;
    }
    // The records are noted only past the position check: with no position nothing in the store
    // was read, so nothing is noted.
    if (tracking) {
        tracking->read(&store, &AppDesktopStateStore::axOverlayRecordsChanged);
    }
    QList<AXOverlayRecordSnapshot> candidates;
    for (const AXOverlayRecordSnapshot &record : store.axOverlayRecords()) {
        // A record without a visible order neither counts towards the desktop count nor can be
        // matched.
        if (record.lastKnownVisibleOrder) {
            candidates.append(record);
        }
    }
    if (position->displayIdentifier == sharedSpacesIdentifier) {
        // All displays share one set of desktops: the records must agree on one display.
        QSet<QString> displays;
        for (const AXOverlayRecordSnapshot &record : std::as_const(candidates)) {
            if (record.displayPosition) {
                displays.insert(record.displayPosition->displayIdentifier);
            }
        }
        // Gives nothing when the records sit on no display or on several, or when their number
        // differs from the count: for example, 3 records on one display against a count of 4. A
        // record with no display position still counts here, but adds no display.
        if (displays.size() != 1 || position->desktopCount != candidates.size()) {
            return std::nullopt;
        }
    } else {
        // Drops records with no display position or on another display, so the remaining number
        // must equal the count exactly.
        candidates.removeIf([&position](const AXOverlayRecordSnapshot &record) {
            return !record.displayPosition || record.displayPosition->displayIdentifier != position->displayIdentifier;
        });
        if (position->desktopCount != candidates.size()) {
            return std::nullopt;
        }
    }
    // The count checks above make zero here mean there are no candidates either, so nothing could
    // match.
    if (position->desktopCount == 0) {
        return std::nullopt;
    }
    // The first candidate whose display index equals the local order is taken; any later record at
    // the same index is ignored.
    const auto match = std::find_if(candidates.cbegin(), candidates.cend(), [&position](const auto &record) {
        return record.displayPosition && record.displayPosition->index == position->localOrder;
    });
    if (match == candidates.cend()) {
        return std::nullopt;
    }
    // The dereference holds because every candidate passed the visible-order filter. Numbering
    // starts at one: a visible order of 0 gives "Desktop 1".
    const QString name = match->customName ? match->customName->rawValue()
                                           : QStringLiteral("Desktop %1").arg(*match->lastKnownVisibleOrder + 1);
    // The palette is noted only once a record matched, so a palette change does not wake observers
    // while the symbol is shown.
    if (tracking) {
        tracking->read(&store, &AppDesktopStateStore::paletteChanged);
    }
    return MenuBarDesktopContent{name, store.palette().slot(match->paletteSlotID).color};
}

CurrentDesktopMenuBarLabel::CurrentDesktopMenuBarLabel(const AppRuntime &runtime, const AppDesktopStateStore &store)
    : m_runtime(&runtime)
    , m_store(&store)
{}

MenuBarStatusImage CurrentDesktopMenuBarLabel::statusImage(ObservationTracking *tracking) const
{
    if (tracking) {
        // Only the setting is noted while it is off, since nothing else can change the result
        // then.
        tracking->read(m_runtime, &AppRuntime::menuBarPreviewEnabledChanged);
    }
    if (!m_runtime->isMenuBarPreviewEnabled()) {
        return fallbackSymbol();
    }
    if (tracking) {
        // The position is noted only while the preview is on; with it off, a desktop switch cannot
        // change the image.
        tracking->read(m_runtime, &AppRuntime::activeDesktopPositionChanged);
    }
    if (const std::optional<MenuBarDesktopContent> content =
            menuBarContent(*m_store, m_runtime->activeDesktopPosition(), tracking)) {
        return badge(content->name, content->color);
    }
    // Reached on every failure of menuBarContent: no position, a count mismatch, or no record at
    // that place.
    return fallbackSymbol();
}

MenuBarStatusImage CurrentDesktopMenuBarLabel::badge(const QString &name, const DesktopPaletteColor &color)
{
    // Both calls count user-perceived characters: an 8-character name stays whole, and a
    // 10-character one becomes its first 7 plus U+2026, which is 8 in all.
    const QString text = UserPerceivedText::length(name) <= badgeMaximumCharacters
                             ? name
                             : UserPerceivedText::prefix(name, badgeMaximumCharacters - 1) + QChar(0x2026);
    const QFont font = menuBarFont();
    const QFontMetricsF metrics(font);
    // Width is the text advance rounded up plus 6 on each side, then capped: an advance of 50.3
    // gives 51 + 12 = 63, and 90 gives 102, which is cut to 88.
    const qreal width = std::min(std::ceil(metrics.horizontalAdvance(text)) + 2 * badgeTextInset, badgeMaximumWidth);
    const QSizeF size(width, badgeHeight);
    const OverlayDesktopTheme theme(color);

    QImage image = transparentImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath background;
    // The rounded shape is inset by one point at the top and bottom, so the coloured badge is 18
    // high inside the 20-high image.
    background.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0, 1, 0, -1), badgeCornerRadius, badgeCornerRadius);
    painter.fillPath(background, theme.backgroundColor);
    painter.setFont(font);
    painter.setPen(theme.foregroundColor);
    const qreal textHeight = metrics.height();
    // The text box is centred vertically in the badge height and spans the width less both insets.
    const QRectF textRect(badgeTextInset, (size.height() - textHeight) / 2, size.width() - 2 * badgeTextInset,
                          textHeight);
    // Only at the width cap can the text be wider than its room: its end gives way to an ellipsis.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter.end();

    // The description keeps the full name while text holds the possibly shortened one.
    return MenuBarStatusImage{image, name, text, QString(), false};
}

MenuBarStatusImage CurrentDesktopMenuBarLabel::fallbackSymbol()
{
    // Drawn in black only, because it is returned as a template whose colours the menu bar
    // supplies.
    const QSizeF size(20, 16);
    QImage image = transparentImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rectangle edges sit on half points so that the 1.5 stroke, which reaches 0.75 beyond them,
    // stays inside the image: the front shape's stroke spans 0.75–14.25 by 4.75–15.25, and the
    // back one's 5.75–19.25 by 0.75–11.25.
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Two overlapping windows: the back one up and to the right of the front one.
    painter.drawRoundedRect(QRectF(6.5, 1.5, 12, 9), 2, 2);
    // The front window is drawn second and filled, so it hides the part of the back outline that
    // it overlaps.
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(1.5, 5.5, 12, 9), 2, 2);
    painter.end();
    return MenuBarStatusImage{image, ProductIdentity::menuBarTitle, QString(), fallbackSymbolName, true};
}

} // namespace QuilletKit
