#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace QuilletKit {

// The crash-capture library as crash capture at launch uses it: build a recorder that writes below a base path,
// then enable it. `SystemCrashRecorderAPI` is the real library; tests answer with `StubbedCrashRecorderAPI`.
class CrashRecorderAPI
{
public:
    // An enabled or not yet enabled recorder; it must stay alive for capture to stay armed.
    class Recorder
    {
    public:
        virtual ~Recorder() = default;
        // Nothing on success, the error's text otherwise.
        virtual std::optional<QString> enable() = 0;
    };

    virtual ~CrashRecorderAPI() = default;

    // Nothing when the library cannot make a recorder for this base path.
    virtual std::unique_ptr<Recorder> makeRecorder(const QString &basePath) = 0;
};

} // namespace QuilletKit
