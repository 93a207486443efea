#pragma once

#include <cstddef>

namespace CrashCapture {

// The bounds every report stays within, written or decoded. They keep a capture far below 2 MiB and inside what the
// crash reporter's reviewed report accepts (128 threads, 128 registers per thread, 512 images, 8,192 frames).
namespace ReportLimits {

constexpr std::size_t maximumFileSize = 2 * 1024 * 1024;
constexpr std::size_t maximumThreads = 128;
constexpr std::size_t maximumFramesPerThread = 512;
constexpr std::size_t maximumFramesInAllThreads = 8192;
constexpr std::size_t maximumRegistersPerThread = 128;
constexpr std::size_t maximumImages = 512;
// Longer image paths are cut; 512 images of this length still fit well within the file limit.
constexpr std::size_t maximumPathLength = 1023;
constexpr std::size_t maximumTextLength = 1023;
constexpr std::size_t maximumBuildIdLength = 64;

} // namespace ReportLimits

// Every finished report ends in ".<reportExtension>"; a report still being written is hidden and ends otherwise.
inline constexpr const char *reportExtension = "crashcapture";

} // namespace CrashCapture
