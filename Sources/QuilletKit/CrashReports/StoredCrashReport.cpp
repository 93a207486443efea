/*
 * Parses a stored crash report in one pass with a streaming JsonScanner, taking known keys into
 * StoredCrashReport and skipping every other value. Small readers take one value of the expected
 * JSON type or skip it. readObject walks keys, and readObjectList bounds a list and drops it on
 * any non-object or rejected element. Texts are filtered by CrashReportProjection::isCopyableText
 * and numbers by its unsignedValue, and lists are capped by its maximums. Both read and
 * readHeaderBundleId return nothing unless the scanner finishes cleanly after a top-level object.
 */
#include "QuilletKit/CrashReports/StoredCrashReport.h"

#include "QuilletKit/CrashReports/CrashReportProjection.h"
#include "QuilletKit/Platform/JsonScanner.h"

namespace QuilletKit {

namespace {

using Type = JsonScanner::Type;
using Image = StoredCrashReport::Image;
using Frame = StoredCrashReport::Frame;
using Register = StoredCrashReport::Register;
using Thread = StoredCrashReport::Thread;
using BundleInfo = StoredCrashReport::BundleInfo;
using OsVersion = StoredCrashReport::OsVersion;
using Exception = StoredCrashReport::Exception;

// Accepts only 36 characters with hyphens at positions 8, 13, 18 and 23 and hex digits of either
// case everywhere else. The same text with its first hyphen at 9 is refused.
bool isUuidText(const QString &text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// Readers of one value: anything of another type is consumed and yields nothing. Each occurrence of a key
// replaces what an earlier one gave, as a parsed object keeps the last.
std::optional<QString> readText(JsonScanner &scanner)
{
    if (scanner.peek() == Type::string) {
        return scanner.string();
    }
    scanner.skipValue();
    return std::nullopt;
}

std::optional<QString> readCopyableText(JsonScanner &scanner)
{
    // A text that fails the copyable rule is dropped whole, not shortened, so the field reads as
    // absent.
    std::optional<QString> text = readText(scanner);
    if (text && !CrashReportProjection::isCopyableText(*text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<quint64> readUnsigned(JsonScanner &scanner)
{
    if (scanner.peek() == Type::number) {
        // A token the scanner cannot give back, or one that unsignedValue turns down, yields
        // nothing, the same as a value of the wrong type.
        const std::optional<QByteArrayView> token = scanner.numberToken();
        return token ? CrashReportProjection::unsignedValue(*token) : std::nullopt;
    }
    scanner.skipValue();
    return std::nullopt;
}

std::optional<bool> readBoolean(JsonScanner &scanner)
{
    if (scanner.peek() == Type::boolean) {
        return scanner.boolean();
    }
    scanner.skipValue();
    return std::nullopt;
}

// Walks the members of the object at the cursor, handing each key to `member`, which must consume the value.
template<typename Member>
qsizetype readObject(JsonScanner &scanner, Member member)
{
    qsizetype count = 0;
    // When beginObject fails, member is never called and the count is zero.
    if (!scanner.beginObject()) {
        return 0;
    }
    while (const std::optional<QByteArray> key = scanner.nextKey()) {
        // The count includes unknown and repeated keys, so memberCount reflects every key seen,
        // not only the ones recognized.
        ++count;
        member(*key);
    }
    return count;
}

// Reads an array whose elements must all be objects, at most `limit` of them; `element` consumes one object and
// answers whether it was usable. Nothing when the value is no such array; the rest is still consumed.
template<typename T, typename Element>
std::optional<std::vector<T>> readObjectList(JsonScanner &scanner, qsizetype limit, Element element)
{
    if (scanner.peek() != Type::array) {
        scanner.skipValue();
        return std::nullopt;
    }
    scanner.beginArray();
    std::vector<T> items;
    bool usable = true;
    while (scanner.nextElement()) {
        // After the first bad element, a non-object, or reaching the limit, every later element is
        // skipped but still consumed, keeping the scanner in step for the next key. With limit 2
        // and three objects, the third marks the list unusable.
        if (!usable || scanner.peek() != Type::object || qsizetype(items.size()) == limit) {
            usable = false;
            scanner.skipValue();
            continue;
        }
        T item;
        // A rejected element is still pushed, but usable turns false, so the whole list is
        // discarded at the end.
        usable = element(scanner, item);
        items.push_back(std::move(item));
    }
    if (!usable) {
        return std::nullopt;
    }
    return items;
}

bool readImage(JsonScanner &scanner, Image &image)
{
    std::optional<QString> uuid;
    std::optional<quint64> base;
    std::optional<quint64> size;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "uuid") {
            uuid = readText(scanner);
        } else if (key == "base") {
            base = readUnsigned(scanner);
        } else if (key == "size") {
            size = readUnsigned(scanner);
        } else if (key == "name") {
            image.name = readCopyableText(scanner);
        } else if (key == "arch") {
            image.arch = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    // A missing base or size, or a missing or malformed uuid, rejects the image and with it the
    // whole usedImages list; name and arch may be absent.
    if (!uuid || !isUuidText(*uuid) || !base || !size) {
        return false;
    }
    image.uuid = *uuid;
    image.base = *base;
    image.size = *size;
    return true;
}

bool readFrame(JsonScanner &scanner, Frame &frame)
{
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "imageIndex") {
            frame.imageIndex = readUnsigned(scanner);
        } else if (key == "imageOffset") {
            frame.imageOffset = readUnsigned(scanner);
        } else if (key == "symbol") {
            frame.symbol = readCopyableText(scanner);
        } else if (key == "symbolLocation") {
            frame.symbolLocation = readUnsigned(scanner);
        } else {
            scanner.skipValue();
        }
    });
    // The image index is checked against the images once the whole report is read.
    return frame.imageIndex && frame.imageOffset;
}

void readRegisters(JsonScanner &scanner, Thread &thread)
{
    // Resetting first makes a repeated "registers" key replace the earlier result, including an
    // earlier refusal.
    thread.registers.reset();
    thread.registersRefused = false;
    if (scanner.peek() != Type::array) {
        scanner.skipValue();
        return;
    }
    // Whether every element is an object decides first (otherwise the list is simply left out), so the whole
    // array is walked, keeping no more than the limit plus one.
    scanner.beginArray();
    std::vector<Register> registers;
    qsizetype count = 0;
    bool allObjects = true;
    while (scanner.nextElement()) {
        // A non-object element only leaves the register list out; it does not refuse the report.
        if (scanner.peek() != Type::object) {
            allObjects = false;
            scanner.skipValue();
            continue;
        }
        ++count;
        // Registers past the maximum are counted but not parsed, so the overflow is known while at
        // most the maximum are kept. With a maximum of 2 and three objects, two are kept and the
        // report is refused.
        if (count > CrashReportProjection::maximumRegisters) {
            scanner.skipValue();
            continue;
        }
        Register item;
        readObject(scanner, [&](const QByteArray &key) {
            if (key == "value") {
                item.value = readUnsigned(scanner);
            } else if (key == "name") {
                item.name = readCopyableText(scanner);
            } else {
                scanner.skipValue();
            }
        });
        registers.push_back(std::move(item));
    }
    // The non-object check wins over the limit: a mixed array with too many objects is only left
    // out.
    if (!allObjects) {
        return;
    }
    if (count > CrashReportProjection::maximumRegisters) {
        thread.registersRefused = true;
        return;
    }
    for (const Register &item : registers) {
        // A register without a usable value refuses the report, while a missing or refused name is
        // allowed.
        if (!item.value) {
            thread.registersRefused = true;
            return;
        }
    }
    thread.registers = std::move(registers);
}

// `frameBudget`: how many frames all threads together may still have.
bool readThread(JsonScanner &scanner, Thread &thread, qsizetype frameBudget)
{
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "frames") {
            // frameBudget is what earlier threads left over, so frames beyond it make this
            // thread's frame list unusable.
            thread.frames = readObjectList<Frame>(scanner, frameBudget, readFrame);
        } else if (key == "triggered") {
            thread.triggered = readBoolean(scanner);
        } else if (key == "registers") {
            readRegisters(scanner, thread);
        } else {
            scanner.skipValue();
        }
    });
    // A thread without usable frames, or with refused registers, is rejected, and readObjectList
    // then drops the whole threads list.
    return thread.frames && !thread.registersRefused;
}

