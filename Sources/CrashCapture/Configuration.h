#pragma once

#include <optional>
#include <string>

namespace CrashCapture {

// How a fatal signal reaches the handler: through handlers installed for the fatal signals with sigaction.
enum class SignalHandlerType { bsd };

// Where frame symbols come from: the loaded images' own symbol tables, read when a report is decoded.
enum class SymbolicationStrategy { none, symbolTable };

struct Configuration
{
    SignalHandlerType signalHandlerType = SignalHandlerType::bsd;
    SymbolicationStrategy symbolicationStrategy = SymbolicationStrategy::symbolTable;
    // An existing folder, absolute; reports are written directly inside it.
    std::string basePath;

    // What the report says about the program that crashed.
    std::string applicationIdentifier;
    std::string applicationVersion;
    std::optional<std::string> applicationMarketingVersion;
};

} // namespace CrashCapture
