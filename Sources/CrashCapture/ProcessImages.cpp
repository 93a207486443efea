/*
 * Finds the stack mapping and the loaded ELF images of the running process by reading
 * /proc/self/maps through SignalSafe calls into a fixed line buffer. run() resets the results and
 * feeds each complete line to consumeLine(). consumeLine() records the mapping holding
 * stackPointer, with the one holding framePointer as a fallback, and groups mappings into images.
 * A readable mapping at file offset 0 that starts with the ELF magic opens an image, and following
 * mappings of the same path at non-zero offsets extend it. MemoryReader reads process memory
 * through /proc/self/mem, or directly when that file could not be opened, and readBuildId uses it
 * to take the GNU build-id from the image's note segments.
 */
#include "CrashCapture/ProcessImages.h"

#include "CrashCapture/SignalSafe.h"

#include <elf.h>
#include <link.h>

namespace CrashCapture {

namespace {

struct Cursor
{
    const char *at;
    const char *end;

    // Accepts lowercase hexadecimal only, the form the maps file uses; false when no digit was
    // read.
    bool hex(std::uint64_t &value)
    {
        const char *start = at;
        value = 0;
        while (at < end) {
            const char c = *at;
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                break;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            ++at;
        }
        return at != start;
    }

    bool expect(char c)
    {
        if (at < end && *at == c) {
            ++at;
            return true;
        }
        return false;
    }

    void skipField()
    {
        while (at < end && *at != ' ') {
            ++at;
        }
    }

    void skipSpaces()
    {
        while (at < end && *at == ' ') {
            ++at;
        }
    }
};

// Compares only as many bytes as an image stores, since stored paths are cut at maximumPathLength,
// then requires the stored path to end exactly there.
bool samePath(const char *stored, const char *path, std::size_t length)
{
    const std::size_t compared = length < ReportLimits::maximumPathLength ? length : ReportLimits::maximumPathLength;
    for (std::size_t i = 0; i < compared; ++i) {
        if (stored[i] != path[i]) {
            return false;
        }
    }
    return stored[compared] == '\0';
}

// The GNU build-id from the image's notes, read from its memory image.
void readBuildId(MappedImage &image, const MemoryReader &memory)
{
    // The ELF header is read from the image's first mapped byte; a program header size other than
    // this machine's ends the search.
    ElfW(Ehdr) header;
    if (!memory.read(image.base, &header, sizeof header) || header.e_phentsize != sizeof(ElfW(Phdr))) {
        return;
    }
    // At most 64 program headers are read onto the stack; any later ones are not examined.
    constexpr std::size_t maximumProgramHeaders = 64;
    ElfW(Phdr) programHeaders[maximumProgramHeaders];
    const std::size_t count = header.e_phnum < maximumProgramHeaders ? header.e_phnum : maximumProgramHeaders;
    if (!memory.read(image.base + header.e_phoff, programHeaders, count * sizeof(ElfW(Phdr)))) {
        return;
    }
    bool haveLoad = false;
    std::uint64_t lowestLoad = 0;
    std::uint64_t lowestLoadOffset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (programHeaders[i].p_type == PT_LOAD && (!haveLoad || programHeaders[i].p_vaddr < lowestLoad)) {
            haveLoad = true;
            lowestLoad = programHeaders[i].p_vaddr;
            lowestLoadOffset = programHeaders[i].p_offset;
        }
    }
    if (!haveLoad) {
        return;
    }
    // The load bias is where the image was mapped minus where its file offset 0 sits unmoved. For
    // example, base 0x7f0000000000 and a lowest load at vaddr 0 from offset 0 give a bias of
    // 0x7f0000000000, so a note at vaddr 0x2a8 is read at 0x7f00000002a8.
    const std::uint64_t bias = image.base - (lowestLoad - lowestLoadOffset);
    for (std::size_t i = 0; i < count; ++i) {
        const ElfW(Phdr) &segment = programHeaders[i];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        // Build-id notes sit at the start of their segment; a look at its first bytes is enough.
        std::uint8_t notes[256];
        const std::size_t noteSize = segment.p_filesz < sizeof notes ? segment.p_filesz : sizeof notes;
        if (!memory.read(bias + segment.p_vaddr, notes, noteSize)) {
            continue;
        }
        std::size_t at = 0;
        // Walks the notes as ElfSymbols does: header, name padded to four, description padded to
        // four, stopping at any note that claims more than the bytes read.
        while (noteSize - at >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            for (std::size_t b = 0; b < sizeof note; ++b) {
                reinterpret_cast<std::uint8_t *>(&note)[b] = notes[at + b];
            }
            const std::size_t nameSize = (std::size_t(note.n_namesz) + 3) & ~std::size_t(3);
            const std::size_t descriptionSize = (std::size_t(note.n_descsz) + 3) & ~std::size_t(3);
            const std::size_t payload = noteSize - at - sizeof note;
            if (nameSize > payload || descriptionSize > payload - nameSize) {
                break;
            }
            const std::uint8_t *name = notes + at + sizeof note;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && name[0] == 'G' && name[1] == 'N' &&
                name[2] == 'U' && name[3] == 0) {
                // The description is cut to maximumBuildIdLength bytes so it fits the image's
                // fixed array.
                const std::size_t length = note.n_descsz < ReportLimits::maximumBuildIdLength
                                               ? note.n_descsz
                                               : ReportLimits::maximumBuildIdLength;
                for (std::size_t b = 0; b < length; ++b) {
                    image.buildId[b] = name[nameSize + b];
                }
                image.buildIdLength = length;
                return;
            }
            at += sizeof note + nameSize + descriptionSize;
        }
    }
}

} // namespace

