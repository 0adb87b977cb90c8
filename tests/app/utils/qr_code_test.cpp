// QR codes: the longest invite link and a short link drawn at the sizes the screens use, read
// back with ZXing; the module size never drops below three pixels.

#include "app/support/invite_samples.h"
#include "utils/qr_code.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

TEST(QrCode, BothScreenSizesReadBack)
{
    const QString links[] = {QStringLiteral("https://hub.example.org/i/Ab3dEf7h"),
                             longestInviteLink()};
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
