#include "services/catalogue_thread.h"

#include "models/book_text_store.h"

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
    QThreadPool& pool = catalogueThread();
    pool.start([] {
        // The summaries of the list just handed over, now that nothing waits for the list.
        BookTextStore::compressSealed();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

} // namespace vellumora
