#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QFile>

#include <cstdio>

// verrow-runtime-folder: prints the runtime folder the programs use, on one line, for the scripts that reach a running
// program through it. With none to use it prints nothing and ends with status 1, after the log line that says why.
int main()
{
    const QString runtime = XdgBaseDirectories::runtimeDirectory();
    if (runtime.isEmpty()) {
        return 1;
    }
    const QByteArray line = QFile::encodeName(runtime) + '\n';
    const bool written = std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
