#pragma once

#include "CrashCapture/ReportLimits.h"

#include <cstddef>
#include <cstdint>

namespace CrashCapture {

// One ELF image mapped into the process: from the start of its mapping at file offset 0 to the end of the last
// mapping of the same file that follows it.
struct MappedImage
{
    std::uint64_t base = 0;
    std::uint64_t end = 0;
    // Its first executable mapping: where return addresses into it lie.
    std::uint64_t codeStart = 0;
    std::uint64_t codeEnd = 0;
    char path[ReportLimits::maximumPathLength + 1] = {};
    std::uint8_t buildId[ReportLimits::maximumBuildIdLength] = {};
    std::size_t buildIdLength = 0;
};

struct AddressRange
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    bool contains(std::uint64_t address) const { return address >= low && address < high; }
};

// Reads memory of this process without faulting on an address that turns out to be unbacked (a mapped file that
// was truncated): through /proc/self/mem, and directly only when that cannot be opened.
class MemoryReader
{
public:
    MemoryReader();
    ~MemoryReader();
    MemoryReader(const MemoryReader &) = delete;
    MemoryReader &operator=(const MemoryReader &) = delete;

    bool read(std::uint64_t address, void *destination, std::size_t size) const;
    // False when reads go straight to memory: then only addresses known to be readable may be read.
    bool checksAddresses() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads /proc/self/maps with raw system calls into buffers the caller prepared, so that it can run in the crash
// handler and sees every image loaded until the crash. Also finds the mapping that holds the crashed thread's stack.
struct ProcessMapsScan
{
    // Prepared by the caller.
    MappedImage *images = nullptr;
    std::size_t imageCapacity = 0;
    char *lineBuffer = nullptr;
    std::size_t lineBufferSize = 0;
    std::uint64_t stackPointer = 0;
    std::uint64_t framePointer = 0;
    const MemoryReader *memory = nullptr;

    // Results.
    std::size_t imageCount = 0;
    AddressRange stack;

    void run();

private:
    void consumeLine(const char *line, std::size_t length);

    MappedImage *m_current = nullptr;
    AddressRange m_framePointerMapping;
};

} // namespace CrashCapture
