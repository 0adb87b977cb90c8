// A picked file read whole within its bound, with room for a parser after it.

#include "utils/files/picked_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using namespace vellumora;

namespace {

// Repeats the alphabet up to the given size, so index 26 is 'a' again and a lost or shifted
// stretch usually shows in the comparison. The buffer starts uninitialised, so the loop has to
// write each byte.
QByteArray textOf(qsizetype size)
{
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

} // namespace

TEST(PickedFile, ReadsTheWholeFileWithRoomAfterItAndRefusesOneBeyondTheBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.json"));
    constexpr qint64 kBound = 300'000;
    // The sizes include an empty file and one of exactly the bound, which is still accepted;
    // 300,001 bytes are refused below.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(200'000), qsizetype(kBound)}) {
        SCOPED_TRACE(size);
        const QByteArray text = textOf(size);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QByteArray read = PickedFile::read(path, kBound, PickedFile::kParserReadAhead);
        EXPECT_EQ(read, text);
        // Comparing byte arrays ignores spare capacity, so the room behind the text needs a check
        // of its own.
        EXPECT_GE(read.data_ptr().freeSpaceAtEnd(), PickedFile::kParserReadAhead);
        EXPECT_EQ(PickedFile::read(path, kBound), text);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(textOf(kBound + 1));
    file.close();
    EXPECT_THROW(PickedFile::read(path, kBound, PickedFile::kParserReadAhead), std::runtime_error);
}

TEST(PickedFile, ReadsAPipeWholeThoughItsSizeIsNotKnownBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray text = textOf(150'000);
    // Opening a named pipe blocks until the other end is opened too, so writer and reader need
    // separate threads. The text is larger than the usual 64 KiB pipe buffer, so it cannot all be
    // waiting there at once.
    std::thread writer([&] {
        QFile pipe(path);
        if (pipe.open(QIODevice::WriteOnly))
            pipe.write(text);
    });
    const QByteArray read = PickedFile::read(path, 1 << 20, PickedFile::kParserReadAhead);
    writer.join();
    EXPECT_EQ(read, text);
}