// When this open fails m_fd is negative, and read() copies memory directly instead.
MemoryReader::MemoryReader()
    : m_fd(SignalSafe::openFile("/proc/self/mem", O_RDONLY | O_CLOEXEC))
{}

MemoryReader::~MemoryReader()
{
    if (m_fd >= 0) {
        SignalSafe::closeFile(m_fd);
    }
}

bool MemoryReader::read(std::uint64_t address, void *destination, std::size_t size) const
{
    if (m_fd < 0) {
        // Callers read only inside mappings they found readable (see checksAddresses()).
        const auto *source = reinterpret_cast<const std::uint8_t *>(address);
        for (std::size_t i = 0; i < size; ++i) {
            static_cast<std::uint8_t *>(destination)[i] = source[i];
        }
        return true;
    }
    // The address serves as the file offset into /proc/self/mem. An unmapped address makes the
    // read fail or come up short, which is reported as false rather than faulting.
    const long count = ::syscall(SYS_pread64, m_fd, destination, size, static_cast<off_t>(address));
    return count == static_cast<long>(size);
}

// Clears earlier results so a second scan starts fresh and m_current never points at an image from
// a previous scan.
void ProcessMapsScan::run()
{
    imageCount = 0;
    stack = {};
    m_current = nullptr;
    m_framePointerMapping = {};

    const int fd = SignalSafe::openFile("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::size_t used = 0;
    bool skippingLongLine = false;
    for (;;) {
        // Appends to the bytes left over from the previous read, so a line split across two reads
        // is joined before it is parsed.
        const long count = SignalSafe::readSome(fd, lineBuffer + used, lineBufferSize - used);
        if (count <= 0) {
            break;
        }
        used += static_cast<std::size_t>(count);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < used; ++i) {
            if (lineBuffer[i] != '\n') {
                continue;
            }
            // The first newline after a dropped long line ends that line's tail, and the tail is
            // discarded rather than parsed.
            if (!skippingLongLine) {
                consumeLine(lineBuffer + lineStart, i - lineStart);
            }
            skippingLongLine = false;
            lineStart = i + 1;
        }
        // A full buffer with no newline holds lineBufferSize bytes of one line and leaves no room
        // to read more of it.
        if (lineStart == 0 && used == lineBufferSize) {
            // A line longer than the buffer cannot be an image worth recording; drop it up to its end.
            skippingLongLine = true;
            used = 0;
            continue;
        }
        // Moves the incomplete last line to the front of the buffer for the next read.
        for (std::size_t i = lineStart; i < used; ++i) {
            lineBuffer[i - lineStart] = lineBuffer[i];
        }
        used -= lineStart;
    }
    SignalSafe::closeFile(fd);
    // No mapping held the stack pointer, so the one holding the frame pointer stands in for the
    // stack.
    if (stack.high == 0) {
        stack = m_framePointerMapping;
    }
}

