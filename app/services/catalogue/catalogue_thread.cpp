#include "services/catalogue/catalogue_thread.h"

#include "models/book_list/book_text_store.h"

#include <QThreadPool>
#include <QTimer>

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

namespace {

void compressAndTrim()
{
    BookTextStore::compressSealed();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void releaseFreedMemoryLater()
{
#if defined(__GLIBC__)
    catalogueThread().start([] { malloc_trim(0); });
#endif
    // The summaries of the lists just read once the screen that asked for one has shown it:
    // compressing them meanwhile would take processor time from its first frames.
    constexpr int kCompressAfterMs = 1000;
    QTimer::singleShot(kCompressAfterMs, [] { catalogueThread().start(&compressAndTrim); });
}

} // namespace vellumora
