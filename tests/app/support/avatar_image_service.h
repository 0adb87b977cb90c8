#pragma once

// A stand-in for the avatar image service on loopback: every picture is the same small PNG; the
// request targets are recorded in order, with the most requests that were open at once.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumora::testing {

class AvatarImageService
{
public:
    AvatarImageService()
    {
        QImage face(64, 64, QImage::Format_ARGB32);
        face.fill(QColor(0x88, 0xC0, 0xD0));
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const int open = ++open_;
            int most = mostOpen_.load();
            while (open > most && !mostOpen_.compare_exchange_weak(most, open)) {
            }
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(req.target);
            }
            res.set_content(png_.toStdString(), "image/png");
            --open_;
        });
        // One request per connection: a kept-alive client connection would hold stop() back.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~AvatarImageService()
    {
        server_.stop();
        thread_.join();
    }
    AvatarImageService(const AvatarImageService&) = delete;
    AvatarImageService& operator=(const AvatarImageService&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    std::vector<std::string> targets()
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    int mostOpenAtOnce() const { return mostOpen_; }

private:
    QByteArray png_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    std::atomic<int> open_{0};
    std::atomic<int> mostOpen_{0};
};

} // namespace vellumora::testing
