/*
 * Decodes a crash-capture library report and rewrites it as a compact capture JSON document.
 * project refuses oversized input, undecodable data, reports that lack what isComplete requires
 * and reports with no crashed thread, giving invalidReport for each. Otherwise it writes the
 * bundle info, capture time, CPU type, exception, faulting thread index, OS version, each thread's
 * frames and registers, and the used images. Frames name an image by its index in usedImages; a
 * frame in no used image gets the index one past the last, which is the closing "Unmapped address"
 * entry.
 */
#include "QuilletKit/CrashReports/CrashCaptureProjection.h"

#include "QuilletKit/Platform/JsonWriter.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "CrashCapture/ReportCodec.h"

#include <QDateTime>
#include <QTimeZone>

namespace QuilletKit {

namespace {

// The processor types that cpuType names "X86-64" and "ARM-64"; any other type is written as its
// decimal number.
constexpr quint64 x86_64ProcessorType = 0x1000007;
constexpr quint64 arm64ProcessorType = 0x100000C;
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the years a four-digit year can show.
constexpr qint64 earliestCaptureTime = -62135596800;
constexpr qint64 latestCaptureTime = 253402300799;

// Written for an image without a usable UUID and for the closing unmapped entry.
const QString unmappedUUID = QStringLiteral("00000000-0000-0000-0000-000000000000");

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Tests the half-open range [base, base + size); subtracting before comparing avoids overflow in
// base + size. With base 0x1000 and size 0x100, 0x10FF is held and 0x1100 is not, and a size of 0
// holds nothing.
bool holds(const ::CrashCapture::Image &image, quint64 address)
{
    return address >= image.baseAddress && address - image.baseAddress < image.size;
}

// Drops trailing slashes except from a lone "/", then keeps the text after the last slash:
// "/a/b/c/" gives "c", "/" stays "/", and a name with no slash comes back whole.
QString lastPathComponent(const std::string &path)
{
    QString text = fromUtf8(path);
    while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || text.size() == 1 ? text : text.mid(slash + 1);
}

QString captureTime(const ::CrashCapture::Timestamp &timestamp)
{
    // Always UTC with a fixed " +0000" suffix; isComplete keeps the seconds within four-digit
    // years, so 0 becomes "1970-01-01 00:00:00 +0000".
    const QDateTime time = QDateTime::fromSecsSinceEpoch(timestamp.secondsSinceEpoch, QTimeZone::utc());
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString cpuType(quint64 type)
{
    if (type == x86_64ProcessorType) {
        return QStringLiteral("X86-64");
    }
    if (type == arm64ProcessorType) {
        return QStringLiteral("ARM-64");
    }
    return QString::number(type);
}

// What the decoded capture must hold before anything is written.
bool isComplete(const ::CrashCapture::Report &report)
{
    const auto &application = report.application;
    // The identifier must equal this product's bundle identifier, so a capture from another
    // program is refused before anything of it is written.
    if (!application || application->identifier != ProductIdentity::bundleIdentifier.toStdString() ||
        !application->version) {
        return false;
    }
    const auto &system = report.system;
    if (!system || !system->timestamp || system->timestamp->secondsSinceEpoch < earliestCaptureTime ||
        system->timestamp->secondsSinceEpoch > latestCaptureTime || !system->operatingSystemVersion) {
        return false;
    }
    const auto &signal = report.signal;
    if (!signal || !signal->name || !signal->code) {
        return false;
    }
    return !report.images.empty() && !report.threads.empty();
}

} // namespace

// The switch lists invalidReport, and the text returned is "invalidReport", which readCapture also
// gives for a file it refuses.
QString CrashCaptureProjection::description(Failure failure)
{
    switch (failure) {
    case Failure::invalidReport:
        break;
    }
    return QStringLiteral("invalidReport");
}

// Splits 32 characters into 8-4-4-4-12 groups, so "0123456789abcdef0123456789abcdef" becomes
// "01234567-89ab-cdef-0123-456789abcdef". The characters are neither checked nor case-changed, and
// any other length, or no text at all, gives the unmapped text.
QString CrashCaptureProjection::formattedUUID(const std::optional<QString> &text)
{
    if (!text || text->size() != 32) {
        return unmappedUUID;
    }
    return text->left(8) + QLatin1Char('-') + text->mid(8, 4) + QLatin1Char('-') + text->mid(12, 4) + QLatin1Char('-') +
           text->mid(16, 4) + QLatin1Char('-') + text->mid(20);
}

std::variant<QByteArray, CrashCaptureProjection::Failure> CrashCaptureProjection::project(const QByteArray &capture)
{
    // The size is checked before decoding, so the decoder never sees more than the projection's
    // own limit.
    if (capture.size() > maximumCaptureSize) {
        return Failure::invalidReport;
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(capture.constData());
    std::variant<::CrashCapture::Report, ::CrashCapture::DecodeError> decoded =
        ::CrashCapture::decodeReport({bytes, std::size_t(capture.size())});
    const ::CrashCapture::Report *report = std::get_if<::CrashCapture::Report>(&decoded);
    if (report == nullptr || !isComplete(*report)) {
        return Failure::invalidReport;
    }
    // The first crashed thread is the faulting one; a report with none is refused rather than
    // written with a made-up index.
    qsizetype faultingThread = -1;
    for (qsizetype i = 0; i < qsizetype(report->threads.size()); ++i) {
        if (report->threads[std::size_t(i)].crashed) {
            faultingThread = i;
            break;
        }
    }
    if (faultingThread < 0) {
        return Failure::invalidReport;
    }

    // Only images that some frame lies in are listed, in the capture's order; a frame names the first of them.
    std::vector<const ::CrashCapture::Image *> usedImages;
    for (const ::CrashCapture::Image &image : report->images) {
        bool used = false;
        for (const ::CrashCapture::Thread &thread : report->threads) {
            for (const ::CrashCapture::StackFrame &frame : thread.frames) {
                if (holds(image, frame.instructionPointer)) {
                    used = true;
                    break;
                }
            }
            if (used) {
                break;
            }
        }
        if (used) {
            usedImages.push_back(&image);
        }
    }

    JsonWriter out(4096 + qsizetype(report->images.size()) * 128);
    // key writes the name raw between quotes, so it may only be given literals without quotes or
    // backslashes; values go through `text`.
    const auto key = [&out](const char *name) { out.raw("\"").raw(name).raw("\":"); };
    const auto text = [&out](const QString &value) { out.stringEscapingSlashes(value); };

    out.raw("{");
    key("bundleInfo");
    out.raw("{");
    key("CFBundleIdentifier");
    text(fromUtf8(*report->application->identifier));
    // Each optional field writes its own leading comma, so no comma is left dangling when the
    // field is absent.
    if (report->application->marketingVersion) {
        out.raw(",");
        key("CFBundleShortVersionString");
        text(fromUtf8(*report->application->marketingVersion));
    }
    out.raw(",");
    key("CFBundleVersion");
    text(fromUtf8(*report->application->version));
    out.raw("},");
    key("captureTime");
    text(captureTime(*report->system->timestamp));
    if (report->system->processor) {
        out.raw(",");
        key("cpuType");
        text(cpuType(report->system->processor->type));
    }
    out.raw(",");
    key("exception");
    out.raw("{");
    key("address");
    out.unsignedInteger(report->signal->address);
    out.raw(",");
    key("code");
    text(fromUtf8(*report->signal->code));
    out.raw(",");
    key("signal");
    text(fromUtf8(*report->signal->name));
    if (report->exception && report->exception->name) {
        out.raw(",");
        key("type");
        text(fromUtf8(*report->exception->name));
    }
    out.raw("},");
    key("faultingThread");
    out.unsignedInteger(quint64(faultingThread));
    out.raw(",");
    key("osVersion");
    out.raw("{");
    // The build is written first and followed by a comma, because the train is always written
    // after it.
    if (report->system->operatingSystemBuild) {
        key("build");
        text(fromUtf8(*report->system->operatingSystemBuild));
        out.raw(",");
    }
    key("train");
    text(fromUtf8(*report->system->operatingSystemVersion));
    out.raw("},");

    key("threads");
    out.raw("[");
    for (std::size_t t = 0; t < report->threads.size(); ++t) {
        const ::CrashCapture::Thread &thread = report->threads[t];
        out.raw(t == 0 ? "{" : ",{");
        key("frames");
        out.raw("[");
        for (std::size_t f = 0; f < thread.frames.size(); ++f) {
            const ::CrashCapture::StackFrame &frame = thread.frames[f];
            // Defaults to the unmapped entry, with index usedImages.size() and the raw address as
            // the offset; with two used images, a frame in neither gets imageIndex 2 and its full
            // instruction pointer.
            std::size_t imageIndex = usedImages.size();
            quint64 imageOffset = frame.instructionPointer;
            for (std::size_t i = 0; i < usedImages.size(); ++i) {
                if (holds(*usedImages[i], frame.instructionPointer)) {
                    imageIndex = i;
                    imageOffset = frame.instructionPointer - usedImages[i]->baseAddress;
                    break;
                }
            }
            out.raw(f == 0 ? "{" : ",{");
            key("imageIndex");
            out.unsignedInteger(imageIndex);
            out.raw(",");
            key("imageOffset");
            out.unsignedInteger(imageOffset);
            if (frame.symbol) {
                if (frame.symbol->name) {
                    out.raw(",");
                    key("symbol");
                    text(fromUtf8(*frame.symbol->name));
                }
                // Written only when the address is at or past the symbol's start, so the unsigned
                // difference cannot wrap; an address of 0x2010 with a start of 0x2000 gives 16.
                if (frame.instructionPointer >= frame.symbol->startAddress) {
                    out.raw(",");
                    key("symbolLocation");
                    out.unsignedInteger(frame.instructionPointer - frame.symbol->startAddress);
                }
            }
            out.raw("}");
        }
        out.raw("],");
        if (thread.registers) {
            key("registers");
            out.raw("[");
            for (std::size_t r = 0; r < thread.registers->size(); ++r) {
                const ::CrashCapture::Register &value = (*thread.registers)[r];
                out.raw(r == 0 ? "{" : ",{");
                key("name");
                // A register without a name is written as null rather than being left out, so
                // every entry keeps both keys.
                if (value.name) {
                    text(fromUtf8(*value.name));
                } else {
                    out.raw("null");
                }
                out.raw(",");
                key("value");
                out.unsignedInteger(value.value);
                out.raw("}");
            }
            out.raw("],");
        }
        // "triggered" is the last key, which lets every earlier field of the thread end with a
        // comma.
        key("triggered");
        out.raw(thread.crashed ? "true" : "false");
        out.raw("}");
    }
    out.raw("],");

    key("usedImages");
    out.raw("[");
    // Every used image ends with a comma because the unmapped entry always follows and closes the
    // array.
    for (const ::CrashCapture::Image *image : usedImages) {
        out.raw("{");
        key("base");
        out.unsignedInteger(image->baseAddress);
        out.raw(",");
        key("name");
        text(lastPathComponent(image->path));
        out.raw(",");
        key("size");
        out.unsignedInteger(image->size);
        out.raw(",");
        key("uuid");
        text(formattedUUID(image->uuid ? std::optional<QString>(fromUtf8(*image->uuid)) : std::nullopt));
        out.raw("},");
    }
    out.raw("{");
    key("base");
    out.raw("0,");
    key("name");
    text(QStringLiteral("Unmapped address"));
    out.raw(",");
    key("size");
    out.raw("0,");
    key("uuid");
    text(unmappedUUID);
    out.raw("}]}");
    return out.bytes();
}

} // namespace QuilletKit
