/*
 * Tests the host's line-based JSON control socket from end to end. Each test builds a
 * SimulatedDesktop with two displays of three desktops each, and a HostControlServer listening on
 * a socket in a temporary folder. Client wraps QLocalSocket and runs the event loop while it
 * waits, so the server in the same process can answer. RawPeer holds a bare non-blocking Unix
 * socket that reads only when asked, which lets tests hold connections, flood the server or never
 * read. The tests check replies to each command, that window answers match a fresh
 * HostControlCommands run, refusals, caps, descriptor exhaustion, socket permissions and the
 * command-line script.
 */
#include "PlatformHost/HostControlCommands.h"
#include "PlatformHost/HostControlServer.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace PlatformHost;

namespace {

// Milliseconds given to QSignalSpy::wait for each answer; the script runner allows twice this.
constexpr int answerTimeout = 5000;

// The tests depend on this layout: display 1 sits to the right of display 0 at x 1920, and its
// first desktop is titled "Desktop 4", so numbering continues across displays.
Scenario twoDisplays()
{
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    return Scenario::generate(options);
}

// One client of the control socket, waiting for each answer with the event loop running, so that the host in the
// same process can answer.
class Client
{
public:
    explicit Client(const QString &path) { m_socket.connectToServer(path); }

    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // The newline is added because the protocol is one request per line. On timeout it returns
    // {"timeout":true}, which has no "ok", so callers' checks fail instead of hanging. A reply
    // that is not a JSON object parses to an empty object.
    QJsonObject send(const QByteArray &line)
    {
        m_socket.write(line + '\n');
        QSignalSpy ready(&m_socket, &QLocalSocket::readyRead);
        // A reply can arrive in several chunks, so this loops until a whole line is buffered
        // rather than trusting a single readyRead.
        while (!m_socket.canReadLine()) {
            if (!ready.wait(answerTimeout)) {
                return QJsonObject{{QStringLiteral("timeout"), true}};
            }
        }
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }

    QJsonObject send(const QJsonObject &request) { return send(QJsonDocument(request).toJson(QJsonDocument::Compact)); }

    // Returns at once if the socket is already down, and otherwise waits for the disconnected
    // signal.
    bool waitForDisconnect()
    {
        QSignalSpy gone(&m_socket, &QLocalSocket::disconnected);
        return !isConnected() || gone.wait(answerTimeout);
    }

private:
    QLocalSocket m_socket;
};

// Builds a request by adding "command" to the arguments; a "command" already present in the
// arguments is overwritten.
QJsonObject command(const QString &name, QJsonObject arguments = {})
{
    arguments.insert(QStringLiteral("command"), name);
    return arguments;
}

// Reads a rectangle sent as [x, y, width, height].
QRectF rectangle(const QJsonValue &value)
{
    const QJsonArray numbers = value.toArray();
    return QRectF(numbers.at(0).toDouble(), numbers.at(1).toDouble(), numbers.at(2).toDouble(),
                  numbers.at(3).toDouble());
}

// Searches the widgets of every listed window for the first one with this objectName. It returns
// an empty object when none matches, and tests use isEmpty to check for absence.
QJsonObject widgetNamed(const QJsonObject &windowsReply, const QString &objectName)
{
    for (const QJsonValue &window : windowsReply.value(u"windows"_qs).toArray()) {
        for (const QJsonValue &widget : window.toObject().value(u"widgets"_qs).toArray()) {
            if (widget.toObject().value(u"objectName"_qs).toString() == objectName) {
                return widget.toObject();
            }
        }
    }
    return QJsonObject();
}

// A peer on the bare socket, as a hostile program would hold one: it reads only when asked to, and nothing buffers
// for it in this process.
class RawPeer
{
public:
    // Non-blocking, so send and recv return at once and never stall the test. If connect fails,
    // the descriptor is closed and set to -1, and isConnected reports false.
    explicit RawPeer(const QString &path)
    {
        m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Zero-filled, so the byte after the copied path stays zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        if (::connect(m_descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~RawPeer()
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool isConnected() const { return m_descriptor >= 0; }
    // False once the host has ended the connection.
    bool send(const QByteArray &bytes)
    {
        // EAGAIN means the socket buffer is full, not that the host has gone, so it counts as
        // still open. MSG_NOSIGNAL makes a closed peer show up as an error here rather than as
        // SIGPIPE ending the process.
        return ::send(m_descriptor, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) >= 0 || errno == EAGAIN;
    }
    // What the host has sent so far, without waiting.
    QByteArray received()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t count = 0;
        // Stops on 0, when the host has closed, or on -1, when nothing more is waiting.
        while ((count = ::recv(m_descriptor, buffer, sizeof buffer, 0)) > 0) {
            bytes.append(buffer, count);
        }
        return bytes;
    }
    // Whether the host has closed its end (what it sent before is skipped).
    bool wasClosed()
    {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::recv(m_descriptor, buffer, sizeof buffer, 0)) > 0) {
        }
        // A count of 0 is an orderly close. Any error other than EAGAIN, such as a reset, also
        // counts as closed.
        return count == 0 || (count < 0 && errno != EAGAIN);
    }

private:
    int m_descriptor = -1;
};

} // namespace

