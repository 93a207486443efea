#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace CrashCapture {

// The function symbols of one ELF image file, read from its symbol table (or, when it was stripped, its dynamic
// symbol table), for naming the frames of a report. Reads only what it needs of the file and checks every offset
// against the file's size: the file may be anything by now.
class ElfSymbols
{
public:
    struct Symbol
    {
        std::string name;
        std::uint64_t address = 0;
    };

    // Nothing when the file cannot be read or is not a 64-bit ELF image of this machine's byte order.
    static std::optional<ElfSymbols> load(const std::string &path);
    // The same over bytes already in memory.
    static std::optional<ElfSymbols> parse(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t> &buildId() const { return m_buildId; }
    // The address the file's first byte is loaded at when the image is not moved: the load address minus this is
    // how far the image was moved.
    std::uint64_t unmovedBase() const { return m_unmovedBase; }
    // The function whose range holds `address` (an address of the unmoved image).
    std::optional<Symbol> symbolAt(std::uint64_t address) const;

private:
    using Reader = std::function<bool(std::uint64_t offset, std::uint64_t size, void *out)>;

    bool read(const Reader &read, std::uint64_t fileSize);

    struct Entry
    {
        std::uint64_t address;
        std::uint64_t size;
        std::uint32_t nameOffset;
    };

    std::vector<std::uint8_t> m_buildId;
    std::uint64_t m_unmovedBase = 0;
    std::vector<Entry> m_entries;
    std::vector<char> m_names;
};

} // namespace CrashCapture
