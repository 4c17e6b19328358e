#pragma once

// The benchmarks, and the programs they start, keep settings, recent documents and caches in a folder
// of their own, never in the user's.
#include <QByteArray>
#include <QtGlobal>

namespace bench_support {

inline void useHomeIn(const QByteArray& folder)
{
    qputenv("HOME", folder);
    qputenv("XDG_CONFIG_HOME", folder + "/config");
    qputenv("XDG_DATA_HOME", folder + "/data");
    qputenv("XDG_CACHE_HOME", folder + "/cache");
}

} // namespace bench_support
