/*
 * Answers catalogue searches with fixed JSON and paints covers and avatars in memory for each
 * request. SampleCatalogues registers the routes, starts the server through
 * testing::serveOutsideCatalogues and points AvatarConfig at the address it returns; its
 * destructor ends the server and its thread. Numbers tie the answers together: the cover number in
 * a search record comes back as the id in a cover request, and that id selects the colours and
 * title.
 */
#pragma once

// Stand-ins for the outside book catalogues and the avatar image service for the screen
// pictures: a loopback server with a few records of "Dune" and its neighbours, painted covers and
// painted avatars. The core reads the catalogues' addresses from the environment, so the server
// starts before the core is loaded and lives for the whole run.

#include "app/support/outside_catalogues.h"
#include "models/gamification/avatar_config.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QtGlobal>

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace vellumora::screens {

inline QByteArray paintCatalogueCover(int id)
{
    // Both tables are read with the same index and follow the cover numbers in the search records,
    // so a change to either has to keep six entries in that order, or change the modulo too.
    static const QColor grounds[] = {QColor(0xC8, 0x8A, 0x3A), QColor(0x2F, 0x4B, 0x7A),
                                     QColor(0x8E, 0x3B, 0x2E), QColor(0x3E, 0x6B, 0x5A),
                                     QColor(0x5B, 0x4A, 0x7E), QColor(0xD9, 0xB2, 0x6F)};
    static const char* titles[] = {"DUNE",
                                   "DUNE",
                                   "Dune Messiah",
                                   "Children of Dune",
                                   "God Emperor of Dune",
                                   "The Road to Dune"};
    // Adding 5 steps back by one without going negative: 1 gives 0, 6 gives 5, 7 wraps to 0, and 0
    // gives 5.
    const int i = (id + 5) % 6; // covers are numbered from 1
    QImage image(240, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 360);
    fill.setColorAt(0, grounds[i].lighter(120));
    fill.setColorAt(1, grounds[i].darker(150));
    p.fillRect(image.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 210, 60));
    // The radius grows from 90 to 140 with the index, so covers differ in shape as well as colour;
    // from index 4 the disc runs past the sides and is clipped.
    p.drawEllipse(QPointF(120, 250), 90 + 10 * i, 90 + 10 * i);
    p.setPen(QColor(0xFA, 0xF3, 0xE3));
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), i < 2 ? 34 : 20, QFont::Bold));
    p.drawText(QRectF(16, 40, 208, 140), Qt::AlignHCenter | Qt::TextWordWrap,
               QString::fromLatin1(titles[i]));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    // The last index is the one title by other authors, matching its search record.
    p.drawText(QRectF(16, 310, 208, 30), Qt::AlignHCenter,
               i == 5 ? QStringLiteral("B. HERBERT & K. J. ANDERSON")
                      : QStringLiteral("FRANK HERBERT"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 88);
    return bytes;
}

