/*
 * Builds the about page as a vertical stack: an optional header and divider for the tray drill-in,
 * an identity row of icon and facts, then an optional Updates section. Small helpers give labels
 * the secondary font and colour or the section-heading look. LinkButton paints a bare coloured
 * link that hands its address to LinkOpening when clicked. The constructor keeps pointers to the
 * header and the updates section so the accessors can return them; the browser launcher is only
 * stored.
 */
#include "Corvane/AboutInspectorView.h"

#include "Corvane/ElidedLabel.h"
#include "Corvane/InspectorHeader.h"
#include "Corvane/InspectorStyle.h"
#include "Corvane/LinkOpening.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/UpdatesSection.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Corvane {

namespace {

// Side of the square icon box in pixels; the image is scaled to fit inside it with its aspect
// ratio kept, so an 80×40 image becomes 40×20.
constexpr int iconSide = 40;

// A link: its title in the link colour, with a pointing hand; a click anywhere on it opens its address.
class LinkButton final : public QAbstractButton
{
public:
    LinkButton(const QString &title, const QUrl &url, LinkOpening &links, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setFont(InspectorStyle::secondary());
        setCursor(Qt::PointingHandCursor);
        setToolTip(url.toString());
        // The lambda holds a reference to `links`, so the LinkOpening must outlive the button.
        connect(this, &QAbstractButton::clicked, this, [url, &links] { links.openLink(url); });
    }

    // The hint is exactly the text's single-line extent with no padding, so the links sit in their
    // row like plain text.
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()); }

protected:
    // Paints only the text, in the palette's link colour; no frame, focus or pressed state is
    // drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Link));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// In the secondary font and colour.
QLabel *secondary(QLabel *label, const QWidget *parent)
{
    label->setFont(InspectorStyle::secondary());
    PlatformStyle::setForeground(*label, PlatformStyle::secondary(parent->palette()));
    return label;
}

QLabel *secondaryText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return secondary(label, parent);
}

// A section's heading: its title in capitals, small, bold and slightly spaced out.
QLabel *sectionTitle(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    // The heading is 10.5 bold with 0.5 pixel added between letters, and a 4-pixel top margin sets
    // it apart from what comes before.
    QFont font = PlatformStyle::systemFont(10.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    label->setContentsMargins(0, 4, 0, 0);
    PlatformStyle::setForeground(*label, PlatformStyle::secondary(parent->palette()));
    return label;
}

} // namespace

AboutInspectorView::AboutInspectorView(InspectorProduct product, AppUpdateController *updates,
                                       InspectorPresentation presentation, BrowserLaunching *browser,
                                       LinkOpening &links, QWidget *parent)
    : QWidget(parent)
    , m_product(std::move(product))
    , m_browser(browser)
{
    auto *page = new QVBoxLayout(this);
    const int padding = int(InspectorStyle::padding);
    page->setContentsMargins(padding, padding, padding, padding);
    page->setSpacing(9);

    // Only the tray drill-in presentation gets a header with Back; any other kind leaves m_header
    // null.
    if (presentation.kind == InspectorPresentation::Kind::trayDrillIn) {
        m_header = new InspectorHeader(tr("About"), presentation.onBack, this);
        page->addWidget(m_header);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        page->addWidget(divider);
    }

    auto *identity = new QHBoxLayout;
    identity->setSpacing(10);
    // The icon is optional: a missing or null image leaves the row with only the facts.
    if (m_product.icon && !m_product.icon->isNull()) {
        auto *icon = new QLabel(this);
        icon->setFixedSize(iconSide, iconSide);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(QPixmap::fromImage(
            m_product.icon->scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        identity->addWidget(icon, 0, Qt::AlignTop);
    }

    auto *facts = new QVBoxLayout;
    facts->setSpacing(3);
    auto *name = new QLabel(m_product.name, this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(PlatformStyle::systemFont(13, QFont::DemiBold));
    facts->addWidget(name);
    // The page can be narrower than a long version or designer's name: the line is then cut with "…".
    auto *version = new ElidedLabel(versionLine(m_product), this);
    version->setObjectName(QStringLiteral("aboutVersionLine"));
    facts->addWidget(secondary(version, this));

    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(6);
    // The designer link, a middle dot and the product-page link sit at the left; the stretch takes
    // up the spare width to their right.
    linkRow->addWidget(new LinkButton(m_product.designer, m_product.designerWebsite, links, this), 0, Qt::AlignVCenter);
    linkRow->addWidget(secondaryText(QStringLiteral("\u00B7"), this), 0, Qt::AlignVCenter);
    linkRow->addWidget(new LinkButton(tr("Product Page"), m_product.productWebsite, links, this), 0, Qt::AlignVCenter);
    linkRow->addStretch(1);
    facts->addLayout(linkRow);

    identity->addLayout(facts, 1);
    identity->setAlignment(facts, Qt::AlignTop);
    page->addLayout(identity);

    // Without an update controller there is neither the heading nor the section, and
    // m_updatesSection stays null.
    if (updates) {
        page->addWidget(sectionTitle(tr("Updates"), this));
        m_updatesSection = new UpdatesSection(updates, this);
        page->addWidget(m_updatesSection);
    }
}

AboutInspectorView::~AboutInspectorView() = default;

// Both pieces are substituted in one arg call: version "2.1" and designer "Studio" give "Version
// 2.1 · Designed by Studio".
QString AboutInspectorView::versionLine(const InspectorProduct &product)
{
    // One pass over both pieces: a version or name holding "%1" stays as written.
    return tr("Version %1 \u00B7 Designed by %2").arg(product.version, product.designer);
}

} // namespace Corvane
