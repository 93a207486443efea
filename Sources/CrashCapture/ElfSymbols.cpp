/*
 * Reads a 64-bit ELF image of the native byte order, from a file or from bytes in memory, and
 * keeps the build-id, the unmoved load base and the function symbols with their names. load() and
 * parse() only build a bounds-checked reader callback and hand it to read(), the one place that
 * interprets the file. read() fails only when the ELF header or program headers are unusable. A
 * missing, oversized or unreadable symbol table still gives an object, just one with no symbols.
 * symbolAt() then searches the address-sorted entries that read() leaves behind.
 */
#include "CrashCapture/ElfSymbols.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashCapture {

namespace {

// Larger symbol tables than this are not read: a real library's are a few megabytes.
constexpr std::uint64_t maximumTableSize = 64 * 1024 * 1024;
// Caps the entries read from one table, so a table that passes the size limit still cannot grow
// the entry list without bound.
constexpr std::size_t maximumSymbols = 2 * 1024 * 1024;

// Copies the raw bytes of one fixed-size structure at a file offset; false when the reader cannot
// supply all of them.
template<typename Reader, typename T>
bool readValue(const Reader &read, std::uint64_t offset, T &value)
{
    return read(offset, sizeof(T), &value);
}

std::vector<std::uint8_t> buildIdFromNotes(const std::vector<std::uint8_t> &notes)
{
    std::size_t at = 0;
    // Each note is a header, then the name padded to four bytes, then the description padded to
    // four bytes. `at` never passes the size, because each step is checked against the remaining
    // payload, so the subtraction cannot wrap.
    while (notes.size() - at >= sizeof(Elf64_Nhdr)) {
        Elf64_Nhdr note;
        std::memcpy(&note, notes.data() + at, sizeof note);
        // Rounds up to a multiple of four: a name size of 4 stays 4 and 5 becomes 8. This is done
        // in 64 bits so a size near the 32-bit limit cannot wrap to a small value.
        const std::uint64_t nameSize = (std::uint64_t(note.n_namesz) + 3) & ~std::uint64_t(3);
        const std::uint64_t descriptionSize = (std::uint64_t(note.n_descsz) + 3) & ~std::uint64_t(3);
        const std::uint64_t payload = notes.size() - at - sizeof note;
        // A note that claims more bytes than are left ends the walk, so a truncated segment yields
        // no build-id rather than a read past the vector.
        if (nameSize > payload || descriptionSize > payload - nameSize || note.n_descsz > payload - nameSize) {
            break;
        }
        const std::uint8_t *name = notes.data() + at + sizeof note;
        // The name size counts the terminating NUL, so "GNU" is four bytes; the build-id is the
        // unpadded description.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
            return {name + nameSize, name + nameSize + note.n_descsz};
        }
        at += sizeof note + nameSize + descriptionSize;
    }
    return {};
}

} // namespace

// `read` reads `size` bytes at `offset` of the file into `out`, false when they are not all there.
bool ElfSymbols::read(const Reader &read, std::uint64_t fileSize)
{
    Elf64_Ehdr header;
    if (!readValue(read, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB)) {
        return false;
    }

    // The program headers give the load base and the build-id.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 4096) {
        return false;
    }
    bool haveLoad = false;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!readValue(read, header.e_phoff + i * sizeof segment, segment)) {
            return false;
        }
        // The lowest p_vaddr - p_offset over the loadable segments is where file offset 0 sits
        // unmoved. For example, a segment at vaddr 0x400000 from offset 0 gives 0x400000.
        if (segment.p_type == PT_LOAD && (!haveLoad || segment.p_vaddr - segment.p_offset < m_unmovedBase)) {
            haveLoad = true;
            m_unmovedBase = segment.p_vaddr - segment.p_offset;
        }
        // Later note segments are still searched until one yields a build-id; note segments over
        // 64 KiB are skipped.
        if (segment.p_type == PT_NOTE && m_buildId.empty() && segment.p_filesz <= 64 * 1024) {
            std::vector<std::uint8_t> notes(segment.p_filesz);
            if (read(segment.p_offset, segment.p_filesz, notes.data())) {
                m_buildId = buildIdFromNotes(notes);
            }
        }
    }
    // Without a loadable segment there is no base to translate addresses with, so the image is
    // rejected.
    if (!haveLoad) {
        return false;
    }

    // The full symbol table when there is one, the dynamic one otherwise.
    if (header.e_shentsize != sizeof(Elf64_Shdr)) {
        // From here on failures still return true, since the build-id and base are already known;
        // the image simply has no names.
        return true;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!sections.empty() && !read(header.e_shoff, sections.size() * sizeof(Elf64_Shdr), sections.data())) {
        return true;
    }
    const Elf64_Shdr *table = nullptr;
    for (const Elf64_Shdr &section : sections) {
        if (section.sh_type == SHT_SYMTAB) {
            table = &section;
            break;
        }
        // A dynamic table is only a fallback: a full table later in the list still replaces it
        // through the first branch.
        if (section.sh_type == SHT_DYNSYM && table == nullptr) {
            table = &section;
        }
    }
    // sh_link names the table's string table. The link and both sizes are checked before any
    // allocation, so a corrupt header cannot request a huge buffer.
    if (table == nullptr || table->sh_link >= sections.size() || table->sh_entsize != sizeof(Elf64_Sym) ||
        table->sh_size > maximumTableSize || table->sh_size > fileSize) {
        return true;
    }
    const Elf64_Shdr &strings = sections[table->sh_link];
    if (strings.sh_size > maximumTableSize || strings.sh_size > fileSize || strings.sh_size > UINT32_MAX) {
        return true;
    }
    // The buffer is one byte longer than the table and that byte is set to NUL below. Every name
    // offset under sh_size then ends in a terminated string, even when the table's own last byte
    // is not NUL.
    m_names.resize(strings.sh_size + 1);
    // The division drops any trailing partial entry, and at most maximumSymbols entries are read.
    std::vector<Elf64_Sym> entries(std::min<std::uint64_t>(table->sh_size / sizeof(Elf64_Sym), maximumSymbols));
    if (!read(strings.sh_offset, strings.sh_size, m_names.data()) ||
        !read(table->sh_offset, entries.size() * sizeof(Elf64_Sym), entries.data())) {
        m_names.clear();
        return true;
    }
    m_names.back() = '\0';
    for (const Elf64_Sym &entry : entries) {
        const unsigned type = ELF64_ST_TYPE(entry.st_info);
        // Only functions with an address and a size can hold a frame's address. Name offsets
        // outside the string table are dropped, so symbolAt() never reads past m_names.
        if ((type == STT_FUNC || type == STT_GNU_IFUNC) && entry.st_value != 0 && entry.st_size != 0 &&
            entry.st_name < strings.sh_size) {
            m_entries.push_back({entry.st_value, entry.st_size, entry.st_name});
        }
    }
    // symbolAt() depends on this ascending order for its binary search.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.address < b.address; });
    return true;
}

