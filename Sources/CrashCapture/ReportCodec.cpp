/*
 * Converts between Report and the protobuf-c CaptureReport message in both directions. Decoding
 * runs parseReport, which caps the input size, unpacks under a memory budget, copies and validates
 * the message through fromMessage, and frees the unpacked message. decodeReport may then run
 * symbolicate, which loads each image's ELF symbols at most once and fills in missing frame
 * symbols. encodeReport builds a tree of local protobuf-c structs that point into the report and
 * into owned text buffers, then packs it in a single step, so all of those locals must live until
 * packing.
 */
#include "CrashCapture/ReportCodec.h"

#include "CrashCapture/ElfSymbols.h"
#include "CrashCapture/ReportLimits.h"

#include "CaptureReport.pb-c.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace CrashCapture {

namespace {

// encodeReport always writes this value, and fromMessage rejects as malformed any message that
// lacks it or carries a different one.
constexpr std::uint32_t formatVersion = 1;

// The decoder's memory is bounded: a 2 MiB file of tiny repeated records would otherwise unpack into tens of
// megabytes of small structures before any limit can be checked. A capture at every limit needs a few megabytes.
struct BudgetAllocator
{
    // The budget is per unpack call, because parseReport makes a fresh allocator for each decode.
    static constexpr std::size_t budget = 32 * 1024 * 1024;
    // release never subtracts from this, so it counts every byte allocated during one unpack, not
    // the bytes still held.
    std::size_t spent = 0;

    static void *allocate(void *data, std::size_t size)
    {
        auto *self = static_cast<BudgetAllocator *>(data);
        // Written as a subtraction so that spent + size cannot overflow. spent never exceeds
        // budget, so the subtraction cannot wrap. Example: with 31 MiB spent, a 2 MiB request
        // fails because 2 MiB is more than the 1 MiB left, and the unpack then returns null, which
        // parseReport reports as malformed.
        if (size > budget - self->spent) {
            return nullptr;
        }
        self->spent += size;
        return std::malloc(size);
    }