void ProcessMapsScan::consumeLine(const char *line, std::size_t length)
{
    // "start-end perms offset dev inode    path"
    Cursor cursor{line, line + length};
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    // end <= start rejects empty or malformed ranges.
    if (!cursor.hex(start) || !cursor.expect('-') || !cursor.hex(end) || !cursor.expect(' ') || end <= start) {
        return;
    }
    // The four permission characters and the space after them must be present before they are
    // indexed.
    if (cursor.end - cursor.at < 5) {
        return;
    }
    const bool readable = cursor.at[0] == 'r';
    const bool executable = cursor.at[2] == 'x';
    cursor.at += 4;
    if (!cursor.expect(' ') || !cursor.hex(offset) || !cursor.expect(' ')) {
        return;
    }
    cursor.skipField(); // device
    cursor.skipSpaces();
    cursor.skipField(); // inode
    cursor.skipSpaces();
    const char *path = cursor.at;
    const std::size_t pathLength = static_cast<std::size_t>(cursor.end - cursor.at);

    const AddressRange mapping{start, end};
    // Checked for every line, before the path filter, so anonymous mappings and [stack] still
    // count for the stack.
    if (mapping.contains(stackPointer)) {
        stack = mapping;
    }
    if (mapping.contains(framePointer)) {
        m_framePointerMapping = mapping;
    }

    // Only file-backed mappings, whose path begins with '/', can belong to an image.
    if (pathLength == 0 || path[0] != '/') {
        return;
    }
    // A later mapping of the same file at a non-zero offset belongs to the image being built. It
    // extends the end, and the first executable one becomes the code range unless the first
    // mapping already was.
    if (m_current != nullptr && samePath(m_current->path, path, pathLength)) {
        if (offset != 0) {
            m_current->end = end;
            if (executable && m_current->codeEnd == 0) {
                m_current->codeStart = start;
                m_current->codeEnd = end;
            }
            return;
        }
    }
    // Any other line ends the current image, so a later, separate mapping of the same file is
    // never merged into it.
    m_current = nullptr;
    unsigned char magic[SELFMAG];
    // A new image starts only at file offset 0 of a readable mapping, while capacity is left and
    // its first bytes can be read.
    if (offset != 0 || !readable || imageCount == imageCapacity || !memory->read(start, magic, sizeof magic)) {
        return;
    }
    if (magic[EI_MAG0] != ELFMAG0 || magic[EI_MAG1] != ELFMAG1 || magic[EI_MAG2] != ELFMAG2 ||
        magic[EI_MAG3] != ELFMAG3) {
        return;
    }
    MappedImage &image = images[imageCount++];
    image.base = start;
    image.end = end;
    image.codeStart = executable ? start : 0;
    image.codeEnd = executable ? end : 0;
    // Paths are cut at maximumPathLength and NUL-terminated, which samePath() relies on.
    const std::size_t kept =
        pathLength < ReportLimits::maximumPathLength ? pathLength : ReportLimits::maximumPathLength;
    for (std::size_t i = 0; i < kept; ++i) {
        image.path[i] = path[i];
    }
    image.path[kept] = '\0';
    image.buildIdLength = 0;
    // Headers and notes may lie beyond the first mapping; they are read only where a bad address cannot fault.
    if (memory->checksAddresses()) {
        readBuildId(image, *memory);
    }
    // Later mappings of this path attach to this image through m_current.
    m_current = &image;
}

} // namespace CrashCapture
