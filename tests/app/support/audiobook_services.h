#pragma once

// A stand-in for the three public audiobook services on loopback, answering in the shapes they
// document: the catalogue's JSON feed ("/lv/api/feed/audiobooks", with a chapter feed per book
// under "/lv/rss/<id>"), the French site's WordPress posts search ("/la/wp-json/wp/v2/posts") and
// the archive's advanced search ("/ia/advancedsearch.php"). By default each answers "nothing
// found" as the real one does; tests replace the handlers. While it lives the application's
// audiobook hosts point at it. Every request is recorded (service and query), with the most that
// were open at once.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vellumora::testing {

class AudiobookServices
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Json = nlohmann::ordered_json;

    struct Request
    {
        std::string service; // "librivox", "feed", "litteratureaudio" or "archive"
        std::string path;
        std::vector<std::pair<std::string, std::string>> query; // by key

        std::string param(const std::string& key) const
        {
            for (const auto& [k, v] : query)
                if (k == key)
                    return v;
            return {};
        }
        bool has(const std::string& key) const
        {
            for (const auto& [k, v] : query)
                if (k == key)
                    return true;
            return false;
        }
    };

    AudiobookServices()
    {
        librivox = [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"error":"Audiobooks could not be found"})", "application/json");
        };
        feed = [](const httplib::Request&, httplib::Response& res) { res.status = 404; };
        litterature = [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json; charset=UTF-8");
        };
        archive = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(archiveAnswer(req, Json::array()).dump(), "application/json");
        };
        route("/lv/api/feed/audiobooks", "librivox", &librivox);
        route(R"(/lv/rss/(\d+))", "feed", &feed);
        route("/la/wp-json/wp/v2/posts", "litteratureaudio", &litterature);
        route("/ia/advancedsearch.php", "archive", &archive);
        // Anything else (audio files, pages) goes to `files`.
        route(R"(/files/(.*))", "files", &files);
        files = [](const httplib::Request&, httplib::Response& res) { res.status = 404; };
        // One request per connection: a kept-alive connection would hold stop() back.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pointHostsAt(base());
    }
    ~AudiobookServices()
    {
        server_.stop();
        thread_.join();
        qunsetenv("VELLUMORA_LIBRIVOX_URL");
        qunsetenv("VELLUMORA_LITTERATUREAUDIO_URL");
        qunsetenv("VELLUMORA_ARCHIVE_URL");
    }
    AudiobookServices(const AudiobookServices&) = delete;
    AudiobookServices& operator=(const AudiobookServices&) = delete;

    // The hosts of the application's audiobook services.
    static void pointHostsAt(const QString& base)
    {
        qputenv("VELLUMORA_LIBRIVOX_URL", (base + "/lv").toUtf8());
        qputenv("VELLUMORA_LITTERATUREAUDIO_URL", (base + "/la").toUtf8());
        qputenv("VELLUMORA_ARCHIVE_URL", (base + "/ia").toUtf8());
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int port() const { return port_; }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<Request> requestsTo(const std::string& service) const
    {
        std::vector<Request> out;
        for (const Request& r : requests())
            if (r.service == service)
                out.push_back(r);
        return out;
    }
    void clearRequests()
    {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    int mostOpenAtOnce() const { return mostOpen_; }

    // Every answer waits this long first (requests then overlap); 0 releases those waiting.
    std::atomic<int> delayMs{0};

    Handler librivox;
    Handler feed;
    Handler litterature;
    Handler archive;
    Handler files;

    // --- Recorded shapes ---

    // One audiobook of the catalogue's JSON feed (extended form).
    static Json librivoxBook(const std::string& id, const std::string& title,
                             const std::string& language, const std::string& rssUrl,
                             const Json& totalSeconds = 4821)
    {
        Json book = Json::object();
        book["id"] = id;
        book["title"] = title;
        book["description"] = "<p>A reading of the whole book.</p>";
        book["url_text_source"] = "http://www.gutenberg.org/ebooks/" + id;
        book["language"] = language;
        book["copyright_year"] = "1895";
        book["num_sections"] = "3";
        book["url_rss"] = rssUrl;
        book["url_zip_file"] =
            "http://www.archive.org/download/book_" + id + "/book_" + id + "_64kb_mp3.zip";
        book["url_project"] = "http://en.wikipedia.org/wiki/Book_" + id;
        book["url_librivox"] = "https://librivox.org/book-" + id + "/";
        book["url_other"] = "";
        book["totaltime"] = "1:20:21";
        book["totaltimesecs"] = totalSeconds;
        book["authors"] = Json::array({Json{{"id", "120"},
                                            {"first_name", "Herbert George"},
                                            {"last_name", "Wells"},
                                            {"dob", "1866"},
                                            {"dod", "1946"}}});
        return book;
    }
    static std::string librivoxAnswer(const Json& books) { return Json{{"books", books}}.dump(); }

    struct FeedItem
    {
        std::string title;    // written as it stands in the XML (CDATA or escaped)
        std::string url;      // empty: no enclosure
        std::string duration; // empty: no duration element
    };
    // A chapter feed with the podcast namespace, one item per entry.
    static std::string feedXml(const std::vector<FeedItem>& items)
    {
        std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd" xmlns:media="http://search.yahoo.com/mrss/" version="2.0">
<channel>
<title><![CDATA[The Book]]></title>
<link><![CDATA[https://librivox.org/the-book/]]></link>
<description><![CDATA[A reading of the whole book.]]></description>
<language>en</language>
<itunes:type>serial</itunes:type>
)";
        for (const FeedItem& item : items) {
            xml += "<item>\n<title>" + item.title + "</title>\n";
            xml += "<reference>https://librivox.org</reference>\n";
            xml += "<link><![CDATA[https://librivox.org/the-book/]]></link>\n";
            xml += "<description><![CDATA[Read by a volunteer]]></description>\n";
            if (!item.url.empty()) {
                xml += "<enclosure url=\"" + item.url + "\" length=\"0\" type=\"audio/mpeg\" />\n";
            }
            xml += "<itunes:explicit>No</itunes:explicit>\n<itunes:block>No</itunes:block>\n";
            if (!item.duration.empty())
                xml += "<itunes:duration>" + item.duration + "</itunes:duration>\n";
            xml += "<pubDate>Fri, 07 Jul 2006 01:52:08 +0000</pubDate>\n";
            xml += "<media:content url=\"" + item.url + "\" type=\"audio/mpeg\" />\n";
            xml += "</item>\n";
        }
        xml += "</channel>\n</rss>\n";
        return xml;
    }

    // One post of the French site's WordPress search.
    static Json litteraturePost(int id, const std::string& renderedTitle, const Json& meta)
    {
        Json post = Json::object();
        post["id"] = id;
        post["date"] = "2019-03-02T08:00:00";
        post["slug"] = "post-" + std::to_string(id);
        post["status"] = "publish";
        post["type"] = "post";
        post["link"] = "https://www.litteratureaudio.com/livre-audio-gratuit-mp3/post-" +
                       std::to_string(id) + ".html";
        post["title"] = Json{{"rendered", renderedTitle}};
        post["content"] = Json{{"rendered", "<p>Lu par une bénévole.</p>"}, {"protected", false}};
        post["excerpt"] = Json{{"rendered", "<p>Extrait</p>"}, {"protected", false}};
        post["author"] = 2;
        post["meta"] = meta;
        post["categories"] = Json::array({12, 40});
        return post;
    }

    // The archive's advanced search answer for the request, holding these documents.
    static Json archiveAnswer(const httplib::Request& req, const Json& docs)
    {
        Json header = Json::object();
        header["status"] = 0;
        header["QTime"] = 12;
        header["params"] = Json{{"query", req.get_param_value("q")},
                                {"qin", req.get_param_value("q")},
                                {"fields", "identifier,title,creator,runtime,language"},
                                {"wt", "json"},
                                {"rows", req.get_param_value("rows")},
                                {"start", 0}};
        Json response = Json::object();
        response["numFound"] = docs.size();
        response["start"] = 0;
        response["docs"] = docs;
        return Json{{"responseHeader", header}, {"response", response}};
    }

private:
    void route(const std::string& pattern, std::string service, Handler* handler)
    {
        server_.Get(pattern,
                    [this, service, handler](const httplib::Request& req, httplib::Response& res) {
                        const int open = ++open_;
                        int most = mostOpen_.load();
                        while (open > most && !mostOpen_.compare_exchange_weak(most, open)) {
                        }
                        Request seen{service, req.path, {}};
                        for (const auto& [key, value] : req.params)
                            seen.query.emplace_back(key, value);
                        {
                            std::lock_guard lock(mutex_);
                            requests_.push_back(std::move(seen));
                        }
                        // Waits in small steps, so that setting the delay to 0 lets waiting answers
                        // go.
                        for (int waited = 0; waited < delayMs.load(); waited += 5)
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        (*handler)(req, res);
                        --open_;
                    });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::atomic<int> open_{0};
    std::atomic<int> mostOpen_{0};
};

} // namespace vellumora::testing
