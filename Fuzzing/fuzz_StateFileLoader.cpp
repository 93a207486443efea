// Feeds arbitrary bytes to the state-file loader. Besides the sanitizers' checks, every input must load into a
// record list that keeps the store's invariants, and writing that list and loading it again must give it back
// unchanged: the store rewrites the file it loaded, and must never turn a file it accepted into one it refuses.

#include "FuzzSupport.h"

using namespace QuilletKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Degradation::Boundary &boundary = quietBoundary();

    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const SanitizedPersistedState loaded = PersistedStateLoader::loadedState(bytes, boundary);
    checkInvariants(loaded.records);
    checkRoundTrip(loaded.records, boundary);
    return 0;
}