class tst_HostControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyCommandRoundTrips();
    void aWindowsAnswerFollowsEveryChange();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();
    void anOverlongRequestEndsTheConnection();
    void aClickThatEndsTheProgramIsAnsweredFirst();
    void theSocketIsOwnerOnlyAndNotTakenFromALiveHost();
    void heldConnectionsPastTheCapLeaveRoomForANewClient();
    void aClientThatNeverReadsIsDropped();
    void runningOutOfDescriptorsKeepsTheSocket();
    void theScriptPrintsOneDocumentOrFails();

private:
    // Holds the socket file; the folder and its contents go away with the test object.
    QTemporaryDir m_folder;
    QString m_path;
    std::unique_ptr<SimulatedDesktop> m_desktop;
    std::unique_ptr<HostControlServer> m_server;
};

// Each test gets a new desktop and server, so no state carries over between tests. The test stops
// here if listening fails.
void tst_HostControl::init()
{
    QVERIFY(m_folder.isValid());
    m_path = m_folder.filePath(u"verrow-desktop-host"_qs);
    // The host's own scheduler: answers to input come on later turns of the real event loop.
    m_desktop = std::make_unique<SimulatedDesktop>(twoDisplays());
    m_server = std::make_unique<HostControlServer>(*m_desktop);
    QVERIFY(m_server->listen(m_path));
}

// The server goes first because it was built on a reference to the desktop.
void tst_HostControl::cleanup()
{
    m_server.reset();
    m_desktop.reset();
}

