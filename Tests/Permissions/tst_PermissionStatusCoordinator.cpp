/*
 * Tests PermissionStatusCoordinator, which turns accessibility trust readings from a
 * SystemAccessibilityPermissionGateway into an OverlayAvailability value and forwards prompt
 * requests to the gateway. Most cases use the gateway's null form, fed a list of readings that are
 * consumed one per availability question. The last case wires a real gateway to a SimulatedDesktop
 * whose trust flag and prompt counter the test drives. Together they show that every question
 * takes a fresh reading, that copies of a coordinator share one gateway, and that
 * track_promptRequests counts only requests made after the tracker was created.
 */
#include "PlatformHost/SimulatedDesktop.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"
#include "QuilletKit/System/SystemAccessibilityPermissionGateway.h"

#include <QtTest>

using namespace QuilletKit;

// Runs without a GUI; each slot is one case and the _data slots supply rows.
class tst_PermissionStatusCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void availabilityFollowsEachTrustReading_data();
    void availabilityFollowsEachTrustReading();
    void missingAccessUsesTheFixedSentenceAndLink();
    void availabilitiesCompareByValue_data();
    void availabilitiesCompareByValue();
    void promptRequestsAreCountedAndConsumeNoReading();
    void theDesktopsTrustStateDecidesAndItsPromptIsRaised();
};

void tst_PermissionStatusCoordinator::availabilityFollowsEachTrustReading_data()
{
    QTest::addColumn<QList<bool>>("readings");
    QTest::addColumn<QList<bool>>("expected");

    // Once the list runs out, its last reading keeps answering: false, false, true, then true and
    // true again.
    QTest::newRow("granted on the third question, then for good")
        << QList<bool>{false, false, true} << QList<bool>{false, false, true, true, true};
    // An empty list reads as untrusted on every question.
    QTest::newRow("no readings is never available") << QList<bool>{} << QList<bool>{false, false, false};
    QTest::newRow("one reading answers for ever") << QList<bool>{true} << QList<bool>{true, true, true};
    // A loss of access shows on the very next question and then stays.
    QTest::newRow("lost after the first question") << QList<bool>{true, false} << QList<bool>{true, false, false};
}

void tst_PermissionStatusCoordinator::availabilityFollowsEachTrustReading()
{
    QFETCH(QList<bool>, readings);
    QFETCH(QList<bool>, expected);
    // The null gateway hands out one reading per overlayAvailability() call, so question n sees
    // reading n.
    const PermissionStatusCoordinator coordinator(SystemAccessibilityPermissionGateway::create_null(readings));

    QList<bool> answers;
    for (int question = 0; question < expected.size(); ++question) {
        const OverlayAvailability availability = coordinator.overlayAvailability();
        // The result is either the default (available) value or the fixed missing-access value,
        // never some other unavailable form.
        QCOMPARE(availability,
                 availability.isAvailable() ? OverlayAvailability() : OverlayAvailability::accessibilityRequired());
        answers.append(availability.isAvailable());
    }
    QCOMPARE(answers, expected);
}

void tst_PermissionStatusCoordinator::missingAccessUsesTheFixedSentenceAndLink()
{
    // A single false reading is enough to build the missing-access value.
    const OverlayAvailability availability =
        PermissionStatusCoordinator(SystemAccessibilityPermissionGateway::create_null(false)).overlayAvailability();

    QVERIFY(!availability.isAvailable());
    QCOMPARE(availability.message(), QStringLiteral("Overlay unavailable until Accessibility access is granted."));
    QVERIFY(availability.settingsUrl().isValid());
    // The link opens the system settings pane for accessibility privacy.
    QCOMPARE(availability.settingsUrl().scheme(), QStringLiteral("x-apple.systempreferences"));
    QVERIFY(availability.settingsUrl().toString().endsWith(QLatin1String("Privacy_Accessibility")));
}