// What the avatar image service would draw for a picture address, roughly: a person with the
// skin, hair and clothes the query names, or a robot in its base colour.
inline QByteArray paintAvatar(const std::string& style, const httplib::Params& params)
{
    // The fallback applies when the key is absent; a key with an empty value stays empty.
    const auto param = [&params](const char* key, const char* fallback) {
        const auto it = params.find(key);
        return QString::fromStdString(it == params.end() ? std::string(fallback) : it->second);
    };
    const auto colour = [](const QString& hex) { return QColor(QStringLiteral("#") + hex); };
    // Text that is not a number turns into 0 and is raised to 32, while 5000 is cut to 800, so the
    // image is neither empty nor huge.
    const int size = std::clamp(param("size", "400").toInt(), 32, 800);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it also keeps the area around the figure
    // see-through in the PNG.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 100 by 100 grid, whatever the size asked for: at 400 a radius
    // of 23 becomes 92 pixels.
    p.scale(size / 100.0, size / 100.0);
    p.setPen(Qt::NoPen);
    const QColor ink(0x2B, 0x2B, 0x33);
    // Two style names have their own drawing; any other style falls through to the person.
    if (style == "initials") {
        // A disc in a colour of the seed with the initials of its first two words.
        const QString seed = param("seed", "?");
        // Dropping empty parts means each word has a first letter to take, even with double
        // spaces: "ada  king" gives "AK". A blank seed gives no letters, just the background.
        const QStringList words = seed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString letters;
        for (const QString& word : words.mid(0, 2))
            letters += word.at(0).toUpper();
        static const QRgb backgrounds[] = {0xFF5C6BC0, 0xFF26A69A, 0xFFEF6C00, 0xFF8E24AA,
                                           0xFF43A047, 0xFF1E88E5, 0xFFD81B60};
        // The seed's hash picks the colour, so a name keeps its colour between requests; the
        // modulo follows the table's length.
        p.setBrush(QColor(backgrounds[qHash(seed) % std::size(backgrounds)]));
        p.drawRect(QRectF(0, 0, 100, 100));
        p.setPen(Qt::white);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(letters.size() > 1 ? 40 : 48);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, letters);
    } else if (style == "bottts") {
        const QColor base = colour(param("baseColor", "7e57c2"));
        // The antenna goes first so that the head, which starts at 20, covers the foot of its
        // stem, which ends at 22.
        p.setBrush(base.darker(130));
        p.drawRect(QRectF(48, 8, 4, 14));
        p.drawEllipse(QPointF(50, 8), 5, 5);
        p.setBrush(base);
        p.drawRoundedRect(QRectF(18, 20, 64, 56), 14, 14);
        p.setBrush(QColor(0xF5, 0xF5, 0xF5));
        p.drawRoundedRect(QRectF(26, 32, 48, 22), 10, 10);
        p.setBrush(QColor(0x26, 0xC6, 0xDA));
        p.drawEllipse(QPointF(39, 43), 6, 6);
        p.drawEllipse(QPointF(61, 43), 6, 6);
        p.setBrush(base.darker(150));
        p.drawRoundedRect(QRectF(36, 60, 28, 8), 4, 4);
        p.drawRoundedRect(QRectF(30, 78, 40, 18), 6, 6);
    } else {
        const QColor skin = colour(param("skinColor", "edb98a"));
        const QColor hair = colour(param("hairColor", "4a312c"));
        p.setBrush(QColor(0x5C, 0x6B, 0xC0));
        // Reaches down to 114, past the edge of the grid, so the lower corners are cut off and
        // just the rounded shoulders show.
        p.drawRoundedRect(QRectF(16, 74, 68, 40), 26, 26);
        // The neck is a little darker than the face and is drawn before it, so the head overlaps
        // its top.
        p.setBrush(skin.darker(108));
        p.drawRect(QRectF(42, 60, 16, 18));
        p.setBrush(skin);
        p.drawEllipse(QPointF(50, 44), 23, 26);
        // Just the exact text "0" leaves the head bald; a missing value falls back to "100" and
        // draws hair.
        if (param("topProbability", "100") != QLatin1String("0")) {
            p.setBrush(hair);
            // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // this half turn fills the upper half of the box, from 14 to 36.
            p.drawChord(QRectF(25, 14, 50, 44), 0, 180 * 16);
            if (param("top", "") == QLatin1String("longButNotTooLong")) {
                p.drawRoundedRect(QRectF(24, 32, 10, 40), 5, 5);
                p.drawRoundedRect(QRectF(66, 32, 10, 40), 5, 5);
            }
        }
        p.setBrush(ink);
        p.drawEllipse(QPointF(41, 46), 3, 3.4);
        p.drawEllipse(QPointF(59, 46), 3, 3.4);
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        // Without this the glasses below would be filled with ink and hide the eyes.
        p.setBrush(Qt::NoBrush);
        // Sweeping 140 degrees from 200 passes through the bottom of the ellipse, which makes a
        // smile.
        p.drawArc(QRectF(41, 50, 18, 12), 200 * 16, 140 * 16);
        // The presence of the key is enough; its value is not read. The lenses are centred on the
        // eyes and end at 48 and 52, where the bridge joins them.
        if (params.count("accessories")) {
            p.setPen(QPen(ink, 1.8));
            p.drawEllipse(QPointF(41, 46), 7, 6);
            p.drawEllipse(QPointF(59, 46), 7, 6);
            p.drawLine(QPointF(48, 46), QPointF(52, 46));
        }
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class SampleCatalogues
{
public:
    SampleCatalogues()
    {
        // The query is ignored, so any search gets these nine records. The first three share a
        // work key as editions of one book, and some records lack a cover or an ISBN, which gives
        // the screens gaps to show.
        server_.Get("/ol/search.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"numFound": 9, "docs": [
  {"key": "/works/OL893415W", "title": "Dune", "author_name": ["Frank Herbert"],
   "isbn": ["9780441172719"], "cover_i": 1, "publisher": ["Ace Books"],
   "first_publish_year": 1965, "language": ["eng"]},
  {"key": "/works/OL893415W", "title": "Dune", "author_name": ["Frank Herbert"],
   "isbn": ["9782221252055"], "cover_i": 2, "publisher": ["Robert Laffont"],
   "first_publish_year": 1970, "language": ["fre"]},
  {"key": "/works/OL893415W", "title": "Dune", "author_name": ["Herbert, Frank"],
   "isbn": ["9788497596824"], "publisher": ["Debolsillo"], "first_publish_year": 2003,
   "language": ["spa"]},
  {"key": "/works/OL893416W", "title": "Dune Messiah", "author_name": ["Frank Herbert"],
   "cover_i": 3, "publisher": ["Ace Books"],
   "first_publish_year": 1969, "language": ["eng"]},
  {"key": "/works/OL893417W", "title": "Children of Dune", "author_name": ["Frank Herbert"],
   "cover_i": 4, "publisher": ["Putnam"], "first_publish_year": 1976, "language": ["eng"]},
  {"key": "/works/OL893418W", "title": "God Emperor of Dune", "author_name": ["Frank Herbert"],
   "cover_i": 5, "publisher": ["Putnam"], "first_publish_year": 1981, "language": ["eng"]},
  {"key": "/works/OL1958W", "title": "The Road to Dune",
   "author_name": ["Brian Herbert", "Kevin J. Anderson"], "cover_i": 6, "publisher": ["Tor Books"],
   "first_publish_year": 2005, "language": ["eng"]},
  {"key": "/works/OL1960W", "title": "The Science of Dune", "author_name": ["Kevin R. Grazier"],
   "publisher": ["BenBella Books"], "first_publish_year": 2008, "language": ["eng"]},
  {"key": "/works/OL1961W", "title": "Dune and Philosophy", "author_name": ["Jeffery Nicholas"],
   "publisher": ["Open Court"], "first_publish_year": 2011, "language": ["eng"]}]})",
                            "application/json");
        });
        server_.Get("/inv/api/search", [](const httplib::Request&, httplib::Response& res) {
            // The image path leads to the entity route below once "/inv" is put in front, and
            // number 2 paints the second "DUNE" cover.
            res.set_content(R"({"results": [
  {"id": "Q190192", "type": "works", "uri": "wd:Q190192", "label": "Dune",
   "image": "/img/entities/2",
   "description": "Roman de science-fiction de Frank Herbert, paru en 1965, premier tome du cycle de Dune."}]})",
                            "application/json");
        });
        // The pattern admits digits only, so std::stoi is not handed other text.
        server_.Get(R"(/inv/img/entities/(\d+))",
                    [](const httplib::Request& req, httplib::Response& res) {
                        const QByteArray jpeg = paintCatalogueCover(std::stoi(req.matches[1]));
                        res.set_content(jpeg.toStdString(), "image/jpeg");
                    });
        server_.Get(R"(/covers/b/id/(\d+)-M\.jpg)",
                    [](const httplib::Request& req, httplib::Response& res) {
                        const QByteArray jpeg = paintCatalogueCover(std::stoi(req.matches[1]));
                        res.set_content(jpeg.toStdString(), "image/jpeg");
                    });
        server_.Get(
            R"(/avatar/7\.x/(\w+)/png)", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(paintAvatar(req.matches[1], req.params).toStdString(), "image/png");
            });
        // Comes after the routes so that they are in place before the first request.
        const QByteArray base = testing::serveOutsideCatalogues(server_, thread_);
        AvatarConfig::setImageServiceBaseUrl(QString::fromLatin1(base + "/avatar"));
    }
    ~SampleCatalogues()
    {
        // Stopping has to come before the join, which would otherwise wait for a server that is
        // still listening; a thread left unjoined would end the program when destroyed.
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server server_;
    std::thread thread_;
};

} // namespace vellumora::screens