// Shows a frameless editor with a plain field and a password field, then steps through the
// commands, checking each reply against the desktop's own state.
void tst_HostControl::everyCommandRoundTrips()
{
    QWidget editor;
    editor.setWindowFlag(Qt::FramelessWindowHint);
    editor.setWindowTitle(u"Editor"_qs);
    auto *layout = new QVBoxLayout(&editor);
    auto *name = new QLineEdit(u"Work"_qs, &editor);
    name->setObjectName(u"name"_qs);
    name->setAccessibleName(u"Desktop name"_qs);
    auto *secret = new QLineEdit(u"hunter2"_qs, &editor);
    secret->setObjectName(u"secret"_qs);
    secret->setEchoMode(QLineEdit::Password);
    layout->addWidget(name);
    layout->addWidget(secret);
    editor.setGeometry(100, 100, 300, 80);
    editor.show();
    name->setFocus();
    // Counts returnPressed so the test can prove that the key command's Return reached the field
    // exactly once.
    QSignalSpy returns(name, &QLineEdit::returnPressed);

    Client client(m_path);
    // Logs the request and reply on a refusal but still returns the reply, so the next QCOMPARE
    // shows which value failed.
    const auto ok = [&client](const QJsonObject &request) {
        const QJsonObject reply = client.send(request);
        if (reply.value(u"ok"_qs) != true) {
            qWarning() << "refused:" << request << reply;
        }
        return reply;
    };

    QJsonObject reply = ok(command(u"spaces"_qs));
    QJsonArray displays = reply.value(u"displays"_qs).toArray();
    QCOMPARE(displays.size(), 2);
    QCOMPARE(rectangle(displays.at(1).toObject().value(u"frame"_qs)), QRectF(1920, 0, 1920, 1080));
    QCOMPARE(displays.at(1).toObject().value(u"spaces"_qs).toArray().at(0).toObject().value(u"title"_qs),
             u"Desktop 4"_qs);

    // A switch-space reply carries the whole displays list, the same as a spaces reply.
    reply = ok(command(u"switch-space"_qs, {{u"display"_qs, 1}, {u"index"_qs, 2}}));
    QCOMPARE(reply.value(u"displays"_qs).toArray().at(1).toObject().value(u"currentSpace"_qs), 2);
    QCOMPARE(m_desktop->scenario().displays.at(1).currentSpace, 2);

    // The new desktop follows indices 0 to 2, so it gets 3. Removing it brings display 0 back to
    // three desktops.
    reply = ok(command(u"add-space"_qs, {{u"display"_qs, 0}}));
    QCOMPARE(reply.value(u"index"_qs), 3);
    reply = ok(command(u"remove-space"_qs, {{u"display"_qs, 0}, {u"index"_qs, 3}}));
    QCOMPARE(reply.value(u"displays"_qs).toArray().at(0).toObject().value(u"spaces"_qs).toArray().size(), 3);

    reply = ok(command(u"thumbnails"_qs));
    QCOMPARE(reply.value(u"missionControlOpen"_qs), false);
    QVERIFY(reply.value(u"thumbnails"_qs).toArray().isEmpty());
    QCOMPARE(ok(command(u"open-mission-control"_qs)).value(u"missionControlOpen"_qs), true);
    const QJsonArray thumbnails = ok(command(u"thumbnails"_qs)).value(u"thumbnails"_qs).toArray();
    // Six thumbnails for 2 displays of 3 desktops, ordered by display and then index, so entry 1
    // is display 0, desktop 1.
    QCOMPARE(thumbnails.size(), 6);
    const QJsonObject second = thumbnails.at(1).toObject();
    QCOMPARE(second.value(u"display"_qs), 0);
    QCOMPARE(second.value(u"index"_qs), 1);
    QCOMPARE(rectangle(second.value(u"frame"_qs)), m_desktop->missionControlThumbnails().at(1).accessibilityFrame);

    // A click on that thumbnail, through the host's event stream, switches to it and closes Mission Control.
    const QPointF centre = rectangle(second.value(u"frame"_qs)).center();
    // Only ok is checked; by the time the reply is read, the switch has already reached the
    // scenario.
    ok(command(u"click"_qs, {{u"x"_qs, centre.x()}, {u"y"_qs, centre.y()}}));
    QCOMPARE(m_desktop->scenario().displays.at(0).currentSpace, 1);
    // Mission Control was already closed by the click, and closing it again is still accepted.
    QCOMPARE(ok(command(u"close-mission-control"_qs)).value(u"missionControlOpen"_qs), false);

    // Typing reaches the focused field of our active application's key window.
    m_desktop->application().makeKeyWindow(editor.windowHandle());
    m_desktop->application().activate();
    // Outside the basic plane, and a family of four joined people (11 UTF-16 units): each arrives whole.
    const QString typed = u"!\U0001F642\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_qs;
    ok(command(u"type"_qs, {{u"text"_qs, typed}}));
    ok(command(u"key"_qs, {{u"name"_qs, u"Return"_qs}}));
    // The field keeps "Work" and the typing lands after it.
    const QString expected = u"Work"_qs + typed;
    QCOMPARE(name->text(), expected);
    QCOMPARE(returns.size(), 1);

    reply = ok(command(u"windows"_qs));
    const QJsonObject field = widgetNamed(reply, u"name"_qs);
    QCOMPARE(field.value(u"text"_qs).toString(), expected);
    QCOMPARE(field.value(u"accessibleName"_qs), u"Desktop name"_qs);
    QVERIFY(editor.geometry().contains(rectangle(field.value(u"geometry"_qs)).toRect()));
    // The password field is listed but its text is withheld.
    QVERIFY(!widgetNamed(reply, u"secret"_qs).isEmpty());
    QVERIFY(!widgetNamed(reply, u"secret"_qs).contains(u"text"_qs));

    // Where the window server keeps each window, and the links the workspace opened.
    m_desktop->application().setLevel(editor.windowHandle(), 3);
    m_desktop->application().setCollectionBehavior(editor.windowHandle(), 257);
    const QJsonArray listed = ok(command(u"windows"_qs)).value(u"windows"_qs).toArray();
    // Finds the editor in the list by its geometry.
    const auto editorWindow = std::find_if(listed.cbegin(), listed.cend(), [&editor](const QJsonValue &window) {
        return rectangle(window.toObject().value(u"geometry"_qs)).toRect() == editor.geometry();
    });
    QVERIFY(editorWindow != listed.cend());
    QCOMPARE(editorWindow->toObject().value(u"level"_qs), 3);
    QCOMPARE(editorWindow->toObject().value(u"collectionBehavior"_qs), 257);
    // The list of opened links starts empty, and openURL then adds its link.
    QCOMPARE(ok(command(u"opened-urls"_qs)).value(u"urls"_qs), QJsonArray());
    QVERIFY(m_desktop->workspace().openURL(QUrl(u"x-apple.systempreferences:com.apple.preference.security"_qs)));
    QCOMPARE(ok(command(u"opened-urls"_qs)).value(u"urls"_qs),
             QJsonArray{u"x-apple.systempreferences:com.apple.preference.security"_qs});

    // Setting trust to false reaches isProcessTrusted; the second call sets it back, and
    // churn-identities is checked only for ok.
    QCOMPARE(ok(command(u"trust"_qs, {{u"trusted"_qs, false}})).value(u"trusted"_qs), false);
    QVERIFY(!m_desktop->isProcessTrusted());
    QCOMPARE(ok(command(u"trust"_qs, {{u"trusted"_qs, true}})).value(u"trusted"_qs), true);
    ok(command(u"churn-identities"_qs));
}

