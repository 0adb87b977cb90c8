// QR codes: the longest invite link and a short link drawn at the sizes the screens use, read
// back with ZXing; the module size never drops below three pixels.

#include "providers/network/invite_payload.h"
#include "utils/qr_code.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::invite_payload;

namespace {

// A payload with every member at its longest plausible value.
QString longestLink()
{
    InviteFields f;
    f.name = QString(kMaxNameLength, QChar(0x00E9));
    f.url = QStringLiteral("http://192.168.100.200:65535");
    f.libraryUuid = QStringLiteral("0c9b9a0e-2f59-4a42-9a55-5c1f8f1d2b11");
    f.ed25519PublicKey = QString(64, 'a');
    f.x25519PublicKey = QString(64, 'b');
    f.relayUrl = QStringLiteral("https://relay.vellumora.example.org");
    f.mailboxId = QStringLiteral("5d1c7a52-2b9e-4d6e-8f0a-1b2c3d4e5f60");
    f.relayWriteToken = QStringLiteral("c2VjcmV0LXdyaXRlLXRva2VuLW9mLTQ0LWNoYXJhY3RlcnM=");
    return encodeInviteLink(buildInvitePayload(f), QStringLiteral("https://hub.example.org"));
}

} // namespace

TEST(QrCode, BothScreenSizesReadBack)
{
    const QString links[] = {QStringLiteral("https://hub.example.org/i/Ab3dEf7h"), longestLink()};
    for (const QString& link : links) {
        const QrCode code = QrCode::encode(link);
        ASSERT_FALSE(code.isEmpty()) << link.size();
        for (const int side : {120, 200}) {
            const int pixels = code.modulePixels(side);
            EXPECT_GE(pixels, QrCode::kMinModulePixels);
            const QImage image = code.render(pixels);
            EXPECT_LE(image.width(), code.sideFor(side)) << side;
            EXPECT_EQ(QrCode::decode(image), QStringList{link}) << link.size() << " at " << side;
        }
    }
    // The short link fits the small square; the long one makes it grow.
    EXPECT_EQ(QrCode::encode(links[0]).sideFor(120), 120);
    EXPECT_GT(QrCode::encode(links[1]).sideFor(120), 120);
}

TEST(QrCode, PicturesWithoutACodeGiveNothing)
{
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(QrCode::decode(blank).isEmpty());
    EXPECT_TRUE(QrCode::decode(QImage()).isEmpty());
    EXPECT_TRUE(QrCode::encode(QString()).isEmpty());
}
