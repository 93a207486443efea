#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CrashCapture {

// One decoded report: what the crash handler recorded, with symbols added when the report is decoded. Every record
// the handler always writes is still optional here, because a report file is outside input and its consumer decides
// what it cannot do without.

struct ApplicationInfo
{
    std::optional<std::string> identifier;
    std::optional<std::string> version;
    std::optional<std::string> marketingVersion;

    bool operator==(const ApplicationInfo &) const = default;
};

struct Timestamp
{
    std::int64_t secondsSinceEpoch = 0;
    std::uint32_t nanoseconds = 0;

    bool operator==(const Timestamp &) const = default;
};

struct ProcessorInfo
{
    std::uint64_t type = 0;

    bool operator==(const ProcessorInfo &) const = default;
};

struct SystemInfo
{
    std::optional<Timestamp> timestamp;
    std::optional<std::string> operatingSystemVersion;
    std::optional<std::string> operatingSystemBuild;
    std::optional<ProcessorInfo> processor;

    bool operator==(const SystemInfo &) const = default;
};

struct SignalInfo
{
    std::optional<std::string> name;
    std::optional<std::string> code;
    std::uint64_t address = 0;

    bool operator==(const SignalInfo &) const = default;
};

struct Image
{
    std::uint64_t baseAddress = 0;
    std::uint64_t size = 0;
    std::string path;
    // The image's GNU build-id as recorded; the UUID is its first 16 bytes in hexadecimal, absent without one.
    std::vector<std::uint8_t> buildId;
    std::optional<std::string> uuid;

    bool operator==(const Image &) const = default;
};

struct SymbolInfo
{
    std::optional<std::string> name;
    std::uint64_t startAddress = 0;

    bool operator==(const SymbolInfo &) const = default;
};

struct StackFrame
{
    std::uint64_t instructionPointer = 0;
    std::optional<SymbolInfo> symbol;

    bool operator==(const StackFrame &) const = default;
};

struct Register
{
    std::optional<std::string> name;
    std::uint64_t value = 0;

    bool operator==(const Register &) const = default;
};

struct Thread
{
    bool crashed = false;
    std::vector<StackFrame> frames;
    std::optional<std::vector<Register>> registers;

    bool operator==(const Thread &) const = default;
};

struct ExceptionInfo
{
    std::optional<std::string> name;

    bool operator==(const ExceptionInfo &) const = default;
};

enum class Symbolication : std::uint32_t { none = 0, symbolTable = 1 };

struct Report
{
    std::optional<ApplicationInfo> application;
    std::optional<SystemInfo> system;
    std::optional<SignalInfo> signal;
    std::vector<Image> images;
    std::vector<Thread> threads;
    std::optional<ExceptionInfo> exception;
    Symbolication symbolication = Symbolication::none;

    bool operator==(const Report &) const = default;
};

} // namespace CrashCapture