// Each change must alter the windows answer, and that answer must equal what a newly built
// HostControlCommands returns, so nothing stale can be served.
void tst_HostControl::aWindowsAnswerFollowsEveryChange()
{
    QWidget panel;
    panel.setWindowFlag(Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&panel);
    auto *label = new QLabel(u"Work"_qs, &panel);
    label->setObjectName(u"label"_qs);
    auto *field = new QLineEdit(u"draft"_qs, &panel);
    field->setObjectName(u"field"_qs);
    auto *plain = new QWidget(&panel);
    plain->setObjectName(u"plain"_qs);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(plain);
    panel.setGeometry(200, 200, 300, 120);
    panel.show();
    // Waits until the panel is exposed so it has a window handle and a real geometry before the
    // first answer.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Declared after the panel so it is destroyed first, before the panel would delete its child.
    std::unique_ptr<QLabel> replacement;

    Client client(m_path);
    const auto answer = [&client] { return client.send(command(u"windows"_qs)); };
    const QList<std::pair<const char *, std::function<void()>>> changes{
        {"text", [label] { label->setText(u"Home"_qs); }},
        {"hidden by its echo mode", [field] { field->setEchoMode(QLineEdit::Password); }},
        {"names",
         [label] {
             label->setObjectName(u"homeLabel"_qs);
             label->setAccessibleName(u"Home desktop"_qs);
         }},
        {"moved", [&panel] { panel.move(260, 240); }},
        {"titled", [&panel] { panel.setWindowTitle(u"Labels"_qs); }},
        {"raised a level", [this, &panel] { m_desktop->application().setLevel(panel.windowHandle(), 3); }},
        {"a text set by hand", [plain] { plain->setProperty("text", u"by hand"_qs); }},
        {"hidden", [field] { field->hide(); }},
        {"replaced",
         [&label, &replacement, &panel] {
             // The label is captured by reference, so the pointer cleared here is the one the test
             // holds.
             delete std::exchange(label, nullptr);
             replacement = std::make_unique<QLabel>(u"New"_qs, &panel);
             replacement->show();
         }},
    };
    QJsonObject previous = answer();
    QCOMPARE(widgetNamed(previous, u"label"_qs).value(u"text"_qs), u"Work"_qs);
    // Asking again with nothing changed must give the same answer.
    QCOMPARE(answer(), previous);
    for (const auto &[name, change] : changes) {
        change();
        const QJsonObject shown = answer();
        // A host that never answered before says what the one asked again must say.
        QJsonObject expected;
        // The expected answer is taken from the callback, from an object that has never answered
        // before.
        HostControlCommands(*m_desktop).execute(command(u"windows"_qs), [&expected](const QJsonObject &fresh) {
            expected = fresh;
        });
        QVERIFY2(shown == expected, name);
        // Every change must show up; an answer that stayed the same would mean the change was
        // missed.
        QVERIFY2(shown != previous, name);
        previous = shown;
    }
    QCOMPARE(widgetNamed(previous, u"plain"_qs).value(u"text"_qs), u"by hand"_qs);
}

