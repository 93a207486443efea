#pragma once

#include "PlatformHost/Value.h"

#include <optional>

namespace PlatformHost {

// The platform's accessibility error codes: 0 is success; the others are those this host answers.
using AXError = qint32;

namespace AXErrorCode {
constexpr AXError Success = 0;
constexpr AXError Failure = -25200;
constexpr AXError IllegalArgument = -25201;
constexpr AXError InvalidElement = -25202;
constexpr AXError CannotComplete = -25204;
constexpr AXError AttributeUnsupported = -25205;
constexpr AXError ActionUnsupported = -25206;
constexpr AXError APIDisabled = -25211;
constexpr AXError NoValue = -25212;
} // namespace AXErrorCode

// One answer of an accessibility read: an error code and, maybe, a value. A scripted answer may pair them in ways
// the host never would by itself (success without a value, a value of the wrong kind).
struct AttributeAnswer
{
    AXError error = AXErrorCode::Success;
    std::optional<Value> value;

    static AttributeAnswer of(const Value &value) { return AttributeAnswer{AXErrorCode::Success, value}; }
    static AttributeAnswer failure(AXError error) { return AttributeAnswer{error, std::nullopt}; }
    static AttributeAnswer successWithoutValue() { return AttributeAnswer{AXErrorCode::Success, std::nullopt}; }

    friend bool operator==(const AttributeAnswer &, const AttributeAnswer &) = default;
};

} // namespace PlatformHost
