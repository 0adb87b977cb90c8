#include "app/services/app_services_fixture.h"

#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class EnvConfigTest : public AppServicesTest
{
protected:
    QString writeEnv(const QByteArray& text)
    {
        QFile file(path(".env"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
};

TEST_F(EnvConfigTest, MissingOrEmptyFileGivesAnEmptyEnvironmentAndTheDefaults)
{
    const QString missing = path("no-such/.env");
    const QString empty = writeEnv("");
    for (const QString& file : {missing, empty}) {
        EnvConfig::setValuesForTests({{"HUB_URL", "http://stale"}});
        LogCapture log;
        EXPECT_TRUE(EnvConfig::load(file).isEmpty());
        EXPECT_EQ(log.count("No .env file found, using default configuration"), 1);
        EXPECT_TRUE(EnvConfig::values().isEmpty());
        EXPECT_EQ(EnvConfig::hubUrl(), std::nullopt);
        EXPECT_EQ(EnvConfig::apiBaseUrl(), std::nullopt);
        EXPECT_TRUE(EnvConfig::searchCacheEnabled());
        EXPECT_FALSE(EnvConfig::showDevTools());
    }
}

TEST_F(EnvConfigTest, FileValuesReachTheGetters)
{
    LogCapture log;
    const auto values = EnvConfig::load(writeEnv("# local set-up\r\n"
                                                 "API_BASE_URL=http://127.0.0.1:9000\r\n"
                                                 "HUB_URL=\r\n"
                                                 "ENABLE_SEARCH_CACHE=FALSE\r\n"
                                                 "SHOW_DEV_TOOLS=TRUE\r\n"));
    EXPECT_EQ(log.count("No .env file found"), 0);
    EXPECT_EQ(values.size(), 4);
    EXPECT_EQ(EnvConfig::apiBaseUrl(), "http://127.0.0.1:9000");
    EXPECT_EQ(EnvConfig::value("HUB_URL"), "") << "present but empty";
    EXPECT_EQ(EnvConfig::hubUrl(), std::nullopt) << "an empty address counts as missing";
    EXPECT_FALSE(EnvConfig::searchCacheEnabled());
    EXPECT_TRUE(EnvConfig::showDevTools());
    EXPECT_EQ(EnvConfig::value("OTHER"), std::nullopt);
}

TEST_F(EnvConfigTest, LineForms)
{
    const auto values = EnvConfig::parse("A=plain\n"
                                         "  B = spaced  \n"
                                         "export C=exported\n"
                                         "D=\"double # kept\"\n"
                                         "E='single \\n raw'\n"
                                         "F=value # trailing comment\n"
                                         "G=\"esc \\\"q\\\" \\n\"\n"
                                         "H=a=b\n"
                                         "no equals sign\n"
                                         "=nokey\n"
                                         "#I=commented\n"
                                         "URL=http://host/#anchor\n");
    const QMap<QString, QString> expected{
        {"A", "plain"},
        {"B", "spaced"},
        {"C", "exported"},
        {"D", "double # kept"},
        {"E", "single \\n raw"},
        {"F", "value"},
        {"G", "esc \"q\" \n"},
        {"H", "a=b"},
        {"URL", "http://host/#anchor"},
    };
    EXPECT_EQ(values, expected);
}

TEST_F(EnvConfigTest, SwitchValuesAreComparedInLowerCase)
{
    const std::vector<std::tuple<QString, bool, bool>> cases{
        {"true", true, true}, {"True", true, true}, {"false", false, false},
        {"1", false, false},  {"", false, false},   {"yes", false, false},
    };
    for (const auto& [text, cache, devTools] : cases) {
        EnvConfig::setValuesForTests({{"ENABLE_SEARCH_CACHE", text}, {"SHOW_DEV_TOOLS", text}});
        EXPECT_EQ(EnvConfig::searchCacheEnabled(), cache) << text.toStdString();
        EXPECT_EQ(EnvConfig::showDevTools(), devTools) << text.toStdString();
    }
}

} // namespace