void tst_PermissionStatusCoordinator::availabilitiesCompareByValue_data()
{
    QTest::addColumn<OverlayAvailability>("left");
    QTest::addColumn<OverlayAvailability>("right");
    QTest::addColumn<bool>("equal");

    // A function pointer, so each row builds its own fresh value.
    const auto required = OverlayAvailability::accessibilityRequired;
    const QUrl otherLink(QStringLiteral("https://example.org/settings"));
    // A default-constructed availability equals available().
    QTest::newRow("available and available") << OverlayAvailability::available() << OverlayAvailability() << true;
    QTest::newRow("two missing-access values") << required() << required() << true;
    QTest::newRow("available never equals unavailable") << OverlayAvailability::available() << required() << false;
    // Equality compares both the message and the link, so changing either one breaks it.
    QTest::newRow("same message, other link")
        << required() << OverlayAvailability::unavailable(OverlayAvailability::accessibilityMessage(), otherLink)
        << false;
    QTest::newRow("same link, other message")
        << required()
        << OverlayAvailability::unavailable(QStringLiteral("Thumbnails unreadable."),
                                            OverlayAvailability::accessibilitySettingsUrl())
        << false;
    // Being unavailable counts on its own, even with an empty message and a null link.
    QTest::newRow("unavailable with nothing to say is still unavailable")
        << OverlayAvailability::unavailable(QString(), QUrl()) << OverlayAvailability::available() << false;
}

void tst_PermissionStatusCoordinator::availabilitiesCompareByValue()
{
    QFETCH(OverlayAvailability, left);
    QFETCH(OverlayAvailability, right);
    QFETCH(bool, equal);

    // Checks both directions of == and that != is its exact negation.
    QCOMPARE(left == right, equal);
    QCOMPARE(right == left, equal);
    QCOMPARE(left != right, !equal);
}

void tst_PermissionStatusCoordinator::promptRequestsAreCountedAndConsumeNoReading()
{
    auto gateway = SystemAccessibilityPermissionGateway::create_null(QList<bool>{false, true});
    // Made before the tracker exists, so the tracker doesn't count it.
    gateway->requestTrustPrompt();
    const auto tracker = gateway->track_promptRequests();
    const PermissionStatusCoordinator coordinator(std::move(gateway));
    // The copy shares the moved-in gateway, so the tracker sees prompts from both copies.
    const PermissionStatusCoordinator copy = coordinator;

    coordinator.requestAccessibilityPrompt();
    copy.requestAccessibilityPrompt();

    // Only prompts after the tracker was asked for count, from every copy of the coordinator.
    QCOMPARE(tracker->count(), 2);
    // Copies share one queue of readings, and prompting took none of them.
    QVERIFY(!copy.overlayAvailability().isAvailable());
    // The copy's question took the first reading (false), and this one takes the second (true),
    // which proves the queue of readings is shared and untouched by prompting.
    QVERIFY(coordinator.overlayAvailability().isAvailable());
}

void tst_PermissionStatusCoordinator::theDesktopsTrustStateDecidesAndItsPromptIsRaised()
{
    // A generated scenario, forced to start untrusted.
    PlatformHost::Scenario scenario = PlatformHost::Scenario::generate();
    scenario.processTrusted = false;
    PlatformHost::SimulatedDesktop desktop(scenario);
    // A real gateway over the simulated desktop's accessibility interface.
    auto gateway = std::make_unique<SystemAccessibilityPermissionGateway>(desktop.accessibility());
    const auto prompts = gateway->track_promptRequests();
    const PermissionStatusCoordinator coordinator(std::move(gateway));

    QCOMPARE(coordinator.overlayAvailability(), OverlayAvailability::accessibilityRequired());
    // Reading the trust state raises no prompt.
    QCOMPARE(desktop.trustPromptCount(), 0);

    coordinator.requestAccessibilityPrompt();
    QCOMPARE(desktop.trustPromptCount(), 1);
    // The prompt only asks the user; access comes when the user grants it.
    QCOMPARE(coordinator.overlayAvailability(), OverlayAvailability::accessibilityRequired());

    desktop.setProcessTrusted(true);
    QCOMPARE(coordinator.overlayAvailability(), OverlayAvailability::available());
    // Once trusted, a further request is still recorded by the tracker (2), while the desktop's
    // prompt count stays at 1.
    coordinator.requestAccessibilityPrompt();
    QCOMPARE(desktop.trustPromptCount(), 1);
    QCOMPARE(prompts->count(), 2);

    // A revoked trust is seen on the next question, with no caching in between.
    desktop.setProcessTrusted(false);
    QCOMPARE(coordinator.overlayAvailability(), OverlayAvailability::accessibilityRequired());
}

QTEST_GUILESS_MAIN(tst_PermissionStatusCoordinator)
#include "tst_PermissionStatusCoordinator.moc"
