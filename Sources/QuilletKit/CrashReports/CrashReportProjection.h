#pragma once

#include "QuilletKit/CrashReports/CrashReportFailure.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace QuilletKit {

// Turns one stored crash report into the reviewed crash report ("Verrow reviewed crash report v1"): the redacted
// document the user reviews and that is attached, unchanged, to the support mail.
//
// It copies a fixed list of fields and nothing else: texts only when they cannot carry a path or control
// characters, numbers only when they are exact unsigned 64-bit integers. A report of another application, or one
// whose structure lies outside fixed bounds, is refused as a whole; a merely unsuitable optional field is left out.
// Two input forms are read: the capture JSON object, and a one-line header object, a line feed and that object.
//
// Pure functions without state; safe on any thread.
namespace CrashReportProjection {

inline constexpr int maximumNesting = 32;
inline constexpr qsizetype maximumThreads = 128;
inline constexpr qsizetype maximumImages = 512;
inline constexpr qsizetype maximumRegisters = 128;
inline constexpr qsizetype maximumFrames = 8192;
inline constexpr qsizetype maximumTextBytes = 512;
inline constexpr qsizetype maximumReportBytes = 2 * 1024 * 1024;

inline const QString format = QStringLiteral("Verrow reviewed crash report v1");

// The reviewed report, or `malformed`, `wrongApp`, `unsupported` or `oversized`.
CrashReportResult<QByteArray> project(QByteArrayView data);

// The number rule over a JSON number's text as written: a plain integer, or one whose fraction is all zeros,
// from 0 to 2^64 - 1; "-0" counts as 0. Exponent forms, other negatives and overflow give nothing.
std::optional<quint64> unsignedValue(QByteArrayView token);

// The text rule: at most 512 bytes of UTF-8, no "/" or "\", no control or format characters.
bool isCopyableText(const QString &text);

} // namespace CrashReportProjection
} // namespace QuilletKit
