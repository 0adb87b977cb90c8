#include "services/catalogue_thread.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellumora {

QThreadPool& catalogueThread()
{
    // Never destroyed: a read may still be running while the process ends.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void releaseFreedMemoryLater()
{
#if defined(__GLIBC__)
    QThreadPool& pool = catalogueThread();
    pool.start([] { malloc_trim(0); });
#endif
}

} // namespace vellumora
