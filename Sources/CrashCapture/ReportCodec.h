#pragma once

#include "CrashCapture/Report.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace CrashCapture {

enum class DecodeError {
    // Larger than the report file limit.
    oversized,
    // Not a report of this library's format.
    malformed,
    // A report beyond the limits every report keeps (threads, frames, registers, images, texts).
    beyondLimits,
};

// Reads a report file's bytes into a report, without touching any file: no symbols are added.
std::variant<Report, DecodeError> parseReport(std::span<const std::uint8_t> bytes);

// parseReport, then, when the report asks for symbol-table symbolication, adds the name and start address of the
// symbol holding each frame's instruction pointer, read from the symbol table of the image file whose build-id
// matches the recorded one. Frames that already carry a symbol keep it.
std::variant<Report, DecodeError> decodeReport(std::span<const std::uint8_t> bytes);

// The bytes of a report file holding `report`, for tools and tests; the crash handler writes the same format from
// buffers it prepared in advance.
std::string encodeReport(const Report &report);

} // namespace CrashCapture