// Each row gives a raw request line and the exact error text expected back.
void tst_HostControl::badRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("click 1 2") << u"a request is one JSON object per line"_qs;
    QTest::newRow("not an object") << QByteArray("[1]") << u"a request is one JSON object per line"_qs;
    QTest::newRow("no command") << QByteArray("{}") << u"a request needs a \"command\" text"_qs;
    QTest::newRow("unknown command") << QByteArray(R"({"command":"reboot"})") << u"unknown command \"reboot\""_qs;
    QTest::newRow("missing argument") << QByteArray(R"({"command":"click","x":1})")
                                      << u"click: missing argument \"y\""_qs;
    QTest::newRow("unknown argument") << QByteArray(R"({"command":"spaces","path":"/etc"})")
                                      << u"spaces: unknown argument \"path\""_qs;
    QTest::newRow("index out of range") << QByteArray(R"({"command":"switch-space","display":0,"index":3})")
                                        << u"switch-space: \"index\" must be a whole number from 0 to 2"_qs;
    QTest::newRow("text where a number belongs") << QByteArray(R"({"command":"add-space","display":"0"})")
                                                 << u"add-space: \"display\" must be a whole number from 0 to 1"_qs;
    QTest::newRow("unknown key name") << QByteArray(R"({"command":"key","name":"F13"})")
                                      << u"key: no key \"F13\": use Return, Escape, Tab, Delete, Space, a letter or "
                                         u"a digit"_qs;
    QTest::newRow("the version of a running system")
        << QByteArray(R"({"command":"os-version","version":27})")
        << u"os-version: the operating system's version is fixed for a run: set \"operatingSystemMajorVersion\" in "
           u"the host's scenario ($XDG_CONFIG_HOME/verrow-desktop-host/scenario.json) and start again"_qs;
    QTest::newRow("trust as text") << QByteArray(R"({"command":"trust","trusted":"on"})")
                                   << u"trust: \"trusted\" must be true or false"_qs;
    // Spaces only, which is not an empty QByteArray, so this row is sent as it is.
    QTest::newRow("an empty line") << QByteArray("  ") << u"an empty request: send one JSON object"_qs;
    // An empty line marks this row for the test body, which first brings display 1 down to its
    // last desktop.
    QTest::newRow("the last desktop") << QByteArray() << u"remove-space: a display keeps its last desktop"_qs;
}

void tst_HostControl::badRequestsAreRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, error);

    Client client(m_path);
    // Two removals take display 1 from three desktops to one, so the same request sent a third
    // time must be refused.
    if (line.isEmpty()) {
        const QJsonObject removeFirst = command(u"remove-space"_qs, {{u"display"_qs, 1}, {u"index"_qs, 0}});
        QCOMPARE(client.send(removeFirst).value(u"ok"_qs), true);
        QCOMPARE(client.send(removeFirst).value(u"ok"_qs), true);
        line = QJsonDocument(removeFirst).toJson(QJsonDocument::Compact);
    }
    const QJsonObject reply = client.send(line);
    QCOMPARE(reply.value(u"ok"_qs), false);
    QCOMPARE(reply.value(u"error"_qs).toString(), error);
    // The connection stays usable.
    QCOMPARE(client.send(command(u"spaces"_qs)).value(u"ok"_qs), true);
}

// One byte over the limit, plus Client's newline. The host answers with an error, then drops the
// connection, and a new client is still served.
void tst_HostControl::anOverlongRequestEndsTheConnection()
{
    Client client(m_path);
    const QByteArray huge(HostControlServer::maximumLineLength + 1, 'x');
    const QJsonObject reply = client.send(huge);
    QCOMPARE(reply.value(u"error"_qs), u"request too long, or too many at once"_qs);
    QVERIFY(client.waitForDisconnect());

    Client next(m_path);
    QCOMPARE(next.send(command(u"spaces"_qs)).value(u"ok"_qs), true);
}

