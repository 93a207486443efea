#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace QuilletKit {

// Turns one capture file, as the crash handler wrote it in a writer folder, into the capture JSON: a compact
// document with sorted keys holding the application and system facts of the crash, every thread's frames as offsets
// into the images they touch, and those images followed by an entry for addresses outside every image. Symbols are
// read from the images' files while decoding. A pure function of its input apart from those reads; it refuses a
// capture as a whole and never gives partial output.
class CrashCaptureProjection
{
public:
    enum class Failure { invalidReport };

    static constexpr qsizetype maximumCaptureSize = 2 * 1024 * 1024;

    static QString description(Failure failure);
    static std::variant<QByteArray, Failure> project(const QByteArray &capture);

    // "00000000-0000-0000-0000-000000000000" unless the text has exactly 32 characters, which then get hyphens
    // in the 8-4-4-4-12 places, unchanged otherwise.
    static QString formattedUUID(const std::optional<QString> &text);
};

} // namespace QuilletKit