std::optional<ElfSymbols> ElfSymbols::load(const std::string &path)
{
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from waiting on a FIFO. The S_ISREG check below then rejects anything but a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status = {};
    std::optional<ElfSymbols> result;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto fileSize = static_cast<std::uint64_t>(status.st_size);
        const Reader read = [fd, fileSize](std::uint64_t offset, std::uint64_t size, void *out) {
            // Checking offset first keeps fileSize - offset from wrapping. Requests past the size
            // seen by fstat fail without reading.
            if (offset > fileSize || size > fileSize - offset) {
                return false;
            }
            auto *bytes = static_cast<std::uint8_t *>(out);
            // pread may return fewer bytes than asked, so it loops. Zero, as when the file shrank,
            // or an error fails the whole read.
            while (size > 0) {
                const ssize_t count = ::pread(fd, bytes, size, static_cast<off_t>(offset));
                if (count <= 0) {
                    return false;
                }
                bytes += count;
                offset += static_cast<std::uint64_t>(count);
                size -= static_cast<std::uint64_t>(count);
            }
            return true;
        };
        ElfSymbols symbols;
        if (symbols.read(read, fileSize)) {
            result = std::move(symbols);
        }
    }
    ::close(fd);
    return result;
}

std::optional<ElfSymbols> ElfSymbols::parse(std::span<const std::uint8_t> bytes)
{
    // Applies the same bounds rule as load()'s reader, over memory; the check order keeps
    // bytes.size() - offset from wrapping.
    const Reader read = [bytes](std::uint64_t offset, std::uint64_t size, void *out) {
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return false;
        }
        if (size > 0) {
            std::memcpy(out, bytes.data() + offset, size);
        }
        return true;
    };
    ElfSymbols symbols;
    if (!symbols.read(read, bytes.size())) {
        return std::nullopt;
    }
    return symbols;
}

std::optional<ElfSymbols::Symbol> ElfSymbols::symbolAt(std::uint64_t address) const
{
    // The last symbols starting at or below the address; a nested or overlapping one a little further down may be
    // the one whose range holds it, so a few more are looked at.
    auto after = std::upper_bound(m_entries.begin(), m_entries.end(), address,
                                  [](std::uint64_t value, const Entry &entry) { return value < entry.address; });
    // Walks back over at most 64 entries starting at or below the address, because an earlier,
    // larger function may enclose it. For example, with entries 0x1000 size 0x100 and 0x1040 size
    // 0x10, address 0x1080 misses the second (0x40 is not below 0x10) and hits the first (0x80 is
    // below 0x100).
    for (int looked = 0; after != m_entries.begin() && looked < 64; ++looked) {
        --after;
        // after->address is at most address here, so the subtraction cannot wrap.
        if (address - after->address < after->size) {
            return Symbol{std::string(m_names.data() + after->nameOffset), after->address};
        }
    }
    return std::nullopt;
}

} // namespace CrashCapture