// Quit ends a nested event loop with no further turn, as the program does. The reply must
// therefore be written before the click's effect. The timer exits with 1 if no click arrives in
// time.
void tst_HostControl::aClickThatEndsTheProgramIsAnsweredFirst()
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&window);
    auto *quit = new QPushButton(u"Quit"_qs, &window);
    layout->addWidget(quit);
    window.setGeometry(100, 100, 200, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // As Quit does in the program: the event loop ends, and the host with it, with no further turn.
    QEventLoop program;
    connect(quit, &QPushButton::clicked, &program, [&program] { program.exit(0); });
    QTimer::singleShot(answerTimeout, &program, [&program] { program.exit(1); });
    // A bare peer, so nothing in this process reads the reply on the test's behalf.
    RawPeer peer(m_path);
    QVERIFY(peer.isConnected());
    // The click command takes global screen coordinates.
    const QPoint centre = quit->mapToGlobal(quit->rect().center());
    QVERIFY(peer.send(QJsonDocument(command(u"click"_qs, {{u"x"_qs, centre.x()}, {u"y"_qs, centre.y()}}))
                          .toJson(QJsonDocument::Compact) +
                      '\n'));

    QCOMPARE(program.exec(), 0);
    // The server is destroyed as the program's end would destroy it; the reply must already be in
    // the peer's socket buffer.
    m_server.reset();

    QCOMPARE(peer.received(), QByteArray(R"({"ok":true})"
                                         "\n"));
}

// The socket file must give no read or write access to group or others. A second server must not
// take the path from a live one, and it may take it once the path holds only a leftover file.
void tst_HostControl::theSocketIsOwnerOnlyAndNotTakenFromALiveHost()
{
    const QFile::Permissions permissions = QFileInfo(m_path).permissions();
    QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

    HostControlServer second(*m_desktop);
    QVERIFY(!second.listen(m_path));
    QCOMPARE(Client(m_path).send(command(u"spaces"_qs)).value(u"ok"_qs), true);

    // A socket file whose host is gone is replaced.
    m_server->close();
    QFile leftBehind(m_path);
    // The file may or may not remain after close; it is removed if present, then recreated as an
    // empty regular file.
    QVERIFY(!QFileInfo::exists(m_path) || leftBehind.remove());
    QVERIFY(leftBehind.open(QIODevice::WriteOnly));
    leftBehind.close();
    QVERIFY(second.listen(m_path));
    QCOMPARE(Client(m_path).send(command(u"spaces"_qs)).value(u"ok"_qs), true);
}

// Opens three times the connection cap from raw peers that never send. The server must close the
// longest idle ones, leaving exactly the cap, and still serve a newcomer and keep its socket file.
void tst_HostControl::heldConnectionsPastTheCapLeaveRoomForANewClient()
{
    QTest::ignoreMessage(QtWarningMsg,
                         "Too many control connections at once: closing the longest idle ones to make room");
    // Each held connection would otherwise keep a descriptor of the process for ever.
    std::vector<std::unique_ptr<RawPeer>> held;
    for (qsizetype i = 0; i < HostControlServer::maximumConnections * 3; ++i) {
        held.push_back(std::make_unique<RawPeer>(m_path));
        QVERIFY(held.back()->isConnected());
    }
    // QTRY_VERIFY runs the event loop until the first peer sees its connection closed.
    QTRY_VERIFY(held.front()->wasClosed());
    QCOMPARE(m_server->connectionCount(), HostControlServer::maximumConnections);

    Client newcomer(m_path);
    QCOMPARE(newcomer.send(command(u"spaces"_qs)).value(u"ok"_qs), true);
    QVERIFY(m_server->isListening());
    QVERIFY(QFileInfo::exists(m_path));
    QVERIFY(m_server->connectionCount() <= HostControlServer::maximumConnections);
}

// Sends 200 requests per round and never reads the answers. The loop stops when a send fails or
// the server reports no connections, or after 1000 rounds.
void tst_HostControl::aClientThatNeverReadsIsDropped()
{
    QTest::ignoreMessage(QtWarningMsg, "Dropped a control connection that leaves its answers unread");
    RawPeer hog(m_path);
    QVERIFY(hog.isConnected());
    // Fewer requests at a time than may wait at once, so that only the unread answers can end the connection.
    const QByteArray requests = QByteArray("{\"command\":\"spaces\"}\n").repeated(200);
    bool open = true;
    for (int round = 0; round < 1000 && open; ++round) {
        open = hog.send(requests);
        // Lets the server read the requests and queue their answers.
        QCoreApplication::processEvents();
        open = open && m_server->connectionCount() > 0;
    }
    QVERIFY(!open);

    Client next(m_path);
    QCOMPARE(next.send(command(u"spaces"_qs)).value(u"ok"_qs), true);
}

