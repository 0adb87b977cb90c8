#pragma once

// Stand-ins for the outside book catalogues for the screen pictures: a loopback server with a
// few records of "Dune" and its neighbours, and painted covers. The core reads the catalogues'
// addresses from the environment, so the server starts before the core is loaded and lives for
// the whole run.

#include "app/support/outside_catalogues.h"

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

#include <memory>
#include <thread>

namespace vellumora::screens {

inline QByteArray paintCatalogueCover(int id)
{
    static const QColor grounds[] = {QColor(0xC8, 0x8A, 0x3A), QColor(0x2F, 0x4B, 0x7A),
                                     QColor(0x8E, 0x3B, 0x2E), QColor(0x3E, 0x6B, 0x5A),
                                     QColor(0x5B, 0x4A, 0x7E), QColor(0xD9, 0xB2, 0x6F)};
    static const char* titles[] = {"DUNE",
                                   "DUNE",
                                   "Dune Messiah",
                                   "Children of Dune",
                                   "God Emperor of Dune",
                                   "The Road to Dune"};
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
    p.drawEllipse(QPointF(120, 250), 90 + 10 * i, 90 + 10 * i);
    p.setPen(QColor(0xFA, 0xF3, 0xE3));
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), i < 2 ? 34 : 20, QFont::Bold));
    p.drawText(QRectF(16, 40, 208, 140), Qt::AlignHCenter | Qt::TextWordWrap,
               QString::fromLatin1(titles[i]));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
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

class SampleCatalogues
{
public:
    SampleCatalogues()
    {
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
            res.set_content(R"({"results": [
  {"id": "Q190192", "type": "works", "uri": "wd:Q190192", "label": "Dune",
   "image": "/img/entities/2",
   "description": "Roman de science-fiction de Frank Herbert, paru en 1965, premier tome du cycle de Dune."}]})",
                            "application/json");
        });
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
        testing::serveOutsideCatalogues(server_, thread_);
    }
    ~SampleCatalogues()
    {
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server server_;
    std::thread thread_;
};

} // namespace vellumora::screens