std::optional<std::vector<Thread>> readThreads(JsonScanner &scanner)
{
    qsizetype frameTotal = 0;
    std::optional<std::vector<Thread>> threads = readObjectList<Thread>(
        scanner, CrashReportProjection::maximumThreads, [&frameTotal](JsonScanner &scanner, Thread &thread) {
            // The budget shrinks thread by thread. With a maximum of 100 frames and a first thread
            // of 60, the second may hold 40, and a 41st frame rejects it.
            if (!readThread(scanner, thread, CrashReportProjection::maximumFrames - frameTotal)) {
                return false;
            }
            frameTotal += qsizetype(thread.frames->size());
            return true;
        });
    // No threads, or threads with no frames at all, leave threads empty, which refuses the report.
    if (!threads || threads->empty() || frameTotal == 0) {
        return std::nullopt;
    }
    return threads;
}

BundleInfo readBundleInfo(JsonScanner &scanner)
{
    BundleInfo info;
    // memberCount counts every key inside bundleInfo, known or not.
    info.memberCount = readObject(scanner, [&](const QByteArray &key) {
        if (key == "CFBundleIdentifier") {
            // The identifier goes through readText and not the copyable filter, so it is kept even
            // when it fails that rule.
            info.identifier = readText(scanner);
        } else if (key == "CFBundleShortVersionString") {
            info.shortVersion = readCopyableText(scanner);
        } else if (key == "CFBundleVersion") {
            info.version = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return info;
}

OsVersion readOsVersion(JsonScanner &scanner)
{
    OsVersion version;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "build") {
            version.build = readCopyableText(scanner);
        } else if (key == "releaseType") {
            version.releaseType = readCopyableText(scanner);
        } else if (key == "train") {
            version.train = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return version;
}

Exception readException(JsonScanner &scanner)
{
    Exception exception;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "address") {
            exception.address = readUnsigned(scanner);
        } else if (key == "code") {
            exception.code = readCopyableText(scanner);
        } else if (key == "signal") {
            exception.signal = readCopyableText(scanner);
        } else if (key == "type") {
            exception.type = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return exception;
}

// An optional object: anything else under the key leaves it out.
template<typename T, typename Read>
std::optional<T> readOptionalObject(JsonScanner &scanner, Read read)
{
    // A non-object under the key sets the field to nothing, replacing what an earlier occurrence
    // gave.
    if (scanner.peek() != Type::object) {
        scanner.skipValue();
        return std::nullopt;
    }
    return read(scanner);
}

} // namespace

std::optional<StoredCrashReport> StoredCrashReport::read(QByteArrayView data)
{
    JsonScanner scanner(data);
    // Input that does not start with an object is refused before anything is read.
    if (scanner.peek() != Type::object) {
        return std::nullopt;
    }
    StoredCrashReport report;
    report.memberCount = readObject(scanner, [&](const QByteArray &key) {
        if (key == "bundleInfo") {
            report.bundleInfo = readOptionalObject<BundleInfo>(scanner, readBundleInfo);
        } else if (key == "threads") {
            report.threads = readThreads(scanner);
        } else if (key == "usedImages") {
            report.images = readObjectList<Image>(scanner, CrashReportProjection::maximumImages, readImage);
        } else if (key == "cpuType") {
            report.cpuType = readCopyableText(scanner);
        } else if (key == "captureTime") {
            report.captureTime = readCopyableText(scanner);
        } else if (key == "osVersion") {
            report.osVersion = readOptionalObject<OsVersion>(scanner, readOsVersion);
        } else if (key == "exception") {
            report.exception = readOptionalObject<Exception>(scanner, readException);
        } else if (key == "faultingThread") {
            report.faultingThread = readUnsigned(scanner);
        } else {
            scanner.skipValue();
        }
    });
    // Everything read is discarded unless finish succeeds after the top-level object.
    if (!scanner.finish()) {
        return std::nullopt;
    }
    return report;
}

std::optional<std::optional<QString>> StoredCrashReport::readHeaderBundleId(QByteArrayView header)
{
    JsonScanner scanner(header);
    if (scanner.peek() != Type::object) {
        return std::nullopt;
    }
    std::optional<QString> bundleId;
    readObject(scanner, [&](const QByteArray &key) {
        // Only "bundleID" is read. The inner value is empty when the key is missing or not a
        // string, while the outer one is empty only when the header fails as JSON.
        if (key == "bundleID") {
            bundleId = readText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    if (!scanner.finish()) {
        return std::nullopt;
    }
    return bundleId;
}

} // namespace QuilletKit