// Lowers the open-file limit, then duplicates a descriptor until EMFILE. The pending connection
// must then be accepted with the host's reserve and closed, and once the limit is restored a new
// client must be served.
void tst_HostControl::runningOutOfDescriptorsKeepsTheSocket()
{
    QTest::ignoreMessage(QtWarningMsg, "Out of file descriptors: closing control connections as they come");
    RawPeer waiting(m_path);
    QVERIFY(waiting.isConnected());
    // Use up every descriptor the process may have left, under a lowered limit.
    rlimit previous{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    std::vector<int> hoard;
    const auto release = [&] {
        for (const int descriptor : hoard) {
            ::close(descriptor);
        }
        hoard.clear();
        ::setrlimit(RLIMIT_NOFILE, &previous);
    };
    // Runs release if a QVERIFY returns early. Calling release again after the explicit call only
    // sets the old limit again, since hoard is already empty.
    const auto releaseOnFailure = qScopeGuard(release);
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(first >= 0);
    hoard.push_back(first);
    // Above every descriptor open now, the host's reserve among them: what the reserve frees is then one the
    // process may use.
    int highest = first;
    // Lists the process's open descriptors by number, so the limit can be set just above the
    // highest one.
    for (const QString &entry : QDir(u"/proc/self/fd"_qs).entryList(QDir::Files | QDir::System)) {
        highest = std::max(highest, entry.toInt());
    }
    rlimit lowered = previous;
    lowered.rlim_cur = rlim_t(highest) + 8;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    int descriptor = -1;
    while ((descriptor = ::dup(first)) >= 0) {
        hoard.push_back(descriptor);
    }
    // Confirms that the per-process limit stopped the loop, not some other error.
    QCOMPARE(errno, EMFILE);

    // The waiting connection is taken with the reserve and closed, rather than left to wake the host for ever.
    QTRY_VERIFY(waiting.wasClosed());
    QVERIFY(m_server->isListening());

    release();
    QVERIFY(QFileInfo::exists(m_path));
    Client next(m_path);
    QCOMPARE(next.send(command(u"spaces"_qs)).value(u"ok"_qs), true);
}

// Runs scripts/host-control under python3. Exit code 0 means one JSON document on stdout, 1 a
// refused request with the error on stderr and nothing on stdout, and 2 no host to reach.
void tst_HostControl::theScriptPrintsOneDocumentOrFails()
{
    const auto run = [this](const QStringList &arguments, QByteArray *output, QByteArray *errors) {
        QProcess script;
        QSignalSpy finished(&script, &QProcess::finished);
        script.start(u"python3"_qs,
                     QStringList{QStringLiteral(VERROW_SOURCE_DIR "/scripts/host-control"), u"--socket"_qs, m_path} +
                         arguments);
        // A script that hangs is killed and reported as -1.
        if (!finished.wait(answerTimeout * 2)) {
            script.kill();
            return -1;
        }
        *output = script.readAllStandardOutput();
        *errors = script.readAllStandardError();
        // A crash also gives -1, which no exit code the test expects can equal.
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    };
    QByteArray output;
    QByteArray errors;

    QCOMPARE(run({u"switch-space"_qs, u"1"_qs, u"1"_qs}, &output, &errors), 0);
    const QJsonDocument document = QJsonDocument::fromJson(output);
    QVERIFY2(document.isObject(), output.constData());
    QCOMPARE(document.object().value(u"displays"_qs).toArray().at(1).toObject().value(u"currentSpace"_qs), 1);

    // Display 1 has desktops 0 to 2, so index 9 is refused.
    QCOMPARE(run({u"switch-space"_qs, u"1"_qs, u"9"_qs}, &output, &errors), 1);
    QVERIFY(output.isEmpty());
    QVERIFY2(errors.contains("\"index\" must be a whole number from 0 to 2"), errors.constData());

    m_server->close();
    QCOMPARE(run({u"spaces"_qs}, &output, &errors), 2);
    QVERIFY(errors.contains("no desktop host"));
}

QTEST_MAIN(tst_HostControl)
#include "tst_HostControl.moc"
