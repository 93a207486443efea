// Decoding a capture names its frames from the symbol tables of the image files it lists; those files may be
// anything by the time the crash reporter reads them. Reading one must never crash or read past its end.
#include "CrashCapture/ElfSymbols.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<CrashCapture::ElfSymbols> symbols = CrashCapture::ElfSymbols::parse({data, size});
    if (!symbols) {
        return 0;
    }
    for (const std::uint64_t address : {std::uint64_t(0), std::uint64_t(0x1000), std::uint64_t(0x401000),
                                        symbols->unmovedBase(), ~std::uint64_t(0)}) {
        (void)symbols->symbolAt(address);
    }
    return 0;
}