    static void release(void *, void *pointer) { std::free(pointer); }
};

// A null field means the text was absent, while an empty string is kept as a present, empty value.
std::optional<std::string> text(const char *value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// An absent text always passes the check.
bool withinTextLimit(const std::optional<std::string> &value)
{
    return !value || value->size() <= ReportLimits::maximumTextLength;
}

// Uses at most the first 16 bytes and writes two uppercase hex digits per byte, high nibble first.
// Example: bytes 0x0A, 0xF3 give "0AF3". A 20-byte id gives 32 characters, and a 4-byte id gives
// only 8.
std::optional<std::string> uuidOf(const std::vector<std::uint8_t> &buildId)
{
    if (buildId.empty()) {
        return std::nullopt;
    }
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t used = buildId.size() < 16 ? buildId.size() : 16;
    std::string uuid;
    for (std::size_t i = 0; i < used; ++i) {
        uuid += digits[buildId[i] >> 4];
        uuid += digits[buildId[i] & 0xF];
    }
    return uuid;
}

// Stops at the first failed check and discards the partly built report, so a caller never gets a
// report that breaks a limit.
std::variant<Report, DecodeError> fromMessage(const Crashcapture__CaptureReport &message)
{
    if (!message.has_format_version || message.format_version != formatVersion) {
        return DecodeError::malformed;
    }
    // Counts are checked before any reserve, so the reserves sized from message counts stay
    // bounded.
    if (message.n_threads > ReportLimits::maximumThreads || message.n_images > ReportLimits::maximumImages) {
        return DecodeError::beyondLimits;
    }
    Report report;
    // Only the value 1 selects symbol-table symbolication. An absent field or any other value
    // means none.
    report.symbolication =
        message.has_symbolication && message.symbolication == 1 ? Symbolication::symbolTable : Symbolication::none;
    if (const Crashcapture__ApplicationInfo *application = message.application) {
        report.application = ApplicationInfo{text(application->identifier), text(application->version),
                                             text(application->marketing_version)};
    }
    if (const Crashcapture__SystemInfo *system = message.system) {
        SystemInfo info;
        if (system->has_timestamp_seconds) {
            // Nanoseconds are checked only when seconds are present. Example: 1000000000 is
            // rejected, while 999999999 is accepted. Nanoseconds without seconds leave the
            // timestamp absent.
            if (system->timestamp_nanoseconds >= 1000000000u) {
                return DecodeError::malformed;
            }
            info.timestamp = Timestamp{system->timestamp_seconds, system->timestamp_nanoseconds};
        }
        info.operatingSystemVersion = text(system->os_version);
        info.operatingSystemBuild = text(system->os_build);
        if (system->has_cpu_type) {
            info.processor = ProcessorInfo{system->cpu_type};
        }
        report.system = info;
    }
    if (const Crashcapture__SignalInfo *signal = message.signal) {
        // A missing signal address decodes as 0, which matches what encodeReport writes for a zero
        // address.
        report.signal = SignalInfo{text(signal->name), text(signal->code), signal->has_address ? signal->address : 0};
    }
    if (const Crashcapture__ExceptionInfo *exception = message.exception) {
        report.exception = ExceptionInfo{text(exception->name)};
    }

    report.images.reserve(message.n_images);
    for (std::size_t i = 0; i < message.n_images; ++i) {
        const Crashcapture__Image &image = *message.images[i];
        // An image needs its base, size and path. An image with no build-id is still accepted.
        if (!image.has_base_address || !image.has_size || image.path == nullptr) {
            return DecodeError::malformed;
        }
        // The length is checked whether or not has_build_id is set. The bytes are copied only when
        // it is set.
        if (image.build_id.len > ReportLimits::maximumBuildIdLength) {
            return DecodeError::beyondLimits;
        }
        Image decoded;
        decoded.baseAddress = image.base_address;
        decoded.size = image.size;
        decoded.path = image.path;
        if (image.has_build_id) {
            decoded.buildId.assign(image.build_id.data, image.build_id.data + image.build_id.len);
        }
        decoded.uuid = uuidOf(decoded.buildId);
        if (decoded.path.size() > ReportLimits::maximumPathLength) {
            return DecodeError::beyondLimits;
        }
        report.images.push_back(std::move(decoded));
    }

    // Frames are summed across threads, so the limit applies to the whole report. Example: two
    // threads of 600 frames are compared as 1200. The sum is checked before this thread's frames
    // are reserved.
    std::size_t framesInAllThreads = 0;
    report.threads.reserve(message.n_threads);
    for (std::size_t t = 0; t < message.n_threads; ++t) {
        const Crashcapture__Thread &thread = *message.threads[t];
        framesInAllThreads += thread.n_frames;
        if (framesInAllThreads > ReportLimits::maximumFramesInAllThreads ||
            thread.n_registers > ReportLimits::maximumRegistersPerThread) {
            return DecodeError::beyondLimits;
        }
        Thread decoded;
        // A missing crashed flag reads as false.
        decoded.crashed = thread.has_crashed && thread.crashed;
        decoded.frames.reserve(thread.n_frames);
        for (std::size_t f = 0; f < thread.n_frames; ++f) {
            const Crashcapture__Frame &frame = *thread.frames[f];
            if (!frame.has_instruction_pointer) {
                return DecodeError::malformed;
            }
            StackFrame decodedFrame{frame.instruction_pointer, std::nullopt};
            if (const Crashcapture__Symbol *symbol = frame.symbol) {
                decodedFrame.symbol =
                    SymbolInfo{text(symbol->name), symbol->has_start_address ? symbol->start_address : 0};
                if (!withinTextLimit(decodedFrame.symbol->name)) {
                    return DecodeError::beyondLimits;
                }
            }
            decoded.frames.push_back(std::move(decodedFrame));
        }
        // Registers count as recorded when the flag says so or when any are listed. A set flag
        // with no registers gives an empty vector, which is distinct from an absent one.
        if ((thread.has_registers_recorded && thread.registers_recorded) || thread.n_registers > 0) {
            std::vector<Register> registers;
            registers.reserve(thread.n_registers);
            for (std::size_t r = 0; r < thread.n_registers; ++r) {
                const Crashcapture__Register &value = *thread.registers[r];
                if (!value.has_value) {
                    return DecodeError::malformed;
                }
                registers.push_back(Register{text(value.name), value.value});
                if (!withinTextLimit(registers.back().name)) {
                    return DecodeError::beyondLimits;
                }
            }
            decoded.registers = std::move(registers);
        }
        report.threads.push_back(std::move(decoded));
    }

    // The remaining texts are checked once the report is built. Any single text over the limit
    // rejects the whole report.
    const bool textsWithinLimits =
        (!report.application ||
         (withinTextLimit(report.application->identifier) && withinTextLimit(report.application->version) &&
          withinTextLimit(report.application->marketingVersion))) &&
        (!report.system || (withinTextLimit(report.system->operatingSystemVersion) &&
                            withinTextLimit(report.system->operatingSystemBuild))) &&
        (!report.signal || (withinTextLimit(report.signal->name) && withinTextLimit(report.signal->code))) &&
        (!report.exception || withinTextLimit(report.exception->name));
    if (!textsWithinLimits) {
        return DecodeError::beyondLimits;
    }
    return report;
}

// Returns the first image, in recorded order, whose range [base, base + size) holds the address.
// Comparing address - base avoids overflowing base + size. An image of size zero never matches.
const Image *imageHolding(const std::vector<Image> &images, std::uint64_t address)
{
    for (const Image &image : images) {
        if (address >= image.baseAddress && address - image.baseAddress < image.size) {
            return &image;
        }
    }
    return nullptr;
}

void symbolicate(Report &report)
{
    // Each image file is read once, and only when its build-id is the one recorded: a file replaced since the crash
    // (an update) would name the wrong functions.
    std::map<const Image *, std::optional<ElfSymbols>> files;
    // Cache keys are pointers into report.images. That vector is not changed during the loop, so
    // the keys stay valid.
    for (Thread &thread : report.threads) {
        for (std::size_t f = 0; f < thread.frames.size(); ++f) {
            StackFrame &frame = thread.frames[f];
            if (frame.symbol) {
                continue;
            }
            const Image *image = imageHolding(report.images, frame.instructionPointer);
            // Without a recorded build-id no file could be confirmed, so such frames are left
            // without a symbol.
            if (image == nullptr || image->buildId.empty()) {
                continue;
            }
            // The file is loaded and its build-id compared only on first insertion. A failed load
            // or a mismatch is cached as empty, so that file is not read again.
            auto [entry, inserted] = files.try_emplace(image);
            if (inserted) {
                entry->second = ElfSymbols::load(image->path);
                if (entry->second && entry->second->buildId() != image->buildId) {
                    entry->second.reset();
                }
            }
            if (!entry->second) {
                continue;
            }
            // The slide turns file addresses into process addresses. Unsigned wrap-around cancels
            // out when it is added back below. Example: base 0x7f0000001000 and unmoved base
            // 0x1000 give slide 0x7f0000000000.
            const std::uint64_t slide = image->baseAddress - entry->second->unmovedBase();
            // A caller's frame holds the return address, which can lie just past the calling function.
            const std::uint64_t address = frame.instructionPointer - (f > 0 ? 1 : 0) - slide;
            if (const std::optional<ElfSymbols::Symbol> symbol = entry->second->symbolAt(address)) {
                // The symbol's file address is shifted back by the slide, so its start is stored
                // in process addresses like the instruction pointer.
                frame.symbol = SymbolInfo{symbol->name, symbol->address + slide};
            }
        }
    }
}

} // namespace

std::variant<Report, DecodeError> parseReport(std::span<const std::uint8_t> bytes)
{
    // The size is checked before unpacking, so an oversized input is rejected without any parsing
    // work.
    if (bytes.size() > ReportLimits::maximumFileSize) {
        return DecodeError::oversized;
    }
    BudgetAllocator budget;
    // The same allocator, and therefore the same budget, serves both the unpack and the later
    // free.
    ProtobufCAllocator allocator{&BudgetAllocator::allocate, &BudgetAllocator::release, &budget};
    Crashcapture__CaptureReport *message = crashcapture__capture_report__unpack(&allocator, bytes.size(), bytes.data());
    if (message == nullptr) {
        return DecodeError::malformed;
    }
    // fromMessage copies every text into std::string, so the result stays valid after the message
    // is freed on the next line.
    std::variant<Report, DecodeError> result = fromMessage(*message);
    crashcapture__capture_report__free_unpacked(message, &allocator);
    return result;
}

std::variant<Report, DecodeError> decodeReport(std::span<const std::uint8_t> bytes)
{
    std::variant<Report, DecodeError> result = parseReport(bytes);
    // Errors, and reports that do not ask for a symbol table, are returned exactly as parsed.
    if (Report *report = std::get_if<Report>(&result); report && report->symbolication == Symbolication::symbolTable) {
        symbolicate(*report);
    }
    return result;
}

std::string encodeReport(const Report &report)
{
    // The messages point into `report` and into these holders; nothing is copied until packing.
    std::vector<std::unique_ptr<char[]>> texts;
    // Each text gets its own heap buffer, terminated with NUL, that texts owns. The buffer's
    // address stays fixed when texts grows, so earlier pointers stay valid. An absent text stays a
    // null field.
    const auto holdText = [&texts](const std::optional<std::string> &value) -> char * {
        if (!value) {
            return nullptr;
        }
        texts.push_back(std::make_unique<char[]>(value->size() + 1));
        value->copy(texts.back().get(), value->size());
        texts.back()[value->size()] = '\0';
        return texts.back().get();
    };

    // The message and every sub-structure are locals that the message points to. They must stay
    // alive until the pack at the end.
    Crashcapture__CaptureReport message;
    crashcapture__capture_report__init(&message);
    message.has_format_version = true;
    message.format_version = formatVersion;
    message.has_symbolication = true;
    message.symbolication = static_cast<std::uint32_t>(report.symbolication);

    // Each sub-message is initialised anyway but is attached only when the report has that record.
    // Otherwise the field stays null, and the record is absent after decoding.
    Crashcapture__ApplicationInfo application;
    crashcapture__application_info__init(&application);
    if (report.application) {
        application.identifier = holdText(report.application->identifier);
        application.version = holdText(report.application->version);
        application.marketing_version = holdText(report.application->marketingVersion);
        message.application = &application;
    }
    Crashcapture__SystemInfo system;
    crashcapture__system_info__init(&system);
    if (report.system) {
        if (report.system->timestamp) {
            system.has_timestamp_seconds = true;
            system.timestamp_seconds = report.system->timestamp->secondsSinceEpoch;
            system.has_timestamp_nanoseconds = true;
            system.timestamp_nanoseconds = report.system->timestamp->nanoseconds;
        }
        system.os_version = holdText(report.system->operatingSystemVersion);
        system.os_build = holdText(report.system->operatingSystemBuild);
        if (report.system->processor) {
            system.has_cpu_type = true;
            system.cpu_type = report.system->processor->type;
        }
        message.system = &system;
    }
    Crashcapture__SignalInfo signal;
    crashcapture__signal_info__init(&signal);
    if (report.signal) {
        signal.name = holdText(report.signal->name);
        signal.code = holdText(report.signal->code);
        // The address is always written, so a zero address is written explicitly as 0.
        signal.has_address = true;
        signal.address = report.signal->address;
        message.signal = &signal;
    }
    Crashcapture__ExceptionInfo exception;
    crashcapture__exception_info__init(&exception);
    if (report.exception) {
        exception.name = holdText(report.exception->name);
        message.exception = &exception;
    }

    // Sized once before any address is taken and never resized, so the stored pointers stay valid.
    // build_id points straight into the report's vector, which must outlive packing.
    std::vector<Crashcapture__Image> images(report.images.size());
    std::vector<Crashcapture__Image *> imagePointers;
    for (std::size_t i = 0; i < report.images.size(); ++i) {
        const Image &image = report.images[i];
        crashcapture__image__init(&images[i]);
        images[i].has_base_address = true;
        images[i].base_address = image.baseAddress;
        images[i].has_size = true;
        images[i].size = image.size;
        images[i].path = holdText(image.path);
        // An empty build-id is marked as absent, and decoding then gives an empty vector with no
        // UUID.
        images[i].has_build_id = !image.buildId.empty();
        images[i].build_id.len = image.buildId.size();
        images[i].build_id.data = const_cast<std::uint8_t *>(image.buildId.data());
        imagePointers.push_back(&images[i]);
    }
    message.n_images = imagePointers.size();
    message.images = imagePointers.data();

    // The outer vectors are sized up front and never resized. Each inner vector is resized before
    // addresses into it are taken, so every pointer stays valid until packing.
    std::vector<Crashcapture__Thread> threads(report.threads.size());
    std::vector<Crashcapture__Thread *> threadPointers;
    std::vector<std::vector<Crashcapture__Frame>> frames(report.threads.size());
    std::vector<std::vector<Crashcapture__Frame *>> framePointers(report.threads.size());
    std::vector<std::vector<Crashcapture__Symbol>> symbols(report.threads.size());
    std::vector<std::vector<Crashcapture__Register>> registers(report.threads.size());
    std::vector<std::vector<Crashcapture__Register *>> registerPointers(report.threads.size());
    for (std::size_t t = 0; t < report.threads.size(); ++t) {
        const Thread &thread = report.threads[t];
        Crashcapture__Thread &out = threads[t];
        crashcapture__thread__init(&out);
        // The crashed flag is always written, so false reaches the file explicitly.
        out.has_crashed = true;
        out.crashed = thread.crashed;
        frames[t].resize(thread.frames.size());
        symbols[t].resize(thread.frames.size());
        for (std::size_t f = 0; f < thread.frames.size(); ++f) {
            crashcapture__frame__init(&frames[t][f]);
            frames[t][f].has_instruction_pointer = true;
            frames[t][f].instruction_pointer = thread.frames[f].instructionPointer;
            if (const std::optional<SymbolInfo> &symbol = thread.frames[f].symbol) {
                crashcapture__symbol__init(&symbols[t][f]);
                symbols[t][f].name = holdText(symbol->name);
                symbols[t][f].has_start_address = true;
                symbols[t][f].start_address = symbol->startAddress;
                frames[t][f].symbol = &symbols[t][f];
            }
            framePointers[t].push_back(&frames[t][f]);
        }
        out.n_frames = framePointers[t].size();
        out.frames = framePointers[t].data();
        // The recorded flag is set only when registers are present, so an empty but present
        // register list still decodes as present.
        if (thread.registers) {
            out.has_registers_recorded = true;
            out.registers_recorded = true;
            registers[t].resize(thread.registers->size());
            for (std::size_t r = 0; r < thread.registers->size(); ++r) {
                crashcapture__register__init(&registers[t][r]);
                registers[t][r].name = holdText((*thread.registers)[r].name);
                registers[t][r].has_value = true;
                registers[t][r].value = (*thread.registers)[r].value;
                registerPointers[t].push_back(&registers[t][r]);
            }
            out.n_registers = registerPointers[t].size();
            out.registers = registerPointers[t].data();
        }
        threadPointers.push_back(&out);
    }
    message.n_threads = threadPointers.size();
    message.threads = threadPointers.data();

    // The string is sized to the exact packed length and packed in place.
    std::string bytes(crashcapture__capture_report__get_packed_size(&message), '\0');
    crashcapture__capture_report__pack(&message, reinterpret_cast<std::uint8_t *>(bytes.data()));
    return bytes;
}

} // namespace CrashCapture
